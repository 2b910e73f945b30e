#ifndef TAVELIN_CLIIMAGES_H
#define TAVELIN_CLIIMAGES_H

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

#endif
