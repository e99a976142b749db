#include "controls/KaTextCtrl.h"

#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiUtils.h"
#include "input/HotkeyManager.h"
#include "utils/HotkeyIds.h"
#include "utils/Utf16.h"

#include <algorithm>
#include <wx/dcbuffer.h>
#include <wx/secretstore.h>
#include <wx/sizer.h>

namespace {

/// Overwrites the characters of a string that held a secret before it is emptied.
void wipeString(wxString& text) {
    wxSecretValue::WipeString(text);
    text.clear();
}

bool isTypableCodePoint(int code) {
    return code >= 0x1 && Utf16::isScalarValue(static_cast<char32_t>(code));
}

} // namespace

KaTextCtrlCommand::KaTextCtrlCommand(KaTextCtrl* field, const wxString& oldTextValue,
                                     long oldPositionValue)
    : wxCommand(true, wxString()), oldPosition(oldPositionValue), oldText(oldTextValue),
      textCtrl(field) {}

KaTextCtrlCommand::~KaTextCtrlCommand() {
    // A step may have been made before the field became a password field: leave no copy.
    wxSecretValue::WipeString(oldText);
    wxSecretValue::WipeString(newText);
}

bool KaTextCtrlCommand::Do() {
    textCtrl->textCtrl->ChangeValue(newText);
    textCtrl->textCtrl->SetInsertionPoint(newPosition);
    return true;
}

bool KaTextCtrlCommand::Undo() {
    textCtrl->textCtrl->ChangeValue(oldText);
    textCtrl->textCtrl->SetInsertionPoint(oldPosition);
    return true;
}

KaTextCtrl::KaTextCtrl(wxWindow* parent, int id, const wxString& value, long style)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      PPISupport(wxWeakRef<wxWindow>(this)), fontName(FontName::TEXT) {
    borderColour = TEXTCTRL_BORDER_CLR;
    focusTimer.SetOwner(this);
    textCtrl = new wxTextCtrl();
    textCtrl->Create(this, id, wxString(), wxDefaultPosition, wxDefaultSize, style,
                     wxDefaultValidator, "text");
    textCtrl->SetBackgroundStyle(wxBG_STYLE_PAINT);
    setValue(value);
    updateColours();
    layoutComponents();
    connectComponents();
    updateAutoToolTip();
}

KaTextCtrl::~KaTextCtrl() {
    Fonts::getInstance().removeWindow(textCtrl);
    GlobalEventManager::deregisterCatcher(this);
    focusTimer.Stop();
    discardPendingStep();
    commandProcessor.ClearCommands();
}

void KaTextCtrl::layoutComponents() {
    setFont(FontName::TEXT);
    scaledHeight = addScalableSize(BaseSize<int>(0));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    paddingLeftItem = addScalableSpacer(sizer, BaseSize<int>(4));
    textItem = sizer->Add(textCtrl, 1, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 0);
    addScalableBorderItem(textItem, BaseSize<int>(4));
    paddingRightItem = addScalableSpacer(sizer, BaseSize<int>(4));
    SetSizer(sizer);
    updatePPI();
}

void KaTextCtrl::connectComponents() {
    textCtrl->Bind(wxEVT_TEXT, &KaTextCtrl::onInput, this);
    // Enter of the inner control is taken where it reaches the panel: binding it on a control
    // made without wxTE_PROCESS_ENTER is refused by the toolkit. The Enter that a commit on
    // focus loss posts to the panel itself carries no event object and passes.
    Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent& event) {
        if (event.GetEventObject() == textCtrl)
            onInput(event);
        else
            event.Skip();
    });
    textCtrl->Bind(wxEVT_KEY_DOWN, &KaTextCtrl::onKey, this);
    textCtrl->Bind(wxEVT_KEY_UP, &KaTextCtrl::onKeyUp, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &KaTextCtrl::onSysColourChanged, this);
    Bind(wxEVT_TIMER, &KaTextCtrl::onTimer, this);
    // The undo and redo hotkeys count only while the inner control has the focus, so the field
    // catches key-downs only then: a window full of fields adds nothing to every other key.
    textCtrl->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        GlobalEventManager::registerCatcher(this, wxEVT_KEY_DOWN, false);
        event.Skip();
    });
    textCtrl->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        GlobalEventManager::deregisterCatcher(this, wxEVT_KEY_DOWN);
        event.Skip();
    });
}

void KaTextCtrl::updateColours() {
    SetBackgroundColour(TEXTCTRL_BG_CLR);
    textCtrl->SetBackgroundColour(TEXTCTRL_BG_CLR);
    textCtrl->SetForegroundColour(TEXTCTRL_TEXT_CLR);
    borderColour = TEXTCTRL_BORDER_CLR;
}

