#ifndef TAVELIN_INTERNETSETDIALOG_H
#define TAVELIN_INTERNETSETDIALOG_H

#include <QDialog>

class QSlider;
class QSpinBox;

// "Search Options": how many images an internet search fetches (row 1), how many an
// internet similarity search fetches (row 2) and how many similar results are shown
// (row 3). Row 2 is kept strictly greater than both other rows.
class InternetSetDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int m_MinCount = 1;
    static constexpr int m_MaxCount = 1000;

    explicit InternetSetDialog(QWidget* parent = nullptr);

    // The main window sets and reads the three sliders directly.
    QSlider* imgSlider() const { return m_pImgSlider; }
    QSlider* simSlider() const { return m_pSimSlider; }
    QSlider* resSlider() const { return m_pResSlider; }
    QSpinBox* imgSpinBox() const { return m_pImgSpinBox; }
    QSpinBox* simSpinBox() const { return m_pSimSpinBox; }
    QSpinBox* resSpinBox() const { return m_pResSpinBox; }

public slots:
    void simSliderByImgSlider(int v);
    void imgSliderBySimSlider(int v);
    void resSliderBySimSlider(int v);
    void simSliderByResSlider(int v);

private:
    QSlider* m_pImgSlider = nullptr;
    QSlider* m_pSimSlider = nullptr;
    QSlider* m_pResSlider = nullptr;
    QSpinBox* m_pImgSpinBox = nullptr;
    QSpinBox* m_pSimSpinBox = nullptr;
    QSpinBox* m_pResSpinBox = nullptr;
};

#endif
