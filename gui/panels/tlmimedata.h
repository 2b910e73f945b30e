#ifndef TAVELIN_TLMIMEDATA_H
#define TAVELIN_TLMIMEDATA_H

#include "thumbs/thumbnail.h"

#include <QMimeData>

// What a drag out of the canvas carries: a copy of the dragged record (picture and
// feature vector) for the search panel's example images, the text "Tavelin
// thumbnail", and for a file on disk its address as text/uri-list, so that file
// managers and other programs accept the drop as well.
class TLMimeData : public QMimeData {
    Q_OBJECT
public:
    explicit TLMimeData(const thumbnail& record);

    const thumbnail& thumb() const { return m_thumbnail; }

private:
    thumbnail m_thumbnail;
};

#endif
