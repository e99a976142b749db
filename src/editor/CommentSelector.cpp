/*
 * Keeps a strip of up to three painted memo tabs and a popup for the remaining memos in step with
 * one tab order. New data enters through setData, which updates the order, raises COMMENT_SELECTED
 * if the selection changed, decides on the two buttons and rebuilds both canvases. A click travels
 * the other way: the painted entry's user data yields the memo, the tab order takes the selection,
 * and the signal goes out before the tabs are redrawn. Registry observers only lay existing
 * entries out again after a rename or recolouring. The impulse button follows its own path, where
 * one availability rule serves display, delayed recounts and the click itself.
 */
#include "editor/CommentSelector.h"

#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "controls/KaButton.h"
#include "controls/KaButtonActionObserveable.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentProperty.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/Memoable.h"
#include "data/Subscription.h"
#include "data/Text.h"
#include "dialogs/CommentPopup.h"
#include "dialogs/KaDialogBase.h"
#include "editorcore/OnlineServiceFacts.h"
#include "editorcore/TextImpulseAvailability.h"
#include "entityrows/PaintedComment.h"
#include "gui/CursorManager.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "gui/StyleSets.h"
#include "pgf/KaCanvas.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/PaintedBoxSizer.h"
#include "prefs/FeatureController.h"
#include "services/ai/AIQueryClient.h"
#include "uitexts/UiTexts.h"

#include <wx/sizer.h>
#include <wx/wupdlock.h>

namespace {

// Compares the exact type. The answer selects the selected tab's background, decides whether the
// close icon may delete, and confirms the document made by the impulse command.
bool isImpulse(const Memo& memo) {
    return memo.TypedObject<DataItemType>::matchesExactType(DataItemType::AIImpuls);
}

/// The memo of a clicked entry: empty without user data, when the memo is gone or when its
/// owner no longer lists it (a deleted memo lives on in its undo step until the next offer).
std::weak_ptr<Memo> memoOfScope(const PaintedScope& scope) {
    // Read before the scope is tested, because a scope can be non-empty and still refer to no
    // painted element.
    Painted* element = scope.getReference().getPainted();
    if (scope.isEmpty() || !element)
        return {};
    const auto* userData = dynamic_cast<const CommentUserData*>(element->getUserData());
    // Each step yields null when the one before it failed, so the single owner test below covers
    // missing user data, an expired memo and a memo without an owner.
    const std::shared_ptr<Memo> memo = userData ? userData->getMemo().lock() : nullptr;
    const std::shared_ptr<Memoable> owner = memo ? memo->getOwner().lock() : nullptr;
    if (!owner || !owner->hasMemo(memo.get()))
        return {};
    return memo;
}

} // namespace

// The steps run after the constructor because they are virtual: called from inside it, they would
// not reach a subclass's override. Their order matters too, since connectComponents dereferences
// the popup, canvas and buttons that createComponents makes.
CommentSelector* CommentSelector::create(wxWindow* parent, wxWindowID id) {
    auto* selector = new CommentSelector(parent, id);
    selector->SetBackgroundColour(COMMENT_SELECTOR_BG_CLR);
    selector->initControllers();
    selector->createComponents();
    selector->connectComponents();
    selector->initComponents();
    selector->initialized = true;
    selector->updatePPI();
    return selector;
}

CommentSelector::CommentSelector(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
              "panel"),
      PPISupport(wxWeakRef<wxWindow>(this)) {
    // Both calls return pointers to sizes that are read again on each use, so DoGetBestSize and
    // updateSizes pick up the current value without storing a copy.
    selectorHeight = addScalableSize(COMMENTAREA_SELECTOR_HEIGHT_BASE);
    itemHeight = addScalableSize(ITEM_HEIGHT_BASE);
}

