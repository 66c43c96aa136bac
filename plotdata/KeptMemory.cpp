/*
 * Holds at most one freed block in a mutex-guarded slot shared by the whole process. The sized
 * constructor empties that slot when the block fits, and the destructor puts its block there,
 * displacing the previous one. Blocks are deleted only after the lock is released.
 */
#include "KeptMemory.h"

#include <mutex>
#include <utility>

#include "SystemFile.h"

namespace plotdata {

namespace {

// Smaller memory is the allocator's own business; bigger is not worth
// holding while the next file may be of another size altogether.
constexpr std::size_t LeastKept = std::size_t{1} << 20;
constexpr std::size_t MostKept = std::size_t{256} << 20;

struct Kept {
    std::mutex Mutex;
    char* Data = nullptr;
    std::size_t Capacity = 0;
    ~Kept() { delete[] Data; }
};

Kept& TheKept() {
    static Kept kept;
    return kept;
}

}  // namespace

KeptMemory::KeptMemory(std::size_t size) {
    char* old = nullptr;
    {
        Kept& kept = TheKept();
        const std::lock_guard lock(kept.Mutex);
        // Not more than twice the size: a small file does not hold a big one's memory.
        if (size >= LeastKept && kept.Capacity >= size && kept.Capacity / 2 <= size) {
            // For a request of 3 MiB, a kept 5 MiB block is taken (2.5 <= 3) but a 7 MiB one is
            // not (3.5 > 3). The full capacity travels along, so later size checks see the real
            // block.
            data_ = std::exchange(kept.Data, nullptr);
            capacity_ = std::exchange(kept.Capacity, 0);
            return;
        }
        // A kept 1 MiB block survives a 600 KiB request, since half of it is not larger, but not a
        // 100 KiB one.
        if (kept.Capacity / 2 > size || size >= LeastKept) {
            old = std::exchange(kept.Data, nullptr);
            kept.Capacity = 0;
        }
    }
    delete[] old;
    // Size 0 still gets one byte, so Data() is not null; capacity 0 makes the destructor delete
    // it.
    data_ = new char[size > 0 ? size : 1];
    capacity_ = size;
}

KeptMemory::~KeptMemory() {
    if (data_ == nullptr) return;
    if (capacity_ < LeastKept || capacity_ > MostKept || !LendToSystem(data_, capacity_)) {
        delete[] data_;
        return;
    }
    Kept& kept = TheKept();
    char* old = nullptr;
    {
        const std::lock_guard lock(kept.Mutex);
        old = std::exchange(kept.Data, data_);
        kept.Capacity = capacity_;
    }
    delete[] old;
}

KeptMemory::KeptMemory(KeptMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)) {}

KeptMemory& KeptMemory::operator=(KeptMemory&& other) noexcept {
    if (this != &other) {
        // The destructor of `gone` disposes of the old block at the end of this scope, possibly
        // into the slot.
        KeptMemory gone(std::move(*this));
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void KeptMemory::ReleaseKept() {
    Kept& kept = TheKept();
    char* old = nullptr;
    {
        const std::lock_guard lock(kept.Mutex);
        old = std::exchange(kept.Data, nullptr);
        kept.Capacity = 0;
    }
    delete[] old;
}

std::size_t KeptMemory::KeptBytes() {
    Kept& kept = TheKept();
    const std::lock_guard lock(kept.Mutex);
    return kept.Capacity;
}

}  // namespace plotdata
