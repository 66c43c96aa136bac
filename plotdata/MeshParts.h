// What the readers of other programs' big meshes share to read them on every
// core: the whole file in memory, read in parts at once; where its lines
// begin; and jobs run on worker threads while the calling thread asks
// Between every few milliseconds (where a window handles its events).
//
// A reader reads a big file this way only as far as everything in it is as
// expected; at anything else it gives up, and the file is read once more in
// order, which says what is wrong and where. So the outcome is always that
// of reading in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "KeptMemory.h"
#include "MeshFormats.h"

namespace plotdata {

// Jobs 0 .. count - 1, on `workers` threads (0: one for each core). A job
// that throws ends the others' taking of jobs, and its exception is thrown
// here; Between saying no throws ReadingStopped once the workers have left.
void RunJobs(std::size_t count, const std::function<void(std::size_t)>& job,
             const ForeignReading& reading);

// A whole file in memory, without a terminating byte, and the line feeds in
// each of its parts of LineIndex, counted as they were read.
struct WholeFile {
    KeptMemory Bytes;
    std::size_t Size = 0;
    std::vector<std::size_t> Feeds;
    std::string_view Text() const { return {Bytes.Data(), Size}; }
};
// Read on the workers; false when the file cannot be read whole as it was
// opened (it changed meanwhile). Fails to open as the designed reader does.
bool ReadWholeFile(const std::string& path, WholeFile& file, const ForeignReading& reading);

// The lines of a file read whole, from the line feeds counted as it was: a line is
// found from the count of line feeds before its part, or, asked for the line
// after the one a thread asked for last, from where that one ended, so that
// reading lines one after another costs no more than finding their ends.
class LineIndex {
public:
    explicit LineIndex(const WholeFile& file);
    std::size_t Count() const { return count_; }
    // Line i (from 0), without its line feed and a carriage return before it.
    std::string_view Line(std::size_t i) const;

private:
    // Where line i begins, found from the part its line feed before lies in.
    std::size_t StartOf(std::size_t i) const;

    std::string_view text_;
    std::vector<std::size_t> before_;  // line feeds before each part, and in all
    std::size_t count_ = 0;
    std::uint64_t id_;  // tells this index from any other, for the threads' last line
};

// The fields of a line, each as the readers in order take it.
struct FieldCursor {
    std::string_view Line;
    std::size_t Pos = 0;
    std::string_view Next() {
        while (Pos < Line.size() && static_cast<unsigned char>(Line[Pos]) <= 32) ++Pos;
        const std::size_t begin = Pos;
        while (Pos < Line.size() && static_cast<unsigned char>(Line[Pos]) > 32) ++Pos;
        return Line.substr(begin, Pos - begin);
    }
    bool Whole(std::int64_t& value);
    bool Real(double& value);
};

// Thrown by a job when the file is not as expected: it is then read in order.
struct NotAsExpected {};

}  // namespace plotdata
