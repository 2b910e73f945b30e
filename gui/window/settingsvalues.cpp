/*
 * Each reader takes one key and answers the caller's fallback unless the stored value converts to
 * the wanted type and, for numbers, lies within an inclusive range. Flags and numbers go through
 * text, so typed values and the strings of a settings file read alike. The fallback itself is not
 * checked against the range.
 */
#include "window/settingsvalues.h"

#include <QSettings>
#include <QVariant>

#include <cmath>

namespace settingsValues {

bool readBool(const QSettings& settings, const QString& key, bool fallback)
{
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // A text file stores "true" and "false"; QVariant would read any other text as true.
    const QString text = value.toString().trimmed().toLower();
    if (text == "true" || text == "1")
        return true;
    if (text == "false" || text == "0")
        return false;
    return fallback;
}

unsigned int readUInt(const QSettings& settings, const QString& key, unsigned int fallback, unsigned int minimum,
                      unsigned int maximum)
{
    bool ok = false;
    const qulonglong value = settings.value(key).toString().trimmed().toULongLong(&ok);
    // The range is checked in 64 bits before the cast; 4294967297 would otherwise be cut to 1 and
    // pass.
    return ok && value >= minimum && value <= maximum ? static_cast<unsigned int>(value) : fallback;
}

int readInt(const QSettings& settings, const QString& key, int fallback, int minimum, int maximum)
{
    bool ok = false;
    const qlonglong value = settings.value(key).toString().trimmed().toLongLong(&ok);
    return ok && value >= minimum && value <= maximum ? static_cast<int>(value) : fallback;
}

double readDouble(const QSettings& settings, const QString& key, double fallback, double minimum, double maximum)
{
    bool ok = false;
    const double value = settings.value(key).toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(value) && value >= minimum && value <= maximum ? value : fallback;
}

QColor readColor(const QSettings& settings, const QString& key, const QColor& fallback)
{
    const QVariant value = settings.value(key);
    QColor color;
    // A QColor written by saveSettings comes back typed, a hand-written "#404040" as a string.
    if (value.typeId() == QMetaType::QColor)
        color = value.value<QColor>();
    else if (value.typeId() == QMetaType::QString)
        color = QColor::fromString(value.toString());
    return color.isValid() ? color : fallback;
}

QPoint readPoint(const QSettings& settings, const QString& key, const QPoint& fallback)
{
    const QVariant value = settings.value(key);
    return value.typeId() == QMetaType::QPoint ? value.toPoint() : fallback;
}

}
