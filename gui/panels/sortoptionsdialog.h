#ifndef TAVELIN_SORTOPTIONSDIALOG_H
#define TAVELIN_SORTOPTIONSDIALOG_H

#include <QDialog>

class QSlider;
class QSpinBox;

// "Sort Options": the image spacing of the similarity map as a step of 0 to 10,
// where step s is the sorter's dim factor 1 + s / 10.
class sortOptionsDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int m_MaxStep = 10;
    static constexpr double m_MinDimFactor = 1.0;
    static constexpr double m_MaxDimFactor = 2.0;

    explicit sortOptionsDialog(QWidget* parent = nullptr);

    void setDimFactor(double f);
    double dimFactor() const;

    QSlider* slider() const { return m_pSlider; }
    QSpinBox* spinBox() const { return m_pSpinBox; }

private:
    QSlider* m_pSlider = nullptr;
    QSpinBox* m_pSpinBox = nullptr;
};

#endif
