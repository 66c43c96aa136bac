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

// Where the text of a table is cut into parts: from `Start` on, one part for
// each PartBytes, each moved on to the line start at or after its cut.
struct PartPlan {
    std::uint64_t Start = 0;
    std::uint64_t PartBytes = 1;
    std::uint64_t PartCount = 1;
    unsigned Workers = 1;  // no more than there are parts
};

PartPlan PlanParts(const SystemFile& file, const RecordPosition& at, std::size_t partBytes,
                   unsigned workers) {
    PartPlan plan;
    plan.Start = at.Offset;
    const std::uint64_t size = std::max(file.Size(), plan.Start);
    plan.PartBytes = std::max<std::uint64_t>(1, partBytes);
    plan.PartCount = at.AtEnd ? 1
                              : std::max<std::uint64_t>(
                                    1, (size - plan.Start + plan.PartBytes - 1) / plan.PartBytes);
    plan.Workers = static_cast<unsigned>(std::min<std::uint64_t>(workers, plan.PartCount));
    return plan;
}

// One reading of a table: the joining thread (the caller's) and the workers,
// and the state they share.
//
// How they work together:
// - One mutex guards everything they share: the parts read and not yet
//   joined (`done_`), the spare row buffers, the copy queue and the number
//   of copies under way, `asking_`, the next part to take and the look-ahead
//   limit, `stopped_`, and a worker's failure. The plan, the options and the
//   callbacks are fixed before the workers start; `expected_`, `joined_`,
//   `asked_` and `again_` belong to the joining thread alone. The table
//   itself is written by the workers only at the rows a queued copy points
//   to, and moves (grows past its capacity) only while no copy is queued or
//   under way.
// - A worker waits on `mayTake_` for a job. Rows to copy come first; then the
//   next part, if it is below `takeBelow_`. A part is read outside the lock,
//   into a spare buffer if there is one, as if a record began at its start;
//   the part (or what went wrong) goes into `done_`, and `partDone_` wakes
//   the joining thread.
// - The joining thread takes the parts from `done_` in order, 0, 1, 2, ...
//   A part counts only when it began exactly where the part before it ended
//   (`expected_`); otherwise the joining thread reads that text again itself,
//   in order, from where the part before ended. Once it has taken part j it
//   lets the workers read on to `takeBelow_`: a few parts ahead, but not far
//   past where the table is likely to end.
// - The rows of a part joined are handed to `joinedRows_` on the joining
//   thread, then queued with the place in the table they go to (the table is
//   resized for them first, without writing). A worker copies them there,
//   hands them to `joinedOnWorkers_`, puts their buffer back among the
//   spares and signals `copied_`. When nothing needs the rows (no table, no
//   `joinedOnWorkers_`), the joining thread puts the buffer back itself.
//   Before the reading returns Done or Fault, the joining thread waits for
//   every copy; when it stops, the copies still queued are dropped.
// - While Between is asked, no rows are handed on: with `joinedOnWorkers_`
//   the joining thread sets `asking_`, so that no worker starts a copy, and
//   waits for the copies under way, since Between may change what the rows
//   are handed to. Parts go on being read meanwhile.
// - Stopping: `stopped_` ends a worker at its next job, and the atomic
//   `stop_` cuts short a part being read. The workers are always stopped and
//   waited for before the reading returns or throws. A worker's failure is
//   kept and thrown again on the joining thread when it next waits.
template <typename Row>
class TableReading {
public:
    using Table = std::vector<Row, TableAllocator<Row>>;
    using Outcome = TableReader::Outcome;

    TableReading(const SystemFile& file, const TableOptions& options, unsigned workers,
                 std::int32_t count, std::int32_t nodeCount, const RecordPosition& at, Table* table,
                 const RowsJoined<Row>& joinedRows, const RowsJoinedOnWorkers<Row>& joinedOnWorkers)
        : file_(file),
          options_(options),
          plan_(PlanParts(file, at, options.PartBytes, workers)),
          startAt_(at),
          wanted_(static_cast<std::size_t>(count)),
          nodeCount_(nodeCount),
          table_(table),
          first_(table != nullptr ? table->size() : 0),
          joinedRows_(joinedRows),
          joinedOnWorkers_(joinedOnWorkers),
          takeBelow_(plan_.Workers),
          expected_(at),
          // Asked at once: what came before the reading (the headers, the
          // views made ready, the other table) has taken time of its own.
          asked_(Clock::now() - options.BetweenEvery) {}

    ~TableReading() { StopWorkers(); }

    TableReading(const TableReading&) = delete;
    TableReading& operator=(const TableReading&) = delete;