CommentSelector::~CommentSelector() {
    // Nothing reaches the selector once its destruction began: the registrations and the
    // connections (the popup's click among them) end first, then the popup goes with it.
    registrations.clear();
    connections.clear();
    // The timer's handler uses the impulse button and this object, so no tick may be left waiting.
    impulsEditTimer.Stop();
    // The popup's parent comes from resolveDialogParent, so its end is made explicit here and not
    // left to the deletion of this panel's children. Its trigger is removed first; that button is
    // a child of this panel and goes later, in the base class destructor.
    if (popup) {
        popup->removeTrigger();
        popup->Destroy();
        popup = nullptr;
    }
}

// --- Composition ---

void CommentSelector::createComponents() {
    tabCanvas = new KaCanvas(this, wxID_ANY, wxBORDER_NONE, "Tabs in comment selector", true);
    tabCanvas->SetBackgroundColour(COMMENT_SELECTOR_BG_CLR);

    moreButton = KaButton::createImageButton(this, MORE_BUTTON_ID, ImageResources::DOTS_WHITE,
                                             COMMENTAREA_KEBAP_BUTTON_SIZE);
    // The popup receives the more button as its trigger, so the button has to exist by now.
    popup = new CommentPopup(KaDialogBase::resolveDialogParent(this), moreButton);

    impulseButton = KaButton::createImageLabelButton(
        this, IMPULSE_BUTTON_ID, uiText("AI_TEXT_IMPULS"), Theme::COMMENT_SELECTOR,
        ImageResources::PLUS_WHITE, COMMENTAREA_KEBAP_BUTTON_SIZE);
    impulseButton->setLabelToImage(wxLEFT);
    impulseButton->getEmphasisStyles()->setForegroundColor(AI_WORD_CLR);

    // Both buttons start hidden. updateProportionAndLayout and updateImpulsButton compare IsShown
    // with the wanted state and show them when needed.
    for (KaButton* button : {moreButton, impulseButton}) {
        button->getStyles()->setScaledHeight(ITEM_HEIGHT_BASE);
        button->setImageSize(COMMENTAREA_KEBAP_BUTTON_SIZE);
        button->Hide();
    }

    auto* tabSizer = PaintedBoxSizer::create(MAX_TABS, wxHORIZONTAL);
    // reLayout clears the canvases and layoutDesign then asks them for their sizers again, so this
    // sizer and the popup's have to outlast a clear.
    tabSizer->setDisposable(false);
    tabSizer->getStyles()->setScaledSpace(BaseSize<int>(4).xsmall(2));
    tabCanvas->setSizer(tabSizer);
    tabCanvas->setVirtualToClientSize(true);
    popup->getCanvas()->getSizer()->setDisposable(false);

    // addStyles takes ownership and hands back a base pointer. The cast is valid because the
    // object passed in is of exactly that type, and the member only refers to it.
    popupEntryStyles =
        static_cast<EntityStyles*>(addStyles(std::make_unique<EntityStyles>(Theme::ENTITY_DARK)));
    popupGroupStyles =
        static_cast<GroupStyles*>(addStyles(std::make_unique<GroupStyles>(Theme::ENTITY_DARK)));
    for (Styles* styles :
         {static_cast<Styles*>(popupEntryStyles), static_cast<Styles*>(popupGroupStyles)}) {
        styles->setExpand(true);
        styles->setScaledStandardHeight(ITEM_HEIGHT_BASE);
        // One style object serves all popup entries. The shared mark also makes addTab leave its
        // font alone, where a change would show in every entry.
        styles->setShared(true);
    }
    layoutComponents();
}

// Only the canvas stretches; the buttons keep their own width. A wxBoxSizer gives hidden windows
// no space, which is why code that shows or hides a button calls Layout() afterwards.
void CommentSelector::layoutComponents() {
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(tabCanvas, 1, wxEXPAND);
    addScalablePanel(tabCanvas, toWxBaseSize(DEFAULT_INT_BASE_SIZE, ITEM_HEIGHT_BASE));
    sizer->Add(impulseButton, 0);
    sizer->Add(moreButton, 0);
    SetSizer(sizer);
}

