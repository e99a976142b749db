/*
 * Ties a text field, a toggle button and a popup list together and carries the user's choice
 * between them. Keys come in through onCharHook and row clicks through the popup's signals; a
 * choice ends either in commitSelection, which leads to setSelection and notifySelected, or in
 * cancelSelection, which returns to selectedOption. The popup holds plain pointers to the options,
 * so its list is emptied or refilled before the options behind it go. Methods such as setSelection
 * and showPopup use the child windows without a check and need createComponents to have run.
 */
#include "dropdowns/DropDownCtrl.h"

#include "controls/KaButton.h"
#include "controls/KaTextCtrl.h"
#include "gui/DropDownOption.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"

#include <wx/sizer.h>

#include <algorithm>

wxDEFINE_EVENT(ABORT_DD_SELECTION, wxCommandEvent);

namespace {

// The pointers refer to the option objects, not to the vector's slots, so they stay valid when the
// owning vector is moved.
std::vector<DropDownOption*> viewOf(const DropDownCtrl::Options& options) {
    std::vector<DropDownOption*> view;
    view.reserve(options.size());
    for (const auto& option : options)
        view.push_back(option.get());
    return view;
}

} // namespace

// optionList is built from the member options, which works because options is declared before
// optionList in the class; members are initialised in declaration order. Button width and height
// start from the same base, which makes the button square.
DropDownCtrl::DropDownCtrl(wxWindow* parent, int id, Options ownedOptions, DropDownOption* selected,
                           const BaseSize<int>& heightTemplate)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      PPISupport(wxWeakRef<wxWindow>(this)), heightBase(heightTemplate),
      options(std::move(ownedOptions)), optionList(viewOf(options)), selectedOption(selected) {
    buttonWidth = addScalableSize(heightBase);
    height = addScalableSize(heightBase);
    fitPadding = addScalableSize(BaseSize<int>(8));
    labelPadding = addScalableSize(BaseSize<int>(12));
    Bind(wxEVT_CHAR_HOOK, &DropDownCtrl::onCharHook, this);
}

DropDownCtrl::~DropDownCtrl() {
    if (!popup)
        return;
    // The key handler and the signals are cut before the popup is changed or closed, so that
    // nothing it does from here on can call into a control that is being destroyed.
    popup->Unbind(wxEVT_CHAR_HOOK, &DropDownCtrl::onCharHook, this);
    popupConnections.clear();
    popup->removeTrigger();
    // The list is destroyed later, and may paint before: it must not list the options that go
    // with this control.
    popup->setData(DropDownPopupData{});
    popup->Destroy();
    popup = nullptr;
}

void DropDownCtrl::createComponents() {
    SetDoubleBuffered(true);
    SetBackgroundColour(WIDGET_DROPDOWN_BUTTON_BG_CLR);
    textField = new KaTextCtrl(this, TEXT_FIELD_ID, wxString(), wxBORDER_NONE | wxTE_PROCESS_ENTER);
    button = KaButton::createImageButton(this, BUTTON_ID, ImageResources::ARROW_DOWN_WHITE,
                                         BUTTON_DEFAULT_IMAGE_SIZE);
    button->enableToggleButton(true);
    // The popup must exist before layoutComponents runs, because setPaddingLeftBase there passes
    // the padding on to it.
    popup = new DropDownPopup(this);
    popup->initControllers();
    popup->createComponents();
    popup->connectComponents();
    popup->initComponents();
    popup->setInitialized();
    layoutComponents();
}

void DropDownCtrl::layoutComponents() {
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(textField, 1, wxEXPAND);
    sizer->Add(button, 0, wxEXPAND);
    SetSizer(sizer);
    setPaddingLeftBase(BaseSize<int>(6));
}

void DropDownCtrl::connectComponents() {
    // Keys of the text field and of the button rise to this panel by themselves; the popup is
    // a window of its own, whose keys are bound here.
    popup->Bind(wxEVT_CHAR_HOOK, &DropDownCtrl::onCharHook, this);
    popup->setTrigger(button, true, wxALIGN_RIGHT | wxALIGN_BOTTOM, wxDOWN);
    popupConnections += popup->connectDropDownPopupAction(
        DropDownPopupAction::HARD_SELECT, &DropDownCtrl::onHardSelectedOption, this);
    popupConnections += popup->connectDropDownPopupAction(
        DropDownPopupAction::SOFT_SELECT, &DropDownCtrl::onSoftSelectedOption, this);
    popupConnections += popup->connectKaDialogAction(KaDialogAction::CANCELLED,
                                                     &DropDownCtrl::onCancelledPopup, this);
}

void DropDownCtrl::initComponents() {
    setBorder(true);
    updatePPI();
    setOptionsInPopup(optionList);
    // The rows are in place by now. The title is shown without an event, since the initial option
    // is not a choice of the user.
    if (selectedOption)
        setSelection(selectedOption, false);
}