    // Joins the parts in order until the table is complete, a record goes
    // wrong, the file ends or Between says stop; `at` moves past the last row
    // joined, and `fault` tells what went wrong.
    Outcome Read(RecordPosition& at, TableFault& fault) {
        for (unsigned i = 0; i < plan_.Workers; ++i) workers_.emplace_back([this] { Work(); });
        for (std::uint64_t j = 0;; ++j) {
            Part<Row> part;
            if (j >= plan_.PartCount) {
                // Past the last part (the file grew since it was opened): the
                // rest is read in order.
                part.Usable = false;
            } else if (!WaitForPart(j, part)) {
                return Stop();
            }
            if (part.Failure) std::rethrow_exception(part.Failure);
            if (!Counts(part)) part = ReadInOrder(j, part);

            const std::size_t missing = wanted_ - joined_;
            if (part.Rows.size() >= missing) {
                const bool whole = part.Rows.size() == missing;
                Place(part.Rows, missing);
                at = whole ? part.End : EndInside(part, missing);
                WaitAllPlaced();
                return Outcome::Done;
            }
            Place(part.Rows, part.Rows.size());
            at = part.End;
            if (part.Fault) {
                WaitAllPlaced();
                Report(part, fault);
                return Outcome::Fault;
            }
            if (part.End.AtEnd) {  // nodes only: triangles end in a fault
                WaitAllPlaced();
                return Outcome::Done;
            }
            expected_ = part.End;
        }
    }

private:
    // Rows of a part joined, for a worker to copy into the table at `To`
    // (if there is a table) and hand on.
    struct Copy {
        std::vector<Row> Rows;
        std::size_t Count = 0;
        Row* To = nullptr;
    };
    // A worker's job: rows to copy, or else a part to read.
    struct Job {
        std::optional<Copy> ToCopy;
        std::uint64_t PartNumber = 0;
    };

    // --- Parts and their bounds

    // The line start where part j begins, or nothing when the file cannot be
    // read there.
    std::optional<std::uint64_t> LineStartOf(std::uint64_t j) const {
        return LineStart(file_, plan_.Start + j * plan_.PartBytes);
    }

    // Where part j begins and where the next one does; not Usable when either
    // cannot be found.
    void FindBounds(std::uint64_t j, Part<Row>& part) const {
        if (j == 0) {
            part.Begin = startAt_;
        } else if (const auto begin = LineStartOf(j)) {
            part.Begin = RecordPosition{*begin, false, RecordPosition::NoCtrlZ};
        } else {
            part.Usable = false;
        }
        if (j + 1 < plan_.PartCount) {
            if (const auto limit = LineStartOf(j + 1)) {
                part.Limit = *limit;
            } else {
                part.Usable = false;
            }
        }
    }

    // --- The workers

    void Work() {
        TextReader reader;
        for (;;) {
            Job job;
            if (!TakeJob(job)) return;
            if (job.ToCopy) {
                CopyRows(*job.ToCopy);
            } else {
                ReadAhead(job.PartNumber, reader);
            }
        }
    }

    // Under the lock: rows are waiting and may be handed on now.
    bool MayCopy() const { return !copies_.empty() && !(asking_ && joinedOnWorkers_); }

    // Waits for a job; false when the workers are to stop.
    bool TakeJob(Job& job) {
        std::unique_lock lock(mutex_);
        mayTake_.wait(lock, [&] {
            return stopped_ || MayCopy() || (nextPart_ < plan_.PartCount && nextPart_ < takeBelow_);
        });
        if (stopped_) return false;
        if (MayCopy()) {
            job.ToCopy.emplace(std::move(copies_.front()));
            copies_.pop_front();
            ++copying_;
        } else {
            job.PartNumber = nextPart_++;
        }
        return true;
    }

    // Puts rows joined into their place in the table and hands them on.
    void CopyRows(Copy& copy) {
        try {
            if (copy.To != nullptr) std::copy_n(copy.Rows.data(), copy.Count, copy.To);
            if (joinedOnWorkers_) joinedOnWorkers_(copy.Rows.data(), copy.Count);
        } catch (...) {
            const std::lock_guard lock(mutex_);
            failure_ = std::current_exception();
        }
        copy.Rows.clear();
        {
            const std::lock_guard lock(mutex_);
            spares_.push_back(std::move(copy.Rows));
            --copying_;
        }
        copied_.notify_all();
        partDone_.notify_one();  // in case it failed
    }

