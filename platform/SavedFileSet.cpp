#include "SavedFileSet.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "FileNames.h"
#include "plotdata/LocatedError.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// The name as the system holds it: its bytes on Linux and macOS (UTF-8 or
// not), UTF-16 on Windows.
fs::path NativePath(const QString& name) {
    const std::string bytes = SystemName(name);
#ifdef Q_OS_WIN
    return fs::path(std::u8string(bytes.begin(), bytes.end()));
#else
    return fs::path(bytes);
#endif
}

QString NameOf(const fs::path& path) {
#ifdef Q_OS_WIN
    const std::u8string text = path.u8string();
    return DecodeName(std::string(text.begin(), text.end()));
#else
    return DecodeName(path.native());
#endif
}

// The file a link names, followed as the system follows it (a link keeps
// pointing where it did); a chain that goes round is an error.
fs::path Target(fs::path path, std::error_code& error) {
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code unused;
        if (!fs::is_symlink(fs::symlink_status(path, unused))) return path;
        const fs::path next = fs::read_symlink(path, error);
        if (error) return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return path;
}

}  // namespace

void WriteFileSet(const QStringList& paths, const QString& what,
                  const std::function<void(std::size_t file, const ByteWriter&)>& produce) {
    const auto failedFor = [&](const QString& path, const QString& reason) {
        return plotdata::LocatedError(
            QStringLiteral("Cannot save the %1: %2").arg(what, reason).toStdString(),
            "File: " + SystemName(path));
    };
    const auto failed = [&](const QString& path, const std::error_code& error) {
        return failedFor(path, QString::fromStdString(error.message()));
    };
    std::vector<fs::path> made;     // folders this call made
    std::vector<fs::path> written;  // files written under their own names
    const auto removeWritten = [&] {
        std::error_code unused;
        for (const fs::path& file : written) fs::remove(file, unused);
        for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
            fs::remove(*folder, unused);  // only while empty
        }
    };
    std::vector<fs::path> targets;
    try {
        for (qsizetype i = 0; i < paths.size(); ++i) {
            std::error_code error;
            const fs::path target = Target(NativePath(paths[i]), error);
            if (error) throw failed(paths[i], error);
            // Found before anything is written: renamed over, a folder would
            // fail once the others had taken their names.
            const fs::file_status status = fs::status(target, error);
            if (fs::is_directory(status)) {
                throw failed(paths[i], std::make_error_code(std::errc::is_a_directory));
            }
            // A device or a pipe would be replaced by a plain file.
            if (fs::exists(status) && !fs::is_regular_file(status)) {
                throw failedFor(paths[i], QStringLiteral("it is a device or a pipe, not a file"));
            }
            // A folder that cannot be made is told by the writing below.
            const fs::path folder = target.parent_path();
            if (!folder.empty() && !fs::exists(folder, error) &&
                fs::create_directory(folder, error)) {
                made.push_back(folder);
            }
            fs::path beside = target;
            beside += ".new";
            written.push_back(beside);
            // A failure of the writing names the file asked for.
            const QString besideName = NameOf(beside);
            try {
                WriteWholeFile(besideName, what, [&](const ByteWriter& write) {
                    produce(static_cast<std::size_t>(i), write);
                });
            } catch (plotdata::LocatedError& failure) {
                if (failure.Where() == "File: " + SystemName(besideName)) {
                    failure.SetWhere("File: " + SystemName(paths[i]));
                }
                throw;
            }
            targets.push_back(target);
        }
        for (std::size_t i = 0; i < targets.size(); ++i) {
            std::error_code error;
            fs::rename(written[i], targets[i], error);
            if (error) throw failed(paths[static_cast<qsizetype>(i)], error);
        }
    } catch (...) {
        removeWritten();
        throw;
    }
}

}  // namespace platform
