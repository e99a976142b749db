#pragma once

#include "utils/Range.h"
#include "utils/kastr.h"

#include <memory>

class Document;
class MetaInfo;
class Project;
enum class AIStatus;

/// Where a message goes: a paragraph of its own at the end of the document, or appended to the
/// last paragraph (any value other than 0 acts as `APPEND_INLINE`).
enum class DocMessagePlacement : int {
    SEPARATE_PARAGRAPH = 0,
    APPEND_INLINE = 1,
};

/// Places and removes the AI assistant's messages in the document that receives an answer. A
/// temporary message is document text covered by a meta-information range of an
/// `AIStatusMetaInfo`, which is how it is found and removed again; a permanent message is plain
/// text without a marker. Every change is a command run outside the undo history: the project
/// counts as changed, and nothing becomes an undo step. A document holds at most one temporary
/// message, since every place operation removes the existing ones first. Stateless; GUI thread.
class DocMessageUtil {
public:
    static DocMessageUtil& getInstance();

    /// Replaces the document's temporary message by the text of the status.
    void placeTemporaryStatusMessage(AIStatus status, const std::shared_ptr<Document>& document,
                                     DocMessagePlacement placement) const;
    /// Replaces the temporary message by the text, marked with `AI_ERROR`; an empty document
    /// reference does nothing.
    void placeTemporaryErrorMessage(const kastr& text, const std::shared_ptr<Document>& document,
                                    DocMessagePlacement placement) const;
    /// Removes the temporary message and appends "[" text "]" as permanent text.
    void placePermanentInfoMessage(const kastr& text, const std::shared_ptr<Document>& document,
                                   DocMessagePlacement placement) const;
    /// Removes the temporary message and appends the text unchanged (it carries its own
    /// brackets).
    void placePermanentErrorMessage(const kastr& text, const std::shared_ptr<Document>& document,
                                    DocMessagePlacement placement) const;
    /// Deletes every temporary message of the document, of any status. The paragraph break that
    /// the placement put before a message of its own paragraph stays (what is written next
    /// starts there), unless `withBreakBefore`: then the document is left exactly as it was
    /// before the message. True when at least one was deleted; false otherwise and for an empty
    /// reference.
    bool removeTemporaryMessage(const std::shared_ptr<Document>& document,
                                bool withBreakBefore = false) const;
    /// Removes the temporary messages of every document of the project and of the excerpt,
    /// dialog text and prompt of each of its AI dialogs: what a saved or exported copy of a
    /// project must not hold.
    void removeTemporaryMessages(const std::shared_ptr<Project>& project) const;

    /// The UI text of the status; "[Unknown Status]" for `UNKNOWN` and `AI_ERROR`.
    static kastr getLocalizedStatusMessage(AIStatus status);

    /// Appends the text at the end as the placement says and returns the range it took: with a
    /// separate paragraph the paragraph break put before it (if one was), the text and the
    /// paragraph break after it, inline the text and the blank put before it, if one was.
    Range placeMessage(const kastr& text, const std::shared_ptr<Document>& document,
                       DocMessagePlacement placement) const;
    /// `placeMessage`, then the returned range marked with the meta information (merged with
    /// adjacent ranges of the same meta information on both sides).
    Range insertMessageWithMetaInfoRange(const std::shared_ptr<MetaInfo>& info, const kastr& text,
                                         const std::shared_ptr<Document>& document,
                                         DocMessagePlacement placement) const;

private:
    DocMessageUtil() = default;
    void placeMarked(AIStatus status, const kastr& text, const std::shared_ptr<Document>& document,
                     DocMessagePlacement placement) const;
};
