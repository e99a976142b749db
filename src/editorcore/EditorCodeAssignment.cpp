// The editor model's side of the code assignment popup: the codings and comments under a click
// into the underline band, the coding the handles take at once, the popup's place, and the
// coding selection notice.
#include "editorcore/EditorModel.h"

#include "data/Code.h"
#include "data/Coding.h"
#include "data/PassageRegistry.h"
#include "editorcore/Block.h"
#include "editorcore/EditorView.h"
#include "editorcore/PassageHandles.h"

#include <algorithm>
#include <cmath>

// Finds the character under the click from the caret position, then accepts the click only in the
// strip below that line. `caretRect` is written before the checks, so the caller gets it even when
// the result is empty.
std::vector<std::shared_ptr<Passage>>
EditorModel::getUnderlinePassagesAt(CorePoint window, CoreRect* caretRect) const {
    Block* block = nullptr;
    CoreRect rect;
    const int relative = getCaretForClick(window, block, rect);
    if (caretRect)
        *caretRect = rect;
    if (!block || relative < 0)
        return {};
    // In a block starting at 40, a relative position of 3 gives 43; a click left of the caret
    // rectangle then steps back to 42.
    int d = block->getStart() + relative;
    // Left of the caret's place the pointer is over the character before it.
    if (window.x < rect.x && d > 0)
        --d;
    const int contentY = window.y + getScrollPosition();
    const int bottom = rect.y + rect.height;
    const int windowWidth = view.getWindowSize().width;
    // The strip is measured in scrolled content coordinates: with a caret bottom of 120 and a line
    // space of 10, rows 120 to 128 count. The block's end is refused, as are clicks exactly on
    // either margin's edge.
    if (d == block->getEnd() || window.x <= margins.left ||
        window.x >= windowWidth - margins.right || contentY < bottom ||
        contentY >= bottom + getLineSpace() - 1)
        return {};
    const auto kinds = TypeFilter<PassageType>::of(static_cast<uint64_t>(PassageType::Coding)) ||
                       TypeFilter<PassageType>::of(static_cast<uint64_t>(PassageType::Comment));
    return PassageRegistry::getPassages(block->getDocument().get(), Range(d, 1), kinds);
}

std::vector<std::shared_ptr<Passage>>
EditorModel::getHoveredUnderlinePassagesAt(CorePoint window, double density) const {
    CorePoint origin;
    Block* block = getBlockOnPoint({window.x, window.y + getScrollPosition()}, &origin);
    if (!block || block->hasNoDocument())
        return {};
    const CorePoint local{window.x - origin.x, window.y + getScrollPosition() - origin.y};
    int relative = -1;
    CoreRect token;
    if (!block->getTokenOnPos(local, relative, token) || relative < 0 || token == NULL_RECT)
        return {};
    const auto scaled = [density](int pixels) {
        return static_cast<int>(std::lround(pixels * density));
    };
    // Relative to the block's origin, like `local`. At density 2, a token at x 100, y 0, 50 wide
    // and 20 high gives columns 90 to 159 and a top of 21; a line space of 12 makes 30 the last
    // row.
    const CoreRect band{token.x - scaled(5), token.y + token.height - 1 + scaled(1),
                        token.width + scaled(10), getLineSpace() - scaled(1)};
    if (local.x < band.x || local.x >= band.x + band.width || local.y < band.y ||
        local.y >= band.y + band.height)
        return {};
    auto passages = PassageRegistry::getPassages(block->getDocument().get(),
                                                 Range(block->getStart() + relative, 0));
    // One coding, comment or AI comment is enough to keep the whole list, so the result can also
    // hold passages of other kinds.
    const bool laned = std::any_of(passages.begin(), passages.end(), [](const auto& passage) {
        return passage && (passage->matchesExactType(PassageType::Coding) ||
                           passage->matchesExactType(PassageType::Comment) ||
                           passage->matchesExactType(PassageType::AIComment));
    });
    if (!laned)
        passages.clear();
    return passages;
}

// A lone passage is taken whatever its kind; among several, only a coding whose code is selected,
// and only if no second one qualifies. With codings of A and B and just A selected, A's coding
// wins. Every false return comes before the handles are touched.
bool EditorModel::selectDirectOnClickOnUnderlines(
    const std::vector<std::shared_ptr<Passage>>& passages) {
    std::shared_ptr<Passage> pick;
    if (passages.size() == 1) {
        pick = passages.front();
    } else if (!passages.empty()) {
        std::vector<const Code*> selected;
        for (const auto& weak : state.selectedCodes)
            if (const auto code = weak.lock())
                selected.push_back(code.get());
        if (selected.empty())
            return false;
        for (const auto& passage : passages) {
            if (!passage || !passage->matchesExactType(PassageType::Coding))
                continue;
            const Code* code = static_cast<const Coding&>(*passage).getCode().get();
            if (std::find(selected.begin(), selected.end(), code) == selected.end())
                continue;
            if (pick)
                return false; // ambiguous: two codings of selected codes
            pick = passage;
        }
    }
    if (!pick)
        return false;
    passageHandles->setPassage(pick);
    if (pick->matchesExactType(PassageType::Coding))
        notifyCodingSelected();
    return true;
}

void EditorModel::notifyCodingSelected() {
    codingSelected = true;
    view.notifyEditorAction(EditorAction::CODING_SELECTED);
}

CorePoint EditorModel::placeCodeAssignmentPopup(const CodeAssignmentPlacement& p) {
    int x = p.editorScreen.x + p.caret.x;
    int y = p.editorScreen.y + p.caret.y + p.caret.height - 1;
    x -= p.popup.width / 2;
    const int lanes = p.passages * p.rowHeight;
    y += lanes + 14;
    const int frameRight = p.frame.x + p.frame.width;
    const int frameBottom = p.frame.y + p.frame.height;
    // The left edge is checked last, so a popup wider than the frame starts at the frame's left.
    // In a frame from 0 to 800, a popup 200 wide at x 650 moves to 599.
    if (x + p.popup.width >= frameRight)
        x = frameRight - p.popup.width - 1;
    if (x < p.frame.x)
        x = p.frame.x;
    // For a caret top of 500, caret height 20, lanes 20 and popup height 100, y is 553 here.
    // `above` takes the lanes back out and becomes 385, so the popup ends 15 pixels over the
    // caret's top.
    if (y + p.popup.height >= frameBottom) {
        // Above the caret line when there is room; otherwise it stays below.
        const int above = y - p.caret.height - p.popup.height - lanes - 28;
        if (above >= 0)
            y = above;
    }
    return {x, y};
}
