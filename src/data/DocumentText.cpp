// Plain content and reference lines of documents, texts and memos.
#include "data/Document.h"

#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/MarkerWriter.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/Markers.h"
#include "utils/Timestamp.h"

#include <algorithm>
#include <initializer_list>

namespace {

kastr ui(const char* key) {
    return Converter::wxstr2kastr(uiText(key));
}

// Digits and the minus sign are ASCII, so widening char by char gives valid UTF-16.
kastr number(int n) {
    const std::string s = std::to_string(n);
    return kastr(s.begin(), s.end());
}

/// The UI text with each "%s" replaced, in order, by the next argument (arguments are not
/// searched again, so a title holding "%s" stays as it is).
kastr formatUi(const char* key, std::initializer_list<kastr> args) {
    const kastr pattern = ui(key);
    kastr out;
    auto next = args.begin();
    std::size_t from = 0;
    for (std::size_t at = pattern.find(u"%s"); at != kastr::npos; at = pattern.find(u"%s", from)) {
        out.append(pattern, from, at - from);
        // A placeholder without an argument left is dropped from the output; surplus arguments are
        // ignored.
        if (next != args.end())
            out += *next++;
        from = at + 2;
    }
    // Copies the tail after the last placeholder, or the whole pattern when there is none.
    out.append(pattern, from, kastr::npos);
    return out;
}

} // namespace

kastr Document::getPlainContent() const {
    return getPlainContent(Range(0, getContentLength()));
}

// MarkerWriter does the conversion; the options set here fix the timestamp notation, so callers
// cannot vary it.
kastr Document::getPlainContent(const Range& range) const {
    MarkerWriterOptions options;
    options.timestampNotation = Timestamp::getIsoFormat();
    options.displayTimes = false;
    return MarkerWriter::write(*this, range, options);
}

// The offset is the document position of the first character of the text. The walk runs backwards
// because each inserted name lengthens the text: the indices still to be visited keep matching
// their document positions.
void Document::replacePersonChars(kastr& text, const Document& document, int offset) {
    for (int i = static_cast<int>(text.size()) - 1; i >= 0; --i) {
        if (text[i] != PERSON_CHAR)
            continue;
        // With offset 100, a marker at index 4 is looked up at position 104. A marker without a
        // person stays in the text.
        if (auto person = PersonRegistry::getPerson(&document, offset + i))
            text.replace(static_cast<size_t>(i), 1, person->getName() + u": ");
    }
}

// Zero-based number of the paragraph at the position, counting nonempty ones only. A position in
// an empty paragraph yields the nonempty one before it, or -1 if there is none.
int Document::getNonemptyParagraphByPosition(int pos) const {
    const auto after = std::upper_bound(paraStarts_.begin(), paraStarts_.end(), pos);
    if (after == paraStarts_.begin())
        return -1;
    // The entry before the first later start belongs to the paragraph holding the position, so
    // nonemptyUpTo_ must run parallel to paraStarts_. With starts 0, 6, 7 and counts 1, 1, 2,
    // position 6 gives 1 - 1 = 0.
    return nonemptyUpTo_[static_cast<size_t>(after - paraStarts_.begin()) - 1] - 1;
}

// Wraps the paragraph from its start, line by line, until the line holding the position is found.
// The position is also an output: it is clamped to the content and may be moved to the next line's
// start.
int Document::getLineStartForPosOnFixedWidth(int& pos, int width) const {
    const int size = getContentLength();
    pos = std::clamp(pos, 0, size);
    const int paraStart = getParaStartForPosition(pos);
    // Lines of width 0 would never advance the loop below.
    if (width < 1)
        return paraStart;
    const kastr& c = content_;
    const size_t sep = c.find(PAR_CHAR, static_cast<size_t>(paraStart));
    const int paraEnd = sep == kastr::npos ? size : static_cast<int>(sep);
    int lineStart = paraStart;
    for (;;) {
        const int limit = lineStart + width; // first cell after a full line
        int next = -1;
        // A line feed within the full line's cells ends it early and takes precedence over
        // wrapping at a blank.
        for (int p = lineStart; p < std::min(limit, paraEnd); ++p)
            if (c[static_cast<size_t>(p)] == u'\n') {
                next = p + 1;
                break;
            }
        if (next < 0) {
            if (limit >= paraEnd)
                return lineStart; // the paragraph's last line
            // The search starts one cell past the full line, so a word that fills the width
            // exactly is not wrapped: "hello world" at width 5 breaks at the blank in cell 5, and
            // the next line starts at 6.
            int blank = limit;
            while (blank > lineStart && c[static_cast<size_t>(blank)] != u' ')
                --blank;
            // Without a usable blank the word is cut at the width, which still moves the line
            // start forward.
            next = blank > lineStart ? blank + 1 : limit;
        }
        if (pos < next) {
            // Such a blank has no cell on the line, so the position moves past it: in "hello
            // world" at width 5, position 5 becomes 6.
            if (pos - lineStart >= width) { // the break blank after a full line
                pos = next;
                return next;
            }
            return lineStart;
        }
        lineStart = next;
    }
}

