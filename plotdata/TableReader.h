// The node and triangle tables of a mesh, read on every core.
//
// They are the bulk of a big file, so they are read in parts: the text is
// split at line starts, and worker threads read the parts at the same time,
// each as if a record began on its first line. A part counts only when the
// part before it ended exactly where it began; otherwise the text from there
// is read again in order. So the outcome is exactly that of reading record
// after record with one TextReader: the same rows, the same first fault (the
// earliest in the file), the same end of the file.
//
// The calling thread only joins the parts up; while it waits for them it
// asks its `Between` function every few milliseconds, which is where a
// window handles its events. How it and the workers share the work is told
// once, at TableReading in TableReader.cpp.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "InputFile.h"
#include "SystemFile.h"

namespace plotdata {

// A node, in world units. Made without a value (`WorldPoint p;`) it has
// none, like a double; `WorldPoint{}` is (0, 0).
struct WorldPoint {
    double X, Y;
};
using NodeNumbers = std::array<std::int32_t, 3>;  // a triangle's nodes, from 1

// The memory of a table: rows added without a value are left as they are
// (not zeroed), since each is written once, as it is read. A big table's
// pages are then touched once, by the thread that writes them.
template <typename T>
struct TableAllocator : std::allocator<T> {
    TableAllocator() = default;
    template <typename U>
    TableAllocator(const TableAllocator<U>&) noexcept {}
    template <typename U>
    struct rebind {
        using other = TableAllocator<U>;
    };
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using NodeTable = std::vector<WorldPoint, TableAllocator<WorldPoint>>;
using TriangleTable = std::vector<NodeNumbers, TableAllocator<NodeNumbers>>;

struct TableOptions {
    // Threads that read parts: 0 for one for each core of the machine. There
    // is always at least one, so the calling thread stays free.
    unsigned Workers = 0;
    // The text a worker takes at a time.
    std::size_t PartBytes = std::size_t{1} << 18;
    // Asked every BetweenEvery while the reading goes on; when it says no,
    // the reading stops as soon as the workers have left.
    std::function<bool()> Between;
    std::chrono::milliseconds BetweenEvery{8};
};

// The first thing wrong with the records of a table.
struct TableFault {
    std::int64_t Record = 0;  // from 1 in its table
    // A field that is no number, or a file that could not be read.
    std::optional<InputError> Input;
    // Otherwise a node number outside the table: the number, the line on which
    // the record ended (0 if unknown), and whether every field of the record
    // read 0 because the file had ended.
    std::int32_t Node = 0;
    std::uint64_t Line = 0;
    bool PastEnd = false;
};

// Rows as they join a table, in the file's order, on the calling thread.
template <typename Row>
using RowsJoined = std::function<void(const Row* rows, std::size_t count)>;

// Rows once they have joined a table, handed on from the workers: on any of
// them, several runs of rows at a time, in no particular order; never while
// the reading asks its Between, nor after the reading has ended.
template <typename Row>
using RowsJoinedOnWorkers = std::function<void(const Row* rows, std::size_t count)>;

class TableReader {
public:
    // Reads `file`, which it owns from now on.
    TableReader(SystemFile file, TableOptions options);
    ~TableReader();
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;

    enum class Outcome { Done, Fault, Stopped };

    // Up to `count` node records (two reals) from `at` on, appended to `rows`
    // and handed to `joined` as they join, in order; fewer when the file ends
    // first. `at` moves past the last one read.
    Outcome ReadNodes(std::int32_t count, RecordPosition& at, NodeTable& rows,
                      const RowsJoined<WorldPoint>& joined = {});
    // The same nodes, each handed to `joined` once and not kept.
    Outcome ReadNodes(std::int32_t count, RecordPosition& at, const RowsJoined<WorldPoint>& joined);
    // `count` triangle records (three integers, each a node number from 1 to
    // `nodeCount`), appended to `rows`. Past the end of the file a record
    // reads 0 0 0, which is a fault.
    Outcome ReadTriangles(std::int32_t count, std::int32_t nodeCount, RecordPosition& at,
                          TriangleTable& rows, const RowsJoined<NodeNumbers>& joined = {},
                          const RowsJoinedOnWorkers<NodeNumbers>& joinedOnWorkers = {});
    // The same triangles, each handed to `joined` once and not kept.
    Outcome ReadTriangles(std::int32_t count, std::int32_t nodeCount, RecordPosition& at,
                          const RowsJoined<NodeNumbers>& joined);

    // After Outcome::Fault.
    const TableFault& Fault() const { return fault_; }
    // The number of workers a reading uses.
    unsigned Workers() const { return workers_; }

private:
    template <typename Row>
    Outcome ReadTable(std::int32_t count, std::int32_t nodeCount, RecordPosition& at,
                      std::vector<Row, TableAllocator<Row>>* table,
                      const RowsJoined<Row>& joinedRows,
                      const RowsJoinedOnWorkers<Row>& joinedOnWorkers = {});

    SystemFile file_;
    TableOptions options_;
    unsigned workers_;
    TableFault fault_;
};

}  // namespace plotdata
