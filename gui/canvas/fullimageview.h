#ifndef TAVELIN_FULLIMAGEVIEW_H
#define TAVELIN_FULLIMAGEVIEW_H

#include <QFutureWatcher>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <vector>

// One picture large, over the whole of its parent (the canvas): fitted to the window
// and never enlarged there, zoomed with + and - up to m_MaxZoom, 1 for one picture
// pixel per screen pixel, 0 to fit again; dragged with the mouse when it is larger
// than the window, or with the arrow keys (a share m_PanShare of the window each);
// Left and Right, where they do not move a picture wider than the window, the wheel,
// Page Up and Page Down, Home and End walk through the pictures in the order they were given; Escape or Enter closes
// the view and reports where the walk ended (closed()), so that the canvas can make
// that picture its current one and stay where it was.
//
// A slide show (F5, or startSlideShow()) walks on by itself in the same order, one
// picture each interval of the setting m_SlideIntervalKey (seconds, default
// m_DefaultSlideSeconds), counted from the moment a picture has been read so that a
// slow file is shown as long as a fast one. Space pauses and resumes it, F5 stops it,
// Left and Right still step (the interval starts again), Escape ends it and the view.
// At the last picture the show stops there.
//
// Pictures are read upright at full resolution from their files by
// thumbnailLoader::loadFull on a pool thread (the GUI thread never waits for a
// decoder); until a file is read its thumbnail stands in. The view keeps only the
// picture on show and one copy of it at the shown scale. Scales are in device pixels,
// so that a HiDPI screen shows every picture pixel at 1:1. Transparent parts lie on
// the grey checkerboard of the thumbnails.
//
// The entries are values: the canvas may change or empty its lists while the view
// is open without leaving the view anything that dangles.
class fullImageView : public QWidget {
    Q_OBJECT

public:
    struct entry {
        // The file to read; empty for an internet result, which shows its thumbnail.
        QString path;
        // What the caption names: the file name or the result's address.
        QString name;
        // The file's size in bytes; negative when unknown.
        qint64 bytes = -1;
        // Shown until the file is read, and when it cannot be read.
        QImage thumb;
    };

    // Each + or - multiplies or divides the scale by this.
    static constexpr double m_ZoomStep = 1.25;
    // At most this many screen pixels per picture pixel.
    static constexpr double m_MaxZoom = 16.0;
    // A picture is never made smaller than this many screen pixels on its longer side.
    static constexpr int m_MinShownSide = 32;
    // The checks behind transparent parts, in screen pixels, and their greys (those of
    // the thumbnails' checkerboard).
    static constexpr int m_CheckSide = 16;
    static constexpr int m_CheckDark = 85;
    static constexpr int m_CheckBright = 170;
    // A file too large to hold at full resolution (loadFull refuses more than the
    // reader's budget) is read fitted into this many pixels.
    static constexpr unsigned int m_ReducedSide = 8000;
    // The share of the window one arrow key moves a picture larger than it.
    static constexpr double m_PanShare = 0.125;
    // Wheel rotation that moves one picture on (one notch of a mouse wheel).
    static constexpr int m_WheelStep = 120;
    // The caption's distance from the window's lower left corner and its padding.
    static constexpr int m_CaptionMargin = 12;
    static constexpr int m_CaptionPadding = 6;

    // The slide show's interval in the application's settings, in seconds, and its range.
    static constexpr const char* m_SlideIntervalKey = "slide show interval";
    static constexpr double m_DefaultSlideSeconds = 4.0;
    static constexpr double m_MinSlideSeconds = 0.05;
    static constexpr double m_MaxSlideSeconds = 3600.0;

    explicit fullImageView(QWidget* parent = nullptr);
    ~fullImageView() override;

    // Shows entries[index] (clamped into the list), covering the parent, with the focus.
    // An empty list leaves the view closed.
    void open(std::vector<entry> entries, int index);
    bool isOpen() const { return isVisible(); }

