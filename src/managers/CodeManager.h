#pragma once

#include "analysis/ManagerData.h"
#include "commands/CommandEvent.h"
#include "data/CodeRegistryObserver.h"
#include "data/DocumentRegistryObserver.h"
#include "data/PassageRegistryObserver.h"
#include "managers/Manager.h"
#include "utils/Component.h"

#include <wx/timer.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>

class Code;
class CodeEditDlg;
class CodeSearchPattern;
class DropPosition;
class DropTarget;
class KaTextCtrl;
class PaintedAIMemoCode;
class PaintedCode;
class wxCommandEvent;
class wxSizerItem;
struct DropTargetActionSlotData;
struct FeatureActionSlotData;
struct KaButtonActionSlotData;

/// The selection and click policy flags of the code manager.
enum class CodeManagerMode : int {
    NONE = 0,
    CODE_ON_CLICK = 1,
    SINGLE_SELECTION = 2,
    MULTI_SELECTION = 4,
    SELECT_ON_CLICK = 8,
    OPEN_ON_DOUBLE_CLICK = 16,
    SPECIAL_CODES_UNSELECTABLE = 32,
};
constexpr CodeManagerMode operator|(CodeManagerMode a, CodeManagerMode b) {
    return static_cast<CodeManagerMode>(static_cast<int>(a) | static_cast<int>(b));
}

struct CodeManagerState {
    CodeManagerMode mode = CodeManagerMode::SINGLE_SELECTION | CodeManagerMode::SELECT_ON_CLICK |
                           CodeManagerMode::OPEN_ON_DOUBLE_CLICK;
    std::unordered_set<int> expandedCodeIds;
};

