#pragma once

#include "utils/Range.h"
#include "utils/kastr.h"

#include <memory>

class Document;

/// What an input policy reports about a document: the server words counted against the limit.
/// A plain value, copied freely.
struct EditorInputLimitState {
    int words = 0;
    /// The policy's maximum; below 1 means no limit.
    int limit = 0;
    /// `limit - words` while there is a limit and it is not exceeded, else 0.
    int remaining = 0;
    bool hasLimit = false;
    bool reached = false;
    bool exceeded = false;
};

/// A policy's answer to a proposed insertion: what may be inserted, whether it may, whether the
/// policy refused it, and the limit state after it (or the current one when not evaluated).
struct EditorInputConstraint {
    kastr text;
    bool allowed = true;
    bool blocked = false;
    EditorInputLimitState state;
};

/// Decides whether typed or pasted text may enter a document shown in an editor. Stateless; the
/// editor holds one (shared) and asks it per keystroke for the pending text as a whole.
class EditorInputPolicy {
public:
    virtual ~EditorInputPolicy() = default;

    /// The limit state of the document's current content.
    virtual EditorInputLimitState evaluate(const Document* document) const = 0;
    /// The answer for replacing the range of the document by the text.
    virtual EditorInputConstraint constrainInsertion(const Document* document, const Range& range,
                                                     const kastr& text) const = 0;
};

/// Limits the number of server words of a document (the AI prompt editors). A server word is a
/// maximal run of code units none of which is a separator (U+0020, U+0009..U+000D, U+2029);
/// the inline markers are no separators. Reaching the limit exactly is allowed; only exceeding
/// it refuses the insertion.
class MaxServerWordsInputPolicy : public EditorInputPolicy {
public:
    /// A maximum below 1 never refuses.
    explicit MaxServerWordsInputPolicy(int maxWords) : maxWords(maxWords) {}

    EditorInputLimitState evaluate(const Document* document) const override;
    EditorInputConstraint constrainInsertion(const Document* document, const Range& range,
                                             const kastr& text) const override;

    static bool isServerWordSeparator(kachar c);
    /// One linear pass without allocation.
    static int countServerWords(std::u16string_view text);
    static EditorInputLimitState buildState(int words, int limit);
    /// The document's content with the range (clamped to the content) replaced by the text;
    /// the text alone without a document.
    static kastr buildCandidate(const Document* document, const Range& range, const kastr& text);

    int getMaxWords() const { return maxWords; }

private:
    int maxWords;
};
