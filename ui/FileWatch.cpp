#include "FileWatch.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QWidget>
#include <filesystem>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/FileNames.h"
#include "platform/Runtime.h"
#include "plotting/FileRead.h"

namespace {

const QString WatchSetting = QStringLiteral("view/reloadWhenChanged");

// The mesh's rows of a file read through only to see that it reads well:
// none of them is kept.
class NoRows : public plotting::MeshRowsSink {
public:
    void MeshBegins(std::int32_t, std::int32_t) override {}
    void NodeRows(const plotting::WorldNode*, std::size_t) override {}
    void TriangleRows(const plotting::TriangleRow*, std::size_t) override {}
    bool KeepRows() const override { return false; }
};

}  // namespace

FileWatch::FileWatch(QWidget* window, const plotting::PlotState& state, Window hooks)
    : QObject(window),
      state_(state),
      hooks_(std::move(hooks)),
      reload_(new QAction(QStringLiteral("Reload"), window)),
      watch_(new QAction(QStringLiteral("Reload When Changed"), window)),
      errors_(window) {
    reload_->setShortcut(QKeySequence(Qt::Key_F5));
    reload_->setShortcutContext(Qt::WindowShortcut);
    reload_->setEnabled(false);
    window->addAction(reload_);
    connect(reload_, &QAction::triggered, this,
            [this] { platform::RunHandler([this] { hooks_.Reload(false); }); });

    watch_->setCheckable(true);
    watch_->setChecked(QSettings().value(WatchSetting, false).toBool());
    connect(watch_, &QAction::toggled, this, [this](bool on) {
        if (!thisStart_) QSettings().setValue(WatchSetting, on);
        Rewatch();
        // Turned on, it catches up with a file changed meanwhile.
        if (on) {
            seen_ = {};
            Changed(false);
        }
    });

    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { Changed(true); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        // The folder itself deleted or renamed: its watch has gone with it,
        // even when the file had gone before.
        Rewatch();
        Changed(false);
    });
    quiet_.setSingleShot(true);
    quiet_.setInterval(QuietTime);
    quiet_.setTimerType(Qt::PreciseTimer);
    connect(&quiet_, &QTimer::timeout, this, [this] { Quiet(); });
    aWhile_.setSingleShot(true);
    aWhile_.setInterval(QuietTime / 2);
    aWhile_.setTimerType(Qt::PreciseTimer);
    connect(&aWhile_, &QTimer::timeout, this, [this] { QuietForAWhile(); });
    retry_.setSingleShot(true);
    retry_.setInterval(5);
    connect(&retry_, &QTimer::timeout, this, [this] { ReloadWhenFree(); });
    poll_.setInterval(PollTime);
    connect(&poll_, &QTimer::timeout, this, [this] {
        Rewatch();  // the folder back: watched again
        Changed(false);
    });
}

void FileWatch::WatchThisStart(bool on) {
    thisStart_ = true;
    watch_->setChecked(on);
    thisStart_ = false;
}

void FileWatch::Follow(const QString& path) {
    // Whatever the box said is now the run's to tell, in a box of its own.
    errors_.Close();
    file_ = path;
    handled_ = seen_ = Now();
    changed_ = false;
    reload_->setEnabled(true);
    Rewatch();
}

QWidget* FileWatch::ErrorBox() const { return errors_.Box(); }

FileWatch::Signature FileWatch::Now() const {
    std::error_code error;
    // The system's bytes of the name are UTF-8 on every system.
    const std::string name = platform::SystemName(file_);
    const std::filesystem::path path(std::u8string(name.begin(), name.end()));
    Signature now;
    now.Size = std::filesystem::file_size(path, error);
    if (error) return {};
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error) return {};
    now.Exists = true;
    now.Modified =
        std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
    // A file renamed over it with the same size and time still changes this.
    if (platform::QtCanName(file_)) {
        now.Changed =
            QFileInfo(file_).fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch();
    } else {
#ifndef _WIN32
        // Only to the second, as every POSIX system keeps it.
        struct stat status {};
        if (::stat(name.c_str(), &status) == 0) {
            now.Changed = static_cast<std::int64_t>(status.st_ctime) * 1000;
        }
#endif
    }
    return now;
}

