#ifndef TAVELIN_TYPETOFIND_H
#define TAVELIN_TYPETOFIND_H

#include <QString>
#include <QStringList>

// Finding a picture by typing the start of its name: the typed characters add up to a
// prefix until the keyboard rests m_ResetMs; each new character looks again from the
// current picture on, the first name that starts with the prefix (in any case) wins,
// and the search wraps around the list's end. Times come from the caller, so that the
// rest can be tried without waiting.
class typeToFind {
public:
    static constexpr qint64 m_ResetMs = 1000;

    // Adds text typed at nowMs and answers the prefix it makes.
    QString type(const QString& text, qint64 nowMs);
    // Whether a prefix is being typed (the last key came less than m_ResetMs ago), so
    // that keys with a meaning of their own (digits) join it instead.
    bool typing(qint64 nowMs) const;
    void clear() { m_prefix.clear(); }

    // The index of the first name from `from` on (wrapping) that starts with prefix;
    // -1 when none does or the prefix is empty.
    static int find(const QStringList& names, const QString& prefix, int from);

private:
    QString m_prefix;
    qint64 m_lastMs = 0;
};

#endif
