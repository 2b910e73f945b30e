/*
 * Edits the spacing through one slider and spin box row, placed by fixed rectangles, and converts
 * between the row's whole steps and the dim factor on the way in and out.
 */
#include "panels/sortoptionsdialog.h"

#include "panels/optionrow.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>

namespace {
constexpr QSize dialogSize(360, 80);
constexpr QRect labelGeometry(3, 3, 190, 20);
constexpr QRect sliderGeometry(195, 3, 100, 20);
constexpr QRect spinGeometry(300, 3, 45, 20);
constexpr QRect okGeometry(60, 40, 100, 25);
constexpr QRect cancelGeometry(200, 40, 100, 25);
}

sortOptionsDialog::sortOptionsDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Sort Options"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(dialogSize);

    const optionRow row = addOptionRow(this, tr("Image Spacing: "), 0, m_MaxStep,
                                       {labelGeometry, sliderGeometry, spinGeometry});
    m_pSlider = row.slider;
    m_pSpinBox = row.spinBox;
    addDialogButtons(this, okGeometry, cancelGeometry);
}

void sortOptionsDialog::setDimFactor(double f)
{
    constexpr double stepsPerUnit = 10.0;
    // Adding 0.5 before the cut to int rounds to the nearest step: 1.26 gives 3.1 and so step 3.
    m_pSlider->setValue(int((f - 1.0) * stepsPerUnit + 0.5));
}

double sortOptionsDialog::dimFactor() const
{
    constexpr double stepsPerUnit = 10.0;
    // Step 3 gives 1.3; the clamp bounds the result to 1.0 to 2.0.
    return std::clamp(m_pSlider->value() / stepsPerUnit + 1.0, m_MinDimFactor, m_MaxDimFactor);
}
