// A table that grows in chunks: it never holds a second copy of its rows
// while growing, and its memory stays within a chunk of what it holds.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace plotting {

template <typename Row, std::size_t ChunkRows = 16384>
class ChunkedTable {
public:
    void push_back(const Row& row) {
        if (size_ % ChunkRows == 0 && size_ / ChunkRows == chunks_.size()) {
            chunks_.push_back(std::make_unique_for_overwrite<Row[]>(ChunkRows));
        }
        chunks_[size_ / ChunkRows][size_ % ChunkRows] = row;
        ++size_;
    }
    const Row& operator[](std::size_t i) const { return chunks_[i / ChunkRows][i % ChunkRows]; }
    const Row& back() const { return (*this)[size_ - 1]; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        chunks_.clear();
        chunks_.shrink_to_fit();
        size_ = 0;
    }

private:
    std::vector<std::unique_ptr<Row[]>> chunks_;
    std::size_t size_ = 0;
};

}  // namespace plotting
