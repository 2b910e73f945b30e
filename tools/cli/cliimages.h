#ifndef TAVELIN_CLIIMAGES_H
#define TAVELIN_CLIIMAGES_H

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

// Takes --recursive, --cache DIR or a folder argument at args[i] (advancing i past
// the option's value). Returns false for anything else; error is set when the option
// is known but malformed.
bool takeFolderOption(const QStringList& args, int& i, cliFolderOptions& options, QString& error);

// An empty string when the folders are given and readable, else the message.
QString checkFolders(const cliFolderOptions& options);

// Loads the folders with the folder loader (cache first, then the decoders) and
// returns the records with a valid feature vector, in folder and list order. A
// similarity load leaves out files no decoder can read. Without keepPictures the
// records carry no picture at all (the vectors are all a sort or a search needs).
QList<lumetra::refPtr<thumbnail>> loadFolderImages(const cliFolderOptions& options, bool similar,
                                                   const char* command, bool keepPictures);

#endif
