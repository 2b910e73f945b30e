/*
 * Checks the help texts and exit statuses of tavelin-cli, first command by command and then for
 * the tool as a whole. Both tests walk the same list of names, so a command added to it needs its
 * own usage text and a line in the general help.
 */
#include "common/clirunner.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QStringList m_Commands = {"duplicates", "exif", "features", "load", "search", "sort", "thumb", "web"};

} // namespace

TEST(CliHelp, EveryCommandPrintsItsUsage)
{
    for (const QString& command : m_Commands) {
        const cliRun asked = runTavelinCli({"help", command});
        EXPECT_EQ(asked.status, 0) << qPrintable(command);
        EXPECT_TRUE(asked.out.startsWith("Usage: tavelin-cli " + command + " ")) << qPrintable(asked.out);
        EXPECT_TRUE(asked.out.contains("Exit status: 0")) << qPrintable(asked.out);
        EXPECT_TRUE(asked.err.isEmpty()) << qPrintable(asked.err);
        // --help wins over anything else on the line, even an option the command lacks.
        for (const QStringList& tail : {QStringList{"--help"}, QStringList{"-h"}, QStringList{"--bogus", "--help"}}) {
            // Comparing the whole output with that of help COMMAND holds all spellings to one
            // text; --bogus stands before --help and must still not turn the status into 2.
            const cliRun r = runTavelinCli(QStringList{command} + tail);
            EXPECT_EQ(r.status, 0) << qPrintable(command + " " + tail.join(' '));
            EXPECT_EQ(r.out, asked.out) << qPrintable(command + " " + tail.join(' '));
        }
    }
}

TEST(CliHelp, ExitStatusOfTheGeneralCommands)
{
    const struct {
        QStringList args;
        int status;
        const char* out; // a pattern the whole of stdout matches
    } cases[] = {
        {{"--version"}, 0, "^tavelin-cli \\d+\\.\\d+\n$"},
        {{"--help"}, 0, "^Usage: tavelin-cli COMMAND"},
        {{"help"}, 0, "^Usage: tavelin-cli COMMAND"},
        {{}, 2, "^Usage: tavelin-cli COMMAND"},
        {{"help", "nothing"}, 2, "^$"},
        {{"help", "load", "sort"}, 2, "^$"},
        {{"nothing"}, 2, "^$"},
        {{"load", "--bogus"}, 2, "^$"},
    };
    for (const auto& c : cases) {
        const cliRun r = runTavelinCli(c.args);
        EXPECT_EQ(r.status, c.status) << qPrintable(c.args.join(' '));
        EXPECT_TRUE(QRegularExpression(c.out).match(r.out).hasMatch()) << qPrintable(c.args.join(' ') + ": " + r.out);
        // A usage error writes one line to stderr. The empty command line is the exception: it
        // also exits with 2, but prints the usage on stdout and leaves stderr empty.
        EXPECT_EQ(r.err.count('\n'), c.status == 2 && !c.args.isEmpty() ? 1 : 0) << qPrintable(r.err);
    }
    const QString general = runTavelinCli({"--help"}).out;
    // The newline and the blanks around the name make it match as an entry of the list, not as a
    // word within a description.
    for (const QString& command : m_Commands)
        EXPECT_TRUE(general.contains("\n  " + command + " ")) << qPrintable(command);
}
