/*
 * Joins keystrokes into a prefix by the caller's clock; the search keeps no state and takes its
 * prefix as an argument.
 */
#include "canvas/typetofind.h"

QString typeToFind::type(const QString& text, qint64 nowMs)
{
    if (!typing(nowMs))
        m_prefix.clear();
    m_prefix += text;
    m_lastMs = nowMs;
    return m_prefix;
}

bool typeToFind::typing(qint64 nowMs) const
{
    // A time before the last key's ends the prefix too.
    return !m_prefix.isEmpty() && nowMs - m_lastMs < m_ResetMs && nowMs >= m_lastMs;
}

int typeToFind::find(const QStringList& names, const QString& prefix, int from)
{
    const int n = int(names.size());
    if (prefix.isEmpty() || n == 0)
        return -1;
    const int start = from >= 0 && from < n ? from : 0;
    for (int k = 0; k < n; ++k) {
        // With 5 names and start 3, the order is 3, 4, 0, 1, 2.
        const int i = (start + k) % n;
        if (names[i].startsWith(prefix, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}
