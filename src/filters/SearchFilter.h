#pragma once

#include "analysis/FilterHubs.h"
#include "analysis/SearchFilterData.h"
#include "data/CodeRegistryObserver.h"
#include "data/DocumentRegistryObserver.h"
#include "data/GroupRegistryObserver.h"
#include "filters/SearchFilterActionObserveable.h"
#include "gui/GlobalEventManager.h"
#include "gui/PPISupport.h"
#include "prefs/PreferenceObserver.h"
#include "utils/Component.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <wx/panel.h>

#include <memory>

#include <vector>

class FilterPanelRegistrations;
class KaButton;
class KaCanvas;
class KaCanvasPanel;
class KaExtendedLabel;
class KaGroupedButton;
class KaTextCtrl;
class DropTarget;
class wxCommandEvent;
struct AIDialogActionData;
struct DropTargetActionSlotData;
struct FeatureActionSlotData;
struct KaCanvasActionSlotData;

/// The panel at the top of the search view: the search term, the options (case-sensitive, only
/// whole words), how each hit is shown, and the scope (texts, groups, AI dialogs and codes,
/// optionally with subcodes) as a list of rows with close icons that can be reordered by drag
/// and drop. It runs no search: `startSearch` announces START_SEARCH and the search controller
/// runs the search inside that announcement, yielding to the event loop; the panel keeps the
/// counts it reports. Items enter the scope only through the per-kind setters, which the
/// filter-manager controllers call; they leave it through their close icon, "Clear" and the
/// project's deletions. Every scope change is announced per kind (texts, groups and AI dialogs
/// together; codes) and then with FILTER_CHANGED.
///
/// While a search runs the main window is locked to the panel and Escape aborts it; a second
/// search cannot start meanwhile. Every registration the panel makes (the filter-manager
/// controllers, the registries, the preference, the features, the global catchers) ends with
/// it. GUI thread only.
class SearchFilter : public wxPanel,
                     public SearchFilterActionObserveable,
                     public CodeRegistryObserver,
                     public DocumentRegistryObserver,
                     public GroupRegistryObserver,
                     public FilterDataInterface,
                     public FilterActionObserveable,
                     public TextFilterActionObserveable,
                     public TextFilterDataInterface,
                     public CodeFilterActionObserveable,
                     public CodeFilterDataInterface,
                     public GroupFilterActionObserveable,
                     public GroupFilterDataInterface,
                     public AIDialogFilterActionObserveable,
                     public AIDialogFilterDataInterface,
                     public DataTransmitter<SearchFilterData, SearchFilterState>,
                     public HideContentProvider,
                     public PPISupport,
                     public PreferenceObserver,
                     public GlobalEventCatcher {
public:
    static constexpr int PANEL_ID = 323;
    static constexpr int CASE_ID = 130;
    static constexpr int WHOLE_WORD_ID = 381;
    static constexpr int WORD_ID = 331;
    static constexpr int WORD_COUNT_ID = 330;
    static constexpr int PARAGRAPH_ID = 327;
    static constexpr int FIND_ID = 332;
    static constexpr int AUTOCODE_ID = 117;
    static constexpr int SUBCODES_ID = 382;
    static constexpr int CLEAR_ID = 211;
    /// No other canvas uses it, so the scope canvas accepts only drags of its own rows.
    static constexpr int DROP_SOURCE_ID = 8;

    explicit SearchFilter(wxWindow* parent);
    ~SearchFilter() override;
    SearchFilter(const SearchFilter&) = delete;
    SearchFilter& operator=(const SearchFilter&) = delete;

    void initControllers() override {}
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override;

    /// Rebuilds the canvas and announces both kinds; the record itself is not taken over.
    void setFilterData(FilterData data) override;
    /// The scope: all five lists and the three settings.
    FilterData getFilterData() const override;
    /// Escape while a search runs: aborts it and consumes the key. Everything else passes on,
    /// also Escape while no search runs (popups and dialogs opened from the view close with it).
    bool handleEvent(wxEvent& event) override;
    void showContent(bool show) override;
    bool isContentShown() const override { return state.contentShown; }

    /// Unchanged (same objects, order not compared) does nothing; otherwise the list is taken,
    /// the canvas rebuilt and the left items announced.
    void setTextFilterData(TextFilterData data) override;
    TextFilterData getTextFilterData() const override;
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
    /// SEARCHRESULT_WORDRANGE changed: the word-count button is relabelled.
    void onPreferenceEvent(wxString key, PreferenceEventType type) override;

    void afterCreateDocument(Document* document) override;
    void afterUpdateDocument(const DocumentChangeEvent& event) override;
    void beforeDeleteDocument(Document* document) override;
    void afterCreateCode(Code* code) override;
    void afterUpdateCode(Code* code, Code::Property property) override;
    void beforeDeleteCode(Code* code) override;
    void afterDeleteCode(const void*) override {}
    void afterUpdateGroup(const std::weak_ptr<Group>& group, Group::Property property) override;
    void beforeDeleteGroup(Group* group) override;

    /// Showing gives the search field the focus and starts catching key-down events; hiding
    /// stops catching them.
    bool Show(bool show = true) override;

    KaTextCtrl* getInputCtrl() const { return searchField; }
    /// The search field's current text (not the term taken last).
    wxString getSearchTerm() const;
    /// ACTIVATE or DEACTIVATE on a change; nothing otherwise.
    void setActive(bool active);
    bool isActive() const { return state.active; }
    /// No left items and no codes.
    bool isEmpty() const;
    /// Empties the term and the scope and resets the options; `withSubcodes` and its toggle
    /// stay. Announces both kinds, then DATA_CHANGED. The canvas is rebuilt by `update`.
    void clear();
    /// The clear button follows the scope; the canvas is rebuilt and the panel laid out.
    void update();
    void reLayout();
    /// The search field's height unscaled plus twice the top and bottom padding of the current
    /// element style.
    BaseSize<int> getMinSizeBase() const;

    /// Announces START_SEARCH, inside which the search runs, with the main window locked to the
    /// panel; then SEARCH_FINISHED. A call while a search runs returns at once. The lock, the
    /// catchers and SEARCH_FINISHED are released or announced on every way out; an exception of
    /// a subscriber travels on to the caller.
    void startSearch();
    bool isSearching() const { return searching; }
    /// The counts become -1, `aborted` false, the auto-code button hides; RESET_SEARCH.
    void resetSearch();
    /// True while not aborted: stored and ABORT_SEARCH; anything else only stored.
    void setAborted(bool aborted);
    bool isAborted() const { return state.aborted; }
    void setResultCount(int count) { state.resultCount = count; }
    void setPassageCount(int count) { state.passageCount = count; }
    int getResultCount() const { return state.resultCount; }
    int getPassageCount() const { return state.passageCount; }
    /// Labelled with the passage count and shown exactly when that is above 0.
    void refreshAutoCodeButton();
    void hideAutoCodeButton();

    /// Slots; each returns NEXT_SLOT.
    SlotResult onFilterItemClick(KaCanvasActionSlotData data);
    SlotResult onInternalDropFinished(DropTargetActionSlotData data);
    SlotResult beforeDeleteAIDialog(AIDialogActionData action);
    SlotResult afterAIDialogModified(AIDialogActionData action);
    SlotResult onFeature(FeatureActionSlotData data);

    // The parts, for the view and for tests.
    KaButton* getFindButton() const { return findButton; }
    KaButton* getCaseButton() const { return caseButton; }
    KaButton* getWholeWordButton() const { return wholeWordButton; }
    KaGroupedButton* getWordButton() const { return wordButton; }
    KaGroupedButton* getWordCountButton() const { return wordCountButton; }
    KaGroupedButton* getParagraphButton() const { return paragraphButton; }
    KaButton* getSubcodeButton() const { return subcodeButton; }
    KaButton* getClearButton() const { return clearButton; }
    KaButton* getAutoCodeButton() const { return autoCodeButton; }
    KaExtendedLabel* getWholeProjectLabel() const { return wholeProjectLabel; }
    KaExtendedLabel* getHintLabel() const { return hintLabel; }
    KaCanvasPanel* getCanvasPanel() const { return canvasPanel; }
    KaCanvas* getCanvas() const;
    DropTarget* getDropTarget() const { return dropTarget; }
    /// How often the canvas was rebuilt and repainted alone, for tests of the cheap paths.
    int getRebuildCount() const { return rebuildCount; }
    int getRepaintCount() const { return repaintCount; }

private:
    void defineStyles();
    void layoutComponents();
    void onButton(wxCommandEvent& event);
    void onSearchStringText(wxCommandEvent& event);
    /// The rows of the scope: left items in their order of entry, then the codes.
    void updateFilterCanvas();
    void updateEmptyLabels();
    void updateWordCountButton();
    void updateHint();
    void updateSubcodeButton();
    void setClearButtonShown(bool shown);
    void repaintCanvas();
    /// Announces the left items (texts, groups, AI dialogs) and/or the codes, then always
    /// FILTER_CHANGED.
    void notifyChange(bool leftItems, bool codes);
    /// What ends a search on every way out: the left-button catchers, then SEARCH_FINISHED.
    void endSearch();

    KaExtendedLabel* termLabel = nullptr;
    KaTextCtrl* searchField = nullptr;
    KaButton* findButton = nullptr;
    wxPanel* scopePanel = nullptr;
    wxPanel* optionsPanel = nullptr;
    KaExtendedLabel* inLabel = nullptr;
    KaExtendedLabel* wholeProjectLabel = nullptr;
    KaExtendedLabel* hintLabel = nullptr;
    KaCanvasPanel* canvasPanel = nullptr;
    DropTarget* dropTarget = nullptr;
    KaButton* subcodeButton = nullptr;
    KaButton* clearButton = nullptr;
    KaExtendedLabel* optionsLabel = nullptr;
    KaExtendedLabel* optionsRowLabel = nullptr;
    KaButton* caseButton = nullptr;
    KaButton* wholeWordButton = nullptr;
    KaExtendedLabel* resultModeLabel = nullptr;
    KaGroupedButton* wordButton = nullptr;
    KaGroupedButton* wordCountButton = nullptr;
    KaGroupedButton* paragraphButton = nullptr;
    KaButton* autoCodeButton = nullptr;
    std::vector<KaGroupedButton*> resultModeButtons;

    Styles* entityStyles = nullptr;
    Styles* aiCodeStyles = nullptr;
    Styles* groupStyles = nullptr;
    Styles* sizerStyles = nullptr;

    /// Guards `startSearch` against a second search started from the event-loop yields of a
    /// running one (the GUI thread only, so a flag suffices).
    bool searching = false;
    bool ready = false;
    int rebuildCount = 0;
    int repaintCount = 0;

    ScopedConnections connections;
    /// Made by the constructor; every registration it holds ends in the destructor.
    std::unique_ptr<FilterPanelRegistrations> registrations;
    ObserverRegistration keyCatcher;
    ObserverRegistration leftDownCatcher;
    ObserverRegistration leftUpCatcher;
    bool preferenceObserved = false;
};
