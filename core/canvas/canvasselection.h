#ifndef TAVELIN_CANVASSELECTION_H
#define TAVELIN_CANVASSELECTION_H

#include "canvas/canvasimages.h"

#include <QList>
#include <QRect>

#include <cstddef>
#include <utility>
#include <vector>

class thumbnail;

// Which records are selected, and how many. The selection is kept in the records' flag
// word, which it shares with the visible bit that a sort or a layout writes on the
// worker's thread: every change and every walk here takes the image lists' lock. The
// count is the model's thread's own.
//
// A record moved or deleted stays in the lists, undrawn, until the next re-sort: no
// walk here chooses it, or an operation would report its file as failed although the
// user never saw it.
class canvasSelection {
public:
    explicit canvasSelection(canvasImages& images) : m_images(images) {}

    unsigned int count() const { return m_uCount; }

    void toggle(thumbnail* record);
    void selectAll();
    void clear();
    void invert();
    // Selects (or deselects) the visible records whose rectangles meet rect.
    void applyRect(const QRect& rect, bool select);
    // Selects every copy but the first of each group of the rows of copies (first
    // index and length in that list), and nothing else.
    void selectAllButFirst(const std::vector<std::pair<std::size_t, std::size_t>>& groups);
    // Selects exactly the given rows of the copies list (indices into it).
    void selectCopiesRows(const std::vector<std::size_t>& rows);
    // The selected records of the list of all images, in list order.
    QList<thumbnail*> records();
    // Records whose files went away (or were never loaded) are no longer counted.
    void forget(unsigned int gone);
    // The lists were emptied or made again: nothing is selected.
    void reset() { m_uCount = 0; }

private:
    canvasImages& m_images;
    unsigned int m_uCount = 0;
};

#endif
