#ifndef TAVELIN_CLIARGUMENTS_H
#define TAVELIN_CLIARGUMENTS_H

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One option a command accepts: a flag, an option with one value (the next argument,
// whatever it looks like), or one with a list of values that runs up to the next
// option or folder (--example IMAGE...).
struct cliOption {
    enum kind { Flag, Value, List };
    QString name;  // "--cache"
    kind type = Flag;
    QString needs; // what a missing value is called in the message: "a folder"
};

// The one parser of tavelin-cli's command lines: every command declares its options,
// the parser sorts the arguments into them and the positional ones, and the command
// checks the values it got. Messages are one line without the command's name, which
// the caller puts in front.
class cliArguments {
public:
    explicit cliArguments(QList<cliOption> options);

    // False, with the message in error(), on an unknown option or a missing value.
    bool parse(const QStringList& args);
    const QString& error() const { return m_error; }

    bool isSet(const QString& name) const { return m_counts.value(name) > 0; }
    int count(const QString& name) const { return m_counts.value(name); }
    // The last value given, empty when the option was not given.
    QString value(const QString& name) const;
    // Every value given, in order (all occurrences of a list option together).
    QStringList values(const QString& name) const { return m_values.value(name); }
    // The value of an option that takes a positive number into *number, which keeps
    // its default when the option was not given; false when it is no such number.
    bool positiveNumber(const QString& name, unsigned int* number) const;
    const QStringList& positional() const { return m_positional; }

    // --help or -h among a command's arguments: the command prints its usage instead.
    static bool asksForHelp(const QStringList& args);

private:
    const cliOption* find(const QString& name) const;

    QList<cliOption> m_options;
    QHash<QString, int> m_counts;
    QHash<QString, QStringList> m_values;
    QStringList m_positional;
    QString m_error;
};

#endif
