/*
 * Keeps a row of painted characters in step with one range of a document and translates between
 * document positions, item indexes and points. populate discards the row and builds it again from
 * content and stylings, while the two sync methods change a single item and grow or shrink the
 * range by one. The characters do not know their positions: the lookups derive them from range
 * start and item index, so items and range must change together. The caret and hit-test methods
 * work on the item rectangles of the sizer.
 */
#include "editor/PaintedBlock.h"

#include "data/Document.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "pgf/EditorFontContext.h"
#include "pgf/PGFItemType.h"
#include "pgf/PaintedChar.h"
#include "pgf/PaintedWrapSizer.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

PaintedBlock::PaintedBlock(std::shared_ptr<Document> document, const Range& range,
                           std::shared_ptr<EditorFontContext> fontContext,
                           const EditorPaintedCharAdapter::StyleSet& styleSet)
    : document(std::move(document)), range(range), fontContext(std::move(fontContext)),
      styleSet(styleSet) {
    initType(pgfMask(PGFItemType::PAINTED_BLOCK, getTypeMask()), PGFItemType::PAINTED_BLOCK);
    textSizer = new PaintedWrapSizer(std::max(1, range.getLength()));
    textSizer->setDisposable(false);
    setSizer(textSizer);
}

PaintedBlock::~PaintedBlock() {
    clearContent();
    // The sizer is detached before it is deleted, so the base class destructor, which runs
    // afterwards, is not left with a pointer to it.
    setSizer(nullptr);
    delete textSizer;
}

PaintedBlock* PaintedBlock::clone() const {
    return new PaintedBlock(document, range, fontContext, styleSet);
}

std::size_t PaintedBlock::getCharCount() const {
    return textSizer ? textSizer->size() : 0;
}

void PaintedBlock::setRange(const Range& value) {
    if (value == range)
        return;
    range = value;
    markDirty();
}

void PaintedBlock::clearContent() {
    if (textSizer) {
        std::vector<LayoutSupport*> garbage;
        textSizer->dispose(garbage);
        // dispose hands the characters over in this list and leaves the deleting to the block; the
        // sizer itself stays for the next populate.
        for (LayoutSupport* element : garbage)
            delete element;
    }
    clearTree(false);
}

void PaintedBlock::populate() {
    clearContent();
    // The end is exclusive, so a range may end exactly at the content size: with 10 code units, 4
    // to 10 builds six characters and 4 to 11 builds none. A failed check leaves the block empty,
    // since the old characters are already gone.
    if (document && textSizer && range.getLength() > 0 && range.getStart() >= 0 &&
        range.getEnd() <= static_cast<int>(document->getContent().size())) {
        const kastr& content = document->getContent();
        const StyleList stylings = document->getStylingsInRange(range);
        textSizer->setExpectedItemCount(range.getLength(), false);
        for (int p = range.getStart(); p < range.getEnd(); ++p) {
            const auto style = static_cast<Style>(stylings.getStyle(p));
            const EditorPaintedCharAdapter::CharLook look =
                buildLook(p, static_cast<wchar_t>(content[static_cast<std::size_t>(p)]), style);
            textSizer->addPainted(
                EditorPaintedCharAdapter::createChar(look, fontContext.get(), styleSet));
        }
    }
    markDirty();
}

EditorPaintedCharAdapter::CharLook PaintedBlock::buildLook(int position, wchar_t character,
                                                           Style style) const {
    // One look stands for one code unit, even where displayText is longer, such as a speaker name
    // with its colon; this keeps one item per document position. The position is needed only to
    // look up timestamps and speakers.
    EditorPaintedCharAdapter::CharLook look;
    look.character = character;
    look.style = style;
    look.type = EditorPaintedCharAdapter::charTypeFromSourceChar(character);
    if (character == static_cast<wchar_t>(PAR_CHAR)) {
        look.type = PaintedCharType::LINE_BREAK;
    } else if (character == static_cast<wchar_t>(TS_CHAR)) {
        look.type = PaintedCharType::TIMESTAMP;
        if (const auto* text = dynamic_cast<const Text*>(document.get()))
            look.displayText =
                text->toDisplayTimestamp(text->getTimeStampOn(position)).getRenderString();
        else
            look.displayText = wxString(1, character);
    } else if (character == static_cast<wchar_t>(PERSON_CHAR)) {
        look.type = PaintedCharType::SPEAKER;
        const std::shared_ptr<Person> person = PersonRegistry::getPerson(document.get(), position);
        look.displayText =
            person ? Converter::kastr2wxstr(person->getName()) + wxS(": ") : wxString(wxS("?: "));
    }
    return look;
}

