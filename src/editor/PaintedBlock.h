#pragma once

#include "editor/EditorPaintedCharAdapter.h"
#include "pgf/PaintedPanel.h"
#include "utils/Range.h"

#include <wx/gdicmn.h>

#include <memory>
#include <optional>

class Document;
class PaintedChar;
class PaintedWrapSizer;

/// One range of one document (normally a paragraph) as a row of painted characters, one per
/// code unit: the item at index i of the text sizer shows the character at range start + i.
/// It never listens to the document: after every edit its owner calls `setRange`, `populate`
/// or one of the sync operations; a sync that cannot mirror the edit refuses, and the owner
/// rebuilds. GUI thread only.
class PaintedBlock : public PaintedPanel {
public:
    PaintedBlock(std::shared_ptr<Document> document, const Range& range,
                 std::shared_ptr<EditorFontContext> fontContext,
                 const EditorPaintedCharAdapter::StyleSet& styleSet);
    ~PaintedBlock() override;
    PaintedBlock(const PaintedBlock&) = delete;
    PaintedBlock& operator=(const PaintedBlock&) = delete;

    /// A new, empty block of the same document, range, font context and styles.
    PaintedBlock* clone() const override;

    const std::shared_ptr<Document>& getDocument() const { return document; }
    const Range& getRange() const { return range; }
    PaintedWrapSizer* getTextSizer() const { return textSizer; }
    std::size_t getCharCount() const;

    /// Stores another range and marks the block dirty; the characters stay as they are.
    void setRange(const Range& value);
    /// Moves the range by the delta after an edit before it: the characters and their layout
    /// stay, so the block stays clean.
    void moveRange(int delta) { range.move(delta); }

    /// Builds one character per position of the range; a range outside the content builds
    /// nothing. The block is dirty afterwards either way.
    void populate();
    /// Disposes and deletes every character and clears the scope tree.
    void clearContent();
    EditorPaintedCharAdapter::CharLook buildLook(int position, wchar_t character,
                                                 Style style) const;

    /// Mirrors one character the document received at the position; false when the position
    /// lies outside the range (its end included) or the content, or the character starts a
    /// new paragraph.
    bool syncInsertedCharAt(int position);
    /// Mirrors the removal of the character that stood at the position; false outside the
    /// range.
    bool syncDeletedCharAt(int position);

    std::optional<int> getDocumentPosition(const PaintedChar* character) const;
    std::optional<std::size_t> findItemIndexAtDocPos(int position) const;
    PaintedChar* findCharAtDocPos(int position) const;

    /// The caret rectangle at the position in block coordinates.
    std::optional<wxRect> getCaretRect(int position) const;
    /// The document position a point in block coordinates points at, or -1 without characters.
    int getDocPosAt(const wxPoint& point) const;

private:
    std::shared_ptr<Document> document;
    Range range;
    std::shared_ptr<EditorFontContext> fontContext;
    EditorPaintedCharAdapter::StyleSet styleSet;
    PaintedWrapSizer* textSizer = nullptr;
};
