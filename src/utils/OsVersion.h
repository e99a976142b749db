#pragma once

#include <string>

/// Major, minor and third number of the operating system's version; -1 means not determined.
struct OsVersion {
    int major = -1;
    int minor = -1;
    int patch = -1;

    /// "" when major is -1; the major number alone when minor is -1; "major.minor" when the
    /// third number is -1; else "major.minor.patch".
    std::string toString() const;
};