    int currentIndex() const { return m_iIndex; }
    int count() const { return int(m_entries.size()); }
    // The entry on show; an empty one while nothing is open.
    entry currentEntry() const;
    // The picture read from the current file (null while it is being read, for an
    // internet result, and for a file nothing can read).
    const QImage& picture() const { return m_picture; }
    // Whether the current file is still being read.
    bool isLoading() const { return m_bLoading; }
    // Screen (device) pixels per pixel of the shown picture.
    double zoom() const;
    bool isFitted() const { return m_bFit; }
    // The caption's text: name, picture size, file size, place in the list, scale.
    QString caption() const;

    bool isSlideShowRunning() const { return m_bSlideShow; }
    bool isSlideShowPaused() const { return m_bSlideShow && m_bSlidePaused; }
    // The interval of the running show, or the one the setting gives for the next.
    int slideIntervalMs() const;

public slots:
    void next();
    void previous();
    void first();
    void last();
    void zoomIn();
    void zoomOut();
    // One picture pixel per device pixel, around the window's centre.
    void actualSize();
    void fitToWindow();
    // Hides the view, gives the focus back to the parent and emits closed().
    void leave();
    // Starts the show on the picture on show (the view must be open), with the interval
    // read from the settings now.
    void startSlideShow();
    void stopSlideShow();
    void toggleSlideShowPause();

signals:
    // The view was closed on the entry at index.
    void closed(int index);
    // Another entry is on show (keys, the wheel or the slide show walked on).
    void currentChanged(int index);
    // The current file has been read (or found unreadable).
    void pictureLoaded(int index);
    // The slide show started, paused, resumed or stopped.
    void slideShowChanged(bool running, bool paused);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct loaded {
        int generation = 0;
        QImage picture;
        // The file's upright size before any reduction.
        QSize fullSize;
    };

    void showEntry(int index);
    void pictureRead();
    // The picture drawn now: the file's when read, else the thumbnail.
    const QImage& shown() const;
    // Device pixels per picture pixel that fit the shown picture into the window,
    // at most 1.
    double fitZoom() const;
    void setZoom(double zoom);
    // Keeps the picture's centre point such that a picture larger than the window
    // covers it and a smaller one stays centred.
    void clampCentre();
    QSizeF windowInDevicePixels() const;
    void announce();
    bool ownKey(const QKeyEvent& key) const;
    // Whether the shown picture is larger than the window across that axis (it can
    // be moved there); panByKey moves it one step and answers whether it could.
    bool pansAcross(bool horizontally) const;
    bool panByKey(int dx, int dy);
    // Starts the wait for the next slide when the show runs and the picture is there.
    void armSlideTimer();
    void slideTimeout();

    std::vector<entry> m_entries;
    int m_iIndex = -1;
    QImage m_picture;
    QSize m_fullSize;
    bool m_bLoading = false;
    // Each read carries the generation it was started in; older answers are dropped.
    int m_iGeneration = 0;
    QFutureWatcher<loaded> m_watcher;

    bool m_bFit = true;
    double m_dZoom = 1.0;
    // The point of the shown picture (in its pixels) at the window's centre.
    QPointF m_centre;
    QPoint m_dragFrom;
    bool m_bDragging = false;
    // Wheel rotation not yet turned into a step (touchpads send small parts of one).
    int m_iWheel = 0;
    // Zoom keys pressed while the file is read, applied when it arrives: 1:1, or
    // steps from the fitted scale.
    bool m_bActualSizePending = false;
    int m_iZoomStepsPending = 0;

    // The shown picture at the shown scale, made again when either changes.
    QPixmap m_scaled;
    qint64 m_iScaledKey = 0;
    double m_dScaledZoom = 0.0;
    QPixmap m_checks;

    bool m_bSlideShow = false;
    bool m_bSlidePaused = false;
    int m_iSlideMs = 0;
    QTimer m_slideTimer;
};

#endif
