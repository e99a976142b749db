#pragma once

#include <cstddef>

// An instrumented global allocator for this test program: the memory blocks a test names are
// looked at when they are handed back, to see whether they hold only zero bytes then.
namespace releasewatch {

inline constexpr std::size_t capacity = 8;

/// Forgets every watched block.
void reset();
/// Watches the block that starts at the pointer (its first `size` bytes); slot < capacity.
void watch(std::size_t slot, const void* pointer, std::size_t size);
bool released(std::size_t slot);
/// Whether the block held only zero bytes when it was handed back.
bool clean(std::size_t slot);

} // namespace releasewatch
