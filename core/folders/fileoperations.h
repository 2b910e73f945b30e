#ifndef TAVELIN_FILEOPERATIONS_H
#define TAVELIN_FILEOPERATIONS_H

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class QDir;
class QFile;
class tavelinDirs;
class thumbnail;

// What the canvas shows the user around a file operation: a message box's kind,
// title and text.
struct fileOpMessage {
    enum kind { Critical, Warning, Question, Information };
    kind icon = Information;
    QString title;
    QString text;
};

// Why a file was not copied or moved, told from the system's error.
enum class fileOpFailure {
    None,
    CrossDevice, // a move to another file system (a rename cannot cross it)
    ReadOnly,    // read-only, or no permission to write there
    DiskFull,    // no space (or quota) left
    NameTaken,   // every free name up to _99 taken, or the name taken meanwhile
    SourceGone,  // the file is no longer where the canvas has it
    DanglingLink, // a symbolic link whose file is not there
    Cancelled,   // the user stopped the operation before this file was done
    TrashRefused, // the desktop trash does not take the file (a volume without one)
    Other        // anything else; the system's own text says what
};

// One file copied or moved, or why not.
struct fileTransfer {
    QString source;
    QString target; // the new file; empty unless it succeeded
    fileOpFailure failure = fileOpFailure::None;
    QString systemError; // the system's text for Other
};

// What one operation on a list of records did.
struct fileOpResult {
    unsigned int done = 0;      // files copied, moved or deleted
    unsigned int failed = 0;    // the others; their records keep their selection
    unsigned int cancelled = 0; // left alone because the user stopped; not failures
    // The folders that files were moved or deleted from, each once, in first-use order.
    QStringList sourceFolders;
    // The failed files by reason, and for Other the system's texts, each once.
    QMap<fileOpFailure, unsigned int> reasons;
    QStringList otherErrors;

    void add(const fileTransfer& t);
};

// What renaming one file in place did: the new path, or the reason it was refused (a
// sentence for the user) with nothing changed.
struct fileRename {
    QString target;
    QString refusal;
    bool ok() const { return refusal.isEmpty(); }
};

// Copies, moves and deletes the files of the canvas's selected records. Nothing here
// ever replaces a file or loses one:
//   - a copy or move goes to a name not yet taken in the destination (a.jpg, a_2.jpg,
//     ... a_99.jpg); a name that appears there between the choice and the transfer
//     makes that file fail instead of being overwritten;
//   - a move is a rename within one file system and nothing else (no copy and delete
//     behind the user's back); a rename that fails leaves the file where it was;
//   - a symbolic link moved keeps naming the same file: an absolute one is renamed, a
//     relative one is made anew in the destination with its target rewritten (see
//     movedLinkText), and only then is the old link removed, only if it is still the
//     same link; a link whose file is not there is refused as a dangling link;
//   - a copy counts only when it was flushed, synced to the disk (file and folder) and
//     is still there under its name; a failed or cancelled copy removes the part it
//     wrote, never the source nor a file that took its name meanwhile;
//   - deleting moves the files to the desktop trash; only a file the trash refuses may
//     be deleted for good, and only when the caller's question, which names the
//     trash's reason for each file, says yes.
// Records whose files were moved or deleted get m_MovedOrDeletedFlag and lose their
// selection; the caller cleans the lists up later.
//
// The records are the canvas's: the record operations (copyRecords, moveRecords,
// deleteRecords, tally) run on the GUI thread while the worker is idle. copyTo and
// moveTo touch files only and may run on any one thread (fileOperationJob).
class fileOperations {
public:
    static constexpr int m_MaxSuffix = 99;
    // Files named one by one in a question; the others are counted.
    static constexpr int m_MaxListed = 10;
    // Files are copied in blocks of this size.
    static constexpr qint64 m_CopyBlock = qint64(1) << 20;

    fileOperations() = default;
    virtual ~fileOperations() = default;
    fileOperations(const fileOperations&) = delete;
    fileOperations& operator=(const fileOperations&) = delete;

    // The first free name for fileInfo's file in dir: its own name, else base name (up
    // to the first dot) + "_" + i + "." + complete suffix for i = 2..99 (no dot for a
    // name without suffix). Any entry counts as taken, a dangling link too. False
    // when all are taken.
    static bool uniqueFileName(QString& out, const QFileInfo& fileInfo, const QDir& dir);

    // Whether destination is one of the folders of the set (however it is spelled).
    static bool isLoadedFolder(const QString& destination, const tavelinDirs& dirs);

