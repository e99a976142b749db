#pragma once

#include "analysis/FilterHubs.h"
#include "data/CodeRegistryObserver.h"
#include "data/DocumentRegistryObserver.h"
#include "data/GroupRegistryObserver.h"
#include "filters/SelectiveFilterActionObserveable.h"
#include "gui/PPISupport.h"
#include "utils/Component.h"
#include "utils/SignalHub.h"

#include <wx/panel.h>

#include <memory>

class DropDownCtrl;
class DropTarget;
class FilterPanelRegistrations;
class KaButton;
class KaCanvas;
class KaCanvasPanel;
class KaExtendedLabel;
class wxCommandEvent;
struct AIDialogActionData;
struct DropTargetActionSlotData;
struct FeatureActionSlotData;
struct KaCanvasActionSlotData;

/// How the selective filter panel shows itself; all false for a new panel.
struct SelectiveFilterState {
    /// The panel is the active filter of its view.
    bool active = false;
    /// The texts-as-one-group button may be offered.
    bool textsAsGroup = false;
    /// The "Code passages" button may be offered.
    bool passagesAsCodings = false;
    /// The editor content built from this panel holds passages.
    bool passagesInFilter = false;
};

/// The filter panel of the selection view: sources (texts, groups, AI dialogs) in a left column
/// and codes in a right column, each in the user's order, with the operator joining two or more
/// codes shown between the first code and the rest, "+subcodes", "Code passages" and "Clear".
/// It computes no passages: the view's controller reads `getFilterData` on FILTER_CHANGED.
///
/// Items enter only through the per-kind setters (the filter-manager controllers call them);
/// they leave through their close icon, "Clear" and the project's deletions. Each canvas
/// accepts drags of its own rows only, so entries are reordered within their column. Every
/// content change is announced per kind (texts, groups and AI dialogs together; codes) and then
/// with FILTER_CHANGED.
///
/// Every registration the panel makes (the filter-manager controllers, the registries, the AI
/// dialogs, the features) ends with it. GUI thread only.
class SelectiveFilter : public wxPanel,
                        public FilterDataInterface,
                        public FilterActionObserveable,
                        public CodeRegistryObserver,
                        public TextFilterActionObserveable,
                        public TextFilterDataInterface,
                        public CodeFilterActionObserveable,
                        public CodeFilterDataInterface,
                        public GroupFilterActionObserveable,
                        public GroupFilterDataInterface,
                        public AIDialogFilterActionObserveable,
                        public AIDialogFilterDataInterface,
                        public DocumentRegistryObserver,
                        public GroupRegistryObserver,
                        public SelectiveFilterActionObserveable,
                        public PPISupport,
                        public Component<FilterData, SelectiveFilterState> {
public:
    static constexpr int PANEL_ID = 165;
    static constexpr int CLEAR_ID = 211;
    static constexpr int OPERATOR_ID = 285;
    static constexpr int PASSAGES_ID = 287;
    static constexpr int TEXTS_AS_GROUP_ID = 336;
    static constexpr int SUBCODES_ID = 382;

    /// Constructs the panel and runs its construction steps. The title is kept, not shown; the
    /// two ids are the drop sources of the sources canvas and of the code canvas, and no other
    /// canvas may use them.
    static SelectiveFilter* create(wxWindow* parent, const wxString& title, int sourcesDropId,
                                   int codesDropId);
    ~SelectiveFilter() override;
    SelectiveFilter(const SelectiveFilter&) = delete;
    SelectiveFilter& operator=(const SelectiveFilter&) = delete;

    /// An equal record (same items as multisets, same settings) does nothing; otherwise the
    /// record is taken whole, both columns rebuilt and both kinds announced. The "+subcodes"
    /// toggle shows the flag taken over.
    void setFilterData(FilterData data) override;
    /// All five lists and the three settings.
    FilterData getFilterData() const override;
    void initControllers() override {}
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override;

    /// With "+subcodes" on, a new code below listed codes rebuilds and announces once per such
    /// listed code; the "+subcodes" button follows in any case.
    void afterCreateCode(Code* code) override;
    void afterUpdateCode(Code* code, Code::Property property) override;
    void beforeDeleteCode(Code* code) override;
    void afterDeleteCode(const void* code) override;

    /// Unchanged (same objects, order not compared) does nothing; otherwise the list is taken,
    /// the sources column rebuilt and the left items announced.
    void setTextFilterData(TextFilterData data) override;
    TextFilterData getTextFilterData() const override;
    void beforeDeleteDocument(Document* document) override;
    void beforeDeleteGroup(Group* group) override;
    void afterUpdateGroup(const std::weak_ptr<Group>& group, Group::Property property) override;
    /// Unchanged also needs equal `withSubcodes` and operator. The "+subcodes" toggle shows the
    /// flag taken over, so it never shows another rule than the one applied.
    void setCodeFilterData(CodeFilterData data) override;
    /// The listed codes (without descendants) with `withSubcodes` and the operator.
    CodeFilterData getCodeFilterData() const override;
    void setGroupFilterData(GroupFilterData data) override;
    GroupFilterData getGroupFilterData() const override;
    void setAIDialogFilterData(AIDialogFilterData data) override;
    AIDialogFilterData getAIDialogFilterData() const override;
    void updateSizes() override {}

    /// ACTIVATE or DEACTIVATE on a change; nothing otherwise.
    void setActive(bool active);
    bool isActive() const { return state.active; }
    /// No texts, groups, codes or AI dialogs.
    bool isEmpty() const;
    /// Empties sources and codes, announcing what was there (the left items before the codes),
    /// then FILTER_CHANGED; nothing when already empty. `withSubcodes`, the operator and the
    /// clear button stay as they are.
    void clear();
    /// The clear button follows the content; both columns are rebuilt and the panel laid out.
    void update();
    void reLayout();
    /// The texts-as-group button is offered while this is on and texts are listed; pressing it
    /// changes nothing.
    void enableTextsAsGroup(bool enable);
    /// The "Code passages" button is offered only while this is on.
    void enablePassagesAsCodings(bool enable);
    /// Whether the view's content built from this panel holds passages.
    void setPassagesInFilter(bool inFilter);
    /// The sources header's height unscaled plus twice the top and bottom padding of the
    /// current element style.
    BaseSize<int> getMinSizeBase() const;
    const wxString& getTitle() const { return title; }
    const SelectiveFilterState& getState() const { return state; }

    /// Slots; each returns NEXT_SLOT.
    SlotResult onLeftCanvasClick(KaCanvasActionSlotData data);
    SlotResult onCodeCanvasClick(KaCanvasActionSlotData data);
    SlotResult onLeftDropFinished(DropTargetActionSlotData data);
    SlotResult onCodeDropFinished(DropTargetActionSlotData data);
    SlotResult beforeDeleteAIDialog(AIDialogActionData action);
    SlotResult onFeature(FeatureActionSlotData data);

    // The parts, for the view and for tests.
    KaExtendedLabel* getSourcesHeader() const { return sourcesHeader; }
    KaExtendedLabel* getCodesHeader() const { return codesHeader; }
    KaExtendedLabel* getSourcesHint() const { return sourcesHint; }
    KaExtendedLabel* getCodesHint() const { return codesHint; }
    KaCanvasPanel* getSourcesCanvasPanel() const { return sourcesCanvasPanel; }
    KaCanvasPanel* getCodesCanvasPanel() const { return codesCanvasPanel; }
    KaCanvas* getSourcesCanvas() const;
    KaCanvas* getCodesCanvas() const;
    DropTarget* getSourcesDropTarget() const { return sourcesDropTarget; }
    DropTarget* getCodesDropTarget() const { return codesDropTarget; }
    KaButton* getClearButton() const { return clearButton; }
    KaButton* getSubcodeButton() const { return subcodeButton; }
    KaButton* getPassagesButton() const { return passagesButton; }
    KaButton* getTextsAsGroupButton() const { return textsAsGroupButton; }
    /// The operator drop-down while two or more codes are listed, else null.
    DropDownCtrl* getOperatorCtrl() const { return operatorCtrl; }
    /// How often the operator drop-down was made, the columns rebuilt and a canvas repainted
    /// alone, for tests and benchmarks of the cheap paths.
    int getOperatorCreationCount() const { return operatorCreations; }
    int getSourcesRebuildCount() const { return sourcesRebuilds; }
    int getCodesRebuildCount() const { return codesRebuilds; }
    int getRepaintCount() const { return repaints; }

private:
    SelectiveFilter(wxWindow* parent, const wxString& title, int sourcesDropId, int codesDropId);

    void defineStyles();
    void layoutComponents();
    KaCanvasPanel* makeCanvasPanel(wxWindow* parent, int rootId, Styles* sizerStyles, int dropId,
                                   bool codes);
    void onButton(wxCommandEvent& event);
    /// Rebuilds the sources column and its header, hint and buttons.
    void updateTextCanvas();
    /// Rebuilds the codes column (drawing frozen meanwhile) with its header, hint and buttons.
    void updateCodeCanvases();
    void updateCodeCanvas();
    /// Keeps the operator drop-down while its selection is the operator, else makes it anew.
    void ensureOperatorSelection();
    void clearOperatorSelection();
    void updateSourcesHint();
    void updateCodesHint();
    void updateSubcodeButton();
    void updatePassagesButton();
    void updateTextsAsGroupButton();
    void setSourcesHeader();
    void setClearButtonShown(bool shown);
    void repaint(KaCanvas* canvas);
    /// Announces the left items (texts, groups, AI dialogs) and/or the codes, then always
    /// FILTER_CHANGED.
    void notifyChange(bool texts, bool codes);
    /// The left-items part of the per-kind setters, once the list was taken.
    void afterLeftItemsSet();

    wxString title;
    int sourcesDropId;
    int codesDropId;

    KaExtendedLabel* sourcesHeader = nullptr;
    KaExtendedLabel* codesHeader = nullptr;
    wxPanel* innerPanel = nullptr;
    KaExtendedLabel* sourcesHint = nullptr;
    KaExtendedLabel* codesHint = nullptr;
    KaCanvasPanel* sourcesCanvasPanel = nullptr;
    KaCanvasPanel* codesCanvasPanel = nullptr;
    DropTarget* sourcesDropTarget = nullptr;
    DropTarget* codesDropTarget = nullptr;
    KaButton* textsAsGroupButton = nullptr;
    KaButton* passagesButton = nullptr;
    KaButton* subcodeButton = nullptr;
    KaButton* clearButton = nullptr;
    DropDownCtrl* operatorCtrl = nullptr;

    Styles* entityStyles = nullptr;
    Styles* groupStyles = nullptr;
    Styles* aiCodeStyles = nullptr;
    Styles* sourcesSizerStyles = nullptr;
    Styles* codesSizerStyles = nullptr;

    bool ready = false;
    int operatorCreations = 0;
    int sourcesRebuilds = 0;
    int codesRebuilds = 0;
    int repaints = 0;

    ScopedConnections connections;
    /// Made by the constructor; every registration it holds ends in the destructor.
    std::unique_ptr<FilterPanelRegistrations> registrations;
};
