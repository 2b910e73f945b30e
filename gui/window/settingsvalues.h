#ifndef TAVELIN_SETTINGSVALUES_H
#define TAVELIN_SETTINGSVALUES_H

#include <QColor>
#include <QPoint>
#include <QString>

class QSettings;

// Typed reads of the settings store. A key that is missing, or whose stored value
// cannot be read as the type (a hand-edited or damaged file), gives the default.
namespace settingsValues {

bool readBool(const QSettings& settings, const QString& key, bool fallback);
// Also the default when the value lies outside [minimum, maximum].
unsigned int readUInt(const QSettings& settings, const QString& key, unsigned int fallback, unsigned int minimum,
                      unsigned int maximum);
int readInt(const QSettings& settings, const QString& key, int fallback, int minimum, int maximum);
double readDouble(const QSettings& settings, const QString& key, double fallback, double minimum, double maximum);
QColor readColor(const QSettings& settings, const QString& key, const QColor& fallback);
QPoint readPoint(const QSettings& settings, const QString& key, const QPoint& fallback);

}

#endif
