#pragma once

#include "data/DocRange.h"
#include "utils/Timestamp.h"

#include <memory>
#include <unordered_set>
#include <vector>

class Block;
class Code;
class Document;
class MediaProvider;
class Selection;

/// The editor's content: document ranges in the order they are shown. Given to `setData`, each
/// entry becomes the blocks of its range; `getData` gives one entry per block.
using EditorData = std::vector<DocRange>;

/// The editor's state record (its component state), read and written through the editor's
/// accessors. Weak references never keep their items alive and read as empty once expired.
struct EditorState {
    /// Memo blocks of the shown documents are displayed.
    bool showMemos = true;
    /// Coding underlines are drawn under the text.
    bool showUnderlines = true;
    /// The codes a filter view or a pin has selected.
    std::vector<std::weak_ptr<Code>> selectedCodes;
    /// Ids of the documents that have blocks in the editor.
    std::unordered_set<int> docIds;
    std::shared_ptr<Selection> activeSelection;
    /// The timestamp clicked or inserted last.
    Timestamp lastTimestamp;
    DocRange highlightRange;
    DocRange coreHighlightRange;
    /// The text whose timestamp was clicked last.
    std::weak_ptr<MediaProvider> lastEditorMediaProvider;
    /// The provider whose media the player has loaded for this editor.
    std::weak_ptr<MediaProvider> lastPlayerMediaProvider;
    /// The player position in milliseconds as last told to the editor.
    long mediaTime = 0;
    /// The passage the user last asked to play: the null document with `Range::NULL_RANGE` when
    /// none (as the editor model starts it).
    DocRange playRange;
    /// The player's `MediaState` as last told to the editor (1 playing).
    int mediaState = 0;
};

/// The editor style flags given by each creator of an editor.
enum EditorStyle : int {
    EDITOR_STYLE_NO_PARAGRAPH_NUMBERS = 0x0004,
    EDITOR_STYLE_SHOW_QUOTES = 0x0008,
    EDITOR_STYLE_MEMO_CONTENT = 0x0010,
    EDITOR_STYLE_NO_BLOCK_SPACING = 0x0020,
    EDITOR_STYLE_BLOCK_BIT_1 = 0x0040,
    EDITOR_STYLE_QUOTE_PLAY_BUTTON = 0x0080,
    EDITOR_STYLE_ALLOW_MEMOS = 0x0100,
    EDITOR_STYLE_ALLOW_PLAYBACK = 0x0200,
    EDITOR_STYLE_ALLOW_CODING = 0x0400,
    EDITOR_STYLE_OWN_ZOOM = 0x0800,
    EDITOR_STYLE_LOCAL_MEMOS = 0x1000,
};

/// The view anchor: a text position and the pixels between the top of its line and the top of
/// the view (negative when the line starts below it). It names text, not pixels, so it stays
/// valid across any re-layout. No document: no anchor. The pointers are not owned and are
/// valid only while the chain they were taken from is unchanged.
struct ScrollPos {
    const Document* document = nullptr;
    int pos = -1;
    int offset = -1;
    Block* block = nullptr;
};

/// A caret position kept as a paragraph and an offset in it, so that it survives a rebuild of
/// the blocks. The document is not owned; unset fields are null and -1.
struct RelativeCaretPos {
    Document* document = nullptr;
    int paragraph = -1;
    int offset = -1;
    RelativeCaretPos() = default;
    RelativeCaretPos(Document* document, int paragraph, int offset)
        : document(document), paragraph(paragraph), offset(offset) {}
};