void CommentSelector::connectComponents() {
    connections += popup->getCanvas()->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK,
                                                             &CommentSelector::onPopupItem, this);
    connections +=
        tabCanvas->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK, &CommentSelector::onTab, this);
    registrations +=
        DocumentRegistry::enregisterObserver(static_cast<DocumentRegistryObserver*>(this), true);
    registrations +=
        CodeRegistry::enregisterObserver(static_cast<CodeRegistryObserver*>(this), true);
    registrations +=
        GroupRegistry::enregisterObserver(static_cast<GroupRegistryObserver*>(this), true);
    connections += AIDialogRegistry::actions().connect(
        AIDialogAction::MODIFIED, &CommentSelector::afterUpdateAIDialog, this, Subscription(true));
    connections += impulseButton->connectKaButtonAction(KaButtonAction::PRESSED,
                                                        &CommentSelector::onImpulsButton, this);
    FeatureController* features = FeatureController::getInstance();
    connections += features->connectFeatureAction(FeatureAction::FEATURE_ENABLED,
                                                  &CommentSelector::onFeature, this);
    connections += features->connectFeatureAction(FeatureAction::FEATURE_DISABLED,
                                                  &CommentSelector::onFeature, this);
    // Edits of the impulse's text are counted again after a pause (afterUpdateDocument).
    impulsEditTimer.SetOwner(this);
    // The binding filters on the timer's id, so GetId() is read only after SetOwner has set the
    // owner and id.
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent&) {
            // The button may have been hidden during the pause, and then there is nothing to count
            // for.
            if (impulseButton->IsShown())
                updateImpulsEnabling();
        },
        impulsEditTimer.GetId());
    // Login, service states and limits may change on any thread: only a queued update reaches
    // the button, and one queued for a destroyed selector is dropped.
    selfTarget = CallAfterTarget<CommentSelector>(this);
    // The callback captures copies of the target and of the shared flag but not `this`, so running
    // it on another thread touches no member of the selector.
    connections +=
        OnlineServiceFacts::connectChanged([target = selfTarget, pending = impulsUpdatePending] {
            queueImpulsUpdate(target, pending);
        });
}

// A width of -1 leaves the width to the surrounding sizer; only the height is requested.
wxSize CommentSelector::DoGetBestSize() const {
    return wxSize(-1, *itemHeight);
}

// The buttons are null until createComponents has run, and a call before that changes nothing.
void CommentSelector::updateSizes() {
    for (KaButton* button : {moreButton, impulseButton})
        if (button)
            button->SetMinSize(wxSize(-1, *selectorHeight));
}

// --- Data ---

void CommentSelector::setData(CommentSelectorData newData) {
    // The same memos return before anything of the window is touched (freezing included).
    if (CommentTabOrder::sameMemos(data.memos, newData.memos))
        return;
    wxWindowUpdateLocker frozen(this);
    data = std::move(newData);
    tabCanvas->clear();
    popup->clear();
    // clear() raises CLEARED and resets the tab order, so an empty list needs no rebuild. The
    // buttons are hidden here because clear() does not touch them.
    if (data.memos.empty()) {
        clear();
        moreButton->Hide();
        impulseButton->Hide();
        Layout();
        Refresh();
        return;
    }
    // Slots run synchronously, so listeners have already loaded the selected memo when the tabs
    // are rebuilt below.
    if (state.tabs.update(data.memos))
        notifyCommentSelectorAction(CommentSelectorAction::COMMENT_SELECTED);
    updateImpulsButton(CommentTabOrder::offersTextImpulse(data.memos));
    // Has to precede reLayout: it sets the tabProportion that layoutDesign copies into each new
    // tab's styles.
    updateProportionAndLayout();
    reLayout();
}

void CommentSelector::setMode(CommentSelectorMode mode) {
    state.tabs.setMode(mode);
}

bool CommentSelector::doSelect(const std::weak_ptr<Memo>& memo, bool moveToFront) {
    if (!state.tabs.select(memo, moveToFront))
        return false;
    notifyCommentSelectorAction(CommentSelectorAction::COMMENT_SELECTED);
    return true;
}

