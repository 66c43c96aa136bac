#include "MeshParts.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "InputFile.h"
#include "MeshSource.h"
#include "SystemFile.h"

namespace plotdata {

namespace {

constexpr std::size_t ReadBytes = std::size_t{4} << 20;  // a job's part of a file
constexpr std::size_t ScanBytes = std::size_t{1} << 20;  // a job's part of a text

}  // namespace

void RunJobs(std::size_t count, const std::function<void(std::size_t)>& job,
             const ForeignReading& reading) {
    if (count == 0) return;
    unsigned workers = reading.Workers != 0 ? reading.Workers : std::thread::hardware_concurrency();
    workers = static_cast<unsigned>(
        std::clamp<std::size_t>(workers, 1, std::min<std::size_t>(count, 64)));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable finished;
    unsigned running = workers;
    std::exception_ptr failure;
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            try {
                for (;;) {
                    const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
                    if (i >= count || stop.load(std::memory_order_relaxed)) break;
                    job(i);
                }
            } catch (...) {
                stop = true;
                const std::lock_guard lock(mutex);
                if (!failure) failure = std::current_exception();
            }
            const std::lock_guard lock(mutex);
            if (--running == 0) finished.notify_all();
        });
    }
    bool stopped = false;
    {
        std::unique_lock lock(mutex);
        while (running > 0) {
            if (!reading.Between || stopped) {
                finished.wait(lock);
                continue;
            }
            if (finished.wait_for(lock, std::chrono::milliseconds(8)) == std::cv_status::timeout) {
                lock.unlock();
                const bool goOn = reading.Between();
                lock.lock();
                if (!goOn) {
                    stopped = true;
                    stop = true;
                }
            }
        }
    }
    for (auto& thread : threads) thread.join();
    if (stopped) throw ReadingStopped{};
    if (failure) std::rethrow_exception(failure);
}

bool ReadWholeFile(const std::string& path, WholeFile& whole, const ForeignReading& reading) {
    SystemFile file;
    if (const FileStatus opened = SystemFile::Open(path, file); !opened.Done()) {
        InputError error = InputError::FromFile(opened);
        error.SetWhere("File: " + path);
        throw error;
    }
    whole.Size = static_cast<std::size_t>(file.Size());
    whole.Bytes.reset(new char[std::max<std::size_t>(whole.Size, 1)]);
    AdviseLargeTable(whole.Bytes.get(), whole.Size);
    std::atomic<bool> complete{true};
    RunJobs((whole.Size + ReadBytes - 1) / ReadBytes,
            [&](std::size_t i) {
                const std::size_t begin = i * ReadBytes;
                const std::size_t end = std::min(whole.Size, begin + ReadBytes);
                for (std::size_t at = begin; at < end;) {
                    std::size_t n = 0;
                    if (!file.ReadAt(at, whole.Bytes.get() + at, end - at, n).Done() || n == 0) {
                        complete = false;
                        return;
                    }
                    at += n;
                }
            },
            reading);
    return complete;
}

LineIndex::LineIndex(std::string_view text, const ForeignReading& reading) : text_(text) {
    // Counted, then written, each on the workers a part of the text at a time.
    const std::size_t parts = (text.size() + ScanBytes - 1) / ScanBytes;
    std::vector<std::size_t> feeds(parts + 1, 0);
    const auto part = [&](std::size_t i) {
        return text.substr(i * ScanBytes, std::min(ScanBytes, text.size() - i * ScanBytes));
    };
    RunJobs(
        parts,
        [&](std::size_t i) {
            const std::string_view p = part(i);
            feeds[i + 1] = static_cast<std::size_t>(std::count(p.begin(), p.end(), '\n'));
        },
        reading);
    for (std::size_t i = 0; i < parts; ++i) feeds[i + 1] += feeds[i];
    feeds_.reset(new std::uint64_t[std::max<std::size_t>(feeds[parts], 1)]);
    feedCount_ = feeds[parts];
    AdviseLargeTable(feeds_.get(), feedCount_ * sizeof(std::uint64_t));
    RunJobs(
        parts,
        [&](std::size_t i) {
            const std::string_view p = part(i);
            std::uint64_t* out = feeds_.get() + feeds[i];
            const char* const first = p.data();
            for (const char* c = first;
                 (c = static_cast<const char*>(
                      std::memchr(c, '\n', p.size() - static_cast<std::size_t>(c - first))));
                 ++c) {
                *out++ = static_cast<std::uint64_t>(i * ScanBytes) +
                         static_cast<std::uint64_t>(c - first);
            }
        },
        reading);
    // The text after the last line feed is a line of its own, if it holds anything.
    count_ =
        feedCount_ + (feedCount_ == 0 ? !text.empty() : feeds_[feedCount_ - 1] + 1 < text.size());
}

bool FieldCursor::Whole(std::int64_t& value) {
    const std::string_view token = Next();
    // Most are a few plain digits, added up here; the rest as ParseWhole does.
    if (!token.empty() && token.size() <= 18) {
        std::int64_t sum = 0;
        bool digits = true;
        for (const char c : token) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            sum = sum * 10 + (c - '0');
        }
        if (digits) {
            value = sum;
            return true;
        }
    }
    return !token.empty() && ParseWhole(token, value);
}

bool FieldCursor::Real(double& value) {
    const std::string_view token = Next();
    return !token.empty() && ParseReal(token.data(), token.data() + token.size(), value);
}

}  // namespace plotdata
