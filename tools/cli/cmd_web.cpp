/*
 * Runs one internet image search through the canvas model and prints an address for each result,
 * then a summary line. Control goes from parse, which turns the arguments into cliWebOptions or an
 * exit status, to runWeb, which fills a searchOptions, configures a cliModel, runs a single job on
 * it and reads the results back from the model. With --similar the results come from the model's
 * distance map, otherwise from its image list. The steps depend on their order: the configuration
 * must be complete before the model is built, and the counts must be set before the download
 * starts.
 */
#include "clicommand.h"
#include "climodel.h"
#include "cliprintable.h"
#include "clitargets.h"

#include "internet/internetendpoints.h"
#include "internet/internetload.h"
#include "thumbs/thumbnail.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using lumetra::controllerImage;

// The application's result counts when the settings name none.
constexpr unsigned int m_DefaultResults = 150;
constexpr unsigned int m_DefaultSimilarResults = 450;

struct cliWebOptions {
    // Only 1 is accepted, so a single test refuses both a missing service and two of them.
    int services = 0; // --yahoo and --flickr given
    bool yahoo = true;
    unsigned int count = 0; // 0: the settings' count
    bool similar = false;
    cliTargets targets;
    QString endpoint;
    QString query;
};

// Returns -1 when the options can be used, otherwise the exit status for runWeb to hand on; 0
// could not mean "go on", since it is itself an exit status.
int parse(QStringList args, cliWebOptions& options)
{
    // The QUERY is taken off before the option parser runs, because a list option could swallow
    // it: in "--example a.png b.png sunset" the last word would look like a third image. A last
    // word starting with "--" counts as a forgotten QUERY, so "web --yahoo" is reported as such.
    if (args.isEmpty() || args.last().startsWith("--"))
        return cliUsageError("web: the last argument must be the QUERY");
    options.query = args.takeLast();
    cliArguments parsed(targetOptionList() + QList<cliOption>{{"--yahoo", cliOption::Flag, {}},
                                                              {"--flickr", cliOption::Flag, {}},
                                                              {"--count", cliOption::Value, "a positive number"},
                                                              {"--similar", cliOption::Flag, {}},
                                                              {"--endpoint", cliOption::Value, "an address"}});
    if (!parsed.parse(args))
        return cliUsageError("web: " + parsed.error());
    if (!parsed.positional().isEmpty())
        return cliUsageError(QString("web: unknown argument \"%1\"").arg(parsed.positional().first()));
    options.services = parsed.count("--yahoo") + parsed.count("--flickr");
    // With --flickr alone this becomes false, which runWeb reads as Flickr. When both are given it
    // is true, but the services test below refuses that case.
    options.yahoo = parsed.isSet("--yahoo");
    if (!parsed.positiveNumber("--count", &options.count))
        return cliUsageError("web: --count needs a positive number");
    options.similar = parsed.isSet("--similar");
    if (parsed.isSet("--endpoint")) {
        options.endpoint = parsed.value("--endpoint");
        if (!internetEndpoints::isUsableBase(options.endpoint))
            return cliUsageError("web: --endpoint needs an http or https address (scheme://host:port)");
    }
    QString error;
    if (!takeTargets(parsed, options.targets, error))
        return cliUsageError("web: " + error);
    if (options.services != 1)
        return cliUsageError("web: give exactly one of --yahoo and --flickr");
    if (options.query.trimmed().isEmpty())
        return cliUsageError("web: the QUERY is empty");
    if (options.similar) {
        const QString problem = checkTargets(options.targets);
        if (!problem.isEmpty())
            return cliUsageError("web: " + problem);
    } else if (options.targets.kinds > 0) {
        // A plain search never reads the targets, so they are refused here instead of being
        // dropped silently.
        return cliUsageError("web: visual targets need --similar");
    }
    return -1;
}

// The address a double click on the result opens: the Yahoo click address or the
// Flickr photo page, in its encoded form: the server chose it.
QByteArray resultAddress(const thumbnail& t)
{
    return cliEncodedAddress(t.nameToSort());
}

