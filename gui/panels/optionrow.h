#ifndef TAVELIN_OPTIONROW_H
#define TAVELIN_OPTIONROW_H

#include <QRect>
#include <QString>

class QDialog;
class QSlider;
class QSpinBox;

// The parts the two option dialogs share: rows of a label, a slider and a spin box
// that always show one value, and the Ok and Cancel buttons with a hidden default
// button, so that Return in a slider or spin box neither accepts nor rejects.
struct optionRowGeometry {
    QRect label;
    QRect slider;
    QRect spinBox;
};

struct optionRow {
    QSlider* slider = nullptr;
    QSpinBox* spinBox = nullptr;
};

optionRow addOptionRow(QDialog* dialog, const QString& text, int minimum, int maximum,
                       const optionRowGeometry& geometry);
void addDialogButtons(QDialog* dialog, const QRect& okGeometry, const QRect& cancelGeometry);

#endif
