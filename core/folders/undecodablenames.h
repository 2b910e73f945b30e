#ifndef TAVELIN_UNDECODABLENAMES_H
#define TAVELIN_UNDECODABLENAMES_H

#include <QString>
#include <QStringList>

// Qt's directory listings leave out entries whose names are not valid UTF-8: such a
// name has no QString that leads back to the file. A folder scan would then skip the
// file without a word. This lists those files of a folder (plain files, not hidden,
// matching the name filters), each under the name Qt would show for it (the invalid
// bytes replaced), so that a load can count them as files it could not read.
//
// The listing reads the folder with the platform's own calls; on platforms whose file
// names are always text it finds nothing.
class undecodableNames {
public:
    // The shown names, in no particular order; names that happen to equal a file that
    // does exist under that name are left out, so that no record stands for another file.
    static QStringList files(const QString& folder, const QStringList& nameFilters);
};

#endif
