#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace semver::v2 {

/// A semantic version number (Semantic Versioning 2.0.0): three numbers, a pre-release and a
/// build text. A plain value; the project writer stores the major number of `VERSION`.
class Version {
public:
    Version(std::uint32_t major = 0, std::uint32_t minor = 0, std::uint32_t patch = 1,
            std::string prerelease = {}, std::string build = {});

    /// Parses "major.minor.patch-prerelease+build" and never fails: a field whose text is
    /// missing keeps its default (0, 0, 1, empty, empty), numbers are read like strtoul with
    /// base 0 (so "010" is octal 8, "0x1F" is 31) and stop at the first unfitting character.
    /// The patch piece runs up to "-", so "1.2.3+b" has neither pre-release nor build.
    explicit Version(const std::string& text);

    std::uint32_t major() const { return major_; }
    std::uint32_t minor() const { return minor_; }
    std::uint32_t patch() const { return patch_; }
    const std::string& prerelease() const { return prerelease_; }
    const std::string& build() const { return build_; }

    /// Pre-release and build are each empty or "."-separated non-empty identifiers of ASCII
    /// letters, digits and "-"; numeric pre-release identifiers have no leading zero.
    bool IsWellFormed() const;
    /// This version's numbers are at least the other's (major, then minor, then patch >=).
    bool Satisfies(const Version& other) const;
    /// All five fields are equal (operator== ignores the build).
    bool Equals(const Version& other) const;

    Version NextMajorVersion() const;
    Version NextMinorVersion() const;
    Version NextPatchVersion() const;

    /// Numbers and pre-release equal; the build plays no part.
    friend bool operator==(const Version& a, const Version& b);
    /// Precedence after Semantic Versioning 2.0.0; the build plays no part.
    friend bool operator<(const Version& a, const Version& b);
    /// "major.minor.patch", then "-pre-release" and "+build" where not empty.
    friend std::ostream& operator<<(std::ostream& out, const Version& v);

private:
    std::uint32_t major_;
    std::uint32_t minor_;
    std::uint32_t patch_;
    std::string prerelease_;
    std::string build_;
};

} // namespace semver::v2
