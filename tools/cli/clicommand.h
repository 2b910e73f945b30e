#ifndef TAVELIN_CLICOMMAND_H
#define TAVELIN_CLICOMMAND_H

#include <QStringList>

#include <functional>

// One subcommand of tavelin-cli. Each command lives in a file of its own and
// registers itself with a static cliCommandRegistration object.
struct cliCommand {
    QString name;
    QString usage; // the synopsis lines printed by --help
    // Receives the arguments after the command name; returns the exit status.
    std::function<int(const QStringList& args)> run;
};

class cliCommandRegistration {
public:
    explicit cliCommandRegistration(cliCommand command);
};

QList<cliCommand>& cliCommands();

// Exit status 2 with one clear line on stderr: missing file, unreadable folder, bad option.
int cliUsageError(const QString& message);

#endif