    // Single files, with the reason of a failure.
    fileTransfer copyTo(const QString& source, const QString& destinationDir);
    fileTransfer moveTo(const QString& source, const QString& destinationDir);
    // The same; the path of the new copy, or an empty string on failure.
    QString copyFile(const QString& source, const QString& destinationDir);
    // A file to the desktop trash (TrashRefused when the trash does not take it), and
    // a file deleted for good.
    fileTransfer trash(const QString& source);
    fileTransfer remove(const QString& source);
    // Writes the warning that the trash refused the file (with its reason) and it was
    // kept.
    static void logKept(const fileTransfer& refused);
    // The class of a failed call's errno. A missing entry (ENOENT) is SourceGone when
    // the source is gone, else Other.
    static fileOpFailure failureOf(int error, const QString& source);
    // To the desktop trash (desktopTrash); false when the trash does not take the file.
    static bool moveToTrash(const QString& path);
    // The same as a transfer: target is the file's path in the trash, or failure is
    // Other and systemError the trash's reason ("its drive (/mnt/x) has no trash that
    // can be used: ...").
    static fileTransfer trashFile(const QString& path);
    // The target that a relative symbolic link at linkPath, whose own target is text,
    // needs in destinationDir to name the same file: text's folders resolved from the
    // link's folder (its last name is kept, so a link to a link stays one), written
    // relative to the destination when the two share a folder below the root, else
    // absolute. An absolute text stays as it is. False, with errno set, when a folder
    // cannot be resolved.
    static bool movedLinkText(const QByteArray& linkPath, const QByteArray& text, const QString& destinationDir,
                              QByteArray& out);
    // Renames from to to unless to exists (atomically where the file system can);
    // false, with errno set, when it fails.
    static bool renameNoReplace(const QString& from, const QString& to);

    fileOpResult copyRecords(const QList<thumbnail*>& records, const QString& destinationDir);
    fileOpResult moveRecords(const QList<thumbnail*>& records, const QString& destinationDir);
    // Counts transfers (one per record, in the same order, as copyTo or moveTo gave
    // them); after a move, the records of the moved files are marked gone.
    static fileOpResult tally(const QList<thumbnail*>& records, const QList<fileTransfer>& transfers, bool move);
    // To the trash, as the canvas's delete job does: askPermanent(refused) is asked once
    // when the trash refuses files (a volume without a trash), with one transfer per
    // refused file naming the trash's reason; true deletes those for good.
    fileOpResult deleteRecords(const QList<thumbnail*>& records,
                               const std::function<bool(const QList<fileTransfer>& refused)>& askPermanent);

    // Called with the chosen target path right before a file is copied or renamed to
    // it. Tests use it to take the name in between.
    std::function<void(const QString& target)> m_beforeTransfer;
    // Asked before every file and between the blocks of a copy (on the thread that
    // runs the operation); true stops: a copy in progress is removed again, and the
    // files not yet begun are left alone.
    std::function<bool()> m_cancelled;

    // The texts of the boxes around these operations.
    static fileOpMessage loadedFolderError(bool move);
    // Where the destination dialog opens: the nearest folder above the first loaded one
    // that is not loaded itself (home when there is none).
    static QString destinationStart(const tavelinDirs& dirs);
    // "Copying failed for N files..." and a line per reason ("2 files: the disk is full").
    static fileOpMessage copyFailed(const fileOpResult& r);
    static fileOpMessage moveFailed(const fileOpResult& r);
    static fileOpMessage deleteFailed(unsigned int n);
    static fileOpMessage confirmDeletion(unsigned int count);
    // The same for a selection made group by group: how many files, from how many groups.
    static fileOpMessage confirmGroupDeletion(qsizetype files, qsizetype groups);
    // Lists the refused files with the trash's reason for each, up to m_MaxListed.
    static fileOpMessage confirmPermanentDeletion(const QList<fileTransfer>& refused);
    static fileOpMessage confirmOpen(unsigned int n);
    static fileOpMessage clipboardFailed();
    // No program on this desktop opens what (a file name or a web address).
    static fileOpMessage openFailed(const QString& what);

    // Renames source within its own folder to newName. With keepExtension, source's
    // extension is appended unless newName already ends in it ("beach" becomes
    // "beach.jpg"; "beach.JPG" stays). Refused, with the reason and nothing changed: an
    // empty name (or one of blanks), "." and "..", a name holding "/" or a NUL
    // character, one longer than the file system takes (NAME_MAX bytes), a name that is
    // taken (by any entry, a dangling link too, or meanwhile: the rename never
    // replaces), a source that is gone, a read-only folder or volume.
    static fileRename renameInPlace(const QString& source, const QString& newName, bool keepExtension = true);
    // The box that tells why: "Cannot rename NAME: REASON".
    static fileOpMessage renameFailed(const QString& source, const fileRename& r);

protected:
    // Writes one block of a copy; answers the bytes written or -1. Tests make it fail
    // to act a full disk.
    virtual qint64 writeBlock(QFile& out, const char* data, qint64 size);

private:
    static void markGone(thumbnail* record, fileOpResult& result);
    static QString reasonLines(const fileOpResult& r);
    bool cancelled() const { return m_cancelled && m_cancelled(); }
};

#endif
