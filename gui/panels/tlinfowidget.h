#ifndef TAVELIN_TLINFOWIDGET_H
#define TAVELIN_TLINFOWIDGET_H

#include "panels/imageinfo.h"

#include <QFrame>
#include <QString>

class TLValueLabel;

// The Info dock: file name, file size and image size of the previewed image.
class TLInfoWidget : public QFrame {
    Q_OBJECT

public:
    // Internet names longer than this are broken into lines of m_NameLineLength characters.
    static constexpr int m_NameBreakLength = 11;
    static constexpr int m_NameLineLength = 25;

    explicit TLInfoWidget(QWidget* parent = nullptr);
    // The title is kept for the caller; the panel does not show it.
    explicit TLInfoWidget(const QString& title, QWidget* parent = nullptr);

    QString fileName() const;
    QString fileSize() const;
    QString imageSize() const;
    QString fileNameToolTip() const;

public slots:
    void showImageInfo(const imageInfo& info);

private:
    TLValueLabel* m_pName = nullptr;
    TLValueLabel* m_pFileSize = nullptr;
    TLValueLabel* m_pImageSize = nullptr;
};

#endif