void DropDownCtrl::setOptions(Options newOptions) {
    pendingOption = nullptr;
    selectedOption = nullptr;
    // The view is taken while newOptions still holds the options; the later move into the member
    // does not change the addresses.
    optionList = viewOf(newOptions);
    setOptionsInPopup(optionList);
    if (textField)
        showTitle(nullptr);
    // A caller further up the stack, such as the slot of a row click, may still use an old option,
    // so the old list is parked instead of deleted.
    retired.push_back(std::move(options));
    options = std::move(newOptions);
    // One deferred call serves several replacements: two calls of setOptions within one event park
    // two lists, and a single clear deletes both.
    if (!retiredClearPending) {
        retiredClearPending = true;
        CallAfter([this] {
            retiredClearPending = false;
            retired.clear();
        });
    }
    if (autoFitTextWidth)
        fitTextWidthToOptions();
}

void DropDownCtrl::setOptionsInPopup(const std::vector<DropDownOption*>& list) {
    popup->setData(DropDownPopupData{list});
}

void DropDownCtrl::showTitle(DropDownOption* option) {
    textField->changeValue(option ? option->getShownTitle() : wxString());
    // Scrolls back to the start, so that a title longer than the field shows its beginning.
    textField->textCtrl->ShowPosition(0);
}

void DropDownCtrl::setSelection(DropDownOption* option, bool notify) {
    // Both fields are set before the parent is told, so a handler that asks for the selected or
    // pending option already sees the final state.
    pendingOption = nullptr;
    selectedOption = option;
    showTitle(option);
    if (option && notify)
        notifySelected();
}

void DropDownCtrl::commitSelection(DropDownOption* option) {
    setSelection(option, true);
}

void DropDownCtrl::notifySelected() const {
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    wxCommandEvent event(wxEVT_TEXT, GetId());
    event.SetEventObject(const_cast<DropDownCtrl*>(this));
    if (selectedOption)
        event.SetString(selectedOption->getShownTitle());
    // Processed at once, unlike the queued cancel event: the parent's handler has finished when
    // this returns, and it may have closed the popup or replaced the options.
    parent->GetEventHandler()->ProcessEvent(event);
}

void DropDownCtrl::revertSelection() {
    pendingOption = nullptr;
    textField->changeValue(selectedOption ? selectedOption->getShownTitle() : wxString());
    textField->textCtrl->SetInsertionPointEnd();
}

void DropDownCtrl::cancelSelection() {
    if (wxWindow* parent = GetParent()) {
        wxCommandEvent event(ABORT_DD_SELECTION, GetId());
        event.SetEventObject(this);
        // Queued, so the parent handles it after the field has been reverted and the running
        // handler has returned.
        parent->GetEventHandler()->AddPendingEvent(event);
    }
    // Cancelling raises the popup's CANCELLED signal, which comes back here once; the popup is
    // cancelled by then, so it is not cancelled a second time.
    if (!popup->isCancelled())
        popup->cancel();
    revertSelection();
}

void DropDownCtrl::clear() {
    // Cancelling comes first because it writes the old title back into the field; the next call
    // then empties it.
    if (popup->IsShown())
        cancelSelection();
    setSelection(nullptr, false);
    setOptions({});
}

void DropDownCtrl::showPopup() {
    popup->open();
}

void DropDownCtrl::selectMostMatchingElement() {
    if (getTypedText().empty())
        return;
    showPopup();
    // A soft selection with notification: it comes back through onSoftSelectedOption, which makes
    // the match pending but does not commit it.
    if (DropDownOption* match = findMatchingOption(optionList, getTypedText()))
        popup->setSelectedOption(match, false, false, true);
}

void DropDownCtrl::onCharHook(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_TAB || key == WXK_NUMPAD_TAB) {
        // Tab drops a pending choice and is then skipped, so that the usual keyboard navigation
        // can still move the focus.
        popup->cancel();
        event.Skip();
        return;
    }
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        if (!popup->IsShown()) {
            showPopup();
            return;
        }
        // Nothing new was chosen, so Enter closes the list without wxEVT_TEXT. With id 3 selected,
        // Down and then Up leaves id 3 pending, which counts as no change.
        if (!pendingOption ||
            (selectedOption && selectedOption->getId() == pendingOption->getId())) {
            popup->cancel();
            return;
        }
        commitSelection(pendingOption);
        // The parent's handler ran inside the commit and may have closed the list already.
        if (popup->IsShown() && !popup->isOk())
            popup->ok();
        return;
    }
    if (key == WXK_ESCAPE) {
        if (popup->IsShown())
            cancelSelection();
        else
            event.Skip();
        return;
    }
    if (key == WXK_UP || key == WXK_DOWN || key == WXK_NUMPAD_UP || key == WXK_NUMPAD_DOWN) {
        // Opening first puts the highlight on the selected option, so the step starts there: with
        // the second row selected, Down on a closed list makes the third row pending.
        showPopup();
        popup->selectNext(key == WXK_DOWN || key == WXK_NUMPAD_DOWN);
        return;
    }
    const wxChar character = event.GetUnicodeKey();
    // Shortcuts and keys without a character, such as function keys, go on to the focused window.
    if (event.ControlDown() || event.AltDown() || character == WXK_NONE) {
        event.Skip();
        return;
    }
    showPopup();
    // The event is not skipped from here on, so the character is not also typed into the text
    // field; the field changes only through the title of a match.
    typeAhead.type(character, static_cast<int>(event.GetTimestamp()));
    selectMostMatchingElement();
}

