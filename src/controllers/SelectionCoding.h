#pragma once

#include <memory>
#include <vector>

class Code;
class Passage;

/// Codes the ranges of the editor's selections with one code as one undo step
/// (UNDO_CONTEXT_CODE_MULTI_SELECTION). Selections whose document is no longer listed, whose
/// range is empty, lies outside the text or holds white space only are passed over. When any
/// remaining range is locked for coding (an AI answer streams into it) nothing is coded at all,
/// as the editor's own coding refuses it. GUI thread only.
class SelectionCoding {
public:
    /// The number of codings made (0: nothing changed, no undo step).
    static int codeSelections(const std::vector<std::shared_ptr<Passage>>& selections,
                              const std::shared_ptr<Code>& code);
    /// Whether the selection's range is locked for coding.
    static bool isCodingLocked(const Passage& selection);
};
