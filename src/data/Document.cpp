/*
 * Edits and queries a UTF-16 text, keeping its paragraph starts, a running count of non-empty
 * paragraphs and its styles beside it. The content edits share one order: change the text, adjust
 * paraStarts_, recount nonemptyUpTo_ from the affected paragraph, then send the event, so a
 * listener sees matching data. The setters and swapContent recount too but send nothing. Paragraph
 * look-ups by position are binary searches, which need paraStarts_ sorted. appendDocument also
 * copies styles and registered passages, the latter only when a shared pointer holds the document.
 */
#include "data/Document.h"

#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"
#include "utils/HashCode.h"
#include "utils/Markers.h"

#include <algorithm>
#include <stdexcept>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

Document::Document(const std::shared_ptr<Project>& project) : DataItem(project) {
    initType(0, DataItemType::Document);
}

// paraStarts_ is computed from the new content_, which works because content_ is declared, and so
// initialised, before it.
Document::Document(const Document& source, const Range& range)
    : DataItem(source.getProject()), content_(source.getSubcontent(range)),
      paraStarts_(computeParaStarts(content_)) {
    initType(0, DataItemType::Document);
    recountNonemptyFrom(0);
    styles_ = source.getStylingsInRange(range);
    // getSubcontent treats a negative start as 0, so the shift does too. For the range (10, 5) a
    // style at 12 moves to 2.
    styles_.shift(-std::max(0, range.getStart()));
}

Document::~Document() = default;

kastr Document::getSubcontent(const Range& range) const {
    return getSubcontent(range.getStart(), range.getLength());
}

// A negative start eats into the length: (-2, 5) becomes (0, 3). A length of -1 gives an empty
// text here, whereas removeContent reads it as "to the end".
kastr Document::getSubcontent(int start, int length) const {
    const int size = getContentLength();
    if (start < 0) {
        length += start;
        start = 0;
    }
    if (start >= size || length <= 0)
        return kastr();
    return content_.substr(start, std::min(length, size - start));
}

std::vector<int> Document::getParaStartsInRange(const Range& range) const {
    auto first = std::lower_bound(paraStarts_.begin(), paraStarts_.end(), range.getStart());
    auto last = std::upper_bound(first, paraStarts_.end(), range.getEnd());
    return std::vector<int>(first, last);
}

int Document::getParaStartForPosition(int pos) const {
    const int index = getParagraphIndexByCharIndex(pos);
    return index < 0 ? 0 : paraStarts_[index];
}

// Picks the last start not after pos: with starts {0, 3, 4}, position 3 gives 1 and position 99
// gives 2. A negative position gives 0.
int Document::getParagraphIndexByCharIndex(int pos) const {
    if (paraStarts_.empty())
        return -1;
    auto it = std::upper_bound(paraStarts_.begin(), paraStarts_.end(), pos);
    if (it == paraStarts_.begin())
        return 0;
    return static_cast<int>(it - paraStarts_.begin()) - 1;
}

int Document::getParaStartPosition(int index) const {
    if (index < 0 || index >= getParagraphCount())
        return -1;
    return paraStarts_[index];
}

Range Document::getParaRange(int index) const {
    if (index < 0 || index >= getParagraphCount())
        return Range::NULL_RANGE;
    const int start = paraStarts_[index];
    // A separator belongs to the paragraph it ends, so the ranges adjoin: "ab", U+2029, "c" gives
    // (0, 3) and (3, 1).
    const int end = isLastPara(index) ? getContentLength() : paraStarts_[index + 1];
    return Range(start, end - start);
}

bool Document::isLastPara(int index) const {
    return index == getParagraphCount() - 1;
}

kastr Document::getTextForParagraph(int index) const {
    Range r = getParaRange(index);
    if (r == Range::NULL_RANGE)
        return kastr();
    kastr text = getSubcontent(r);
    if (!text.empty() && text.back() == PAR_CHAR)
        text.pop_back();
    return text;
}

