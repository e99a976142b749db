#pragma once

#include "utils/kastr.h"

#include <memory>
#include <vector>

class Selection;

/// What a copy of selections puts on the clipboard besides the selected text.
enum class SelectionCopyType {
    WITHOUT_REFERENCE = 0, ///< the selections' text
    ONLY_REFERENCE = 1,    ///< only the source references, each in parentheses
    WITH_REFERENCE = 2,    ///< the text in quote signs, each run followed by its reference
};

/// Model functions over the editor's selections, used by the program clipboard.
class SelectionUtils {
public:
    /// True when `memoSelection` lies in a memo owned by a comment of `earlier`'s document and
    /// the comment's last position lies inside `earlier`'s range (the memo is copied with the
    /// end of its comment); false otherwise, also for null selections.
    static bool containsEndOfMemoPassage(const std::shared_ptr<Selection>& earlier,
                                         const std::shared_ptr<Selection>& memoSelection);
    /// For `ONLY_REFERENCE`: the source reference of each selection whose reference is not
    /// empty, in parentheses, joined by CR LF. Empty for the other kinds (their text comes from
    /// the clipboard capture).
    static kastr createClipboardData(const std::vector<std::shared_ptr<Selection>>& selections,
                                     SelectionCopyType type);
};
