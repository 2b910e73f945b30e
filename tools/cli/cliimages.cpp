#include "cliimages.h"

#include <QFileInfo>

bool takeFolderOption(const QStringList& args, int& i, cliFolderOptions& options, QString& error)
{
    const QString& arg = args[i];
    if (arg == "--recursive") {
        options.recursive = true;
        return true;
    }
    if (arg == "--cache") {
        if (i + 1 >= args.size())
            error = "--cache needs a folder";
        else
            options.cacheDir = args[++i];
        return true;
    }
    if (arg.startsWith("--"))
        return false;
    options.dirs.append(arg);
    return true;
}

QString checkFolders(const cliFolderOptions& options)
{
    if (options.dirs.isEmpty())
        return "no folder given";
    for (const QString& dir : options.dirs) {
        const QFileInfo info(dir);
        if (!info.isDir() || !info.isReadable())
            return QString("not a readable folder \"%1\"").arg(dir);
    }
    return {};
}
