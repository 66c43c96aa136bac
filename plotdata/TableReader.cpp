#include "TableReader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace plotdata {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint64_t Unlimited = UINT64_MAX;
constexpr unsigned MostWorkers = 64;
constexpr std::size_t CheckpointRows = 1024;

// The first line start at or after `offset`: the byte after the first line
// feed from offset - 1 on, or the end of the file when no line feed follows.
// Nothing when the file cannot be read.
std::optional<std::uint64_t> LineStart(const SystemFile& file, std::uint64_t offset) {
    if (offset == 0) return 0;
    std::vector<char> chunk(std::size_t{1} << 14);
    std::uint64_t at = offset - 1;
    for (;;) {
        std::size_t n = 0;
        if (!file.ReadAt(at, chunk.data(), chunk.size(), n).Done()) return std::nullopt;
        if (n == 0) return at;
        const auto* lineFeed = static_cast<const char*>(std::memchr(chunk.data(), '\n', n));
        if (lineFeed != nullptr)
            return at + static_cast<std::uint64_t>(lineFeed - chunk.data()) + 1;
        at += n;
    }
}

// A stretch of a table's text, read as if a record began at its start: the
// rows up to the first record that begins at or after `Limit` (where the
// next part begins), and what ended it.
template <typename Row>
struct Part {
    RecordPosition Begin;
    std::uint64_t Limit = Unlimited;
    bool Usable = true;  // false when its bounds could not be found
    std::vector<Row> Rows;
    RecordPosition End;  // after its last row
    // Where the rows end after every CheckpointRows of them: a row that is not
    // a part's last never ends the file, so these are where the next row
    // begins.
    std::vector<std::uint64_t> Checkpoints;
    // The record after the last row went wrong: how, and for a bad token or a
    // node number where.
    std::optional<TableFault> Fault;
    std::optional<BadToken> Token;
    std::uint64_t FaultEnd = 0;
    std::exception_ptr Failure;  // anything else, out of memory above all
};

constexpr bool IsNode(const WorldPoint*) { return true; }
constexpr bool IsNode(const NodeNumbers*) { return false; }

// Reads the records of a part from part.Begin on, at most `maxRows`.
template <typename Row>
void ReadPart(TextReader& reader, const SystemFile& file, std::size_t maxRows,
              std::int32_t nodeCount, Part<Row>& part, const std::atomic<bool>* stop) {
    constexpr bool nodes = IsNode(static_cast<const Row*>(nullptr));
    part.End = part.Begin;
    try {
        reader.ReadFrom(file, part.Begin);
        for (;;) {
            if (part.Rows.size() >= maxRows) break;
            if (reader.AtEnd()) {
                // Nodes end with the file; triangles read on as 0 0 0, which
                // the node check below refuses.
                if (nodes) break;
            } else if (reader.Position().Offset >= part.Limit) {
                break;
            }
            if (stop != nullptr && (part.Rows.size() & 4095) == 4095 &&
                stop->load(std::memory_order_relaxed)) {
                break;
            }
            Row row;
            if constexpr (nodes) {
                row.X = reader.ReadReal();
                row.Y = reader.ReadReal();
            } else {
                for (auto& node : row) node = reader.ReadInteger();
            }
            try {
                reader.EndRecord();
            } catch (const InputError& error) {
                part.Fault.emplace().Input = error;
                if (error.code() == InvalidNumericInput) part.Token = reader.LastBadToken();
                break;
            }
            if constexpr (!nodes) {
                const auto bad = std::find_if(row.begin(), row.end(), [&](std::int32_t node) {
                    return node < 1 || node > nodeCount;
                });
                if (bad != row.end()) {
                    TableFault& fault = part.Fault.emplace();
                    fault.Node = *bad;
                    fault.PastEnd = reader.LastRecordPastEnd();
                    part.FaultEnd = reader.LastRecordEnd();
                    break;
                }
            }
            part.Rows.push_back(row);
            part.End = reader.Position();
            if (part.Rows.size() % CheckpointRows == 0) part.Checkpoints.push_back(part.End.Offset);
        }
    } catch (const InputError& error) {
        // The file could not be read on.
        part.Fault.emplace().Input = error;
    } catch (...) {
        part.Failure = std::current_exception();
    }
}

}  // namespace

TableReader::TableReader(SystemFile file, TableOptions options)
    : file_(std::move(file)), options_(std::move(options)) {
    unsigned workers = options_.Workers;
    if (workers == 0) workers = std::thread::hardware_concurrency();
    workers_ = std::clamp(workers, 1u, MostWorkers);
}

