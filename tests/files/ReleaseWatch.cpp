/*
 * Replaces the program's global operator new and delete with malloc and free, and looks at a
 * block's bytes just before it is freed. A test enters a block in a slot of a shared table; the
 * delete of that same address finds the slot, notes whether the watched bytes were all zero, and
 * disarms it. The verdict stays readable by slot until that slot is watched again or the table is
 * reset.
 */
#include "ReleaseWatch.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

struct Watch {
    std::atomic<const void*> pointer{nullptr};
    std::size_t size = 0;
    std::atomic<bool> released{false};
    std::atomic<bool> clean{false};
};

std::array<Watch, releasewatch::capacity> watches;

void inspect(void* pointer) noexcept {
    if (pointer == nullptr)
        return;
    for (Watch& w : watches) {
        if (w.pointer.load() != pointer)
            continue;
        const auto* bytes = static_cast<const unsigned char*>(pointer);
        bool clean = true;
        // A watched size of 0 skips the loop and counts as clean.
        for (std::size_t i = 0; i < w.size; ++i)
            clean = clean && bytes[i] == 0;
        w.clean = clean;
        w.released = true;
        // Disarmed, since malloc may hand the same address out again and that later block's
        // release would overwrite the verdict.
        w.pointer = nullptr;
    }
}

} // namespace

namespace releasewatch {

void reset() {
    for (Watch& w : watches) {
        w.pointer = nullptr;
        w.released = false;
        w.clean = false;
    }
}

void watch(std::size_t slot, const void* pointer, std::size_t size) {
    watches[slot].size = size;
    watches[slot].released = false;
    watches[slot].clean = false;
    // Stored last: inspect() matches on the pointer, so size and flags must be in place before it.
    watches[slot].pointer = pointer;
}

bool released(std::size_t slot) {
    return watches[slot].released;
}

bool clean(std::size_t slot) {
    return watches[slot].clean;
}

} // namespace releasewatch

// Every form of the plain operators is replaced, so that whatever form allocates, the matching
// release is one of these (a sanitizer's own forms left in place would see malloc memory handed
// to them, or theirs handed to free).
void* operator new(std::size_t size) {
    // malloc(0) may return null, which would be taken here for exhausted memory.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* pointer) noexcept {
    inspect(pointer);
    std::free(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    inspect(pointer);
    std::free(pointer);
}
void operator delete[](void* pointer) noexcept {
    inspect(pointer);
    std::free(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    inspect(pointer);
    std::free(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    inspect(pointer);
    std::free(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    inspect(pointer);
    std::free(pointer);
}