/// The side panel of the code system: one indented row per code in depth-first order, each
/// with its colour bar, name and coding count, expandable per code, and below the tree the
/// all-memos and AI-impulses rows. A single click on a row raises CLICK_CODE while the editor
/// holds a selection (`CODE_ON_CLICK`), else it selects by the mode flags; SELECT_CODE,
/// OPEN_CODE and NEW_CODE tell the controllers the rest. The rows follow the code, passage,
/// document and command notifications; inside an undo context every affected row is recounted
/// once, at the context's end. Changes of the model are commands. GUI thread only.
class CodeManager : public Manager,
                    public CommandObserver,
                    public CodeManagerInterface,
                    public DataTransceiver<CodeManagerData, CodeManagerState>,
                    public CodeRegistryObserver,
                    public DocumentRegistryObserver,
                    public PassageRegistryObserver {
public:
    static constexpr int ID = 144;
    static constexpr int ID_CLEAR_CODE = 134;
    static constexpr int ID_DELETE_CODE = 136;
    static constexpr int ID_EDIT_CODE = 137;
    static constexpr int ID_NEW_SUBCODE = 145;
    static constexpr int ID_COMMENT = 146;
    static constexpr int ID_SEPARATOR = 259;
    static constexpr DropSourceId DROP_SOURCE_ID = 2;
    static constexpr int SEARCH_DELAY_MS = 300;

    static CodeManager* create(wxWindow* parent);
    ~CodeManager() override;

    // Component steps.
    void initControllers() override {}
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override;

    // Modes and data.
    int getMode() const { return static_cast<int>(state.mode); }
    void setMode(CodeManagerMode flags) { state.mode = flags; }
    bool isInMode(CodeManagerMode flags) const;
    CodeManagerData getData() const override { return data; }
    /// Takes over the record's selection unless it holds the same codes (as multisets, any
    /// order); then SELECT_CODE.
    void setData(CodeManagerData newData) override;

    // Rows.
    void updateItemCount(const std::shared_ptr<Code>& code);
    bool isCodeExpanded(int id) const { return state.expandedCodeIds.count(id) > 0; }
    void expand(const std::shared_ptr<Code>& code, bool expanded);
    bool expandInLayout(int id, bool expanded);
    bool updateExpandInLayout();
    void setAllCodesExpanded(bool expanded);
    bool isVisible(const std::shared_ptr<Code>& code) const;
    bool doSelect(const std::shared_ptr<Code>& code, bool selected);
    bool deselect(const std::shared_ptr<Code>& code) { return doSelect(code, false); }
    bool isSelected(const std::shared_ptr<Code>& code) const;
    PaintedCode* rowOf(int id) const;
    PaintedCode* getMemoCodeRow() const { return memoCodeRow; }
    PaintedAIMemoCode* getAIMemoCodeRow() const { return aiMemoCodeRow; }
    KaCanvas* getMemoCodeCanvas() const { return memoCodeCanvas; }
    KaCanvas* getAIMemoCodeCanvas() const { return aiMemoCodeCanvas; }
    KaMenuPopup* getCodeMenu() const { return codeMenu; }
    KaButton* getSearchButton() const { return searchButton; }
    KaTextCtrl* getSearchField() const { return searchField; }
    KaButton* getExpandAllButton() const { return expandAllButton; }
    PaintedToolBar* getFusionToolBar() const { return fusionToolBar; }
    PaintedToolBar* getMemoCodeToolBar() const { return memoCodeToolBar; }
    PaintedToolBar* getAIMemoCodeToolBar() const { return aiMemoCodeToolBar; }
    /// How often rows were recounted (`PaintedEntity::updateItemCount`), for tests and
    /// benchmarks.
    int getRecountCount() const { return recountCount; }

    // Notifications.
    bool notifyCodeSelection();
    void notifyOpenCode();
    /// CLICK_CODE for a live code (it becomes the last clicked one); true for a gone code.
    bool notifyCodeClick(const std::weak_ptr<Code>& code);
    std::optional<std::shared_ptr<Code>> getLastClickedCode() const;

    // Operations.
    std::shared_ptr<Code> createCode(const std::shared_ptr<Code>& parent, const wxString& name);
    void newCode(const std::shared_ptr<Code>& parent, const wxString& name, wxPoint point,
                 bool click);
    void newCode(const std::shared_ptr<Code>& parent, const wxString& name, bool click);
    /// A subcode below the code (not at the maximal depth), named by the in-vivo name source.
    void newSubcode(const std::shared_ptr<Code>& code);
    /// Where a new subcode's name comes from (the editor's selected text, handed over by its
    /// controller); none: an empty name.
    void setInvivoNameSource(std::function<wxString()> source) {
        invivoNameSource = std::move(source);
    }
    void editCode(const std::shared_ptr<Code>& code);
    void showCodeEditDlg(const std::shared_ptr<Code>& code, const wxPoint& point);
    /// The code's dialog (null before the composition).
    CodeEditDlg* getCodeEditDlg() const;
    /// The colour picker at the pointer, preset with the code's colour and closed by a scroll
    /// of the tree; a chosen colour other than the null colour goes to `setCodeColor`.
    void chooseAndSetColor(const std::shared_ptr<Code>& code);
    /// Colours the code, and its subcodes too when they share its colour, all have the new
    /// one, or the user says so (asked only for subcodes of mixed colours).
    void setCodeColor(const std::shared_ptr<Code>& code, const wxColour& colour);
    void deleteCode(const std::shared_ptr<Code>& code);
    /// Deletes every coding of the code as one undo step; nothing without codings.
    void deleteCodings(const std::shared_ptr<Code>& code);
    /// Puts the code on the pin board; nothing while no pin board is installed.
    void addAsPin(const std::shared_ptr<Code>& code);
    /// Moves the code under the parent at the index; refused (false, nothing done) when the
    /// parent is the code or one of its descendants, or the subtree would pass the depth limit.
    bool moveCode(const std::shared_ptr<Code>& parent, const std::shared_ptr<Code>& code,
                  int index);
    void fusionCodes(const std::shared_ptr<Code>& target, const std::shared_ptr<Code>& dragged);
    void handleClickOnEntity(const std::shared_ptr<Code>& code, int clickCount);
    /// Before the code's menu opens: "new subcode" only below the maximal depth, "clear" only
    /// while its row counts codings.
    void prepareCodeMenu(const std::shared_ptr<Code>& code);
    void selectCodeByMode(const std::weak_ptr<Code>& code, bool opening);

    // Search.
    void setCodeSearchShown(bool shown);
    void clearCodeSearchFilter();
    void applyCodeFilter();
    bool matchesCodeFilter(const std::shared_ptr<Code>& code) const;
    static bool matchesSearchString(const kastr& name, const kastr& pattern);
    const kastr& getSearchText() const { return searchText; }
    bool isSearchTimerRunning() const { return searchTimer.IsRunning(); }

    // Manager hooks.
    void initManager() override;
    void beforeClearRegistries(Project* project) override;
    void clear() override;
    void updateModelAndLayout() override;
    void layoutCanvas() override;
    bool updateSelectInLayout(bool selected) override;
    bool updateSelectInLayout() override;
    bool updateSelectInLayout(int businessId, bool selected) override;
    bool doDeselectAll() override;
    void updateSizes() override;

    // Observers.
    void afterCreateCode(Code* code) override;
    void afterUpdateCode(Code* code, Code::Property property) override;
    void beforeDeleteCode(Code* code) override;
    void afterInsertPassage(Passage* passage) override;
    void beforeUpdatePassage(const PassageEvent& event) override;
    void afterUpdatePassage(const PassageEvent& event) override;
    /// Moved passages only change their ranges, which count nothing (as in
    /// `beforeUpdatePassage`): the passages of a move are not even collected.
    void beforeMovePassages(const PassageMove&) override {}
    void afterMovePassages(const PassageMove&) override {}
    void beforeDeletePassage(Passage* passage) override;
    void afterDeletePassage(const void* passage) override;
    void afterCreateDocument(Document* document) override;
    void beforeDeleteDocument(Document* document) override;
    void afterDeleteDocument(const void* document) override;
    void afterDeleteCode(const void* code) override;
    void onCommandEvent(CommandEvent* event) override;
    void afterClearRegistries(Project* project) override;

    // Slots.
    SlotResult onClickOnNormalCode(KaCanvasActionSlotData data);
    SlotResult onClickOnAllMemoLabel(KaCanvasActionSlotData data);
    SlotResult onClickOnAIImpulsLabel(KaCanvasActionSlotData data);
    SlotResult onClickOnNewCode(KaButtonActionSlotData data);
    SlotResult onExpandAllToggle(KaButtonActionSlotData data);
    SlotResult onCodeSearchToggle(KaButtonActionSlotData data);
    SlotResult onSpecialCodeEntered(KaCanvasActionSlotData data);
    SlotResult onSpecialCodeLeft(KaCanvasActionSlotData data);
    SlotResult onInternalDataAccepted(DropTargetActionSlotData data);
    SlotResult onDropFinished(DropTargetActionSlotData data);
    SlotResult onFeature(FeatureActionSlotData data);
    void onToolBarEvent(wxCommandEvent& event);

    // Drag and drop.
    void showFusionAt(const std::any& dragged, const wxPoint& point);
    bool handleDrop(const std::any& dragged, const DropPosition& position);
    DropTarget* getDropTarget() const { return dropTarget; }

protected:
    CodeManager(wxWindow* parent, int id, const wxPoint& position, const wxSize& size);

    void useCreateToolBars() override;
    bool useDisableToolBars() override;
    void useCreateEditDlg() override;
    void useCreateMenuPopup() override;
    void useCreateDropTarget() override;
    void useAddHeadButtons(wxBoxSizer* head) override;
    void useAddContentAboveCanvas(wxBoxSizer* column) override;
    void defineStyles() override;
    void useOnPaintedEntered(const PaintedScope& scope) override;

private:
    std::function<wxString()> invivoNameSource;
    void addCodeRow(const std::shared_ptr<Code>& code);
    PaintedCode* makeCodeRow(const std::shared_ptr<Code>& code);
    /// A code created outside a context: its one row goes in at its place in the tree; a full
    /// rebuild only when the rows no longer mirror the model.
    void insertCodeRow(const std::shared_ptr<Code>& code);
    /// Whether the rows are exactly the living codes of `codes`, in order.
    bool rowsMirrorCodes() const;
    /// A code moved in the tree (with its sub-codes): their rows move to the code's new place,
    /// take their new levels, and the counts and collapse marks of the old and new parents
    /// follow; only what changed is laid out. False, and nothing changed, when the rows and the
    /// tree differ by more than that move: the rows then follow anew.
    bool moveCodeRows(const std::shared_ptr<Code>& code);
    void afterCommandContext() override;
    void rebuildModel(bool openingProject);
    bool doExpand(const std::shared_ptr<Code>& code, bool expanded);
    bool anyRowExpanded() const override;
    void recount(PaintedCode* row);
    void cacheUpdateInformation(const Passage* passage);
    void cacheUpdateInformation(const Document* document);
    void delayedUpdateEvaluation();
    void delayedCanvasRelayout();
    void delayedUpdateModelAndLayout();
    PaintedToolBar* createSpecialCodeToolBar(KaCanvas* specialCanvas);
    void layoutSpecialCanvases();
    void onCodeSearchTextChange(wxCommandEvent& event);
    void onCodeSearchTimer(wxTimerEvent& event);
    bool isSpecialCode(const Code* code) const;
    void refreshCanvas() override;
    void refreshPanel();

    KaMenuPopup* codeMenu = nullptr;
    int lastClickedId = -1;
    PaintedScope lastClickScope;
    PaintedCode* memoCodeRow = nullptr;
    KaCanvas* memoCodeCanvas = nullptr;
    PaintedAIMemoCode* aiMemoCodeRow = nullptr;
    KaCanvas* aiMemoCodeCanvas = nullptr;
    PaintedToolBar* fusionToolBar = nullptr;
    PaintedToolBar* memoCodeToolBar = nullptr;
    PaintedToolBar* aiMemoCodeToolBar = nullptr;
    KaButton* searchButton = nullptr;
    wxPanel* searchPanel = nullptr;
    wxSizerItem* searchSizerItem = nullptr;
    KaTextCtrl* searchField = nullptr;
    KaButton* searchIcon = nullptr;
    wxTimer searchTimer;
    kastr searchText;
    /// The search text compiled once per application of the filter.
    std::unique_ptr<CodeSearchPattern> searchPattern;
    bool filterWasActive = false;
    wxPoint scrollPosBeforeFilter;
    std::set<std::shared_ptr<Code>> pendingCountCodes;
    bool pendingModelUpdate = false;
    bool pendingRelayout = false;
    /// The codes a context moved: one alone moves its rows at the context's end, more rebuild.
    std::vector<std::weak_ptr<Code>> pendingMovedCodes;
    DropTarget* dropTarget = nullptr;
    int recountCount = 0;
    /// A code's row went outside a context: its parent's collapse mark follows once it is gone.
    bool parentMarkPending = false;
};
