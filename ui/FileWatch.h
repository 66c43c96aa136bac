// Reloading the file chosen last: "Reload" (F5) runs it again, as if chosen
// in the dialog, with the view kept; "Reload When Changed" (checkable,
// remembered; `velmora --watch` turns it on for one start) follows the file
// as another program rewrites it. Every change to the file, or to its
// folder's entry (a new file renamed over it, the file deleted and made
// again), waits for the file to be quiet for QuietTime, and only a file that
// reads through as a run reads it is reloaded, drawn at once. It is read
// once it has been quiet for half that time, so that what the reload waits
// for is the quiet and its own run; a file changed since is read again. A
// broken one leaves the views as they are and is shown in one error box that
// does not wait for its answer, closed by itself when a good file comes or
// the file is run again (a run tells its own error).
//
// The system's watch goes with a folder deleted (a computation that clears
// its output folder at the start of each run), and cannot hold a name that is
// not UTF-8: while the file's folder is not watched, or for such a name, the
// file's state is looked at every PollTime instead, and the folder is watched
// again once it is back.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>

#include "platform/LastingErrorBox.h"
#include "plotting/PlotState.h"

class QAction;
class QWidget;

class FileWatch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds QuietTime{200};
    static constexpr std::chrono::milliseconds PollTime{500};

    // What the window does for the watch: whether a run (or a reading ahead
    // of one) is under way; how it is made to leave at its next pump point;
    // how the window is left as a run that has ended leaves it, once no run
    // is under way; how the file is run again (`atOnce`: drawn without
    // waits); whether the window is closing.
    struct Window {
        std::function<bool()> Busy;
        std::function<void()> Supersede;
        std::function<void()> Settle;
        std::function<void(bool atOnce)> Reload;
        std::function<bool()> Closing;
    };
    FileWatch(QWidget* window, const plotting::PlotState& state, Window hooks);

    QAction* ReloadAction() const { return reload_; }
    QAction* WatchAction() const { return watch_; }

    // For `velmora --watch`: on (or off) for this start, the remembered
    // setting kept.
    void WatchThisStart(bool on = true);

    // The file chosen last (a reload runs it), as it is now.
    void Follow(const QString& path);
    const QString& File() const { return file_; }

    // The error box of a broken reload while it is open, for tests.
    QWidget* ErrorBox() const;

private:
    // What the system says of the file: two states alike are taken for the
    // same content.
    struct Signature {
        bool Exists = false;
        std::uintmax_t Size = 0;
        std::int64_t Modified = 0;  // nanoseconds, as the system keeps it
        std::int64_t Changed = 0;   // of its entry (a rename), milliseconds
        friend bool operator==(const Signature&, const Signature&) = default;
    };
    Signature Now() const;

    // Watches the file's folder and, if it is there, the file; `anew`: the
    // file's watch is made again, for what the name holds now. Polls while
    // the folder cannot be watched.
    void Rewatch(bool anew = false);
    void Changed(bool fileItself);
    void Quiet();
    // Quiet for half the time: read through ahead.
    void QuietForAWhile();
    // Reads the file as it is now (`now`) through: false when the reading
    // was given up.
    bool Check(const Signature& now);
    // Once the run under way has left: the reload of the file found good.
    void ReloadWhenFree();
    // Reads the file through as a run does, drawing nothing: false with what
    // is wrong with it, or when the reading was given up.
    bool ReadsWell(bool& givenUp, std::exception_ptr& error);

    const plotting::PlotState& state_;
    Window hooks_;
    QAction* reload_;
    QAction* watch_;
    QFileSystemWatcher watcher_;
    QTimer quiet_;
    QTimer aWhile_;
    QTimer retry_;  // a reload waiting for the run under way to unwind
    QTimer poll_;   // while the folder is not watched
    platform::LastingErrorBox errors_;
    QString file_;
    Signature handled_;     // the file as last run or found broken
    Signature seen_;        // the file at the last change that counted
    bool changed_ = false;  // the file itself has changed since
    bool reading_ = false;
    bool quietDue_ = false;  // the quiet came while the file was read
    // What the last reading through found, and of which state of the file.
    struct Checked {
        bool Valid = false;
        Signature Of;
        bool Good = false;
        std::exception_ptr Error;
    } checked_;
    bool thisStart_ = false;
};
