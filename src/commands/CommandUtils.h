#pragma once

#include "utils/kastr.h"

/// Text helpers of the merging commands.
class CommandUtils {
public:
    CommandUtils() = delete;

    /// The position of the first occurrence of `part` in `text`, both lower-cased unit by unit
    /// (the simple Unicode lower-case mapping of each UTF-16 unit), or -1. An empty part is
    /// found at 0.
    static int find(kastr text, kastr part);
    /// Whether `find` finds the part.
    static bool contains(kastr text, kastr part);
};