    // Reads part j for the joining thread.
    void ReadAhead(std::uint64_t j, TextReader& reader) {
        try {
            Part<Row> part;
            {
                const std::lock_guard lock(mutex_);
                if (!spares_.empty()) {
                    part.Rows = std::move(spares_.back());
                    spares_.pop_back();
                }
            }
            FindBounds(j, part);
            if (part.Usable) ReadPart(reader, file_, wanted_, nodeCount_, part, &stop_);
            const std::lock_guard lock(mutex_);
            done_.emplace(j, std::move(part));
        } catch (...) {
            const std::lock_guard lock(mutex_);
            failure_ = std::current_exception();
        }
        partDone_.notify_one();
    }

    // --- The joining thread

    // Waits until part j has been read and takes it, asking Between every
    // BetweenEvery meanwhile; then lets the workers read on. False when
    // Between says stop.
    bool WaitForPart(std::uint64_t j, Part<Row>& part) {
        const auto every = options_.BetweenEvery;
        std::unique_lock lock(mutex_);
        for (;;) {
            if (failure_) std::rethrow_exception(failure_);
            const auto found = done_.find(j);
            if (found != done_.end()) {
                part = std::move(found->second);
                done_.erase(found);
                break;
            }
            if (!options_.Between) {
                partDone_.wait(lock);
                continue;
            }
            partDone_.wait_until(lock, asked_ + every);
            if (Clock::now() < asked_ + every) continue;
            lock.unlock();
            if (!Ask()) return false;
            lock.lock();
        }
        ReadOnPast(j);
        lock.unlock();
        mayTake_.notify_all();
        if (options_.Between && Clock::now() >= asked_ + every) return Ask();
        return true;
    }

    // Under the lock, once part j is taken: parts ahead may be read now, but
    // none far past where the table is likely to end, which in a file of
    // nodes then triangles is where the triangles begin.
    void ReadOnPast(std::uint64_t j) {
        const std::uint64_t ahead = std::uint64_t{plan_.Workers} + 1;
        std::uint64_t below = j + 1 + ahead;
        if (joined_ > 0 && expected_.Offset > plan_.Start) {
            const double bytesPerRow =
                static_cast<double>(expected_.Offset - plan_.Start) / static_cast<double>(joined_);
            const double end = bytesPerRow * static_cast<double>(wanted_);
            below = std::min<std::uint64_t>(
                below, static_cast<std::uint64_t>(end / static_cast<double>(plan_.PartBytes)) + 2);
        }
        takeBelow_ = std::max(takeBelow_, std::max(below, j + 2));
    }

    // Asks Between, with no rows handed on meanwhile: it may change what the
    // rows are handed to.
    bool Ask() {
        if (joinedOnWorkers_) {
            std::unique_lock lock(mutex_);
            asking_ = true;
            copied_.wait(lock, [&] { return copying_ == 0; });
        }
        struct Resume {
            TableReading& Reading;
            ~Resume() {
                {
                    const std::lock_guard lock(Reading.mutex_);
                    Reading.asking_ = false;
                }
                Reading.mayTake_.notify_all();
            }
        } resume{*this};
        const bool goOn = options_.Between();
        asked_ = Clock::now();
        return goOn;
    }

    // Whether a part began exactly where the one before it ended.
    bool Counts(const Part<Row>& part) const {
        return part.Usable && part.Begin.Offset == expected_.Offset &&
               part.Begin.AtEnd == expected_.AtEnd;
    }

    // Part j read again from where the part before it ended (a record spread
    // over lines across the split made it begin elsewhere), up to where part
    // j ends.
    Part<Row> ReadInOrder(std::uint64_t j, const Part<Row>& part) {
        Part<Row> inOrder;
        inOrder.Begin = expected_;
        if (part.Usable) {
            inOrder.Limit = part.Limit;
        } else if (j + 1 < plan_.PartCount) {
            inOrder.Limit = LineStartOf(j + 1).value_or(Unlimited);
        }
        ReadPart(again_, file_, wanted_ - joined_, nodeCount_, inOrder, nullptr);
        if (inOrder.Failure) std::rethrow_exception(inOrder.Failure);
        return inOrder;
    }

    // The first `taken` rows of a part join the table: handed to joinedRows_
    // here, then queued for a worker to copy and hand on, so that the
    // joining thread neither copies nor meets the table's new pages.
    void Place(std::vector<Row>& partRows, std::size_t taken) {
        if (joinedRows_) joinedRows_(partRows.data(), taken);
        joined_ += taken;
        if (table_ == nullptr && !joinedOnWorkers_) {
            partRows.clear();
            const std::lock_guard lock(mutex_);
            spares_.push_back(std::move(partRows));
            return;
        }
        Row* to = table_ != nullptr ? RoomFor(taken) : nullptr;
        {
            const std::lock_guard lock(mutex_);
            copies_.push_back({std::move(partRows), taken, to});
        }
        mayTake_.notify_all();
    }

