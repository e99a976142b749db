/*
 * Tags a passage as a comment, orders comments for display and renders the commented text as a
 * short quotation. Plain and AI comments share one constructor that sets two independent sets of
 * tags, one as passage and one as data item. The quotation is computed from the document at each
 * call, so it follows the current content.
 */
#include "data/Comment.h"

#include "data/Document.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <algorithm>

Comment::Comment(const std::shared_ptr<Document>& document, const Range& range)
    : Comment(document, range, false) {}

Comment::Comment(const std::shared_ptr<Document>& document, const Range& range, bool ai)
    : Passage(document, range) {
    if (ai) {
        // Both bases bring an initType, so each call names the one it means. An AI comment also
        // carries the Comment bit in both sets, next to its own exact kind.
        TypedObject<PassageType>::initType(typeBits(PassageType::Passage, PassageType::Comment),
                                           PassageType::AIComment);
        TypedObject<DataItemType>::initType(typeBits(DataItemType::Comment, DataItemType::Memoable),
                                            DataItemType::AIComment);
    } else {
        TypedObject<PassageType>::initType(typeBits(PassageType::Passage), PassageType::Comment);
        TypedObject<DataItemType>::initType(typeBits(DataItemType::Memoable),
                                            DataItemType::Comment);
    }
}

std::shared_ptr<Passage> Comment::clone() const {
    // Takes over only the document and the range; the memos stay with the original.
    return std::make_shared<Comment>(getDocument(), getRange());
}

std::string Comment::toString() const {
    return "Comment " + std::to_string(getId()) + " (" + std::to_string(getStart()) + ", " +
           std::to_string(getLength()) + ")";
}

kastr Comment::getName() const {
    return getDocument() ? getDocument()->getSubcontent(getRange()) : kastr();
}

bool Comment::displayBefore(const Comment& a, const Comment& b) {
    if (a.getEnd() != b.getEnd())
        return a.getEnd() < b.getEnd();
    using std::chrono::floor;
    using std::chrono::seconds;
    // Without the rounding, two comments made at 10.2 and 10.9 seconds would be ordered by time
    // and the rule for AI comments below would not be reached.
    const auto ta = floor<seconds>(a.getCreationTime());
    const auto tb = floor<seconds>(b.getCreationTime());
    if (ta != tb)
        return ta > tb;
    const bool aiA = a.TypedObject<PassageType>::matchesExactType(PassageType::AIComment);
    const bool aiB = b.TypedObject<PassageType>::matchesExactType(PassageType::AIComment);
    // Two comments of the same kind give false both ways, as a sort requires for equal elements.
    return !aiA && aiB;
}

AIComment::AIComment(const std::shared_ptr<Document>& document, const Range& range)
    : Comment(document, range, true) {}

std::shared_ptr<Passage> AIComment::clone() const {
    // Needed so that a copy keeps its kind; the inherited version would make a plain comment.
    return std::make_shared<AIComment>(getDocument(), getRange());
}

kastr Comment::getShortInfo() const {
    const Document* document = getDocument().get();
    if (isNullDocument(document) || document->isEmpty())
        return kastr();
    constexpr int maxQuoted = 60;
    // The range may reach past the content: with 100 characters, 90 to 130 becomes 90 to 100. The
    // end is held at or above the start, so the length cannot turn negative.
    const int start = std::clamp(getStart(), 0, document->getContentLength());
    const int end = std::clamp(getEnd(), start, document->getContentLength());
    const Range range(start, end - start);
    kastr quoted;
    if (range.getLength() <= maxQuoted) {
        quoted = document->getPlainContent(range);
    } else {
        // Words cut by the range are cut likewise.
        Range first = document->getWordAfter(start);
        Range last = document->getWordBefore(end);
        // No word begins inside the range, so the quotation stays empty between its signs.
        if (first == Range::NULL_RANGE || first.getStart() >= end) {
            quoted = kastr();
        } else {
            // A first word from 5 to 120 in a range that ends at 100 is quoted from 5 to 100.
            first = Range(first.getStart(), std::min(first.getEnd(), end) - first.getStart());
            last = Range(std::max(last.getStart(), start),
                         last.getEnd() - std::max(last.getStart(), start));
            quoted = document->getPlainContent(first);
            // When one word fills the range, first and last start at the same place and it is
            // quoted once, without the dots.
            if (last.getStart() > first.getStart())
                quoted += u" ... " + document->getPlainContent(last);
        }
    }
    return u"- " + Converter::wxstr2kastr(uiText("QUOTE_OPENSIGN")) + quoted +
           Converter::wxstr2kastr(uiText("QUOTE_CLOSESIGN")) + u" -";
}
