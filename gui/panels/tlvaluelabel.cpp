/*
 * Keeps a label's shown text and accessible name in step; the constructor and clearValue both go
 * through setValue.
 */
#include "panels/tlvaluelabel.h"

TLValueLabel::TLValueLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    setValue(text);
}

void TLValueLabel::setValue(const QString& text, const QString& spoken)
{
    setText(text);
    const QString name = spoken.isEmpty() ? text : spoken;
    setAccessibleName(name.isEmpty() ? tr("none") : name);
}

void TLValueLabel::clearValue()
{
    setValue(QString());
}