// Paragraph numbers shown to the user start at 1 and skip empty paragraphs.
kastr Document::getReferenceString(const Range& range) const {
    if (range == Range::NULL_RANGE)
        return kastr();
    const int first = getNonemptyParagraphByPosition(range.getStart()) + 1;
    // The number is 0 when only empty paragraphs come up to this position; 1 is shown then.
    kastr ref = ui("PARAGRAPH") + u" " + number(std::max(first, 1));
    if (range.getLength() > 0) {
        // The range's end is exclusive, so a selection stopping right at a paragraph's start does
        // not count that paragraph.
        const int lastPos = range.getEnd() - 1;
        if (getParagraphIndexByCharIndex(lastPos) >
            getParagraphIndexByCharIndex(range.getStart())) {
            const int last = getNonemptyParagraphByPosition(lastPos) + 1;
            // Further paragraphs that are all empty leave the number unchanged, and no span is
            // written.
            if (last > first)
                ref += u" - " + number(last);
        }
    }
    return ref;
}

kastr Text::getReferenceString(const Range& range) const {
    if (range == Range::NULL_RANGE)
        return kastr();
    // An AI dialog's chat has no title of its own: its lines name the dialog.
    if (const auto* chat = dynamic_cast<const AIDialogText*>(this))
        if (const std::shared_ptr<AIDialog> dialog = chat->getDialog())
            return dialog->getName() + u", " + Document::getReferenceString(range);
    // Also serves a chat whose dialog cannot be obtained. The qualified call picks the base
    // version; an unqualified one would call this override again.
    return getName() + u", " + Document::getReferenceString(range);
}

kastr AIDialogOriginal::getReferenceString(const Range& range) const {
    if (range == Range::NULL_RANGE)
        return kastr();
    // The anchor whose source range lies in this copy, one meeting the range first.
    std::shared_ptr<AnchorMetaInfo> anchor;
    // Fallback: the first anchor with a source in this copy, even though it does not meet the
    // range.
    std::shared_ptr<AnchorMetaInfo> inDocument;
    for (const auto& info : MetaInfoRegistry::registeredItems(getProject())) {
        auto candidate = std::dynamic_pointer_cast<AnchorMetaInfo>(info);
        const auto source = candidate ? candidate->getSrcMetaInfoRange() : nullptr;
        if (!source || source->getDocument().get() != this)
            continue;
        // The first anchor meeting the range wins, in the order of the registry.
        if (source->getRange().intersects(range)) {
            anchor = candidate;
            break;
        }
        if (!inDocument)
            inDocument = candidate;
    }
    if (!anchor)
        anchor = inDocument;
    if (!anchor)
        return Document::getReferenceString(range);
    auto destination = anchor->getDstMetaInfoRange();
    if (destination && !PassageRegistry::isPassageRegisteredAndRelevant(destination.get()))
        destination.reset(); // removed, kept alive only by an undo step
    // Stays null without a destination, which leads to the wording for a deleted reference below.
    const auto document =
        destination ? DocumentRegistry::getDocument(destination->getDocument().get()) : nullptr;
    // The base version is called by name because the title is already passed as its own argument;
    // the override of Text would put the name in front again.
    if (const auto* text = dynamic_cast<const Text*>(document.get()))
        return formatUi(
            "AI_DIALOG_INITTEXT_REF",
            {text->getTitle(), text->Document::getReferenceString(destination->getRange())});
    // Without a live destination in a Text, the reference string stored in the anchor is all that
    // can be shown.
    return formatUi("AI_DIALOG_INITTEXT_REF_DELETED", {anchor->getInitialRefString()});
}

// Describes the memo through its owner, so the text depends on the owner's type; an owner that is
// gone gives an empty string.
kastr Memo::getReferenceString(const Range& range) const {
    if (range == Range::NULL_RANGE)
        return kastr();
    auto owner = getOwner().lock();
    if (!owner)
        return kastr();
    const bool impulse = matchesExactType(DataItemType::AIImpuls);
    // A selection covering the whole memo is worded as the memo itself, a smaller one as a part of
    // it.
    const bool whole = range.getStart() <= 0 && range.getEnd() >= getContentLength();
    if (auto comment = std::dynamic_pointer_cast<Comment>(owner)) {
        const auto& document = comment->getDocument();
        const kastr word =
            impulse ? ui("AI_IMPULS_FROM") : ui(whole ? "MEMO_FROM" : "OF_MEMO_FROM");
        const kastr where = document ? document->getReferenceString(comment->getRange()) : kastr();
        // The comment's place comes from its document's own override, and the colon is left out
        // when that place is empty.
        return where.empty() ? word : word + u": " + where;
    }
    // Tested ahead of the Code branch, so this owner gets a fixed label without its name.
    if (std::dynamic_pointer_cast<AllAIMemoCode>(owner))
        return ui("ALL_AI_IMPULSES_COMMENT");
    const char* key = nullptr;
    if (std::dynamic_pointer_cast<Text>(owner))
        key = "COMMENT_OF_TEXT";
    else if (std::dynamic_pointer_cast<Code>(owner))
        key = "COMMENT_OF_CODE";
    else if (std::dynamic_pointer_cast<Group>(owner))
        key = "COMMENT_OF_GROUP";
    else if (std::dynamic_pointer_cast<AIDialog>(owner))
        key = "COMMENT_OF_AIDIALOG";
    // An owner of none of the listed types falls back to the general memo wording, followed by its
    // name.
    const kastr word = key ? ui(key) : ui(whole ? "MEMO_FROM" : "OF_MEMO_FROM");
    return word + u": " + owner->getName();
}
