#ifndef TAVELIN_TLVALUELABEL_H
#define TAVELIN_TLVALUELABEL_H

#include <QLabel>
#include <QString>

// The value of a caption/value row in the Status and Info panels. A screen reader
// reads the value itself (the caption is the label whose buddy it is): the accessible
// name follows the text, is the spoken form where the shown text carries mark-up, and
// says "none" while the value is empty.
class TLValueLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLValueLabel(const QString& text = QString(), QWidget* parent = nullptr);

    // spoken, when given, is what a screen reader reads in place of the shown text.
    void setValue(const QString& text, const QString& spoken = QString());
    void clearValue();
};

#endif
