/*
 * Dispatches a command line to one of the registered commands. Constructing a
 * cliCommandRegistration appends to a shared list, which main searches by name and printHelp
 * prints. A command must be registered before main reaches its lookup, and its run result becomes
 * the exit code.
 */
#include "clicommand.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>

QList<cliCommand>& cliCommands()
{
    // Built on the first call, so registrations made during static initialization never meet an
    // unconstructed list, whatever the order of the translation units.
    static QList<cliCommand> commands;
    return commands;
}

cliCommandRegistration::cliCommandRegistration(cliCommand command)
{
    cliCommands().append(std::move(command));
}

int cliUsageError(const QString& message)
{
    std::fprintf(stderr, "tavelin-cli: %s\n", qPrintable(message));
    return 2;
}

namespace {

void printHelp()
{
    std::printf("Usage: tavelin-cli COMMAND [OPTIONS] ARGUMENTS\n\n"
                "A headless front end to the image code of Tavelin.\n\nCommands:\n");
    // Sorts a copy, leaving the shared list in registration order.
    QList<cliCommand> commands = cliCommands();
    std::sort(commands.begin(), commands.end(),
              [](const cliCommand& a, const cliCommand& b) { return a.name < b.name; });
    for (const cliCommand& c : commands)
        std::printf("%s\n", qPrintable(c.usage));
    std::printf("\n  --help    print this text\n");
}

} // namespace

int main(int argc, char* argv[])
{
    // Image readers and QImage need a GUI application object, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen during construction, so QT_QPA_PLATFORM must be set before this.
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName("lumetra Gmbh");
    QCoreApplication::setApplicationName("TavelinV4");

    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == "--help" || args.first() == "-h") {
        printHelp();
        // Missing arguments count as a usage error (2); requested help succeeds (0).
        return args.isEmpty() ? 2 : 0;
    }
    // Removes the name, so run sees only what follows it.
    const QString name = args.takeFirst();
    for (const cliCommand& c : cliCommands()) {
        if (c.name == name)
            return c.run(args);
    }
    return cliUsageError(QString("unknown command \"%1\" (see --help)").arg(name));
}
