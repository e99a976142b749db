#pragma once

#include "data/CodeRegistryObserver.h"
#include "data/DocumentRegistryObserver.h"
#include "data/GroupRegistryObserver.h"
#include "editor/CommentSelectorActionObserveable.h"
#include "editorcore/CommentTabOrder.h"
#include "gui/PPISupport.h"
#include "pgf/PaintedUserData.h"
#include "utils/Component.h"
#include "utils/ObserverRegistration.h"
#include "utils/SafeCallAfter.h"
#include "utils/SignalHub.h"
#include "utils/kastr.h"

#include <wx/panel.h>
#include <wx/timer.h>

#include <atomic>
#include <memory>
#include <vector>

class AIQueryClient;
class CommentPopup;
class EntityStyles;
class GroupStyles;
class KaButton;
class KaCanvas;
class Memo;
class Memoable;
class PaintedSizer;
class Styles;
class Text;
struct AIDialogActionData;
struct FeatureActionSlotData;
struct KaButtonActionSlotData;
struct KaCanvasActionSlotData;
struct TextImpulseAvailability;

/// The memos a comment selector offers, in the caller's order.
struct CommentSelectorData {
    std::vector<std::weak_ptr<Memo>> memos;
};

/// The selector's tabs: the tab order, the selected memo, the mode and the preferred kind.
struct CommentSelectorState {
    CommentTabOrder tabs;
};

/// The memo of one tab or popup entry; clicks find their memo through it.
class CommentUserData : public PaintedUserData {
public:
    explicit CommentUserData(std::weak_ptr<Memo> memo) : memo(std::move(memo)) {}
    const std::weak_ptr<Memo>& getMemo() const { return memo; }

private:
    std::weak_ptr<Memo> memo;
};