wxString KaTextCtrl::GetValue() const {
    return textCtrl->GetValue();
}

void KaTextCtrl::setValue(const wxString& value) {
    textCtrl->SetValue(value);
}

void KaTextCtrl::changeValue(const wxString& value) {
    textCtrl->ChangeValue(value);
    updateAutoToolTip();
}

void KaTextCtrl::selectAll() {
    textCtrl->SelectAll();
}

bool KaTextCtrl::isPassword() const {
    return textCtrl && textCtrl->HasFlag(wxTE_PASSWORD);
}

void KaTextCtrl::setFocus(bool all) {
    if (!IsEnabled())
        return;
    textCtrl->SetFocus();
    if (all)
        textCtrl->SelectAll();
    else
        textCtrl->SetSelection(0, 0);
}

void KaTextCtrl::setDelayedFocus(bool all) {
    selectAllOnFocus = all;
    if (!focusTimer.IsRunning())
        focusTimer.StartOnce(100);
}

void KaTextCtrl::onTimer(wxTimerEvent&) {
    // The window may have closed meanwhile: a focus request would show it again.
    if (!IsShownOnScreen()) {
        selectAllOnFocus = false;
        return;
    }
    textCtrl->SetFocus();
    if (selectAllOnFocus) {
        textCtrl->SelectAll();
        selectAllOnFocus = false;
    }
}

void KaTextCtrl::setBorder(int sides) {
    if (sides != 0 && border == 0) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &KaTextCtrl::onPaint, this);
    }
    border = sides;
}

void KaTextCtrl::setHeightBase(const BaseSize<int>& height) {
    updateScalableSize(scaledHeight, height);
    updatePPI();
}

void KaTextCtrl::setVerticalBorderBase(const BaseSize<int>& base) {
    if (!textItem)
        return;
    updateScalableBorderItem(textItem, base);
    Layout();
}

void KaTextCtrl::setPaddingLeftBase(const BaseSize<int>& padding) {
    updateScalableSpacer(paddingLeftItem, padding);
}

void KaTextCtrl::setFont(FontName font) {
    fontName = font;
    // A font sized per element style needs the layout and the tool tip redone after a change.
    if (Fonts::getInstance().getFontBase(fontName).getBaseSize().isStyled())
        enableElementStyleAutoUpdate(false);
    Fonts::getInstance().addWindow(textCtrl, fontName);
}

void KaTextCtrl::SetToolTip(const wxString& tip) {
    textCtrl->SetToolTip(tip);
    autoToolTip = false;
}

void KaTextCtrl::updateAutoToolTip() {
    if (!autoToolTip || !textCtrl)
        return;
    if (isPassword()) {
        // The value of a password field is never shown in clear.
        textCtrl->UnsetToolTip();
        return;
    }
    const wxString value = textCtrl->GetValue();
    const int available = textCtrl->GetSize().x;
    // A long value whose beginning alone is already wider than the control is not measured
    // whole.
    const std::size_t prefixLength = std::max<std::size_t>(256, std::max(available, 0));
    bool wider = value.length() > 2 * prefixLength &&
                 textCtrl->GetTextExtent(value.Left(prefixLength)).x > available;
    if (!wider)
        wider = textCtrl->GetTextExtent(value).x > available;
    if (wider)
        textCtrl->SetToolTip(value);
    else
        textCtrl->UnsetToolTip();
    Refresh();
}

void KaTextCtrl::updateSizes() {
    Layout();
    Refresh();
    updateAutoToolTip();
}

void KaTextCtrl::undo() {
    if (commandProcessor.CanUndo())
        commandProcessor.Undo();
}

void KaTextCtrl::redo() {
    if (commandProcessor.CanRedo())
        commandProcessor.Redo();
}

void KaTextCtrl::reset() {
    wipe();
    discardPendingStep();
    commandProcessor.ClearCommands();
}

void KaTextCtrl::wipe() {
    wxString value = textCtrl->GetValue();
    std::size_t units = 0;
    for (wxUniChar c : value)
        units += c.GetValue() > 0xFFFF ? 2 : 1;
    textCtrl->ChangeValue(wxString(wxUniChar('*'), units));
    textCtrl->ChangeValue(wxString());
    wipeString(value);
}

bool KaTextCtrl::Enable(bool enable) {
    enabled = enable;
    if (!enable)
        onFocusLost();
    textCtrl->SetEditable(enable);
    return true;
}

