/*
 * Builds the controls of an option dialog at fixed positions. A row ties a slider and a spin box
 * together through their change signals, so setting either one moves the other. The widgets are
 * children of the dialog, which deletes them; the returned pointers are valid only as long as they
 * live.
 */
#include "panels/optionrow.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

optionRow addOptionRow(QDialog* dialog, const QString& text, int minimum, int maximum,
                       const optionRowGeometry& geometry)
{
    auto* label = new QLabel(text, dialog);
    label->setGeometry(geometry.label);

    optionRow row;
    row.slider = new QSlider(Qt::Horizontal, dialog);
    row.slider->setGeometry(geometry.slider);
    row.slider->setRange(minimum, maximum);
    row.slider->setAccessibleName(text.trimmed());

    row.spinBox = new QSpinBox(dialog);
    row.spinBox->setGeometry(geometry.spinBox);
    row.spinBox->setRange(minimum, maximum);
    // Typing "250" then reports one value when it is committed, instead of 2, 25 and 250 on the
    // way.
    row.spinBox->setKeyboardTracking(false);
    row.spinBox->setAccessibleName(text.trimmed());
    label->setBuddy(row.spinBox);

    // The two connections do not loop, since setValue() signals only a change: the slider moved to
    // 40 sets the spin box to 40, whose signal finds the slider there already. Both need the same
    // range, or one would clamp the other's value.
    QObject::connect(row.slider, &QSlider::valueChanged, row.spinBox, &QSpinBox::setValue);
    QObject::connect(row.spinBox, &QSpinBox::valueChanged, row.slider, &QSlider::setValue);
    return row;
}

void addDialogButtons(QDialog* dialog, const QRect& okGeometry, const QRect& cancelGeometry)
{
    auto* ok = new QPushButton(QCoreApplication::translate("optionDialog", "OK"), dialog);
    ok->setGeometry(okGeometry);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);

    auto* cancel = new QPushButton(QCoreApplication::translate("optionDialog", "Cancel"), dialog);
    cancel->setGeometry(cancelGeometry);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    // Return in a spin box applies the typed value and reaches this default button, which
    // does nothing, instead of Ok.
    auto* hiddenDefault = new QPushButton(dialog);
    hiddenDefault->setAccessibleName(QCoreApplication::translate("optionDialog", "Apply typed value"));
    // With no default set, QDialog would choose one of its auto-default push buttons when shown.
    hiddenDefault->setDefault(true);
    hiddenDefault->hide();
}
