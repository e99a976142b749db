#pragma once

#include <cstdint>

/// Test hook of the file writers: ends the process at a chosen moment of a write, as a crash or
/// a kill there would, so that a test (in a forked child) can check what such a write leaves on
/// disk. Nothing arms it in the program outside its test seams; an unarmed kill point costs one
/// atomic load.
///
/// The process is ended with SIGKILL sent to itself: no destructor, exit handler or stream
/// flush runs, exactly as when the writing process is killed from outside.
namespace WriteKillPoint {

enum class Phase {
    AfterBytes,   ///< once the file being written holds at least the armed number of bytes
    BeforeSync,   ///< after the last byte is written, before the file is flushed to disk
    BeforeRename, ///< after the complete temporary file is closed, before it replaces the target
};

/// Arms the kill point for every following write of this process; `bytes` counts for
/// `Phase::AfterBytes` only (the bytes that reached the file, line ends as written).
void arm(Phase phase, std::uint64_t bytes = 0);

/// Arms the kill point for the following writes of the calling thread only (the program's own
/// tests stop one chosen write this way while other threads write too); `disarm` leaves it.
void armThisThread(Phase phase, std::uint64_t bytes = 0);

/// Disarms it again (the process-wide arming).
void disarm();

/// Called by the writers when they reach `phase` (with the bytes written to the file so far);
/// ends the process when that phase is armed.
void reached(Phase phase, std::uint64_t bytesWritten = 0);

} // namespace WriteKillPoint