void CommentSelector::select(const std::weak_ptr<Memo>& memo, bool moveToFront) {
    // The signal's slots may have offered new data; the tabs are shown from the state then.
    if (!doSelect(memo, moveToFront))
        return;
    if (moveToFront) {
        // A move to the front can change which memos are tabs. With the order A, B, C, D, choosing
        // D gives D, A, B, C, and C moves to the popup, so both canvases need new entries.
        reLayout();
    } else {
        // The order is as it was: recolouring shows the same as a rebuild, without rebuilding
        // every popup entry on each tab click.
        updateColors();
        tabCanvas->refresh();
    }
}

// The signal comes last, so slots that ask for the selection find none. Because the data is
// emptied as well, offering the former memos again counts as a change and rebuilds the tabs.
void CommentSelector::clear() {
    state.tabs.clear();
    data.memos.clear();
    tabCanvas->clear();
    popup->clear();
    Refresh();
    notifyCommentSelectorAction(CommentSelectorAction::CLEARED);
}

// --- Tabs ---

void CommentSelector::reLayout() {
    wxWindowUpdateLocker frozenSelector(this);
    wxWindowUpdateLocker frozenPopup(popup);
    KaOptionCanvas* popupCanvas = popup->getCanvas();
    // Taken before the popup is emptied and put back as the last step, once the new entries have
    // been laid out, so a rebuild does not lose the user's place in a long list.
    const int popupScroll = popupCanvas->getScrollPos().y;
    tabCanvas->clear();
    popup->clear();
    layoutDesign();
    tabCanvas->layout(true, LayoutMode::Force);
    // Without a living selection the tabs keep the colours of their theme. With one, the colours
    // are set on the entries that layoutDesign has just created.
    if (!state.tabs.getSelection().expired())
        updateColors();
    relayoutPopup();
    if (popupScroll > 0)
        popupCanvas->scroll(popupScroll);
}

// A hidden popup is skipped; its entries are rebuilt, but not laid out from here.
void CommentSelector::relayoutPopup() {
    if (popup->IsShown())
        popup->relayout();
}

void CommentSelector::layoutDesign() {
    const CommentTabOrder::MemoList& order = state.tabs.getOrder();
    PaintedSizer* tabSizer = tabCanvas->getSizer();
    PaintedSizer* popupSizer = popup->getCanvas()->getSizer();
    tabSizer->setExpectedItemCount(MAX_TABS, false);
    tabCanvas->setExpectedItemCount(MAX_TABS);
    // The size is cast before the subtraction because an unsigned difference would wrap. Five
    // memos give 2 popup entries; two memos give -1, which is raised to 0.
    const int popupCount = std::max(0, static_cast<int>(order.size()) - MAX_TABS);
    popupSizer->setExpectedItemCount(popupCount, false);
    popup->getCanvas()->setExpectedItemCount(popupCount);
    int index = 0;
    for (const std::weak_ptr<Memo>& ref : order) {
        // The position advances for an expired memo too. If the second of four memos is gone, two
        // tabs are painted and the fourth memo stays in the popup, which matches the counts taken
        // from the order's size.
        const int at = index++;
        std::shared_ptr<Memo> memo = ref.lock();
        if (!memo)
            continue;
        if (at < MAX_TABS) {
            PaintedSizer* sizer = tabSizer;
            bool shortLabel = false;
            // Each tab gets its own styles, because updateColors colours tabs one by one. The
            // popup entries below share a single object.
            Styles* styles = new EntityStyles(Theme::ENTITY_ON_COMMENT);
            styles->setScaledStandardHeight(ITEM_HEIGHT_BASE);
            styles->setProportion(tabProportion);
            addTab(sizer, shortLabel, styles, memo);
        } else {
            PaintedSizer* sizer = popupSizer;
            bool shortLabel = true;
            Styles* styles = popupEntryStyles;
            addTab(sizer, shortLabel, styles, memo);
        }
    }
}

