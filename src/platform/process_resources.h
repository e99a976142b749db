#pragma once

#include <cstdint>

/// A snapshot of what the running process holds of the operating system: open descriptors and
/// resident memory. A value the system does not tell is -1.
struct ProcessResources {
    std::int64_t openDescriptors = -1;
    std::int64_t residentKiB = -1;
};

/// Reads the snapshot of the current process; never fails (unknown values stay -1).
ProcessResources readProcessResources();