bool PaintedBlock::syncInsertedCharAt(int position) {
    if (!document || !textSizer || position < range.getStart() || position > range.getEnd())
        return false;
    // The document already holds the new character while the range still has its old length. With
    // a range of 10 to 15, a character at 12 goes in at index 2, one at 15 is appended at index 5,
    // and the range then ends at 16.
    const kastr& content = document->getContent();
    if (position < 0 || position >= static_cast<int>(content.size()))
        return false;
    const kachar c = content[static_cast<std::size_t>(position)];
    if (c == NEW_LIGN_CHAR || c == PAR_CHAR)
        return false;
    const auto style = static_cast<Style>(document->getStyles().getStyle(position));
    const EditorPaintedCharAdapter::CharLook look =
        buildLook(position, static_cast<wchar_t>(c), style);
    const std::size_t index = static_cast<std::size_t>(
        std::clamp(position - range.getStart(), 0, static_cast<int>(textSizer->size())));
    textSizer->insertPainted(
        index, EditorPaintedCharAdapter::createChar(look, fontContext.get(), styleSet));
    range.append(1);
    markDirty();
    return true;
}

bool PaintedBlock::syncDeletedCharAt(int position) {
    if (!document || !textSizer || !range.inRange(position))
        return false;
    // The range still counts the removed character, so the index is that of the row before the
    // edit: for 10 to 15 and position 12, the item at index 2 goes and the later ones move up by
    // one.
    const std::optional<std::size_t> index = findItemIndexAtDocPos(position);
    if (!index)
        return false;
    // The erased character waits among the sizer's pending disposals until clearContent.
    textSizer->erase(*index);
    range.append(-1);
    markDirty();
    return true;
}

std::optional<int> PaintedBlock::getDocumentPosition(const PaintedChar* character) const {
    if (!textSizer || !character)
        return std::nullopt;
    const auto& items = textSizer->getSizerItems();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].getElement() == character)
            return range.getStart() + static_cast<int>(i);
    return std::nullopt;
}

std::optional<std::size_t> PaintedBlock::findItemIndexAtDocPos(int position) const {
    if (!textSizer)
        return std::nullopt;
    // The end of the range has no item. getCaretRect relies on this to reach its branch for a
    // caret behind the last character.
    const int index = position - range.getStart();
    if (index < 0 || index >= static_cast<int>(textSizer->size()))
        return std::nullopt;
    const LayoutSupport* element =
        textSizer->getSizerItems()[static_cast<std::size_t>(index)].getElement();
    if (!dynamic_cast<const PaintedChar*>(element))
        return std::nullopt;
    return static_cast<std::size_t>(index);
}

PaintedChar* PaintedBlock::findCharAtDocPos(int position) const {
    const std::optional<std::size_t> index = findItemIndexAtDocPos(position);
    if (!index)
        return nullptr;
    return dynamic_cast<PaintedChar*>(textSizer->getSizerItems()[*index].getElement());
}

std::optional<wxRect> PaintedBlock::getCaretRect(int position) const {
    if (getCharCount() == 0 && range.getLength() == 0 && position == range.getStart())
        return wxRect(0, 0, 2, 20);
    if (!textSizer)
        return std::nullopt;
    // Ahead of a character the caret gets that character's whole rectangle. Behind the last one it
    // is a strip 2 wide at the right edge: in a block of 10 to 15, position 15 finds no item, and
    // item 4 at x 40 with width 8 puts the caret at x 48.
    if (const std::optional<std::size_t> at = findItemIndexAtDocPos(position)) {
        if (const std::optional<wxRect> rect = textSizer->getItemRect(*at))
            return rect;
        return std::nullopt;
    }
    if (position > range.getStart()) {
        if (const std::optional<std::size_t> before = findItemIndexAtDocPos(position - 1)) {
            if (const std::optional<wxRect> rect = textSizer->getItemRect(*before))
                return wxRect(rect->x + rect->width, rect->y, 2, rect->height);
        }
    }
    return std::nullopt;
}

int PaintedBlock::getDocPosAt(const wxPoint& point) const {
    if (!textSizer)
        return -1;
    const auto& items = textSizer->getSizerItems();
    int best = -1;
    int bestDistance = INT_MAX;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!dynamic_cast<const PaintedChar*>(items[i].getElement()))
            continue;
        const std::optional<wxRect> rect = textSizer->getItemRect(i);
        if (!rect)
            continue;
        const int index = static_cast<int>(i);
        // A hit in the right half means the position behind the character: with x 40 and width 8,
        // a point at 45 adds 1 and one at 44 does not.
        if (rect->Contains(point))
            return range.getStart() + index + (point.x > rect->x + rect->width / 2 ? 1 : 0);
        const int dx = std::abs(point.x - (rect->x + rect->width / 2));
        const int dy = std::abs(point.y - (rect->y + rect->height / 2));
        // Without a direct hit the nearest centre wins, by horizontal plus vertical distance; on a
        // tie the earlier character stays.
        if (dx + dy < bestDistance) {
            bestDistance = dx + dy;
            best = index;
        }
    }
    return best < 0 ? -1 : range.getStart() + best;
}
