#pragma once

#include "utils/kastr.h"

#include <memory>
#include <vector>

/// The code search's pattern, compiled once: case-insensitive substring search where "*" stands
/// for any run of visible characters, "?" for exactly one printable character (a surrogate pair
/// is one character) and ";" separates alternatives. Case folding is Unicode and independent of
/// the process locale. An empty pattern matches every name; an empty alternative, or one made
/// only of "*", ends the test with no match (alternatives after it are not tried). Every other
/// character is literal, so every pattern compiles. Immutable after construction; any thread.
class CodeSearchPattern {
public:
    explicit CodeSearchPattern(const kastr& pattern);
    ~CodeSearchPattern();
    CodeSearchPattern(CodeSearchPattern&&) noexcept;
    CodeSearchPattern& operator=(CodeSearchPattern&&) noexcept;

    bool matches(const kastr& name) const;

    /// One test with a pattern compiled for it.
    static bool matchesSearchString(const kastr& name, const kastr& pattern);

    /// One compiled alternative (defined with the matcher).
    struct Compiled;

private:
    bool matchAll = false;
    /// The alternatives before the first refused one, compiled.
    std::vector<std::unique_ptr<Compiled>> parts;
};
