#pragma once

#include <string>

/// Major and minor number of the operating system's version; -1 means not determined (both are
/// -1 until the system's version query has succeeded).
struct OsVersion {
    int major = -1;
    int minor = -1;

    /// "" when major is -1; the major number alone when minor is -1; else "major.minor".
    std::string toString() const;
};
