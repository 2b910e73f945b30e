#ifndef TAVELIN_CANVASSTATE_H
#define TAVELIN_CANVASSTATE_H

// What the canvas model is doing and what its lists hold: one value, which only the
// model changes (canvasModel::setState). The main window enables its controls from
// it, the canvas widget chooses what it paints.
struct canvasState {
    enum class activity {
        Idle = 0,
        ScanningDirs = 1,
        Loading = 2,
        Sorting = 3,
        DirsChanged = 4,
        Searching = 5,
        AwaitingSearchDir = 6,
    };

    // A search that runs or whose results are shown: a disk search from its start
    // until its results are shown or it is ended, an internet search until the lists
    // are emptied again.
    enum class search { None, Disk, Internet };
    // What the lists hold: the files of the folders or the internet's results, all of
    // them or the best matches of a similarity search.
    enum class results { Files, FileSimilars, Internet, InternetSimilars };

    activity now = activity::Idle;
    search running = search::None;
    results shown = results::Files;
    // Nothing of the lists is drawn: a sort moves the images, or a disk search waits
    // for its folder.
    bool paintSuspended = false;
    // The first folder's cache table is being read.
    bool readingCache = false;

    bool internetResults() const { return shown == results::Internet || shown == results::InternetSimilars; }
    bool similarResults() const { return shown == results::FileSimilars || shown == results::InternetSimilars; }
};

#endif
