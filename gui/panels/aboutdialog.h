#ifndef TAVELIN_ABOUTDIALOG_H
#define TAVELIN_ABOUTDIALOG_H

#include <QDialog>

// "About Tavelin": the about picture and a Close button.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

#endif