TableReader::~TableReader() = default;

TableReader::Outcome TableReader::ReadNodes(std::int32_t count, RecordPosition& at, NodeTable& rows,
                                            const RowsJoined<WorldPoint>& joined) {
    return ReadTable<WorldPoint>(count, 0, at, &rows, joined);
}

TableReader::Outcome TableReader::ReadNodes(std::int32_t count, RecordPosition& at,
                                            const RowsJoined<WorldPoint>& joined) {
    return ReadTable<WorldPoint>(count, 0, at, nullptr, joined);
}

TableReader::Outcome TableReader::ReadTriangles(std::int32_t count, std::int32_t nodeCount,
                                                RecordPosition& at, TriangleTable& rows,
                                                const RowsJoined<NodeNumbers>& joined,
                                                const RowsJoinedOnWorkers<NodeNumbers>& onWorkers) {
    return ReadTable<NodeNumbers>(count, nodeCount, at, &rows, joined, onWorkers);
}

TableReader::Outcome TableReader::ReadTriangles(std::int32_t count, std::int32_t nodeCount,
                                                RecordPosition& at,
                                                const RowsJoined<NodeNumbers>& joined) {
    return ReadTable<NodeNumbers>(count, nodeCount, at, nullptr, joined);
}

template <typename Row>
TableReader::Outcome TableReader::ReadTable(std::int32_t count, std::int32_t nodeCount,
                                            RecordPosition& at,
                                            std::vector<Row, TableAllocator<Row>>* table,
                                            const RowsJoined<Row>& joinedRows,
                                            const RowsJoinedOnWorkers<Row>& joinedOnWorkers) {
    constexpr bool nodes = IsNode(static_cast<const Row*>(nullptr));
    fault_ = {};
    if (count <= 0 || (nodes && at.AtEnd)) return Outcome::Done;
    const auto wanted = static_cast<std::size_t>(count);
    const std::size_t first = table != nullptr ? table->size() : 0;
    std::size_t joined = 0;  // rows of the table so far

    // The text from `at` to the end of the file, in parts of about PartBytes
    // each, moved on to line starts.
    const std::uint64_t start = at.Offset;
    const std::uint64_t size = std::max(file_.Size(), start);
    const std::uint64_t partBytes = std::max<std::uint64_t>(1, options_.PartBytes);
    const std::uint64_t partCount =
        at.AtEnd ? 1 : std::max<std::uint64_t>(1, (size - start + partBytes - 1) / partBytes);
    const unsigned workers = static_cast<unsigned>(std::min<std::uint64_t>(workers_, partCount));
    const std::uint64_t ahead = std::uint64_t{workers} + 1;  // parts read before they are joined
    const RecordPosition startAt = at;
    const auto bounds = [&](std::uint64_t j, Part<Row>& part) {
        if (j == 0) {
            part.Begin = startAt;
        } else if (const auto begin = LineStart(file_, start + j * partBytes)) {
            part.Begin = RecordPosition{*begin, false, RecordPosition::NoCtrlZ};
        } else {
            part.Usable = false;
        }
        if (j + 1 < partCount) {
            if (const auto limit = LineStart(file_, start + (j + 1) * partBytes)) {
                part.Limit = *limit;
            } else {
                part.Usable = false;
            }
        }
    };

    std::mutex mutex;
    std::condition_variable partDone, mayTake;
    std::map<std::uint64_t, Part<Row>> done;  // parts read, not yet joined
    std::vector<std::vector<Row>> spare;      // their rows' memory, for the next parts
    // Rows of parts joined, to be copied into the table by the workers, so
    // that the calling thread neither copies nor meets the table's new pages,
    // and handed on from there. Handing on waits while Between is asked.
    struct Copy {
        std::vector<Row> Rows;
        std::size_t Count = 0;
        Row* To = nullptr;
    };
    std::deque<Copy> copies;
    std::size_t copying = 0;
    std::condition_variable copied;
    bool asking = false;                // Between is being asked: no rows are handed on
    std::uint64_t nextPart = 0;         // the next part a worker takes
    std::uint64_t takeBelow = workers;  // workers take parts below this
    bool stopped = false;
    std::atomic<bool> stop{false};
    std::exception_ptr crewFailure;

    const auto work = [&] {
        TextReader reader;
        for (;;) {
            std::uint64_t j = 0;
            std::optional<Copy> copy;
            {
                std::unique_lock lock(mutex);
                const auto copyNow = [&] {
                    return !copies.empty() && !(asking && joinedOnWorkers);
                };
                mayTake.wait(lock, [&] {
                    return stopped || copyNow() || (nextPart < partCount && nextPart < takeBelow);
                });
                if (stopped) return;
                if (copyNow()) {
                    copy.emplace(std::move(copies.front()));
                    copies.pop_front();
                    ++copying;
                } else {
                    j = nextPart++;
                }
            }
            if (copy) {
                try {
                    if (copy->To != nullptr) std::copy_n(copy->Rows.data(), copy->Count, copy->To);
                    if (joinedOnWorkers) joinedOnWorkers(copy->Rows.data(), copy->Count);
                } catch (...) {
                    const std::lock_guard lock(mutex);
                    crewFailure = std::current_exception();
                }
                copy->Rows.clear();
                {
                    const std::lock_guard lock(mutex);
                    spare.push_back(std::move(copy->Rows));
                    --copying;
                }
                copied.notify_all();
                partDone.notify_one();
                continue;
            }
            try {
                Part<Row> part;
                {
                    const std::lock_guard lock(mutex);
                    if (!spare.empty()) {
                        part.Rows = std::move(spare.back());
                        spare.pop_back();
                    }
                }
                bounds(j, part);
                if (part.Usable) ReadPart(reader, file_, wanted, nodeCount, part, &stop);
                const std::lock_guard lock(mutex);
                done.emplace(j, std::move(part));
            } catch (...) {
                const std::lock_guard lock(mutex);
                crewFailure = std::current_exception();
            }
            partDone.notify_one();
        }
    };

    // Whatever way the joining ends, the workers stop and are waited for.
    struct Crew {
        std::vector<std::thread> Threads;
        std::function<void()> Stop;
        ~Crew() {
            Stop();
            for (auto& thread : Threads) thread.join();
        }
    } crew;
    crew.Stop = [&] {
        {
            const std::lock_guard lock(mutex);
            stopped = true;
        }
        stop = true;
        mayTake.notify_all();
    };
    for (unsigned i = 0; i < workers; ++i) crew.Threads.emplace_back(work);

    // The first `taken` rows of a part go to the end of the table.
    const auto place = [&](std::vector<Row>& partRows, std::size_t taken) {
        if (joinedRows) joinedRows(partRows.data(), taken);
        joined += taken;
        if (table == nullptr && !joinedOnWorkers) {
            partRows.clear();
            const std::lock_guard lock(mutex);
            spare.push_back(std::move(partRows));
            return;
        }
        Row* to = nullptr;
        if (table != nullptr) {
            auto& rows = *table;
            const std::size_t end = rows.size();
            if (end + taken > rows.capacity()) {
                // Only for a table its caller did not make room for: it may
                // move only while no worker writes into it.
                std::unique_lock lock(mutex);
                copied.wait(lock, [&] { return copies.empty() && copying == 0; });
                rows.reserve(std::max(rows.capacity() * 2, end + taken));
            }
            rows.resize(end + taken);  // nothing written yet
            to = rows.data() + end;
        }
        {
            const std::lock_guard lock(mutex);
            copies.push_back({std::move(partRows), taken, to});
        }
        mayTake.notify_all();
    };
    const auto allPlaced = [&] {
        std::unique_lock lock(mutex);
        copied.wait(lock, [&] { return copies.empty() && copying == 0; });
        if (crewFailure) std::rethrow_exception(crewFailure);
    };
    const auto stopReading = [&] {
        crew.Stop();
        for (auto& thread : crew.Threads) thread.join();
        crew.Threads.clear();
        if (table != nullptr) table->resize(first);
        return Outcome::Stopped;
    };

    TextReader again;  // for the parts read once more, in order
    const auto every = options_.BetweenEvery;
    // Asked at once: what came before the reading (the headers, the views
    // made ready, the other table) has taken time of its own.
    auto asked = Clock::now() - every;
    const auto ask = [&] {
        // Nothing is handed on while the caller is asked: it may change what
        // the rows are handed to.
        if (joinedOnWorkers) {
            std::unique_lock lock(mutex);
            asking = true;
            copied.wait(lock, [&] { return copying == 0; });
        }
        struct Resume {
            std::mutex& Mutex;
            std::condition_variable& MayTake;
            bool& Asking;
            ~Resume() {
                {
                    const std::lock_guard lock(Mutex);
                    Asking = false;
                }
                MayTake.notify_all();
            }
        } resume{mutex, mayTake, asking};
        const bool goOn = options_.Between();
        asked = Clock::now();
        return goOn;
    };
    RecordPosition expected = at;  // where the next part must begin to count
    for (std::uint64_t j = 0;; ++j) {
        Part<Row> part;
        if (j >= partCount) {
            // Past the last part (the file grew since it was opened): the
            // rest is read in order.
            part.Usable = false;
        } else {
            std::unique_lock lock(mutex);
            for (;;) {
                if (crewFailure) std::rethrow_exception(crewFailure);
                const auto found = done.find(j);
                if (found != done.end()) {
                    part = std::move(found->second);
                    done.erase(found);
                    break;
                }
                if (!options_.Between) {
                    partDone.wait(lock);
                    continue;
                }
                partDone.wait_until(lock, asked + every);
                if (Clock::now() < asked + every) continue;
                lock.unlock();
                if (!ask()) return stopReading();
                lock.lock();
            }
            // Parts ahead may be read now, but none far past where the table
            // is likely to end, which in a file of nodes then triangles is
            // where the triangles begin.
            std::uint64_t below = j + 1 + ahead;
            if (joined > 0 && expected.Offset > start) {
                const double bytesPerRow =
                    static_cast<double>(expected.Offset - start) / static_cast<double>(joined);
                const double end = bytesPerRow * static_cast<double>(wanted);
                below = std::min<std::uint64_t>(
                    below, static_cast<std::uint64_t>(end / static_cast<double>(partBytes)) + 2);
            }
            takeBelow = std::max(takeBelow, std::max(below, j + 2));
            lock.unlock();
            mayTake.notify_all();
            if (options_.Between && Clock::now() >= asked + every && !ask()) {
                return stopReading();
            }
        }
        if (part.Failure) std::rethrow_exception(part.Failure);

        if (!part.Usable || part.Begin.Offset != expected.Offset ||
            part.Begin.AtEnd != expected.AtEnd) {
            // The part began elsewhere than the one before it ended (a
            // record spread over lines across the split): read again from
            // where that one ended.
            Part<Row> inOrder;
            inOrder.Begin = expected;
            if (part.Usable) {
                inOrder.Limit = part.Limit;
            } else if (j + 1 < partCount) {
                inOrder.Limit = LineStart(file_, start + (j + 1) * partBytes).value_or(Unlimited);
            }
            ReadPart(again, file_, wanted - joined, nodeCount, inOrder, nullptr);
            if (inOrder.Failure) std::rethrow_exception(inOrder.Failure);
            part = std::move(inOrder);
        }

        const std::size_t missing = wanted - joined;
        if (part.Rows.size() >= missing) {
            const bool whole = part.Rows.size() == missing;
            place(part.Rows, missing);
            if (whole) {
                at = part.End;
            } else {
                // The table ends inside this part, after a row that is not
                // its last: where exactly, the rows from the checkpoint
                // before read once more tell.
                const std::size_t passed =
                    std::min(missing / CheckpointRows, part.Checkpoints.size());
                Part<Row> cut;
                cut.Begin = passed == 0 ? part.Begin
                                        : RecordPosition{part.Checkpoints[passed - 1], false,
                                                         RecordPosition::NoCtrlZ};
                ReadPart(again, file_, missing - passed * CheckpointRows, nodeCount, cut, nullptr);
                if (cut.Failure) std::rethrow_exception(cut.Failure);
                at = cut.End;
            }
            allPlaced();
            return Outcome::Done;
        }
        place(part.Rows, part.Rows.size());
        at = part.End;
        if (part.Fault) {
            allPlaced();
            fault_ = std::move(*part.Fault);
            fault_.Record = static_cast<std::int64_t>(joined) + 1;
            if (part.Token) {
                fault_.Input = LocatedBadToken(file_, *part.Token);
            } else if (!fault_.Input) {
                std::uint64_t line = 0, column = 0;
                if (part.FaultEnd == 0) {
                    fault_.Line = 1;
                } else if (LineAndColumn(file_, part.FaultEnd - 1, line, column)) {
                    fault_.Line = line;
                }
            }
            return Outcome::Fault;
        }
        if (part.End.AtEnd) {  // nodes only: triangles end in a fault
            allPlaced();
            return Outcome::Done;
        }
        expected = part.End;
    }
}

}  // namespace plotdata
