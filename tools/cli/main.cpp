/*
 * Entry point of the command line tool: it keeps the list of commands, picks one by its name and
 * returns that command's exit status. Static cliCommandRegistration objects in the command files
 * fill the list before main looks anything up, so a new command needs no change here. main sets up
 * Qt first, answers the help and version requests itself and passes the remaining arguments to the
 * run function of the command.
 */
#include "cliarguments.h"
#include "clicommand.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>

QList<cliCommand>& cliCommands()
{
    // A local static is built on first use. The registrations are static objects in other source
    // files, whose order of initialisation is not fixed, so a plain global list might not exist
    // yet when the first one appends.
    static QList<cliCommand> commands;
    return commands;
}

cliCommandRegistration::cliCommandRegistration(cliCommand command)
{
    cliCommands().append(std::move(command));
}

// Returns the status as well as printing, so a caller can report and leave in one return
// statement.
int cliUsageError(const QString& message)
{
    std::fprintf(stderr, "tavelin-cli: %s\n", qPrintable(message));
    return 2;
}

namespace {

constexpr const char* m_ExitStatusText =
    "Exit status: 0 when the command is done, 1 when it failed (an image without a\n"
    "vector, an internet failure), 2 on a usage error (bad option, missing file,\n"
    "unreadable folder).\n";

// Sorts a copy, because registration order depends on how the program is linked, and the shared
// list keeps its order.
QList<cliCommand> sortedCommands()
{
    QList<cliCommand> commands = cliCommands();
    std::sort(commands.begin(), commands.end(),
              [](const cliCommand& a, const cliCommand& b) { return a.name < b.name; });
    return commands;
}

// The pointer leads into the shared list and would dangle if a command were appended later. Null
// means that no command has this name; the match is exact, including case.
const cliCommand* findCommand(const QString& name)
{
    for (const cliCommand& c : cliCommands())
        if (c.name == name)
            return &c;
    return nullptr;
}

void printHelp()
{
    std::printf("Usage: tavelin-cli COMMAND [OPTIONS] ARGUMENTS\n\n"
                "A headless front end to the image code of Tavelin.\n\nCommands:\n");
    for (const cliCommand& c : sortedCommands())
        std::printf("%s\n", qPrintable(c.usage));
    std::printf("\n  help COMMAND, COMMAND --help\n"
                "            print the usage of COMMAND\n"
                "  --help    print this text\n"
                "  --version print the version\n\n%s",
                m_ExitStatusText);
}

// Qt's start looks into the runtime folder (to see whether it runs in a sandbox) and
// warns when XDG_RUNTIME_DIR is not set, as under cron, over ssh or in a container.
// The tool keeps nothing there, so that one warning is dropped while Qt starts.
QtMessageHandler m_previousHandler = nullptr;

void dropRuntimeFolderWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set"))
        return;
    m_previousHandler(type, context, message);
}

void printCommandHelp(const cliCommand& c)
{
    // The usage texts are indented for the list in printHelp; trimming lets the command name
    // follow "tavelin-cli" directly.
    std::printf("Usage: tavelin-cli %s\n\n%s", qPrintable(c.usage.trimmed()), m_ExitStatusText);
}

} // namespace

int main(int argc, char* argv[])
{
    // Image readers and QImage need a GUI application object, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed before the application object is built and taken out right after, so the filter
    // sees only the messages of Qt's start.
    m_previousHandler = qInstallMessageHandler(dropRuntimeFolderWarning);
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(m_previousHandler);
    // A QSettings built without arguments finds its store by these two names, as the web command
    // does, so they must be set before a command runs.
    QCoreApplication::setOrganizationName("lumetra Gmbh");
    QCoreApplication::setApplicationName("TavelinV4");

    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == "--help" || args.first() == "-h") {
        printHelp();
        // The same text serves both cases, but a call without a command counts as a usage error.
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == "--version") {
        std::printf("tavelin-cli %s\n", TAVELIN_VERSION);
        return 0;
    }
    const QString name = args.takeFirst();
    if (name == "help") {
        if (args.isEmpty()) {
            printHelp();
            return 0;
        }
        const cliCommand* c = findCommand(args.first());
        // Extra words are refused too: "help web thumb" reports no command "web thumb".
        if (!c || args.size() > 1)
            return cliUsageError(QString("help: no command \"%1\" (see --help)").arg(args.join(' ')));
        printCommandHelp(*c);
        return 0;
    }
    const cliCommand* c = findCommand(name);
    if (!c)
        return cliUsageError(QString("unknown command \"%1\" (see --help)").arg(name));
    // Asked after the lookup, so an unknown name stays an error even with --help, and before run,
    // so help works without the required arguments.
    if (cliArguments::asksForHelp(args)) {
        printCommandHelp(*c);
        return 0;
    }
    return c->run(args);
}
