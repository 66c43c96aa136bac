// The memory of a big file read whole, kept for the next such file once the
// reading is done. Memory new from the system costs a fault and a page of
// zeros for every page it holds, and giving it back costs about as much
// again: a text mesh of 40 MB read again (a reload, a file a computation
// keeps rewriting) spent more time on that than on reading its bytes.
//
// The memory kept is lent back to the system at once (Linux's MADV_FREE): it
// takes the pages again only when it runs short of memory, and the pages it
// has not taken cost nothing to write again. Where a system has no such
// loan, nothing is kept; nor is memory of more than 256 MiB.
#pragma once

#include <cstddef>

namespace plotdata {

class KeptMemory {
public:
    KeptMemory() = default;
    // `size` bytes (left as they were): the memory kept when it is big
    // enough and not much bigger, else memory new from the system (and the
    // memory kept released, unless it is small and this smaller still).
    explicit KeptMemory(std::size_t size);
    // Keeps the memory for the next one (a kept memory before it is
    // released), or releases it where nothing is kept.
    ~KeptMemory();
    KeptMemory(KeptMemory&& other) noexcept;
    KeptMemory& operator=(KeptMemory&& other) noexcept;
    KeptMemory(const KeptMemory&) = delete;
    KeptMemory& operator=(const KeptMemory&) = delete;

    char* Data() const { return data_; }

    // Releases the memory kept, if any (for tests).
    static void ReleaseKept();
    // The bytes kept now (for tests).
    static std::size_t KeptBytes();

private:
    char* data_ = nullptr;
    std::size_t capacity_ = 0;
};

}  // namespace plotdata