bool KaTextCtrl::AcceptsFocus() const {
    if (!textCtrl->IsEditable())
        return false;
    return wxPanel::AcceptsFocus();
}

wxSize KaTextCtrl::DoGetBestSize() const {
    wxSize size = wxPanel::DoGetBestSize();
    if (scaledHeight && *scaledHeight > size.y)
        size.y = *scaledHeight;
    return size;
}

void KaTextCtrl::onSysColourChanged(wxSysColourChangedEvent& event) {
    updateColours();
    event.Skip();
}

void KaTextCtrl::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    GuiUtils::drawBorderedRectangle(dc, wxRect(0, 0, size.x, size.y), GetBackgroundColour(), border,
                                    borderColour, 1);
}

void KaTextCtrl::openStep() {
    discardPendingStep();
    // A password field keeps no history, so it makes no copy of its value either.
    if (isPassword())
        return;
    pendingCommand =
        new KaTextCtrlCommand(this, textCtrl->GetValue(), textCtrl->GetInsertionPoint());
}

void KaTextCtrl::discardPendingStep() {
    delete pendingCommand;
    pendingCommand = nullptr;
}

void KaTextCtrl::onInput(wxCommandEvent& event) {
    if (!IsThisEnabled())
        return; // consumed: a disabled field tells its owner nothing
    if (event.GetEventType() == wxEVT_TEXT) {
        GlobalEventManager::registerCatcher(this, wxEVT_SET_FOCUS, false);
        changed = true;
        if (pendingCommand) {
            KaTextCtrlCommand* step = pendingCommand;
            pendingCommand = nullptr;
            if (isPassword()) {
                delete step;
            } else {
                step->setNewText(textCtrl->GetValue());
                step->setNewPosition(textCtrl->GetInsertionPoint());
                commandProcessor.Store(step);
            }
        }
    } else if (event.GetEventType() == wxEVT_TEXT_ENTER) {
        GlobalEventManager::deregisterCatcher(this, wxEVT_SET_FOCUS);
        changed = false;
    }
    event.Skip();
    updateAutoToolTip();
}

void KaTextCtrl::onFocusLost() {
    GlobalEventManager::deregisterCatcher(this, wxEVT_SET_FOCUS);
    if (textCtrl && changed && enterOnFocusLost) {
        auto* enter = new wxCommandEvent(wxEVT_TEXT_ENTER, GetId());
        GetEventHandler()->QueueEvent(enter);
    }
    changed = false;
}

bool KaTextCtrl::handleEvent(wxEvent& event) {
    if (event.GetEventType() == wxEVT_SET_FOCUS) {
        wxWindow* focus = wxWindow::FindFocus();
        if (focus != this && !GuiUtils::isChildOf(this, focus)) {
            onFocusLost();
            return true;
        }
        return false;
    }
    if (event.GetEventType() == wxEVT_KEY_DOWN && wxWindow::FindFocus() == textCtrl) {
        auto& key = static_cast<wxKeyEvent&>(event);
        const HotkeyManager* hotkeys = HotkeyManager::getInstance();
        for (const char* id : {KEYID_UNDO, KEYID_UNDO2})
            if (hotkeys->isHotkeyEvent(key, id)) {
                undo();
                return false;
            }
        for (const char* id : {KEYID_REDO, KEYID_REDO2, KEYID_REDO3})
            if (hotkeys->isHotkeyEvent(key, id)) {
                redo();
                return false;
            }
    }
    return true;
}

void KaTextCtrl::onKey(wxKeyEvent& event) {
    openStep();
    const int modifiers = event.GetModifiers();
    const int code = event.GetKeyCode();
    if (modifiers == wxMOD_ALT) {
        if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9) {
            numpadKeys.push_back(code);
            return; // swallowed
        }
        numpadKeys.clear();
    }
    if (modifiers == wxMOD_CONTROL && (code == 'A' || code == 'a')) {
        selectAll();
        return;
    }
    event.Skip();
}

void KaTextCtrl::onKeyUp(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ALT && !numpadKeys.empty()) {
        const bool combination = numpadKeys.size() > 1;
        const int code = GuiUtils::createKeyCodeOfNumpadCombination(numpadKeys);
        numpadKeys.clear();
        // A lone digit types nothing and is dropped.
        if (combination) {
            if (isTypableCodePoint(code))
                typeCharacter(code);
            return;
        }
    }
    event.Skip();
}

void KaTextCtrl::typeCharacter(int codePoint) {
    // Typed into the control as one key press: the step opens here and the text event of the
    // insertion completes it.
    openStep();
    textCtrl->WriteText(wxString(wxUniChar(static_cast<wxUint32>(codePoint))));
}
