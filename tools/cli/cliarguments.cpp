/*
 * Sorts a command line into option counts, option values and positional arguments, guided by the
 * declared options, and then answers questions by option name. parse has to run before the
 * queries, which read the tables it fills; each run clears them first. It stops at the first
 * error, keeping what was sorted up to there.
 */
#include "cliarguments.h"

#include <QFileInfo>

cliArguments::cliArguments(QList<cliOption> options) : m_options(std::move(options)) {}

const cliOption* cliArguments::find(const QString& name) const
{
    for (const cliOption& o : m_options)
        if (o.name == name)
            return &o;
    return nullptr;
}

bool cliArguments::parse(const QStringList& args)
{
    m_counts.clear();
    m_values.clear();
    m_positional.clear();
    m_error.clear();
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Only a leading "--" marks an option, so "-h" would land among the positional arguments;
        // asksForHelp looks at the raw list instead.
        if (!arg.startsWith("--")) {
            m_positional.append(arg);
            continue;
        }
        const cliOption* option = find(arg);
        if (!option) {
            m_error = QString("unknown option \"%1\"").arg(arg);
            return false;
        }
        ++m_counts[arg];
        QStringList& values = m_values[arg];
        if (option->type == cliOption::Value) {
            if (i + 1 >= args.size()) {
                m_error = QString("%1 needs %2").arg(arg, option->needs);
                return false;
            }
            values.append(args[++i]);
        } else if (option->type == cliOption::List) {
            // Values of repeated list options add up in one list, so growth, not emptiness, shows
            // whether this occurrence got any.
            const qsizetype before = values.size();
            // With an existing folder photos, "--example a.png b.png photos" takes two values and
            // leaves photos as a positional argument.
            while (i + 1 < args.size() && !args[i + 1].startsWith("--") && !QFileInfo(args[i + 1]).isDir())
                values.append(args[++i]);
            if (values.size() == before) {
                m_error = QString("%1 needs %2").arg(arg, option->needs);
                return false;
            }
        }
    }
    return true;
}

QString cliArguments::value(const QString& name) const
{
    const QStringList v = m_values.value(name);
    return v.isEmpty() ? QString() : v.last();
}

bool cliArguments::positiveNumber(const QString& name, unsigned int* number) const
{
    if (!isSet(name))
        return true;
    bool ok = false;
    // The last value counts when the option is repeated. Text, a negative number or zero gives
    // false and leaves *number untouched.
    const unsigned int n = value(name).toUInt(&ok);
    if (!ok || n == 0)
        return false;
    *number = n;
    return true;
}

bool cliArguments::asksForHelp(const QStringList& args)
{
    return args.contains("--help") || args.contains("-h");
}