void CommentSelector::addTab(PaintedSizer*& sizer, bool& shortLabel, Styles*& styles,
                             std::shared_ptr<Memo>& memo) {
    auto* entry = new PaintedComment(styles, memo, isImpulse(*memo));
    // The entry applied its theme to unshared styles; a tab keeps the title font.
    if (!styles->isShared())
        entry->getStyles()->setFont(FontName::TITLE);
    // This is what memoOfScope reads back on a click. It refers to the memo weakly, so an entry on
    // screen does not keep a memo alive.
    entry->setUserData(std::make_unique<CommentUserData>(memo));
    entry->setShortLabel(shortLabel);
    sizer->addPainted(entry);
}

void CommentSelector::updateColors() {
    const std::shared_ptr<Memo> selected = state.tabs.getSelection().lock();
    // Goes through the tabs only. Popup entries share one style object, so a colour set on one
    // would apply to them all.
    for (const PaintedSizerItem& item : *tabCanvas->getSizer()) {
        auto* entry = dynamic_cast<PaintedComment*>(item.getElement());
        if (!entry)
            continue;
        const std::shared_ptr<Memo> memo = entry->getComment().lock();
        Styles* styles = entry->getStyles();
        // The null test on `selected` is needed: an expired selection and an entry with an expired
        // memo would otherwise compare equal, and isImpulse would dereference null.
        if (selected && memo == selected) {
            styles->setBackgroundColor(isImpulse(*memo) ? AI_TEXT_IMPULS_BG_CLR
                                                        : COMMENT_SELECTOR_TAB_SELECTED_BG_CLR);
            styles->setForegroundColor(COMMENT_LABEL_CLR_SELECTED);
        } else {
            styles->setBackgroundColor(COMMENT_SELECTOR_TAB_CLR);
            styles->setForegroundColor(COMMENT_LABEL_CLR);
        }
    }
}

void CommentSelector::updateProportionAndLayout() {
    const std::size_t count = state.tabs.getOrder().size();
    // A single tab gets proportion 0 and its natural width. From two tabs on, proportion 1 lets
    // them share the client width equally.
    if (count == 1) {
        tabProportion = 0;
        tabCanvas->setInnerLayoutWidthWins(true);
        tabCanvas->setVirtualToClientWidth(false);
    } else {
        tabProportion = 1;
        tabCanvas->setInnerLayoutWidthWins(false);
        tabCanvas->setVirtualToClientWidth(true);
    }
    // With MAX_TABS at 3, the button appears from the fourth memo on. Layout() runs only when its
    // visibility changes.
    const bool more = count > static_cast<std::size_t>(MAX_TABS);
    if (moreButton->IsShown() != more) {
        moreButton->Show(more);
        Layout();
    }
}

void CommentSelector::updateImpulsButton(bool flag) {
    const bool shown =
        showImpulse && flag &&
        FeatureController::getInstance()->isFeatureEnabled(FeatureId::AI_COMMENT_IMPULSE);
    // Runs before the button is shown, so it does not appear with an enabled state or tool tip
    // left over from an earlier text.
    if (shown)
        updateImpulsEnabling();
    if (impulseButton->IsShown() != shown) {
        impulseButton->Show(shown);
        Layout();
    }
}

// The first memo with a living owner decides. If that owner is not a Text, the cast gives null and
// later memos are not tried.
std::shared_ptr<Text> CommentSelector::impulseText() const {
    for (const std::weak_ptr<Memo>& ref : data.memos)
        if (const std::shared_ptr<Memo> memo = ref.lock())
            if (std::shared_ptr<Memoable> owner = memo->getOwner().lock())
                return std::dynamic_pointer_cast<Text>(owner);
    return nullptr;
}

// The query is built once and returned along with the verdict, so the text onImpulsButton sends is
// the same string that was measured.
TextImpulseAvailability CommentSelector::evaluateImpulse(const Text& text, kastr& query) {
    query = textImpulseQuery(text);
    return evaluateTextImpulse(query, *OnlineServiceFacts::get());
}

