#pragma once

#include "editor/EditorPaintedCharAdapter.h"
#include "pgf/KaCanvasPanel.h"

#include <wx/timer.h>

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BlockGroupPanel;
class Document;
class FilterData;
class PaintedArea;
class PaintedBlock;
class PaintedChar;

/// The developer's comparison logging (feature 9) is on.
bool isEditorCompareLoggingEnabled();

/// An experimental editor surface on the painted framework: the texts of a filter as painted
/// characters, one block per paragraph in groups of at most 128 blocks, with a blinking caret
/// of its own. Typing, Backspace and Enter edit the real texts through the document commands
/// (undoable; every editor follows through the notifications), and the blocks mirror the edit
/// locally or the preview rebuilds. It never observes documents: changes made elsewhere show at
/// the next fill. With feature 9 on it writes its fill and per-keystroke timings to the
/// standard error stream. GUI thread only.
class PGFEditorPreviewPanel : public KaCanvasPanel {
public:
    static constexpr int BLOCKS_PER_GROUP = 128;
    static constexpr int CARET_BLINK_MS = 530;

    /// Where a character of the preview stands.
    struct CharHit {
        Document* document = nullptr;
        int position = -1;
        wxRect rect;
        PaintedChar* character = nullptr;
    };

    PGFEditorPreviewPanel(wxWindow* parent, wxWindowID id);
    ~PGFEditorPreviewPanel() override;

    // Filling.
    void populateFromFilter(const FilterData& filter);
    void rebuildFromCurrentDocuments(Document* document, int caretPosition);
    void clearPreview();
    bool isPopulated() const { return textsShown; }
    int getBlockCount() const { return blockCount; }
    int getCharCount() const { return charCount; }
    const std::vector<PaintedBlock*>& getBlocks() const { return blockList; }
    const std::vector<std::shared_ptr<Document>>& getShownDocuments() const {
        return shownDocuments;
    }

    // Caret.
    void setCaret(Document* document, int position, bool keepColumn);
    void moveCaretHorizontal(int delta);
    void moveCaretVertical(int direction);
    std::optional<wxRect> getCaretRect();
    Document* getCaretDocument() const { return caretDocument; }
    int getCaretPosition() const { return caretPosition; }
    bool isCaretShown() const { return caretShown; }
    bool isCaretBlinking() const { return blinkTimer.IsRunning(); }
    /// The caret's element in the overlay, for its on-screen position.
    const PaintedArea* getCaretArea() const { return caretArea.get(); }

    PaintedBlock* findBlockAt(const Document* document, int position) const;
    std::optional<wxPoint> getBlockPositionInCanvas(const PaintedBlock* block) const;
    std::optional<CharHit> findCharAt(const wxPoint& canvasPoint);
    std::optional<CharHit> findNearestChar(const wxPoint& canvasPoint);

    // Editing at the caret.
    void insertTextAtCaret(const std::wstring& text);
    void insertParagraphAtCaret();
    void deleteBeforeCaret();

    /// The last keystroke's step timings were logged with the fallback rebuild.
    bool lastTypingUsedFallback() const { return fallbackUsed; }

    /// Writes the "[PGF TypingPerf]" line of the counters to the stream and restores its number
    /// format. The typed character itself is never written.
    struct TypingPerf {
        std::int64_t total = 0, command = 0, sync = 0, relayout = 0, scrollbars = 0, setCaret = 0,
                     caretRect = 0, overlay = 0, fallback = 0;
        int blockChars = 0;
        bool fallbackUsed = false;
    };
    static void writeTypingPerf(std::ostream& out, const TypingPerf& perf);
    /// The step timings of the last typed character measured (feature 9 on).
    const TypingPerf& getLastTypingPerf() const { return perf; }
    /// Writes the "[EditorCompare] mode=pgf" fill line and restores the number format.
    static void writeBuildLine(std::ostream& out, std::int64_t ns, std::size_t texts, int blocks,
                               int chars);

private:
    void initStyles();
    void buildScene();
    void addText(const std::shared_ptr<Document>& document);
    void addBlock(const std::shared_ptr<Document>& document, int start, int length);
    BlockGroupPanel* createBlockGroup();
    std::shared_ptr<Document> resolveDocument(const Document* document) const;
    static int getDocumentLength(const Document* document);
    std::optional<CharHit> findVerticalChar(int direction);
    void showCaretOverlay();
    void clearCaretOverlay();
    void restartCaretBlink();
    bool isEditable(const std::shared_ptr<Document>& document) const;
    bool splitBlockAt(PaintedBlock* block, int position);
    bool mergeBlockAfter(PaintedBlock* block);
    /// Moves the blocks of the document that follow the block by the delta: their characters
    /// stand where they were, only their document positions changed.
    void shiftFollowingBlocks(const PaintedBlock* block, int delta);
    void finishLocalDocumentMutation(PaintedBlock* block, Document* document, int position);
    void resetTypingPerf();
    void logTypingPerf();

    void onLeftDown(wxMouseEvent& event);
    void onCharHook(wxKeyEvent& event);
    void onChar(wxKeyEvent& event);
    void onCaretBlink(wxTimerEvent& event);
    SlotResult onCanvasLayoutChanged(KaCanvasActionSlotData data);

    bool textsShown = false;
    int blockCount = 0;
    int charCount = 0;
    EditorPaintedCharAdapter::StyleSet styleSet;
    std::shared_ptr<EditorFontContext> fontContext;
    std::vector<std::shared_ptr<Document>> shownDocuments;
    std::vector<PaintedBlock*> blockList;
    BlockGroupPanel* currentGroup = nullptr;
    int currentGroupCount = 0;
    Document* caretDocument = nullptr;
    int caretPosition = -1;
    int caretColumn = -1;
    bool caretShown = true;
    std::unique_ptr<PaintedArea> caretArea;
    wxTimer blinkTimer;
    bool typingPerfActive = false;
    TypingPerf perf;
    bool fallbackUsed = false;
    ScopedConnections previewConnections;
};
