#include "MeshParts.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include "InputFile.h"
#include "MeshSource.h"
#include "SystemFile.h"

namespace plotdata {

namespace {

// A job's part of a file read whole, and a part of its line index.
constexpr std::size_t ScanBytes = std::size_t{1} << 20;

// The line feeds in `size` bytes, eight at a time: a byte of `w ^ Feeds` is
// zero where a line feed was, and each such byte leaves its top bit set in
// `~t` (with no carry between bytes); those bits are summed bytewise, 255
// words at most before a byte could overflow.
std::size_t CountFeeds(const char* bytes, std::size_t size) {
    constexpr std::uint64_t Low = 0x7f7f7f7f7f7f7f7f, Feeds = 0x0a0a0a0a0a0a0a0a;
    constexpr std::uint64_t EvenBytes = 0x00ff00ff00ff00ff, Lanes = 0x0001000100010001;
    std::size_t count = 0, i = 0;
    while (i + 8 <= size) {
        std::uint64_t sums = 0;
        for (int k = 0; k < 255 && i + 8 <= size; ++k, i += 8) {
            std::uint64_t w;
            std::memcpy(&w, bytes + i, 8);
            w ^= Feeds;
            const std::uint64_t t = ((w & Low) + Low) | w | Low;
            sums += ~t >> 7;
        }
        const std::uint64_t pairs = (sums & EvenBytes) + ((sums >> 8) & EvenBytes);
        count += static_cast<std::size_t>((pairs * Lanes) >> 48);
    }
    for (; i < size; ++i) count += bytes[i] == '\n' ? 1 : 0;
    return count;
}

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
    // Not given large pages: the system may have to gather free memory for
    // them first, which costs more than a file read once saves with them.
    whole.Bytes = KeptMemory(whole.Size);
    whole.Feeds.assign((whole.Size + ScanBytes - 1) / ScanBytes, 0);
    std::atomic<bool> complete{true};
    RunJobs(
        whole.Feeds.size(),
        [&](std::size_t i) {
            const std::size_t begin = i * ScanBytes;
            const std::size_t end = std::min(whole.Size, begin + ScanBytes);
            for (std::size_t at = begin; at < end;) {
                std::size_t n = 0;
                if (!file.ReadAt(at, whole.Bytes.Data() + at, end - at, n).Done() || n == 0) {
                    complete = false;
                    return;
                }
                at += n;
            }
            // Counted while the bytes are still in the core's cache.
            whole.Feeds[i] = CountFeeds(whole.Bytes.Data() + begin, end - begin);
        },
        reading);
    return complete;
}

LineIndex::LineIndex(const WholeFile& file) : text_(file.Text()) {
    static std::atomic<std::uint64_t> made{0};
    id_ = ++made;
    const std::size_t parts = file.Feeds.size();
    before_.assign(parts + 1, 0);
    for (std::size_t i = 0; i < parts; ++i) before_[i + 1] = before_[i] + file.Feeds[i];
    // The text after the last line feed is a line of its own, if it holds anything.
    const std::size_t feeds = before_[parts];
    count_ = feeds + (!text_.empty() && text_.back() != '\n' ? 1 : 0);
}

std::size_t LineIndex::StartOf(std::size_t i) const {
    if (i == 0) return 0;
    // The i-th line feed (from 1) lies in the part before which fewer lie.
    const std::size_t part = static_cast<std::size_t>(
        std::upper_bound(before_.begin(), before_.end(), i - 1) - before_.begin() - 1);
    std::size_t at = part * ScanBytes;
    for (std::size_t left = i - before_[part];; --left) {
        at = static_cast<std::size_t>(
                 static_cast<const char*>(std::memchr(text_.data() + at, '\n', text_.size() - at)) -
                 text_.data()) +
             1;
        if (left == 1) return at;
    }
}

std::string_view LineIndex::Line(std::size_t i) const {
    // Each thread's last line: the next one begins where it ended.
    thread_local struct {
        std::uint64_t Index = 0;
        std::size_t Line = 0, Begin = 0, Next = 0;
    } last;
    std::size_t begin;
    if (last.Index == id_ && last.Line + 1 == i) {
        begin = last.Next;
    } else if (last.Index == id_ && last.Line == i) {
        begin = last.Begin;
    } else {
        begin = StartOf(i);
    }
    const auto* feed =
        static_cast<const char*>(std::memchr(text_.data() + begin, '\n', text_.size() - begin));
    std::size_t end =
        feed != nullptr ? static_cast<std::size_t>(feed - text_.data()) : text_.size();
    last = {id_, i, begin, std::min(end + 1, text_.size())};
    if (end > begin && text_[end - 1] == '\r') --end;
    return text_.substr(begin, end - begin);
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