SlotResult DropDownCtrl::onHardSelectedOption(DropDownPopupActionSlotData) {
    // The popup stores its selected option before it raises the signal, so the clicked option can
    // be read here.
    commitSelection(popup->getSelectedOption());
    if (popup->IsShown() && !popup->isOk())
        popup->ok();
    return SlotResult::NEXT_SLOT;
}

SlotResult DropDownCtrl::onSoftSelectedOption(DropDownPopupActionSlotData) {
    // Only the pending option and the shown title change; selectedOption stays as the value to go
    // back to.
    pendingOption = popup->getSelectedOption();
    showTitle(pendingOption);
    return SlotResult::NEXT_SLOT;
}

SlotResult DropDownCtrl::onCancelledPopup(KaDialogActionSlotData) {
    cancelSelection();
    return SlotResult::NEXT_SLOT;
}

wxString DropDownCtrl::GetValue() const {
    return textField->GetValue();
}

void DropDownCtrl::setHeightBase(const BaseSize<int>& base) {
    heightBase = base;
    // The button width follows the height base to keep the button square.
    updateScalableSize(buttonWidth, heightBase);
    updateScalableSize(height, heightBase);
    textField->setVerticalBorderBase(BaseSize<int>(0));
    updateSizes();
}

void DropDownCtrl::updateSizes() {
    // Before createComponents there is no button to size.
    if (!button)
        return;
    button->SetSize(wxDefaultCoord, wxDefaultCoord, *buttonWidth, wxDefaultCoord,
                    wxSIZE_USE_EXISTING);
    button->SetMinSize(wxSize(*buttonWidth, -1));
}

void DropDownCtrl::setPaddingLeftBase(const BaseSize<int>& base) {
    textField->setPaddingLeftBase(base);
    // With the initial base of 6 the rows get 7.
    popup->setOptionPaddingLeftRightBase(base + BaseSize<int>(1));
}

void DropDownCtrl::setButtonImageSizeBase(const BaseSize<wxSize>& base) {
    button->setImageSize(base);
}

void DropDownCtrl::setBorder(bool on) {
    textField->setBorder(on ? (wxTOP | wxBOTTOM | wxLEFT) : 0);
}

void DropDownCtrl::setFont(const FontName& font) {
    textField->setFont(font);
}

int DropDownCtrl::getWidestOptionTextWidth() const {
    int widest = 0;
    for (const DropDownOption* option : optionList)
        if (option)
            widest =
                std::max(widest, textField->textCtrl->GetTextExtent(option->getShownTitle()).x);
    return widest;
}

void DropDownCtrl::fitTextWidthToOptions() {
    // Measured with the text field's own font. A widest title of 80 pixels and an unscaled padding
    // of 8 give a minimum width of 88.
    const int width = getWidestOptionTextWidth() + *fitPadding;
    textField->textCtrl->SetMinSize(wxSize(width, -1));
    InvalidateBestSize();
    if (GetParent())
        GetParent()->Layout();
}

void DropDownCtrl::setAutoFitTextWidth(bool value) {
    autoFitTextWidth = value;
    if (autoFitTextWidth)
        fitTextWidthToOptions();
}

int DropDownCtrl::getWidthToFitLabel(const wxString& label) const {
    // For example, a label of 50 pixels, twice the padding of 12 and a button of 30 need 104
    // pixels.
    return textField->textCtrl->GetTextExtent(label).x + 2 * *labelPadding + *buttonWidth;
}

int DropDownCtrl::getWidthToFitSelectedLabel() const {
    return getWidthToFitLabel(textField->GetValue());
}

bool DropDownCtrl::Enable(bool enable) {
    textField->Enable(enable);
    return wxPanel::Enable(enable);
}

bool DropDownCtrl::Hide() {
    // The list is a window of its own and would not be hidden along with this panel.
    if (!popup->isCancelled())
        popup->cancel();
    return Show(false);
}

wxSize DropDownCtrl::DoGetBestSize() const {
    // The height comes from the scaled base alone, whatever height the text field would like.
    return wxSize(textField->GetBestSize().x + *buttonWidth, *height);
}
