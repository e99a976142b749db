#pragma once

#include "editorcore/StyledText.h"
#include "utils/Range.h"
#include "utils/kastr.h"

#include <memory>
#include <vector>

class Block;
class Comment;
class DataItem;
class Document;
class Memo;
class Passage;
class Selection;

/// A range of one document in the editor's state (the highlight ranges of automatic play and
/// pause); no document or an empty range shows nothing.
struct StateRange {
    const Document* document = nullptr;
    Range range;
};

/// What the style layers read of the editor's state, filled by the editor before it builds a
/// block's styled text. Weakly held items may have expired; every range may be empty, reversed
/// or reach beyond the block: such entries add nothing.
struct StyleLayerState {
    /// The editor's zoom (replaced by the fitting zoom in fixed width).
    double zoom = 1.0;
    /// The passage whose drag handles are shown, and its live range while a handle is dragged
    /// (`Range::NULL_RANGE`: the passage's own).
    std::weak_ptr<Passage> handledPassage;
    Range handledRange = Range::NULL_RANGE;
    /// The passages whose underlines lie under the mouse.
    std::vector<std::weak_ptr<Passage>> hoveredPassages;
    /// The memo whose surface lies under the mouse.
    std::weak_ptr<Memo> hoveredMemo;
    /// The comments of the memo marker under the mouse.
    std::vector<std::weak_ptr<Comment>> markerComments;
    /// The selection under the mouse in the code assignment popup, set only while the popup is
    /// shown.
    std::weak_ptr<Passage> popupPassage;
    /// The search term (empty: no search) and its `SearchMode` bits.
    kastr searchTerm;
    int searchMode = 0;
    StateRange highlightRange;
    StateRange coreHighlightRange;
    std::vector<std::shared_ptr<Selection>> selections;
    /// The data item whose comment is shown emphasised (the memo caret's highlight target).
    std::weak_ptr<DataItem> highlightTarget;
    /// The person-highlight feature: speakers' ranges get their person's colour.
    bool personHighlight = false;
};

/// Paints everything the editor shows on top of a block's plain text onto its styled text, as
/// layers in a fixed order (later layers win for background and text colour; underlines take
/// the next free lane): the document's style bits, codings, comments, AI comments and other
/// passages, search hits, the two highlight ranges, emphasis backgrounds, selections and
/// speakers. Never fails for missing optional state. GUI thread.
class StyleLayers {
public:
    /// The block's styled text with the whole layer stack over the passages given (normally
    /// those of the block's document); width goes to the block's fitting zoom (-1: its own).
    static StyledText getStyledTextForBlock(Block& block,
                                            const std::vector<std::shared_ptr<Passage>>& passages,
                                            int width, const StyleLayerState& state);
    /// The same over every passage of the block's document (those meeting the block are read
    /// from the registry, with the handled passage).
    static StyledText getStyledTextForBlock(Block& block, int width, const StyleLayerState& state);
    /// The emphasis background of one passage over the part of the range inside the block: the
    /// code's colour for a coding, the emphasised comment colours for comments; white text on a
    /// dark colour. Nothing for a passage of another document or another kind.
    static void addBGColorStyle(StyledText& text, const Block& block, const Passage& passage,
                                const Range& range);
    /// The speakers' palette: 12 colours.
    static const std::vector<CoreColour>& personColours();
};
