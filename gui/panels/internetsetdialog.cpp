/*
 * Builds three slider rows and links them so that a change in one pushes the others to keep the
 * similarity search count above both other counts. The rules listen to the sliders alone; a spin
 * box reaches them through its slider, to which addOptionRow ties it. A correction is itself a
 * slider change and so runs the opposite rule, which normally finds nothing left to do.
 */
#include "panels/internetsetdialog.h"

#include "panels/optionrow.h"

#include <QSlider>
#include <QSpinBox>

namespace {
constexpr QSize dialogSize(510, 140);
constexpr int labelLeft = 8;
constexpr int sliderLeft = 320;
constexpr int spinLeft = 435;
constexpr QSize labelSize(310, 20);
constexpr QSize sliderSize(100, 20);
constexpr QSize spinSize(65, 20);
constexpr int rowTops[] = {13, 38, 63};
constexpr QRect okGeometry(60, 100, 100, 25);
constexpr QRect cancelGeometry(350, 100, 100, 25);

optionRowGeometry rowGeometry(int row)
{
    // row must be 0, 1 or 2; it is not checked.
    const int top = rowTops[row];
    return {QRect(QPoint(labelLeft, top), labelSize), QRect(QPoint(sliderLeft, top), sliderSize),
            QRect(QPoint(spinLeft, top), spinSize)};
}
}

InternetSetDialog::InternetSetDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Search Options"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(dialogSize);

    const optionRow img = addOptionRow(this, tr("Number of Images for Internet Search: "), m_MinCount, m_MaxCount,
                                       rowGeometry(0));
    const optionRow sim = addOptionRow(this, tr("Number of Images for Internet Similarity Search: "), m_MinCount,
                                       m_MaxCount, rowGeometry(1));
    const optionRow res = addOptionRow(this, tr("Number of Results for Similarity Search: "), m_MinCount, m_MaxCount,
                                       rowGeometry(2));
    m_pImgSlider = img.slider;
    m_pImgSpinBox = img.spinBox;
    m_pSimSlider = sim.slider;
    m_pSimSpinBox = sim.spinBox;
    m_pResSlider = res.slider;
    m_pResSpinBox = res.spinBox;
    addDialogButtons(this, okGeometry, cancelGeometry);

    // Connected after addOptionRow has linked the sliders to their spin boxes, and slots run in
    // that order. The other way round, a corrected slider would be overwritten: its spin box would
    // receive the old value last and send it back.
    connect(m_pImgSlider, &QSlider::valueChanged, this, &InternetSetDialog::simSliderByImgSlider);
    connect(m_pSimSlider, &QSlider::valueChanged, this, &InternetSetDialog::imgSliderBySimSlider);
    connect(m_pSimSlider, &QSlider::valueChanged, this, &InternetSetDialog::resSliderBySimSlider);
    connect(m_pResSlider, &QSlider::valueChanged, this, &InternetSetDialog::simSliderByResSlider);
}

void InternetSetDialog::simSliderByImgSlider(int v)
{
    // With sim at 50, moving img to 60 sets sim to 61. With sim at 500, moving img to 1000 asks
    // for 1001, which the range caps at 1000; that change then runs imgSliderBySimSlider, which
    // moves img back to 999.
    if (m_pSimSlider->value() <= v)
        m_pSimSlider->setValue(v + 1);
}

void InternetSetDialog::imgSliderBySimSlider(int v)
{
    // With img at 40, moving sim to 30 sets img to 29.
    if (m_pImgSlider->value() >= v)
        m_pImgSlider->setValue(v - 1);
}

void InternetSetDialog::resSliderBySimSlider(int v)
{
    if (m_pResSlider->value() >= v)
        m_pResSlider->setValue(v - 1);
}

void InternetSetDialog::simSliderByResSlider(int v)
{
    if (m_pSimSlider->value() <= v)
        m_pSimSlider->setValue(v + 1);
}