    // `count` rows more at the end of the table, not written yet.
    Row* RoomFor(std::size_t count) {
        Table& rows = *table_;
        const std::size_t end = rows.size();
        if (end + count > rows.capacity()) {
            // Only for a table its caller did not make room for: it may move
            // only while no worker writes into it.
            std::unique_lock lock(mutex_);
            copied_.wait(lock, [&] { return copies_.empty() && copying_ == 0; });
            rows.reserve(std::max(rows.capacity() * 2, end + count));
        }
        rows.resize(end + count);
        return rows.data() + end;
    }

    // Waits until the workers have copied and handed on every row joined.
    void WaitAllPlaced() {
        std::unique_lock lock(mutex_);
        copied_.wait(lock, [&] { return copies_.empty() && copying_ == 0; });
        if (failure_) std::rethrow_exception(failure_);
    }

    // Where the table ends inside `part`, after its first `rows` rows, which
    // are not all of it: a row that is not a part's last never ends the file,
    // so the rows read once more from the checkpoint before tell.
    RecordPosition EndInside(const Part<Row>& part, std::size_t rows) {
        const std::size_t passed = std::min(rows / CheckpointRows, part.Checkpoints.size());
        Part<Row> cut;
        cut.Begin = passed == 0 ? part.Begin
                                : RecordPosition{part.Checkpoints[passed - 1], false,
                                                 RecordPosition::NoCtrlZ};
        ReadPart(again_, file_, rows - passed * CheckpointRows, nodeCount_, cut, nullptr);
        if (cut.Failure) std::rethrow_exception(cut.Failure);
        return cut.End;
    }

    // The fault that ended `part`, as the record after the rows joined, with
    // where in the file it is.
    void Report(Part<Row>& part, TableFault& fault) const {
        fault = std::move(*part.Fault);
        fault.Record = static_cast<std::int64_t>(joined_) + 1;
        if (part.Token) {
            fault.Input = LocatedBadToken(file_, *part.Token);
        } else if (!fault.Input) {
            std::uint64_t line = 0, column = 0;
            if (part.FaultEnd == 0) {
                fault.Line = 1;
            } else if (LineAndColumn(file_, part.FaultEnd - 1, line, column)) {
                fault.Line = line;
            }
        }
    }

    // Between said stop: the workers leave, and the table is as it was.
    Outcome Stop() {
        StopWorkers();
        if (table_ != nullptr) table_->resize(first_);
        return Outcome::Stopped;
    }

    void StopWorkers() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        stop_ = true;
        mayTake_.notify_all();
        for (auto& worker : workers_) worker.join();
        workers_.clear();
    }

    // Fixed before the workers start.
    const SystemFile& file_;
    const TableOptions& options_;
    const PartPlan plan_;
    const RecordPosition startAt_;
    const std::size_t wanted_;
    const std::int32_t nodeCount_;
    Table* const table_;
    const std::size_t first_;  // the table's size before the reading
    const RowsJoined<Row>& joinedRows_;
    const RowsJoinedOnWorkers<Row>& joinedOnWorkers_;

    // Shared, under mutex_.
    std::mutex mutex_;
    std::condition_variable partDone_;         // for the joining thread: a part read, a failure
    std::condition_variable mayTake_;          // for the workers: a job, or stop
    std::condition_variable copied_;           // for the joining thread: a copy done
    std::map<std::uint64_t, Part<Row>> done_;  // parts read, not yet joined
    std::vector<std::vector<Row>> spares_;     // row buffers for the next parts
    std::deque<Copy> copies_;
    std::size_t copying_ = 0;     // copies under way
    bool asking_ = false;         // Between is being asked: no rows are handed on
    std::uint64_t nextPart_ = 0;  // the next part a worker takes
    std::uint64_t takeBelow_;     // workers take parts below this
    bool stopped_ = false;
    std::exception_ptr failure_;  // a worker's
    // Outside the lock: read by the workers as they read a part.
    std::atomic<bool> stop_{false};

    // The joining thread's own.
    RecordPosition expected_;  // where the next part must begin to count
    std::size_t joined_ = 0;   // rows of the table so far
    Clock::time_point asked_;  // when Between was last asked
    TextReader again_;         // for the parts read once more, in order

    std::vector<std::thread> workers_;  // stopped and joined by the destructor at the latest
};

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
    TableReading<Row> reading(file_, options_, workers_, count, nodeCount, at, table, joinedRows,
                              joinedOnWorkers);
    return reading.Read(at, fault_);
}

}  // namespace plotdata
