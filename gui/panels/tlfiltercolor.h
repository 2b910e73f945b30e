#ifndef TAVELIN_TLFILTERCOLOR_H
#define TAVELIN_TLFILTERCOLOR_H

#include "thumbs/thumbnail.h"

#include <QList>
#include <QPixmap>
#include <QRgb>
#include <QWidget>

class QLabel;
class QVBoxLayout;
class TLColorLabel;

// The "Color" page of the search panel: up to four colours taken from a colour
// picture. While the pointer is over the picture, a preview bar shows the colour
// under it; releasing the button keeps it. Clicking a bar removes that colour. The
// colours become one colour target, the fixed 44x44 pattern of targetImage.
class TLFilterColor : public QWidget {
    Q_OBJECT
public:
    static constexpr int m_MaxColors = 4;

    explicit TLFilterColor(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The colour target: with one to four colours a record with the pattern, its
    // feature vector and m_ValidFlag; without a colour an empty record without the flag.
    thumbnail colorImage() const;

    QList<QRgb> colors() const;
    const QList<TLColorLabel*>& colorLabels() const { return m_colors; }
    TLColorLabel* preview() const { return m_pPreview; }
    QString infoText() const;
    QLabel* colorPicker() const { return m_pPicker; }
    // Replaces the colour picture (":/colorChooser1").
    void setPickerPicture(const QPixmap& picture);

public slots:
    void removeWidget(QWidget* w);
    void clearColors();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TLColorLabel* newLabel();
    void scalePicker();
    void deletePreview();

    QPixmap m_pickerPicture;
    QLabel* m_pPicker;
    QRgb m_hoverColor = 0;
    QLabel* m_pInfo;
    QList<TLColorLabel*> m_colors;
    TLColorLabel* m_pPreview = nullptr;
    bool m_bFull = false;
    QVBoxLayout* m_pLayout;
};

#endif