int runWeb(const QStringList& args)
{
    cliWebOptions options;
    const int status = parse(args, options);
    if (status >= 0)
        return status;
    // Failed downloads only count in the last line; QT_LOGGING_RULES can show them.
    QLoggingCategory::setFilterRules("tavelin.internet.debug=false\ntavelin.internet.warning=false");

    QSettings settings;
    const char* countKey = options.similar ? "Search Options/number of similar queries" : "Search Options/number of queries";
    // An explicit --count wins over the settings. With neither, --similar asks for 450 results and
    // a plain search for 150.
    const unsigned int wanted = options.count ? options.count
                                   : settings.value(countKey, options.similar ? m_DefaultSimilarResults : m_DefaultResults)
                                         .toUInt();

    // The request the search panel would send; the canvas model runs it as the
    // application's internet search does, its worker keeping no cache of its own here.
    searchOptions search;
    search.source = options.yahoo ? searchSource::Yahoo : searchSource::Flickr;
    search.query = options.query;
    if (options.similar) {
        QString failed;
        // The targets are made before the model exists and before the search is sent, so an image
        // without a feature vector ends the command with status 1 and no search request.
        if (!makeTargets(options.targets, search, failed)) {
            std::fprintf(stderr, "tavelin-cli: web: no feature vector for %s\n", cliPrintableLine(failed).constData());
            return 1;
        }
    }
    // Declared before the model so that it is destroyed after it: the folder must outlast
    // everything that may still use its path. Being new for each run, it also brings in nothing
    // from earlier ones.
    QTemporaryDir noCache;
    canvasConfig config = cliModel::config(noCache.isValid() ? noCache.path() : QString());
    config.endpoints = internetEndpoints::fromSettings();
    config.searchDeadlineMs = internetLoad::deadlineMsFromSettings();
    // Has to follow fromSettings(), which would otherwise overwrite the redirected hosts.
    if (!options.endpoint.isEmpty())
        config.endpoints.redirectAllTo(options.endpoint);
    cliModel canvas(config);
    canvasModel& model = canvas.model();
    model.setSearchCounts(inetSearchCounts::from(wanted, wanted, wanted));

    // Started only now, so the printed seconds leave out the option checks, the making of the
    // targets and the set-up of the model.
    QElapsedTimer clock;
    clock.start();
    const auto job = options.similar ? tavelinWorker::job::JobLoadInetSimilars : tavelinWorker::job::JobLoadInet;
    const cliModel::jobEnd end = canvas.runJob(job, [&] {
        model.download(search);
        return true;
    });
    // Read before abortJob so that the abort adds nothing to it. Dividing by 1000.0 keeps the
    // fraction: 1840 ms gives 1.84, printed as 1.840.
    const double seconds = clock.elapsed() / 1000.0;
    // The similarity sort that follows the results in the application is not waited for.
    model.abortJob();
    // Leaves without result lines or a summary, so a script that finds the "results" line knows
    // that the search as a whole did not fail.
    if (end.outcome == tavelinWorker::outcome::Failed) {
        std::fprintf(stderr, "tavelin-cli: web: %s\n", cliPrintableLine(end.errorText).constData());
        return 1;
    }
    const unsigned int delivered = model.internetDelivered();
    if (options.similar) {
        // The pointer can be null, hence the test before the loop. The key of each entry is its
        // distance, and the lines follow the order of the map; nine significant digits are enough
        // to tell any two float values apart.
        const lumetra::resultMap<controllerImage>* results = model.searchResults();
        if (delivered > 0 && results)
            for (const auto& entry : *results)
                std::printf("%.9g\t%s\n", double(entry.first),
                            resultAddress(*static_cast<const thumbnail*>(entry.second.get())).constData());
    } else {
        // In arrival order, as the canvas lists them.
        for (const auto& p : model.images())
            std::printf("%s\n", resultAddress(*static_cast<const thumbnail*>(p.get())).constData());
    }
    std::printf("results %u failed %u seconds %.3f\n", delivered, model.internetFailed(), seconds);
    return 0;
}

const cliCommandRegistration registration({
    "web",
    "  web (--yahoo | --flickr) [--count N] [--similar (--example IMAGE... | --sketch IMAGE |\n"
    "      --colors RRGGBB[,...])] [--endpoint BASE] QUERY\n"
    "            runs an internet search like the application: \"URL\" lines in arrival order,\n"
    "            or \"DISTANCE<TAB>URL\" best first with --similar; last line\n"
    "            \"results N failed F seconds S\". BASE (scheme://host:port) replaces the\n"
    "            configured hosts. An internet failure: its text on stderr, exit status 1",
    runWeb,
});

} // namespace
