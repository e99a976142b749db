#pragma once

#include "gui/GlobalEventManager.h"
#include "gui/PPISupport.h"

#include <wx/cmdproc.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <vector>

class KaTextCtrl;
class wxPaintEvent;
class wxSysColourChangedEvent;
enum class FontName;

/// One undo step of a text field: the whole value and the caret before a key press and after
/// the change it made.
class KaTextCtrlCommand : public wxCommand {
public:
    KaTextCtrlCommand(KaTextCtrl* field, const wxString& oldText, long oldPosition);
    ~KaTextCtrlCommand() override;
    bool Do() override;
    bool Undo() override;
    void setNewText(const wxString& text) { newText = text; }
    void setNewPosition(long position) { newPosition = position; }

private:
    long oldPosition;
    long newPosition = 0;
    wxString oldText;
    wxString newText;
    KaTextCtrl* textCtrl;
};

/// The single-line text input of the program: a padded, borderless native text control on a
/// panel that paints its own frame. It keeps its own undo history (one step per key press that
/// changed the text) driven by the undo and redo hotkeys while its inner control has the focus;
/// a password field keeps none and shows no automatic tool tip. When the field loses the focus
/// after a change it posts `wxEVT_TEXT_ENTER` to itself (commit on focus loss). Ctrl+A selects
/// all; Alt plus keypad digits types the character with that decimal code. Owners listen to
/// `wxEVT_TEXT` and `wxEVT_TEXT_ENTER`. GUI thread only.
class KaTextCtrl : public wxPanel, public GlobalEventCatcher, public PPISupport {
public:
    KaTextCtrl(wxWindow* parent, int id, const wxString& value = wxString(), long style = 0);
    ~KaTextCtrl() override;

    virtual void onFocusLost();
    virtual void onInput(wxCommandEvent& event);
    virtual void onKey(wxKeyEvent& event);
    virtual void onKeyUp(wxKeyEvent& event);
    virtual void onSysColourChanged(wxSysColourChangedEvent& event);
    bool handleEvent(wxEvent& event) override;
    virtual wxString GetValue() const;
    virtual void SetToolTip(const wxString& tip);
    void updateSizes() override;

    /// Sets the value with a text event (marks the field as changed).
    void setValue(const wxString& value);
    /// Sets the value without any event, change mark or undo step.
    void changeValue(const wxString& value);
    void selectAll();
    bool isPassword() const;
    void setFocus(bool selectAll);
    /// The focus (and the selection) 100 ms later, unless the field is no longer shown by then.
    void setDelayedFocus(bool selectAll);
    void SetFocus() override { setDelayedFocus(true); }
    /// A delayed focus is still to come.
    bool isFocusPending() const { return focusTimer.IsRunning(); }
    void setEnterOnFocusLost(bool value) { enterOnFocusLost = value; }
    void setBorder(int sides);
    void setHeightBase(const BaseSize<int>& height);
    void setVerticalBorderBase(const BaseSize<int>& border);
    void setPaddingLeftBase(const BaseSize<int>& padding);
    void setFont(FontName font);
    void undo();
    void redo();
    /// Wipes the value and empties the history.
    void reset();
    /// Overwrites the value with "*" characters, then empties it; no events; keeps the history.
    void wipe();
    /// Shows the whole value as tool tip when it is wider than the inner control (never for a
    /// password field).
    void updateAutoToolTip();

    bool Enable(bool enable = true) override;
    bool IsThisEnabled() const override { return enabled; }
    bool AcceptsFocus() const override;
    bool AcceptsFocusFromKeyboard() const override { return AcceptsFocus(); }

    bool isChanged() const { return changed; }
    const wxCommandProcessor& getHistory() const { return commandProcessor; }

    /// The native control; owners work on it directly (validators, focus, style).
    wxTextCtrl* textCtrl = nullptr;

protected:
    wxSize DoGetBestSize() const override;

private:
    void layoutComponents();
    void connectComponents();
    void updateColours();
    void onPaint(wxPaintEvent& event);
    void onTimer(wxTimerEvent& event);
    /// Opens the step of a key press (none for a password field).
    void openStep();
    void discardPendingStep();
    void typeCharacter(int codePoint);

    int* scaledHeight = nullptr;
    wxSizerItem* paddingLeftItem = nullptr;
    wxSizerItem* paddingRightItem = nullptr;
    wxSizerItem* textItem = nullptr;
    wxCommandProcessor commandProcessor{-1};
    KaTextCtrlCommand* pendingCommand = nullptr;
    FontName fontName;
    bool changed = false;
    bool enabled = true;
    bool autoToolTip = true;
    wxColour borderColour;
    std::vector<int> numpadKeys;
    int border = 0;
    bool selectAllOnFocus = false;
    wxTimer focusTimer;
    bool enterOnFocusLost = true;
};
