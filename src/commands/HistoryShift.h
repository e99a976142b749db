#pragma once

#include "utils/Range.h"
#include "utils/TextReplacementMap.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class Document;
class DocumentChangeEvent;
class StyleList;

/// A change of one document's content made outside the undo history (an AI answer written,
/// a status message placed or removed), in the form the recorded commands follow it with: the
/// stretches of the content before the change that were replaced, each with the length of the
/// text that took its place, in position order.
///
/// The rules by which a kept position follows, alike for every command:
///  - text inserted at or before a position goes before it: the position moves on (unless the
///    text stands behind the user's text that the step removed there, see `passRemoval`);
///  - a range follows as a whole when the change lies before it, behind it or touches it (text
///    inserted at its start goes before it, text inserted at its end stays behind it);
///  - text inserted strictly inside a range, or a removal that meets a range or holds a
///    position strictly inside it, cannot be followed: the command no longer describes the
///    content, and the mapping reports failure (false) and leaves the value as it was.
/// A change of unknown form (the whole content set anew) is followed by nothing.
///
/// A recorded command runs on the content as the commands recorded before it (or, in the undo
/// list, after it) left it: the stack passes the change through each command's own content
/// edit (`passInsertion`, `passRemoval`) on its way through the history, so that every command
/// follows the change as it reads at the moment that command runs.
class HistoryShift {
public:
    /// Text of the length inserted at the position.
    static HistoryShift insertion(const Document& document, int position, int length);
    /// The range removed.
    static HistoryShift removal(const Document& document, const Range& range);
    /// The form of the event's content change; one of unknown form for anything else.
    static HistoryShift fromEvent(const Document& document, const DocumentChangeEvent& event);

    const Document& getDocument() const { return *document_; }

    /// A position of the content (an insertion point, a passage start, a timestamp).
    bool mapPoint(int& position) const;
    /// A stretch of the content; an empty range follows as a position.
    bool mapRange(Range& range) const;
    /// The extent of a passage (a range a command gives a passage back): it grows with text
    /// inserted inside it and shrinks with text removed from it, as the passages in the
    /// registry follow the content; text inserted at its start goes before it, at its end
    /// stays behind it. Fails only for a change of unknown form.
    bool mapExtent(Range& range) const;
    /// Every range of the list, or none of them.
    bool mapStyles(StyleList& styles) const;
    /// A caret always follows: inside a removed stretch it goes to the stretch's start.
    void mapCaret(int& position) const;

    /// The change as it reads after a recorded command that inserted text at the position (its
    /// position before it was followed), so that the commands run after it follow it there.
    /// Text the change inserted at the same position stays before the command's text.
    void passInsertion(int position, int length);
    /// The same after a recorded removal of the range. Text the change inserted right behind
    /// the removed stretch then stands at its start, behind the place where the removed text
    /// would come back.
    void passRemoval(const Range& range);
    /// Whether anything can still follow the change.
    bool isKnown() const { return known_; }
    /// Counts the passes that changed it: a copy with the same count reads the same.
    std::uint64_t getPasses() const { return passes_; }
    /// True the first time it is asked for the object during one walk through the history
    /// (copies of the change share the answers): an object outside the data that several
    /// commands keep (a passage taken out of the registry) follows once, for the first command
    /// that will put it back.
    bool firstVisit(const void* object) const { return visited_->insert(object).second; }

private:
    /// A bound of an extent: inside a removed stretch it goes to the stretch's start.
    int mapBound(int position, bool isEnd) const;

    HistoryShift(const Document& document, std::vector<TextReplacementMap::Edit> edits, bool known)
        : document_(&document), edits_(std::move(edits)), behind_(edits_.size(), false),
          known_(known) {}

    const Document* document_;
    std::vector<TextReplacementMap::Edit> edits_;
    /// Per edit: text it inserts stands behind the user's text that a recorded removal took
    /// from the same place (that text comes back before it, not behind it).
    std::vector<bool> behind_;
    bool known_;
    std::uint64_t passes_ = 0;
    std::shared_ptr<std::set<const void*>> visited_ = std::make_shared<std::set<const void*>>();
};