bool Document::isParSign(int pos) const {
    return pos < 0 || pos >= getContentLength() || content_[pos] == PAR_CHAR;
}

bool Document::isPersonCharAt(int pos) const {
    return pos >= 0 && pos < getContentLength() && content_[pos] == PERSON_CHAR;
}

std::vector<int> Document::getPersonCharPositions() const {
    std::vector<int> result;
    for (size_t i = 0; i < content_.size(); ++i)
        if (content_[i] == PERSON_CHAR)
            result.push_back(static_cast<int>(i));
    return result;
}

namespace {

/// The code point at the position (a lone surrogate stands for itself).
UChar32 codePointAt(const kastr& s, int pos) {
    UChar32 c = 0;
    // U16_GET looks both ways, so either half of a surrogate pair yields the full character.
    U16_GET(s.data(), 0, pos, static_cast<int32_t>(s.size()), c);
    return c;
}

} // namespace

bool Document::isUnicodeWhitespace(int pos) const {
    if (pos < 0 || pos >= getContentLength())
        return false;
    return u_hasBinaryProperty(codePointAt(content_, pos), UCHAR_WHITE_SPACE);
}

bool Document::isUnicodePunctuation(int pos) const {
    if (pos < 0 || pos >= getContentLength())
        return false;
    return u_ispunct(codePointAt(content_, pos));
}

bool Document::isInvisiblePosition(int pos) const {
    return pos < 0 || pos >= getContentLength() || isUnicodeWhitespace(pos);
}

bool Document::isInvisibleRange(const Range& range) const {
    for (int p = range.getStart(); p < range.getEnd(); ++p)
        if (!isInvisiblePosition(p))
            return false;
    return true;
}

void Document::insertTextWithParStarts(int pos, const kastr& text,
                                       const std::vector<int>& relStarts) {
    if (pos < 0 || pos > getContentLength())
        throw std::out_of_range("Document::insertTextWithParStarts: position outside the content");
    const int n = static_cast<int>(text.size());
    content_.insert(static_cast<size_t>(pos), text);
    // A start equal to pos stays, since the text goes into the paragraph beginning there. The
    // shift must come before the insertions below, which invalidate the iterators and add starts
    // already in their final place.
    auto later = std::upper_bound(paraStarts_.begin(), paraStarts_.end(), pos);
    for (auto it = later; it != paraStarts_.end(); ++it)
        *it += n;
    for (int rel : relStarts) {
        // Inserting "x", U+2029, "y" at 4 with relStarts {2} adds start 6. A start already present
        // is not doubled, which keeps the list strictly ascending.
        const int s = pos + rel;
        auto at = std::lower_bound(paraStarts_.begin(), paraStarts_.end(), s);
        if (at == paraStarts_.end() || *at != s)
            paraStarts_.insert(at, s);
    }
    recountNonemptyFrom(getParagraphIndexByCharIndex(pos));
    notifyChange(Range(pos, n), EditMode::INSERT);
}

void Document::removeContent(const Range& range) {
    const int q = range.getStart();
    if (q < 0 || q > getContentLength())
        throw std::out_of_range("Document::removeContent: start outside the content");
    int m = range.getLength() == -1 ? getContentLength() - q : range.getLength();
    m = std::clamp(m, 0, getContentLength() - q);
    content_.erase(static_cast<size_t>(q), static_cast<size_t>(m));
    // A start s goes with its separator at s - 1, so those with q < s <= q + m are dropped.
    // Removing (2, 1) from "ab", U+2029, "cd" drops start 3 and joins the paragraphs; a start at q
    // stays.
    auto first = std::upper_bound(paraStarts_.begin(), paraStarts_.end(), q);
    auto last = std::upper_bound(first, paraStarts_.end(), q + m);
    for (auto it = last; it != paraStarts_.end(); ++it)
        *it -= m;
    paraStarts_.erase(first, last);
    recountNonemptyFrom(getParagraphIndexByCharIndex(q));
    notifyChange(Range(q, m), EditMode::DELETE);
}

