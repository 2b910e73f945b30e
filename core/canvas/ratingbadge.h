#ifndef TAVELIN_RATINGBADGE_H
#define TAVELIN_RATINGBADGE_H

#include <QRect>
#include <QString>

class QPainter;

// The mark of a rated or rejected picture on the canvas: its stars (or a red cross for
// a rejected one) on a dark band in the picture's lower left corner, drawn only where
// the picture is large enough to leave most of it visible.
class ratingBadge {
public:
    // A picture smaller than this on its shorter side gets no mark.
    static constexpr int m_MinSide = 48;

    // Whether a picture drawn in target shows the mark of rating (0: never).
    static bool shown(const QRect& target, int rating);
    // The rectangle the mark takes in target (empty when it is not shown).
    static QRect area(const QRect& target, int rating);
    static void paint(QPainter& painter, const QRect& target, int rating);
    // "★★★☆☆" for 3, "✕" for rejected, "" for 0: the text of the mark and of menus.
    static QString text(int rating);
};

#endif
