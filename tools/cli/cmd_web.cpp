#include "clicommand.h"
#include "cliprintable.h"
#include "clitargets.h"

#include "internet/internetload.h"
#include "lmsearcher.h"
#include "thumbs/thumbnail.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSettings>

#include <cstdio>

namespace {

using lumetra::controllerImage;
using lumetra::refPtr;

// The application's result counts when the settings name none.
constexpr unsigned int m_DefaultResults = 150;
constexpr unsigned int m_DefaultSimilarResults = 450;

struct cliWebOptions {
    int services = 0; // --yahoo and --flickr given
    bool yahoo = true;
    unsigned int count = 0; // 0: the settings' count
    bool similar = false;
    cliTargets targets;
    QString endpoint;
    QString query;
};

int parse(QStringList args, cliWebOptions& options)
{
    if (args.isEmpty() || args.last().startsWith("--"))
        return cliUsageError("web: the last argument must be the QUERY");
    options.query = args.takeLast();
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        QString error;
        if (arg == "--yahoo" || arg == "--flickr") {
            ++options.services;
            options.yahoo = arg == "--yahoo";
        } else if (arg == "--count") {
            bool ok = false;
            options.count = hasValue ? args[++i].toUInt(&ok) : 0;
            if (!ok || options.count == 0)
                return cliUsageError("web: --count needs a positive number");
        } else if (arg == "--similar") {
            options.similar = true;
        } else if (arg == "--endpoint") {
            if (!hasValue || !internetEndpoints::isUsableBase(args[i + 1]))
                return cliUsageError("web: --endpoint needs an http or https address (scheme://host:port)");
            options.endpoint = args[++i];
        } else if (takeTargetOption(args, i, options.targets, error)) {
            if (!error.isEmpty())
                return cliUsageError("web: " + error);
        } else {
            return cliUsageError(QString("web: unknown argument \"%1\"").arg(arg));
        }
    }
    if (options.services != 1)
        return cliUsageError("web: give exactly one of --yahoo and --flickr");
    if (options.query.trimmed().isEmpty())
        return cliUsageError("web: the QUERY is empty");
    if (options.similar) {
        const QString problem = checkTargets(options.targets);
        if (!problem.isEmpty())
            return cliUsageError("web: " + problem);
    } else if (options.targets.kinds > 0) {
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
    internetLoadRequest request;
    request.useYahoo = options.yahoo;
    request.query = internetLoad::plusQuery(options.query);
    request.endpoints = internetEndpoints::fromSettings(settings);
    if (!options.endpoint.isEmpty())
        request.endpoints.redirectAllTo(options.endpoint);
    request.ranked = options.similar;
    const char* countKey = options.similar ? "Search Options/number of similar queries" : "Search Options/number of queries";
    request.wanted = options.count ? options.count
                                   : settings.value(countKey, options.similar ? m_DefaultSimilarResults : m_DefaultResults)
                                         .toUInt();

    lumetra::dynamicSearcher<controllerImage> searcher;
    if (options.similar) {
        QString failed;
        if (!addTargets(options.targets, searcher, failed)) {
            std::fprintf(stderr, "tavelin-cli: web: no feature vector for %s\n", cliPrintableLine(failed).constData());
            return 1;
        }
    }

    QQueue<yahooImgSearchV1Result> yahooResults;
    QQueue<flickrImgSearchResult> flickrResults;
    internetLoad job(yahooResults, flickrResults);
    job.setBeforeDownloadHook([&](unsigned int n) {
        if (options.similar) {
            searcher.clearResults();
            searcher.setResultSize(n);
            searcher.resetCallbackCounter();
        }
    });
    // The records arrive one at a time on the download thread.
    job.setDelivery([&](const refPtr<thumbnail>& record) {
        if (options.similar) {
            searcher.dynamicSearch(refPtr<controllerImage>(record));
        } else {
            std::printf("%s\n", resultAddress(*record).constData());
            std::fflush(stdout);
        }
    });
    QElapsedTimer clock;
    clock.start();
    const internetLoadOutcome outcome = job.run(request);
    const double seconds = clock.elapsed() / 1000.0;
    if (outcome.netError) {
        std::fprintf(stderr, "tavelin-cli: web: %s\n", cliPrintableLine(outcome.errorText).constData());
        return 1;
    }
    if (options.similar && outcome.delivered > 0)
        for (const auto& entry : *searcher.dynamicSearchResults())
            std::printf("%.9g\t%s\n", double(entry.first),
                        resultAddress(*static_cast<const thumbnail*>(entry.second.get())).constData());
    std::printf("results %u failed %u seconds %.3f\n", outcome.delivered, outcome.failed, seconds);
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
