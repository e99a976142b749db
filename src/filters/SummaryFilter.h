#pragma once

#include "analysis/FilterBase.h"
#include "analysis/SummaryFilterData.h"
#include "data/CodeRegistryObserver.h"
#include "data/DocumentRegistryObserver.h"
#include "data/GroupRegistryObserver.h"
#include "gui/PPISupport.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <wx/panel.h>

#include <memory>

class FilterPanelRegistrations;
class KaButton;
class KaCanvas;
class KaLabel;
class Memoable;
class wxCommandEvent;
struct AIDialogActionData;
struct KaCanvasActionSlotData;

/// The panel at the top of the summary view: the one selected object (a text, a group, a code,
/// the memo and AI impulse pseudo-codes included, or an AI dialog) as a row with a close icon,
/// and the toggles "Coded passages", "Memos" and "Comments" whose labels and visibility follow
/// the object's kind. Objects come only from the filter-manager controllers' setters; of an
/// incoming selection only the newly added object counts. A change of the selection is
/// announced with FILTER_CHANGED from `refresh` and again, with the per-kind actions, at the
/// end of the setter (the summary controller rebuilds on FILTER_CHANGED). Every registration
/// ends with the panel. GUI thread only.
class SummaryFilter : public wxPanel,
                      public PPISupport,
                      public FilterBase<SummaryFilterData, FilterState>,
                      public FilterDataInterface,
                      public TextFilterActionObserveable,
                      public TextFilterDataInterface,
                      public CodeFilterActionObserveable,
                      public CodeFilterDataInterface,
                      public GroupFilterActionObserveable,
                      public GroupFilterDataInterface,
                      public AIDialogFilterDataInterface,
                      public AIDialogFilterActionObserveable,
                      public CodeRegistryObserver,
                      public GroupRegistryObserver,
                      public DocumentRegistryObserver {
public:
    static constexpr int PANEL_ID = 334;
    static constexpr int MEMOS_ID = 245;
    static constexpr int CODINGS_ID = 147;
    static constexpr int COMMENTS_ID = 149;

    /// Constructs the panel and runs its construction steps.
    static SummaryFilter* create(wxWindow* parent);
    ~SummaryFilter() override;
    SummaryFilter(const SummaryFilter&) = delete;
    SummaryFilter& operator=(const SummaryFilter&) = delete;

    void initControllers() override {}
    void connectComponents() override;
    void createComponents() override;

    /// Takes the record's filter part (its flags stay the panel's own); then, whatever changed,
    /// the buttons follow the flags and the left items, the codes and FILTER_CHANGED are
    /// announced (no AI dialog action).
    void setData(SummaryFilterData data) override;
    void setTextFilterData(TextFilterData data) override;
    TextFilterData getTextFilterData() const override;
    /// Only the list is taken.
    void setCodeFilterData(CodeFilterData data) override;
    /// The codes with `withSubcodes`; the operator stays OR.
    CodeFilterData getCodeFilterData() const override;
    void setGroupFilterData(GroupFilterData data) override;
    GroupFilterData getGroupFilterData() const override;
    void setAIDialogFilterData(AIDialogFilterData data) override;
    AIDialogFilterData getAIDialogFilterData() const override;
    /// On a change of the selection: the buttons follow the flags, then the four per-kind
    /// actions and FILTER_CHANGED. An unchanged selection announces nothing.
    void setFilterData(FilterData data) override;
    FilterData getFilterData() const override;

    void afterCreateCode(Code* code) override;
    void afterUpdateCode(Code* code, Code::Property property) override;
    void beforeDeleteCode(Code* code) override;
    void afterDeleteCode(const void* code) override;
    void afterUpdateDocument(const DocumentChangeEvent& event) override;
    void beforeDeleteDocument(Document* document) override;
    void beforeDeleteGroup(Group* group) override;
    void afterUpdateGroup(const std::weak_ptr<Group>& group, Group::Property property) override;

    /// `setData` with an empty record.
    void clear();
    /// Stores the object and runs `refresh`.
    void setSelectedObject(std::weak_ptr<Memoable> object);
    std::shared_ptr<Memoable> getSelectedObject() const { return selectedObject.lock(); }
    /// Canvas, buttons and labels follow the selected object's kind; FILTER_CHANGED.
    void refresh();
    void updateSelectedObjectCanvas();

    SlotResult onSelectedObjectClick(KaCanvasActionSlotData data);
    SlotResult afterModifyAIDialog(AIDialogActionData action);
    SlotResult beforeDeleteAIDialog(AIDialogActionData action);

    KaButton* getCodingsButton() const { return codingsButton; }
    KaButton* getMemosButton() const { return memosButton; }
    KaButton* getCommentsButton() const { return commentsButton; }
    KaCanvas* getCanvas() const { return selectedObjectCanvas; }
    /// How often the row was rebuilt, for tests of the repaint-only paths.
    int getCanvasUpdateCount() const { return canvasUpdates; }

private:
    explicit SummaryFilter(wxWindow* parent);
    void defineStyles();
    void onButton(wxCommandEvent& event);
    /// The selection rule; true when the selection changed.
    bool applyFilterData(const FilterData& incoming);
    void setButtonsFromFlags();
    /// The selected object when it is alive and of the kind.
    template <class T> std::shared_ptr<T> selectedAs() const {
        return std::dynamic_pointer_cast<T>(selectedObject.lock());
    }
    bool isSelectedDialog(const AIDialogActionData& action) const;

    KaCanvas* selectedObjectCanvas = nullptr;
    std::weak_ptr<Memoable> selectedObject;
    Styles* entityStyles = nullptr;
    Styles* aiCodeStyles = nullptr;
    Styles* groupStyles = nullptr;
    KaButton* memosButton = nullptr;
    KaButton* codingsButton = nullptr;
    KaButton* commentsButton = nullptr;
    KaLabel* showLabel = nullptr;
    KaLabel* fromLabel = nullptr;
    bool subcodeDeletePending = false;
    bool userIncludeMemos = false;
    int canvasUpdates = 0;

    ScopedConnections connections;
    /// Made by the constructor; every registration it holds ends in the destructor.
    std::unique_ptr<FilterPanelRegistrations> registrations;
};
