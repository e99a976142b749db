#pragma once

#include "dialogs/KaDialogShells.h"
#include "editorcore/CodeAssignmentRows.h"
#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

#include <memory>
#include <vector>

class KaOptionCanvas;
class Painted;
class KaOptionPanel;
class Passage;
class PaintedScope;
class PaintedToolBar;
class Styles;
class wxMouseEvent;
struct KaCanvasActionSlotData;
enum class SlotResult;

// The hub of the code assignment popup: one signal, CHANGED, raised when a row is picked, when
// the row under the mouse changes or the mouse leaves it, and at every close.
KA_SIGNAL_HUB(CodeAssignmentDlgAction);

/// The popup an editor shows when a click into the underline lanes lands on codings or
/// comments: one row per coding (its code), comment (the memo code) and AI comment (the AI memo
/// code). A hovered row shows a small tool bar that pins the row's code (while a pin board
/// takes requests) or deletes its passage; a click on a row picks its passage.
///
/// The popup never calls the editor: it raises CHANGED and the editor reads back the picked
/// row, the hovered row and the passage deleted last. Rows act only on passages still in the
/// project: one deleted elsewhere leaves an inert row until the next open. GUI thread only.
class CodeAssignmentDlg : public KaPopupWindow, public CodeAssignmentDlgActionObserveable {
public:
    static constexpr int PIN_SCOPE = 5019;
    static constexpr int DELETE_SCOPE = 5006;
    static constexpr int ROW_SCOPE = 5000;
    static constexpr int ROW_WIDTH_BASE = 250;

    /// Hidden; the parent is the top-level window the popup belongs to.
    static CodeAssignmentDlg* create(wxTopLevelWindow* parent);
    ~CodeAssignmentDlg() override;

    /// The passages under the click; the rows are built at the next open.
    void setPassages(const std::vector<std::shared_ptr<Passage>>& passages);
    /// Builds the rows and sizes the popup now, so that it can be placed before it opens (the
    /// opening then keeps this layout).
    void prepareLayout();
    std::shared_ptr<Passage> getSelection() const { return rows.getSelection(); }
    std::shared_ptr<Passage> getMouseOverSelection() const { return rows.getMouseOverSelection(); }
    /// The passage deleted last through the tool bar; handed back once.
    std::shared_ptr<Passage> getLastDeletedCoding() { return rows.getLastDeletedCoding(); }

    const CodeAssignmentRows& getRows() const { return rows; }
    KaOptionCanvas* getCanvas() const { return canvas; }
    PaintedToolBar* getToolBar() const { return toolBar; }
    /// The painted row of the passage (null when it has none); for the tests and the hover.
    Painted* findRow(const Passage* passage) const;

    // The canvas reports; public for the tests that drive them without a pointer.
    /// A click on a row picks it; on the tool bar's pin or delete button acts on the row.
    void clickOn(const Passage* passage, int scopeId);
    /// The pointer over a row: the tool bar moves onto it and it becomes the mouse-over row.
    void hoverOn(const Passage* passage);
    /// The pointer left the popup at the screen point: only below its last 20 pixels' upper
    /// edge or outside it is the mouse-over row forgotten.
    void leaveAt(const wxPoint& screen);

protected:
    void beforeOpen() override;
    void beforeClose() override;

private:
    explicit CodeAssignmentDlg(wxTopLevelWindow* parent);
    void createCanvasPanel();
    void defineStyles();
    void createToolBars();
    void layoutCanvas();
    void updateSelectInLayout();
    void placeToolBarOn(Painted* row);
    void disableToolBar();
    const Passage* passageOf(const Painted* painted) const;
    SlotResult onPaintedEntered(KaCanvasActionSlotData data);
    SlotResult onPaintedLeft(KaCanvasActionSlotData data);
    SlotResult onClickOnEntity(KaCanvasActionSlotData data);
    void onLeaveDialog(wxMouseEvent& event);

    CodeAssignmentRows rows;
    KaOptionPanel* optionPanel = nullptr;
    KaOptionCanvas* canvas = nullptr;
    Styles* rowStyles = nullptr;
    Styles* aiRowStyles = nullptr;
    Styles* toolBarBackgroundStyles = nullptr;
    Styles* toolBarButtonStyles = nullptr;
    Styles* toolBarButtonSizerStyles = nullptr;
    PaintedToolBar* toolBar = nullptr;
    /// The passage of the row the tool bar was put on last.
    std::weak_ptr<Passage> toolBarPassage;
    /// The rows stand for the passages last set.
    bool laidOut = false;
    ScopedConnections connections;
};