void FileWatch::Rewatch(bool anew) {
    // A file replaced by a rename, or deleted, is no longer watched under its
    // name: its watch starts anew at every change, on whatever the name now
    // holds. Its folder is watched all along, and tells when the name comes
    // back.
    const bool following = watch_->isChecked() && !file_.isEmpty();
    const bool watching = following && platform::QtCanName(file_);
    const QFileInfo file(file_);
    const QString folder = file.absolutePath(), name = file.absoluteFilePath();
    // A folder deleted is let go of (where the system has not done so
    // itself), so that the one made again is watched anew.
    const bool folderThere = watching && QFileInfo(folder).isDir();
    for (const QString& path : watcher_.directories()) {
        if (!folderThere || path != folder) watcher_.removePath(path);
    }
    for (const QString& path : watcher_.files()) {
        if (!watching || path != name || anew) watcher_.removePath(path);
    }
    if (watching) {
        if (folderThere && !watcher_.directories().contains(folder)) watcher_.addPath(folder);
        if (!watcher_.files().contains(name) && file.isFile()) watcher_.addPath(name);
    }
    // A folder gone, one the system would not watch, or a name it cannot
    // hold: the file is looked at every PollTime until the folder is watched.
    const bool poll = following && !watcher_.directories().contains(folder);
    if (!poll) {
        poll_.stop();
    } else if (!poll_.isActive()) {
        poll_.start();
    }
}

void FileWatch::Changed(bool fileItself) {
    if (!watch_->isChecked() || file_.isEmpty()) return;
    // A change in the folder for another of its files (a busy folder has
    // them all the time) leaves the wait for this one as it is.
    const Signature now = Now();
    if (!fileItself && now == seen_) return;
    seen_ = now;
    Rewatch(true);
    if (fileItself) changed_ = true;
    quiet_.start();  // a writer still writing is waited for
    aWhile_.start();
}

void FileWatch::QuietForAWhile() {
    if (reading_ || !watch_->isChecked() || file_.isEmpty()) return;
    const Signature now = Now();
    if ((!changed_ && now == handled_) || !now.Exists) return;
    if (checked_.Valid && checked_.Of == now) return;
    Check(now);
    if (quietDue_) {
        quietDue_ = false;
        Quiet();
    }
}

bool FileWatch::Check(const Signature& now) {
    bool givenUp = false;
    std::exception_ptr error;
    reading_ = true;
    const bool good = ReadsWell(givenUp, error);
    reading_ = false;
    if (givenUp) {
        checked_ = {};
        return false;
    }
    // Written to while it was read: it says nothing of the file as it is.
    checked_ = {Now() == now, now, good, error};
    return true;
}

void FileWatch::Quiet() {
    if (!watch_->isChecked() || file_.isEmpty()) return;
    if (reading_) {
        quietDue_ = true;
        return;
    }
    if (retry_.isActive()) {
        quiet_.start();
        return;
    }
    Rewatch();  // a file made again since, and found broken, is watched all the same
    const Signature now = Now();
    // A folder's change for another of its files; a file deleted, not yet
    // made again.
    if ((!changed_ && now == handled_) || !now.Exists) return;
    if (!checked_.Valid || checked_.Of != now) {
        if (!Check(now)) return;
        quietDue_ = false;
        if (!checked_.Valid) {
            quiet_.start();
            return;
        }
    }
    changed_ = false;
    handled_ = now;
    if (!checked_.Good) {
        try {
            std::rethrow_exception(checked_.Error);
        } catch (const std::exception& error) {
            errors_.Show(error);
        } catch (...) {
            errors_.Show(std::runtime_error("Unknown error"));
        }
        return;
    }
    errors_.Close();
    // A run under way gives way first, and has left before the reload runs.
    if (hooks_.Busy()) hooks_.Supersede();
    ReloadWhenFree();
}

void FileWatch::ReloadWhenFree() {
    // Nor does anything change under a dialog that waits for its answer, or
    // under an open menu, whose commands act on what the views show.
    if (hooks_.Busy() || QApplication::activeModalWidget() != nullptr ||
        QApplication::activePopupWidget() != nullptr) {
        retry_.start();
        return;
    }
    hooks_.Settle();
    if (!watch_->isChecked() || hooks_.Closing()) return;
    if (Now() != handled_) {  // changed since it was read: read it again
        quiet_.start();
        return;
    }
    try {
        hooks_.Reload(true);
    } catch (const std::exception& error) {
        errors_.Show(error);
    } catch (...) {
        errors_.Show(std::runtime_error("Unknown error"));
    }
}

bool FileWatch::ReadsWell(bool& givenUp, std::exception_ptr& error) {
    const QString path = file_;
    plotting::PlotState scratch;
    scratch.Reading = state_.Reading;
    scratch.ParallelFrom = state_.ParallelFrom;
    // The window answers while a big mesh is read; another file chosen
    // meanwhile, or a close, ends the reading.
    scratch.Reading.Between = [&] {
        platform::ProcessMessages();
        givenUp = file_ != path || hooks_.Closing() || !watch_->isChecked();
        return !givenUp;
    };
    NoRows rows;
    try {
        plotting::ReadAsARun(platform::SystemName(path), scratch, 0, 0, &rows);
    } catch (...) {
        error = std::current_exception();
        return false;
    }
    return !givenUp;
}
