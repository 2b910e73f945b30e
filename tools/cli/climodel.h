#ifndef TAVELIN_CLIMODEL_H
#define TAVELIN_CLIMODEL_H

#include "canvas/canvasmodel.h"
#include "cliimages.h"

#include <QString>

#include <functional>
#include <memory>

// The application's canvas model, driven from the command line as the main window
// drives it: the folders chosen as in the explorer, then the model's own load, sort
// and search flows on its worker thread. No view is attached; what a view would show
// is read from the model at the end.
class cliModel {
public:
    // The model's configuration for a command: the cache in cacheDir (empty: where
    // the application keeps it), decoding on every core.
    static canvasConfig config(const QString& cacheDir);

    explicit cliModel(const canvasConfig& config);
    ~cliModel();
    cliModel(const cliModel&) = delete;
    cliModel& operator=(const cliModel&) = delete;

    canvasModel& model() { return *m_pModel; }
    bool cacheUsable() const { return m_pModel->cacheUsable(); }

    // Chooses the folders as the explorer does and returns once they are scanned.
    void choose(const cliFolderOptions& folders);
    // How a job ended, as the model reported it.
    struct jobEnd {
        tavelinWorker::outcome outcome = tavelinWorker::outcome::Completed;
        QString errorText;
    };
    // Starts a job with start() and returns when the model has handled the end of a
    // job of kind j (at once when start() returns false: nothing was started).
    jobEnd runJob(tavelinWorker::job j, const std::function<bool()>& start);
    // Waits until no job runs any more (a sort that a load started, say).
    void waitQuiet();

private:
    std::unique_ptr<canvasModel> m_pModel;
};

// The model's configuration for the copies commands: the records keep no picture,
// their copy descriptors are all the groups and the ranking need.
canvasConfig copiesConfig(const QString& cacheDir);
// Chooses and loads the folders for the copies commands and leaves the model idle
// (the sort a load starts is stopped). False when no image was loaded.
bool loadForCopies(cliModel& canvas, const cliFolderOptions& folders);

#endif
