/*
 * Lays out a fixed-size, window-modal about box with a picture and a Close button, both owned by
 * the dialog through their parent.
 */
#include "panels/aboutdialog.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {
constexpr QSize dialogSize(572, 380);
constexpr QRect pictureGeometry(0, 0, 616, 345);
// Starts at 350, below the picture's end at 345, and ends at 375 inside the height of 380.
constexpr QRect closeGeometry(488, 350, 80, 25);
}

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("About Tavelin"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(dialogSize);

    auto* picture = new QLabel(this);
    picture->setGeometry(pictureGeometry);
    picture->setPixmap(QPixmap(":/about3"));
    picture->setAccessibleName(tr("About Tavelin"));
    picture->setAccessibleDescription(tr("Tavelin 4.2 Beta: browse, sort and search image collections by how they look"));

    auto* close = new QPushButton(tr("Close"), this);
    close->setGeometry(closeGeometry);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}