void Document::appendParagraph(const kastr& text) {
    const int start = getContentLength();
    content_ += PAR_CHAR;
    paraStarts_.push_back(getContentLength());
    content_ += text;
    recountNonemptyFrom(getParagraphCount() - 1);
    notifyChange(Range(start, getContentLength() - start), EditMode::APPEND);
}

void Document::appendText(const kastr& text) {
    const int start = getContentLength();
    content_ += text;
    recountNonemptyFrom(getParagraphCount() - 1);
    notifyChange(Range(start, static_cast<int>(text.size())), EditMode::APPEND);
}

void Document::appendDocument(const Document& other) {
    // Appending to itself would grow paraStarts_ while the loop below iterates over it.
    if (&other == this)
        return;
    const int before = getContentLength();
    const int firstChanged = getParagraphCount() - 1;
    // The last paragraph is empty when its start equals the length. That start is popped because
    // the other document's start 0, shifted by offset, brings it back; otherwise a separator
    // closes the paragraph first. "ab" plus "cd" gives offset 3 and starts {0, 3}.
    if (!paraStarts_.empty() && paraStarts_.back() == getContentLength())
        paraStarts_.pop_back();
    else
        content_ += PAR_CHAR;
    const int offset = getContentLength();
    content_ += other.content_;
    for (int s : other.paraStarts_)
        paraStarts_.push_back(s + offset);
    recountNonemptyFrom(firstChanged);
    StyleList otherStyles = other.styles_;
    otherStyles.shift(offset);
    for (int flag : StyleList::styleTypes)
        for (const Range& r : otherStyles.getStyleRanges(flag))
            styles_.addStyle(r, flag);

    // Passages need the document held in a shared pointer; one that is not (a scratch copy)
    // takes the content only.
    auto self = std::dynamic_pointer_cast<Document>(weak_from_this().lock());
    if (!self) {
        notifyChange(Range(before, getContentLength() - before), EditMode::APPEND);
        return;
    }
    auto shifted = [offset](const Range& r) { return Range(r.getStart() + offset, r.getLength()); };
    for (const auto& c : PassageRegistry::getCodings(&other)) {
        auto copy = PassageRegistry::create(self, shifted(c->getRange()), c->getCode());
        copy->setCreationTime(c->getCreationTime());
        PassageRegistry::insert(copy, false);
    }
    for (const auto& c : PassageRegistry::getComments(&other)) {
        // Exact types are tested so that AI comments and, below, AI impulses keep their kind in
        // the copy.
        auto copy = c->matchesExactType(PassageType::AIComment)
                        ? PassageRegistry::createAIComment(self, shifted(c->getRange()))
                        : PassageRegistry::create(self, shifted(c->getRange()));
        copy->setCreationTime(c->getCreationTime());
        // The memo copies belong to the new comment, not to the source's, and are attached before
        // that comment is registered.
        std::weak_ptr<Memoable> owner = std::static_pointer_cast<Comment>(copy);
        for (const auto& memo : c->getMemos(Memoable::memosAndImpulses())) {
            auto memoCopy = memo->matchesExactType(DataItemType::AIImpuls)
                                ? DocumentRegistry::createImpuls(owner, memo->getContent(),
                                                                 memo->getParaStarts())
                                : DocumentRegistry::createMemo(owner, memo->getContent(),
                                                               memo->getParaStarts());
            memoCopy->setCreationTime(memo->getCreationTime());
            copy->insertMemo(memoCopy, -1);
            DocumentRegistry::insert(memoCopy, -1, getProject(), false);
        }
        PassageRegistry::insert(copy, false);
    }
    for (const auto& m : PassageRegistry::getMetaInfoRanges(&other)) {
        auto copy =
            PassageRegistry::createMetaInfoRange(self, shifted(m->getRange()), m->getMetaInfo());
        copy->setCreationTime(m->getCreationTime());
        PassageRegistry::insert(copy, false);
    }
    // Sent last, when styles and passages are in place; the range begins at the old length and so
    // includes a separator added above.
    notifyChange(Range(before, getContentLength() - before), EditMode::APPEND);
}

