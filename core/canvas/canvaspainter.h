#ifndef TAVELIN_CANVASPAINTER_H
#define TAVELIN_CANVASPAINTER_H

#include "lmimage.h"
#include "lmsearchtypes.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <functional>
#include <vector>

class QFontMetrics;
class QPainter;
class thumbnail;

// Draws the canvas's images at the rectangles the view controller gave them: the
// picture of each record that is shown, with its name under it when names are asked
// for, its selection frame and the frame of the keyboard's current picture. The
// canvas widget paints with it, and so does tavelin-cli sort --out, so that the
// written map is the canvas as the application paints it.
//
// What a record is drawn from is the caller's (the widget's pixmap cache, or the
// CLI's small copy and large picture): a function answers it per record. The painter
// needs QtGui only; it reads the records and never writes them, so the caller holds
// whatever lock guards the list while it paints.
class canvasPainter {
public:
    // The selection frame's width is this share of the picture's shorter side, within
    // the two bounds (so it shows on small pictures and stays a frame on large ones).
    static constexpr int m_SelectionShare = 40;
    static constexpr int m_SelectionMinWidth = 2;
    static constexpr int m_SelectionMaxWidth = 6;
    // A name is drawn under pictures at least this many average characters wide.
    static constexpr int m_NameMinChars = 10;

    struct style {
        QColor background;     // the name's colour is chosen against it
        QColor highlight;      // of the selection frame
        QFont font;            // of the names
        bool showNames = false;
        // What the line under a picture tells beside its name (with showNames): the
        // date the date list sorts by, or the file's size.
        enum class detail { None, Date, Size };
        detail nameDetail = detail::None;
        // Drawn with the dashed frame of the keyboard's current picture; null: none.
        const thumbnail* current = nullptr;
    };

    // The picture one record is drawn from, scaled into its rectangle; null or a null
    // picture: the record gets its frames only.
    struct picture {
        const QImage* image = nullptr;
        bool smooth = true; // bilinear filtering while it is scaled
    };
    using pictureSource = std::function<picture(const thumbnail& record, const QRect& target)>;

    explicit canvasPainter(style s) : m_Style(std::move(s)) {}

    // A name as it fits under a picture width pixels wide: its start and its end (the
    // extension, a camera's number) kept, the middle elided.
    static QString fittedName(const QString& name, const QFontMetrics& metrics, int width);
    // Whether the record is drawn at all: valid, shown, not moved or deleted away.
    static bool drawable(const thumbnail& record);
    // The record's rectangle on the canvas.
    static QRect target(const lumetra::controllerImage& image);

    // One record of a frame as it stood when the frame was taken: its rectangle and
    // flags are copied, so the drawing itself needs no lock on the list.
    struct drawItem {
        const thumbnail* record = nullptr;
        QRect rect;
        std::uint32_t flags = 0;
    };
    using drawList = std::vector<drawItem>;

    // The drawable records whose rectangle meets dirty, in list order. Taken under the
    // list's lock while a job changes the list; it costs a walk of the list and no
    // drawing, so the worker waits for that alone.
    static drawList collect(const lumetra::refPtrArray<lumetra::controllerImage>& images, const QRect& dirty);

    // Paints the drawable records whose rectangle meets dirty, in list order.
    void paint(QPainter& painter, const lumetra::refPtrArray<lumetra::controllerImage>& images, const QRect& dirty,
               const pictureSource& source) const;
    // The same for some records of the list only (those a frame's area holds).
    void paint(QPainter& painter, const std::vector<const lumetra::controllerImage*>& images, const QRect& dirty,
               const pictureSource& source) const;
    // Whether the record is drawn with the selection frame (selected, or inside a
    // selection rectangle being drawn).
    static bool selectedLooking(const thumbnail& record);
    static bool selectedLooking(std::uint32_t flags);
    // Paints a list that collect() took. The records' pictures are read without a
    // lock: a job never changes a record's pictures once the record is in the list.
    void paint(QPainter& painter, const drawList& items, const pictureSource& source) const;

    // A canvas of size filled with background and painted whole, every picture smooth.
    QImage render(const QSize& size, const lumetra::refPtrArray<lumetra::controllerImage>& images,
                  const pictureSource& source) const;

private:
    void paintNamed(QPainter& painter, const thumbnail& t, const QRect& target, const QImage& picture) const;
    void paintFrames(QPainter& painter, const thumbnail& t, std::uint32_t flags, const QRect& target) const;

    style m_Style;
};

#endif