void CommentSelector::updateImpulsEnabling() {
    const std::shared_ptr<Text> text = impulseText();
    if (!text)
        return;
    kastr query;
    const TextImpulseAvailability availability = evaluateImpulse(*text, query);
    wxString tip;
    // A null key means there is no refusal to explain; the tip stays empty and an existing one is
    // removed below. Otherwise the limit is filled in: with a limit of 500, "%d" becomes "500".
    if (const char* key = availability.tooltipKey()) {
        tip = uiText(key);
        tip.Replace("%d", wxString::Format("%d", availability.limit));
    }
    if (impulseButton->GetToolTipText() != tip) {
        if (tip.empty())
            impulseButton->UnsetToolTip();
        else
            impulseButton->SetToolTip(tip);
    }
    // Like the tool tip, the enabled state is only touched when it differs, so repeated updates
    // cause no needless repaint.
    if (impulseButton->IsEnabled() != availability.isAllowed())
        impulseButton->Enable(availability.isAllowed());
}

void CommentSelector::queueImpulsUpdate(const CallAfterTarget<CommentSelector>& target,
                                        const std::shared_ptr<std::atomic<bool>>& pending) {
    // A burst of changes queues one update: the waiting one reads the newest state anyway.
    if (pending->exchange(true))
        return;
    SafeCallAfter(target, [pending](CommentSelector& selector) {
        // Reset before the state is read. A change that arrives during the update then queues
        // another one; resetting afterwards could lose it.
        pending->store(false);
        if (selector.impulseButton->IsShown())
            selector.updateImpulsEnabling();
    });
}

// --- Handlers ---