// The starts are not checked: they must equal what computeParaStarts gives for the content. Styles
// stay untouched, unlike in the paragraph-list form.
void Document::setContent(kastr content, std::vector<int> paraStarts) {
    content_ = std::move(content);
    paraStarts_ = std::move(paraStarts);
    recountNonemptyFrom(0);
}

// The arguments receive the old text and starts, so a second call with them restores the previous
// content.
void Document::swapContent(kastr& content, std::vector<int>& paraStarts) {
    content_.swap(content);
    paraStarts_.swap(paraStarts);
    recountNonemptyFrom(0);
}

// Separators go only between paragraphs: {"a", "b"} gives length 3 and starts {0, 2}. The strings
// must hold no U+2029 themselves, as no start would be recorded for it.
void Document::setContent(const std::vector<kastr>& paragraphs) {
    content_.clear();
    styles_.clear();
    paraStarts_.assign(1, 0);
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) {
            content_ += PAR_CHAR;
            paraStarts_.push_back(getContentLength());
        }
        content_ += paragraphs[i];
    }
    recountNonemptyFrom(0);
}

// Entries before paragraph - 1 are kept and must already be right, as each count builds on the one
// before. For "ab", U+2029, U+2029, "c" with starts {0, 3, 4} the result is {1, 1, 2}.
void Document::recountNonemptyFrom(int paragraph) {
    const int count = getParagraphCount();
    nonemptyUpTo_.resize(static_cast<size_t>(count));
    const int length = getContentLength();
    for (int i = std::max(0, paragraph - 1); i < count; ++i) {
        const bool last = i + 1 == count;
        const int start = paraStarts_[static_cast<size_t>(i)];
        // A paragraph before the last includes its separator, so it needs more than one unit; the
        // last has none, so a single unit is enough.
        const bool nonEmpty =
            last ? start < length : paraStarts_[static_cast<size_t>(i) + 1] - start > 1;
        nonemptyUpTo_[static_cast<size_t>(i)] =
            (i > 0 ? nonemptyUpTo_[static_cast<size_t>(i) - 1] : 0) + (nonEmpty ? 1 : 0);
    }
}

std::vector<int> Document::computeParaStarts(const kastr& content) {
    // Counted first: a document keeps these for its life, so without spare room.
    std::vector<int> starts;
    starts.reserve(1 +
                   static_cast<std::size_t>(std::count(content.begin(), content.end(), PAR_CHAR)));
    starts.push_back(0);
    for (size_t i = 0; i < content.size(); ++i)
        if (content[i] == PAR_CHAR)
            starts.push_back(static_cast<int>(i) + 1);
    return starts;
}

void Document::notifyChange(const Range& range, EditMode mode) {
    notifyChange(range, mode, DocumentProperty::CONTENT);
}

void Document::notifyChange(const Range& range, EditMode mode, DocumentProperty property) {
    // Both forms pass this test, so switching infoOnUpdate_ off silences content events and those
    // of other properties alike.
    if (!infoOnUpdate_)
        return;
    DocumentRegistry::updateNotification(DocumentChangeEvent(this, range, mode, property));
}

int Document::hashCode() const {
    HashCode h;
    h.add(getId());
    return h.getHashCode();
}

std::string Document::toString() const {
    return "Document " + std::to_string(getId());
}

// Compares object identity, so an ordinary document without text is not a null document.
bool isNullDocument(const Document* document) {
    return !document || document == DocumentRegistry::getNullDocument().get();
}
