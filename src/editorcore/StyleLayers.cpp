/*
 * Turns a block and a snapshot of the editor's state into coloured text. The block creates its
 * plain styled text, and one layer after another is then laid over it through `addLayer`, which
 * cuts a document range to the block and shifts it to offsets within the block. The order of the
 * steps in the long `getStyledTextForBlock` is the rule of precedence: a later background or text
 * colour replaces an earlier one, while an underline goes to a lane still free. The short overload
 * gathers the passages from the registry and hands over to the long one. Nothing is kept between
 * calls but the constant palette.
 */
#include "editorcore/StyleLayers.h"

#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DataItemType.h"
#include "data/Document.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"
#include "data/PersonRegistry.h"
#include "data/Selection.h"
#include "editorcore/Block.h"
#include "editorcore/EditorColours.h"

#include <algorithm>

using namespace corecolours;

namespace {

constexpr auto CODING = static_cast<uint64_t>(PassageType::Coding);
constexpr auto COMMENT = static_cast<uint64_t>(PassageType::Comment);
constexpr auto AI_COMMENT = static_cast<uint64_t>(PassageType::AIComment);

/// Paints one layer over the part of the document range inside the block; nothing when less
/// than one character remains.
void addLayer(StyledText& text, const Block& block, const Range& range, const clrStyle& colours) {
    if (range == Range::NULL_RANGE)
        return;
    // Ranges count from the document's start, the styled text from the block's. For a block
    // covering 100 to 150 and a range from 140 to 170 the cut is 140 to 150, painted with start 40
    // and length 10.
    const Range cut = range.getIntersection(block.getRange());
    if (cut.getLength() < 1)
        return;
    text.addStyle(cut.getStart() - block.getStart(), cut.getLength(), 0, colours);
}

// An expired entry locks to null and so matches no real passage. The passage given must not be
// null itself, or an expired entry would count as a hit.
bool holds(const std::vector<std::weak_ptr<Passage>>& list, const Passage* passage) {
    return std::any_of(list.begin(), list.end(),
                       [passage](const auto& weak) { return weak.lock().get() == passage; });
}

} // namespace

