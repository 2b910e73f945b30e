#ifndef TAVELIN_CLIIMAGES_H
#define TAVELIN_CLIIMAGES_H

#include "cliarguments.h"
#include "lmrefptr.h"
#include "thumbs/thumbnail.h"

#include <QList>
#include <QString>
#include <QStringList>

// The folder options that sort and search share with load.
struct cliFolderOptions {
    bool recursive = false;
    QString cacheDir; // empty: "thumbscache" next to the program
    QStringList dirs;
};

// The options of a folder load: --recursive and --cache DIR.
QList<cliOption> folderOptionList();
// The folder options as parsed, the positional arguments taken as the folders.
cliFolderOptions folderOptions(const cliArguments& args);

// An empty string when the folders are given and readable, else the message.
QString checkFolders(const cliFolderOptions& options);

// Loads the folders with the folder loader (cache first, then the decoders) and
// returns the records with a valid feature vector, in folder and list order. A
// similarity load leaves out files no decoder can read. Without keepPictures the
// records carry no picture at all (the vectors are all a sort or a search needs).
QList<lumetra::refPtr<thumbnail>> loadFolderImages(const cliFolderOptions& options, bool similar,
                                                   const char* command, bool keepPictures);

#endif