SlotResult CommentSelector::onTab(KaCanvasActionSlotData slotData) {
    if (slotData.sender != tabCanvas)
        return SlotResult::NEXT_SLOT;
    const PaintedScope& scope = tabCanvas->getLeftClickScope();
    const std::weak_ptr<Memo> memo = memoOfScope(scope);
    if (memo.expired())
        return SlotResult::NEXT_SLOT;
    if (scope.getId() == PaintedEntity::BODY_SCOPE) {
        // A tab is already visible, so selecting it leaves the order as it is.
        select(memo, false);
    } else if (scope.getId() == PaintedEntity::CLOSE_SCOPE) {
        const std::shared_ptr<Memo> locked = memo.lock();
        // Only an impulse can be deleted from its tab; the close scope of another memo does
        // nothing. The tab itself stays until new data arrives, and memoOfScope ignores clicks on
        // it meanwhile.
        if (isImpulse(*locked))
            Command::execute(DocumentCommand::createDeleteDocumentCommand(locked));
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult CommentSelector::onPopupItem(KaCanvasActionSlotData slotData) {
    KaOptionCanvas* popupCanvas = popup ? popup->getCanvas() : nullptr;
    if (!popupCanvas || slotData.sender != popupCanvas)
        return SlotResult::NEXT_SLOT;
    const PaintedScope& scope = popupCanvas->getLeftClickScope();
    // Clicks on anything in the popup other than a memo entry are ignored.
    if (!dynamic_cast<PaintedComment*>(scope.getReference().getPainted()))
        return SlotResult::NEXT_SLOT;
    // Copied out of the entry before select(), which rebuilds the popup and discards the clicked
    // entry along with its user data.
    const std::weak_ptr<Memo> memo = memoOfScope(scope);
    // Moved to the front so that the chosen memo becomes a visible tab.
    if (!memo.expired())
        select(memo, true);
    return SlotResult::NEXT_SLOT;
}

SlotResult CommentSelector::onImpulsButton(KaButtonActionSlotData slotData) {
    if (slotData.sender != impulseButton)
        return SlotResult::NEXT_SLOT;
    // The rule that showed and enabled the button is evaluated again: the facts or the text may
    // have changed since. A refused click creates nothing and sends nothing; the button then
    // shows the refusal.
    const bool offered =
        showImpulse && CommentTabOrder::offersTextImpulse(data.memos) &&
        FeatureController::getInstance()->isFeatureEnabled(FeatureId::AI_COMMENT_IMPULSE);
    const std::shared_ptr<Text> text = offered ? impulseText() : nullptr;
    if (!text) {
        // Passing `offered` hides the button if the offer has lapsed since it was shown.
        updateImpulsButton(offered);
        return SlotResult::NEXT_SLOT;
    }
    // The whole text is transformed and counted: a long one takes a moment.
    ScopedCursor busy(this, this);
    kastr query;
    // This refusal leaves the button visible but updates its enabled state and tool tip.
    if (!evaluateImpulse(*text, query).isAllowed()) {
        updateImpulsEnabling();
        return SlotResult::NEXT_SLOT;
    }
    Command::execute(DocumentCommand::createNewImpulsCommand(text));
    // The command returns no document here, so the new impulse is looked up as the most recent
    // one. Type and owner are checked because another document could be found, and the answer must
    // not be attached to that one.
    const auto impulse = std::dynamic_pointer_cast<Memo>(DocumentRegistry::getRecent());
    if (!impulse || !isImpulse(*impulse) || impulse->getOwner().lock() != text)
        return SlotResult::NEXT_SLOT;
    // The query is the user's transcript: it is handed on, never logged.
    AIQueryClient& client = queryClient ? *queryClient : AIQueryClient::getInstance();
    client.sendQuery(impulse, query, false);
    return SlotResult::NEXT_SLOT;
}

// The slot data is not used; the controller tells which feature changed. Changes to other features
// are ignored.
SlotResult CommentSelector::onFeature(FeatureActionSlotData) {
    const FeatureId feature = FeatureController::getInstance()->getLastUsedFeature();
    if (feature == FeatureId::AI_IMPULSE_CREATE || feature == FeatureId::AI_COMMENT_IMPULSE)
        updateImpulsButton(CommentTabOrder::offersTextImpulse(data.memos));
    return SlotResult::NEXT_SLOT;
}

bool CommentSelector::showsOwner(const Memoable* owner) const {
    // Needed for correctness, not just speed: a memo whose owner is gone yields a null pointer,
    // which would match a null argument. Past this point the owner is only compared by address.
    if (!owner)
        return false;
    for (const std::weak_ptr<Memo>& ref : data.memos)
        if (const std::shared_ptr<Memo> memo = ref.lock())
            if (memo->getOwner().lock().get() == owner)
                return true;
    return false;
}

// Creates no entries, unlike reLayout, so a rename costs a new layout and not a rebuild.
void CommentSelector::relabel() {
    tabCanvas->layout(true, LayoutMode::Force);
    relayoutPopup();
}

SlotResult CommentSelector::afterUpdateAIDialog(AIDialogActionData actionData) {
    // The cast gives null for an item that is not a Memoable, and showsOwner answers false to
    // that.
    if (showsOwner(dynamic_cast<const Memoable*>(actionData.item.get())))
        relabel();
    return SlotResult::NEXT_SLOT;
}

void CommentSelector::afterUpdateCode(Code* code, Code::Property property) {
    if ((property == Code::COLOUR || property == Code::NAME) &&
        showsOwner(dynamic_cast<const Memoable*>(code)))
        relabel();
}

void CommentSelector::afterUpdateDocument(const DocumentChangeEvent& event) {
    Document* document = event.getDocument();
    // An edit of the text the shown impulse button would send changes its word count; the
    // whole text is counted again once the typing pauses, not on every keystroke.
    if (document && impulseButton->IsShown() && document == impulseText().get())
        impulsEditTimer.StartOnce(EDIT_RECOUNT_DELAY_MS);
    // Only a changed title of a Text can alter labels here; other document events end at this
    // point.
    if (event.getProperty() != DocumentProperty::TITLE || !document ||
        !document->TypedObject<DataItemType>::matchesType(typeBits(DataItemType::Text)))
        return;
    if (showsOwner(dynamic_cast<const Memoable*>(document)))
        relabel();
}

void CommentSelector::afterUpdateGroup(const std::weak_ptr<Group>& group,
                                       Group::Property property) {
    if (property != Group::NAME)
        return;
    // An expired group becomes null, which showsOwner rejects.
    const std::shared_ptr<Group> locked = group.lock();
    if (showsOwner(dynamic_cast<const Memoable*>(locked.get())))
        relabel();
}