const std::vector<CoreColour>& StyleLayers::personColours() {
    static const std::vector<CoreColour> colours{{255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                                 {0, 0, 255},     {255, 0, 255},   {0, 255, 255},
                                                 {255, 128, 128}, {128, 255, 128}, {255, 255, 128},
                                                 {128, 128, 255}, {255, 128, 255}, {128, 255, 255}};
    return colours;
}

StyledText StyleLayers::getStyledTextForBlock(Block& block, int width,
                                              const StyleLayerState& state) {
    // The registry is asked by document, so a block without one gets its plain text before that.
    if (block.hasNoDocument())
        return block.createStyledText(state.zoom, width);
    // Passages outside the block add nothing, so only those meeting it are read; the handled
    // passage joins them, since its live range may reach into the block while its own does not.
    auto passages = PassageRegistry::getPassages(block.getDocument().get(), block.getRange());
    // Appended at the end, the handled passage is painted after the others of its kind and takes
    // its underline lane after theirs.
    if (const auto handled = state.handledPassage.lock();
        handled && std::find(passages.begin(), passages.end(), handled) == passages.end())
        passages.push_back(handled);
    return getStyledTextForBlock(block, passages, width, state);
}

StyledText StyleLayers::getStyledTextForBlock(Block& block,
                                              const std::vector<std::shared_ptr<Passage>>& passages,
                                              int width, const StyleLayerState& state) {
    StyledText text = block.createStyledText(state.zoom, width);
    if (block.hasNoDocument() || text.empty())
        return text;
    const Document* document = block.getDocument().get();
    // Locked once for the whole method: the items stay alive until it returns, which keeps the raw
    // pointer comparisons below valid.
    const auto handled = state.handledPassage.lock();
    const auto popup = state.popupPassage.lock();
    const auto target = state.highlightTarget.lock();
    const auto* targetComment = dynamic_cast<const Comment*>(target.get());
    // The filter and the underline loops both read ranges through this, so a handle dragged out of
    // the block takes the underline away here, and one dragged into it adds the underline.
    const auto rangeOf = [&](const Passage& passage) {
        return &passage == handled.get() && state.handledRange != Range::NULL_RANGE
                   ? state.handledRange
                   : passage.getRange();
    };
    // Layers that cannot apply are skipped before any token is split.
    std::vector<const Passage*> shown;
    shown.reserve(passages.size());
    for (const auto& passage : passages) {
        // Null entries and passages of other documents drop out here, so the loops below can use
        // each pointer without a check.
        if (passage && passage->getDocument().get() == document &&
            rangeOf(*passage).getIntersection(block.getRange()).getLength() >= 1)
            shown.push_back(passage.get());
    }

    // Codings come first and so get the lowest free lanes; comments and the rest take what is
    // left. A coding without a code passes empty colours, which paint nothing but still split the
    // tokens at its borders.
    for (const Passage* passage : shown) {
        if (passage->getExactType() != CODING)
            continue;
        const auto& code = static_cast<const Coding*>(passage)->getCode();
        clrStyle colours;
        if (code)
            colours.ulColour = holds(state.hoveredPassages, passage)
                                   ? hoverColour(code->getColour())
                                   : code->getColour();
        addLayer(text, block, rangeOf(*passage), colours);
    }
    for (const Passage* passage : shown) {
        if (passage->getExactType() != COMMENT)
            continue;
        clrStyle colours;
        // No background is set in this case, as `addBGColorStyle` lays the emphasised one over the
        // same passage further down.
        if (passage == popup.get() || passage == handled.get()) {
            colours.ulColour = EDITOR_MEMO_COMMENT_SELECTED_BG_CLR;
        } else {
            colours.bgColour = EDITOR_MEMO_COMMENT_BG_CLR;
            const bool emphasised =
                (targetComment && static_cast<const Comment*>(passage) == targetComment) ||
                holds(state.hoveredPassages, passage);
            colours.ulColour = emphasised ? EDITOR_MEMO_COMMENT_SELECTED_BG_CLR
                                          : EDITOR_MEMO_COMMENT_UNDERLINE_CLR;
        }
        addLayer(text, block, rangeOf(*passage), colours);
    }
    // AI comments follow the pattern of the comments, but without the highlight target. Other
    // kinds get here with empty colours, so they split tokens without colouring them.
    for (const Passage* passage : shown) {
        const uint64_t type = passage->getExactType();
        if (type == CODING || type == COMMENT)
            continue;
        clrStyle colours;
        if (type == AI_COMMENT) {
            if (passage == popup.get() || passage == handled.get()) {
                colours.ulColour = EDITOR_AIMEMO_COMMENT_SELECTED_BG_CLR;
            } else {
                colours.bgColour = AI_COMMENT_BG_CLR;
                colours.ulColour = holds(state.hoveredPassages, passage)
                                       ? EDITOR_AIMEMO_COMMENT_SELECTED_BG_CLR
                                       : EDITOR_AIMEMO_COMMENT_UNDERLINE_CLR;
            }
        }
        addLayer(text, block, rangeOf(*passage), colours);
    }

    if (!state.searchTerm.empty()) {
        // An invalid pattern finds nothing; the search bar reports it. A block ends at a line
        // feed inside its paragraph, and a hit may run over one: the search reads the block's
        // whole paragraph (a wildcard never runs past a paragraph's end) and each block marks
        // its part of every hit.
        const Range paragraph = document->getRangeByParagraphBounding(block.getRange());
        for (const Range& hit : document->find(state.searchTerm, paragraph, state.searchMode))
            addLayer(text, block, hit, clrStyle{SEARCH_HIT_CLR, {}, {}});
    }
    // Both come after the search hits and cover them. Where the two ranges overlap, the core one
    // is painted second and wins.
    for (const auto& [highlight, colour] :
         {std::pair{&state.highlightRange, HIGHLIGHT_RANGE_CLR},
          std::pair{&state.coreHighlightRange, CORE_HIGHLIGHT_RANGE_CLR}}) {
        if (highlight->document == document && highlight->range.getLength() > 0)
            addLayer(text, block, highlight->range, clrStyle{colour, {}, {}});
    }

    // The emphasis backgrounds replace those of comments, hits and highlights, so they have to
    // follow them. The handled passage is emphasised over its live range.
    if (handled)
        addBGColorStyle(text, block, *handled, rangeOf(*handled));
    if (popup)
        addBGColorStyle(text, block, *popup, popup->getRange());
    // A memo that has expired, or whose owner is gone or is no comment, ends in a null pointer and
    // adds nothing.
    if (const auto memo = state.hoveredMemo.lock()) {
        if (const auto owner = std::dynamic_pointer_cast<Comment>(memo->getOwner().lock()))
            addBGColorStyle(text, block, *owner, owner->getRange());
    }
    for (const auto& weak : state.markerComments) {
        if (const auto comment = weak.lock())
            addBGColorStyle(text, block, *comment, comment->getRange());
    }

    // Painted after the emphasis, so that a selection stays visible on an emphasised passage.
    for (const auto& selection : state.selections) {
        if (selection && selection->getDocument().get() == document)
            addLayer(text, block, selection->getRange(),
                     clrStyle{EDITOR_SEL_CLR, EDITOR_SEL_CLR_FG, {}});
    }

    // Being last, a speaker's colour covers even the background of a selection; the text colour is
    // left as it stands.
    if (state.personHighlight) {
        const auto& palette = personColours();
        for (const auto& range : PassageRegistry::getMetaInfoRanges(
                 document, block.getRange(), &PassageRegistry::isPersonRange)) {
            const auto* info = dynamic_cast<const PersonMetaInfo*>(range->getMetaInfo().get());
            if (!info || !info->getPerson())
                continue;
            // A person missing from its document's list has no colour of its own.
            const int p = PersonRegistry::getPersonPosition(info->getPerson().get());
            if (p < 0)
                continue;
            // The palette starts again after its end: position 12 gives 12 % 12 = 0, so the
            // thirteenth person shares the first one's colour.
            addLayer(text, block, range->getRange(),
                     clrStyle{palette[std::size_t(p) % palette.size()], {}, {}});
        }
    }
    return text;
}

// The document is compared here because the emphasised passages come straight from the state and
// need not have passed the filter in `getStyledTextForBlock`.
void StyleLayers::addBGColorStyle(StyledText& text, const Block& block, const Passage& passage,
                                  const Range& range) {
    if (block.hasNoDocument() || passage.getDocument() != block.getDocument())
        return;
    CoreColour colour;
    const uint64_t type = passage.getExactType();
    if (type == CODING) {
        if (const auto& code = static_cast<const Coding&>(passage).getCode())
            colour = code->getColour();
    } else if (type == COMMENT) {
        colour = EDITOR_MEMO_COMMENT_SELECTED_BG_CLR;
    } else if (type == AI_COMMENT) {
        colour = EDITOR_AIMEMO_COMMENT_SELECTED_BG_CLR;
    }
    // Still unset for a coding without a code and for the kinds not named above.
    if (!colour.isSet())
        return;
    // An unset text colour changes nothing, so on a light background the text keeps the colour it
    // had from the layers below.
    addLayer(text, block, range,
             clrStyle{colour, isDarkColour(colour) ? WHITE_CLR : CoreColour(), {}});
}