/// The strip of memo tabs at the top of a comment area: the first three memos of the tab order
/// as tabs, the others in a popup behind the more button. It reports the chosen memo through
/// its hub (COMMENT_SELECTED; CLEARED when emptied) and never edits a memo; the close icon of an
/// AI impulse's tab deletes the impulse by an undoable command. Tabs follow renames of their
/// owners in the active project. Where allowed, the text impulse button creates an AI impulse
/// for the one text shown and sends the whole text to the AI query service, under the same
/// rule as every other AI start (login, service state, word limit of the very text sent),
/// checked again on the click. Every connection and registration is owned and ends with the
/// selector; the popup is destroyed with it. GUI thread only.
class CommentSelector : public wxPanel,
                        public PPISupport,
                        public CommentSelectorActionObserveable,
                        public DataTransceiver<CommentSelectorData, CommentSelectorState>,
                        public CodeRegistryObserver,
                        public DocumentRegistryObserver,
                        public GroupRegistryObserver {
public:
    static constexpr int MORE_BUTTON_ID = 326;
    static constexpr int IMPULSE_BUTTON_ID = 155;
    static constexpr int MAX_TABS = 3;
    /// How long the typing in the impulse button's text pauses before the text is counted again.
    static constexpr int EDIT_RECOUNT_DELAY_MS = 300;

    /// Construction, background, the component steps, the ready flag and the density.
    static CommentSelector* create(wxWindow* parent, wxWindowID id);
    ~CommentSelector() override;

    // Component steps.
    void initControllers() override {}
    void createComponents() override;
    void connectComponents() override;
    virtual void layoutComponents();

    /// Offers memos; a list with the same memo objects as before (in any order) changes
    /// nothing and lays nothing out. An empty list clears.
    void setData(CommentSelectorData newData) override;
    CommentSelectorData getData() const override { return data; }

    /// Another mode forgets the tabs and the selection; the next data rebuilds them.
    void setMode(CommentSelectorMode mode);
    CommentSelectorMode getMode() const { return state.tabs.getMode(); }
    /// Allows or forbids the text impulse button (takes effect at its next update).
    void setShowImpulse(bool value) { showImpulse = value; }
    bool isShowImpulse() const { return showImpulse; }
    /// The client the impulse's query goes through; null (the default) is the process-wide one.
    /// It must outlive the selector.
    void setQueryClient(AIQueryClient* client) { queryClient = client; }

    std::weak_ptr<Memo> getSelection() const { return state.tabs.getSelection(); }
    /// The memos in tab order (the first three are the tabs).
    const CommentTabOrder::MemoList& getTabOrder() const { return state.tabs.getOrder(); }
    /// Selects and, when the selection changed, shows the tabs again: a move to the front
    /// rebuilds them, a selection in place only recolours them.
    void select(const std::weak_ptr<Memo>& memo, bool moveToFront);
    /// The selection step alone; raises COMMENT_SELECTED and returns true when it changed.
    bool doSelect(const std::weak_ptr<Memo>& memo, bool moveToFront);
    /// Forgets selection, tabs and data, empties both canvases and raises CLEARED.
    void clear();

    /// Rebuilds the tabs and the popup entries from the tab order.
    void reLayout();
    /// Colours the tabs by the selection.
    void updateColors();
    void updateProportionAndLayout();
    /// Shows the impulse button when allowed, `flag` (one text that takes an impulse) holds and
    /// feature 5 is enabled; a shown button is enabled by the AI availability of its text, and
    /// a disabled one names the first refusal in its tool tip.
    void updateImpulsButton(bool flag);

    KaCanvas* getTabCanvas() const { return tabCanvas; }
    KaButton* getMoreButton() const { return moreButton; }
    KaButton* getImpulseButton() const { return impulseButton; }
    CommentPopup* getPopup() const { return popup; }
    int getTabProportion() const { return tabProportion; }

    // Handlers.
    SlotResult onTab(KaCanvasActionSlotData slotData);
    SlotResult onPopupItem(KaCanvasActionSlotData slotData);
    SlotResult onImpulsButton(KaButtonActionSlotData slotData);
    SlotResult onFeature(FeatureActionSlotData slotData);
    SlotResult afterUpdateAIDialog(AIDialogActionData actionData);
    void afterUpdateCode(Code* code, Code::Property property) override;
    void afterUpdateDocument(const DocumentChangeEvent& event) override;
    void afterUpdateGroup(const std::weak_ptr<Group>& group, Group::Property property) override;

protected:
    CommentSelector(wxWindow* parent, wxWindowID id);

    wxSize DoGetBestSize() const override;
    void updateSizes() override;
    /// Adds one entry for the memo to the sizer.
    virtual void addTab(PaintedSizer*& sizer, bool& shortLabel, Styles*& styles,
                        std::shared_ptr<Memo>& memo);

private:
    /// Whether a memo of the offered data belongs to the owner.
    bool showsOwner(const Memoable* owner) const;
    /// Lays the tab and popup entries out again so that their labels are measured anew.
    void relabel();
    void layoutDesign();
    void relayoutPopup();
    /// The text an impulse would be made for: the owner of the first memo whose owner exists.
    std::shared_ptr<Text> impulseText() const;
    /// The availability of the text's impulse; `query` receives the text that would be sent.
    static TextImpulseAvailability evaluateImpulse(const Text& text, kastr& query);
    void updateImpulsEnabling();
    /// Any thread: queues one enabling update for the GUI thread while none waits.
    static void queueImpulsUpdate(const CallAfterTarget<CommentSelector>& target,
                                  const std::shared_ptr<std::atomic<bool>>& pending);

    KaCanvas* tabCanvas = nullptr;
    KaButton* moreButton = nullptr;
    KaButton* impulseButton = nullptr;
    CommentPopup* popup = nullptr;
    EntityStyles* popupEntryStyles = nullptr;
    GroupStyles* popupGroupStyles = nullptr;
    int* selectorHeight = nullptr;
    int* itemHeight = nullptr;
    int tabProportion = 1;
    bool showImpulse = false;
    AIQueryClient* queryClient = nullptr;
    CallAfterTarget<CommentSelector> selfTarget;
    std::shared_ptr<std::atomic<bool>> impulsUpdatePending = std::make_shared<std::atomic<bool>>();
    wxTimer impulsEditTimer;

    ObserverRegistrations registrations;
    ScopedConnections connections;
};
