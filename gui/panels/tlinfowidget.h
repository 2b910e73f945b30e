#ifndef TAVELIN_TLINFOWIDGET_H
#define TAVELIN_TLINFOWIDGET_H

#include "internet/desktopserviceopenurlthread.h"
#include "panels/imageinfo.h"

#include <QFrame>
#include <QString>
#include <QUrl>

class QFormLayout;
class QPushButton;
class TLValueLabel;

// The Info dock: file name, file size and image size of the previewed image, and what
// the photograph records of itself: date taken, camera, lens, exposure time,
// f-number, ISO, focal length and, when known, the position with a button that opens
// it in the desktop's map program (a geo: address; a web map when no program takes
// that). Rows without a value are hidden.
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
    // The metadata rows' values ("" while hidden): "taken", "camera", "lens",
    // "exposure", "fnumber", "iso", "focal", "position".
    QString metadataValue(const QString& row) const;
    bool isMetadataRowShown(const QString& row) const;
    // The address the map button opens first; empty while no position is shown.
    QUrl mapUrl() const { return m_mapUrl; }
    // What hands the map address to the desktop (tests pass their own); empty: the
    // desktop service.
    void setUrlOpener(desktopServiceOpenUrlThread::opener open) { m_open = std::move(open); }
    QPushButton* mapButton() const { return m_pMapButton; }

public slots:
    void showImageInfo(const imageInfo& info);
    // Hands the position to the desktop's map program.
    void openMap();

private:
    TLValueLabel* metadataLabel(const QString& row) const;
    void setMetadataRow(TLValueLabel* label, const QString& text);
    void showMetadata(const photoMetadata& m);

    QFormLayout* m_pLayout = nullptr;
    TLValueLabel* m_pName = nullptr;
    TLValueLabel* m_pFileSize = nullptr;
    TLValueLabel* m_pImageSize = nullptr;
    TLValueLabel* m_pTaken = nullptr;
    TLValueLabel* m_pCamera = nullptr;
    TLValueLabel* m_pLens = nullptr;
    TLValueLabel* m_pExposure = nullptr;
    TLValueLabel* m_pFNumber = nullptr;
    TLValueLabel* m_pIso = nullptr;
    TLValueLabel* m_pFocal = nullptr;
    TLValueLabel* m_pPosition = nullptr;
    TLValueLabel* m_pRating = nullptr;
    QPushButton* m_pMapButton = nullptr;
    QUrl m_mapUrl;
    desktopServiceOpenUrlThread::opener m_open;
    QUrl m_webMapUrl;
};

#endif
