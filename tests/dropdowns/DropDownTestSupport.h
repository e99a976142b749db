#pragma once

// Shared pieces of the drop-down tests: a frame with a panel that counts the events a drop-down
// control sends it, a recorder of the popup's signals, key events as the toolkit delivers them
// (with their own time stamps), and the screen rectangle of a row of the popup and a real click
// on it.

#include "common/gui_test_app.h"
#include "controls/KaTextCtrl.h"
#include "dropdowns/DropDownCtrl.h"
#include "dropdowns/DropDownPopup.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/KaOptionPanel.h"
#include "pgf/PaintedOption.h"
#include "pgf/PaintedScope.h"
#include "pgf/PaintedSizer.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <vector>

namespace ddtest {

constexpr int CONTROL_ID = 4711;

/// Counts the popup's signals.
struct PopupRecorder {
    int hard = 0;
    int soft = 0;
    int clicks = 0;
    explicit PopupRecorder(DropDownPopup* popup) {
        // After the popup's own slot, so a click is counted once the popup has handled it.
        held += popup->getOptionPanel()->getCanvas()->connectKaCanvasAction(
            KaCanvasAction::LEFT_CLICK, &PopupRecorder::onClick, this);
        held += popup->connectDropDownPopupAction(DropDownPopupAction::HARD_SELECT,
                                                  &PopupRecorder::onHard, this);
        held += popup->connectDropDownPopupAction(DropDownPopupAction::SOFT_SELECT,
                                                  &PopupRecorder::onSoft, this);
        target = popup;
    }
    ~PopupRecorder() {
        target->getOptionPanel()->getCanvas()->disconnectKaCanvasAction(
            KaCanvasAction::LEFT_CLICK, &PopupRecorder::onClick, this);
        target->disconnectDropDownPopupAction(DropDownPopupAction::HARD_SELECT,
                                              &PopupRecorder::onHard, this);
        target->disconnectDropDownPopupAction(DropDownPopupAction::SOFT_SELECT,
                                              &PopupRecorder::onSoft, this);
    }
    SlotResult onHard(DropDownPopupActionSlotData) {
        ++hard;
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onClick(KaCanvasActionSlotData) {
        ++clicks;
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onSoft(DropDownPopupActionSlotData) {
        ++soft;
        return SlotResult::NEXT_SLOT;
    }
    DropDownPopup* target;
    ScopedConnections held;
};

/// A frame at a fixed place whose panel counts the text and abort events of the control id.
class DropDownFixture : public ::testing::Test {
protected:
    DropDownFixture() {
        frame = new wxFrame(nullptr, wxID_ANY, "drop-down", wxPoint(60, 60), wxSize(420, 400));
        panel = new wxPanel(frame, wxID_ANY);
        panel->Bind(
            wxEVT_TEXT,
            [this](wxCommandEvent& event) {
                ++texts;
                textObjects.push_back(event.GetEventObject());
                textStrings.push_back(event.GetString());
            },
            CONTROL_ID);
        panel->Bind(
            ABORT_DD_SELECTION, [this](wxCommandEvent&) { ++aborts; }, CONTROL_ID);
    }
    ~DropDownFixture() override { closeFrame(); }
    /// Destroys the frame with the control and its list. Fixtures that own options call it in
    /// their destructor: the options must outlive every row that shows them.
    void closeFrame() {
        if (!frame)
            return;
        frame->Destroy();
        frame = nullptr;
        katest::processEvents();
    }

    /// Places the control at the top left of the panel, 240 wide, and shows the frame.
    void placeAndShow(wxWindow* control) {
        control->SetSize(20, 20, 240, control->GetBestSize().y);
        ASSERT_TRUE(katest::showAndWait(frame));
    }

    /// A key as the toolkit hands it to the control's key hook.
    static wxKeyEvent key(int code, wxChar character = WXK_NONE, long time = 0,
                          bool control = false) {
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = code;
        event.m_uniChar = character;
        event.SetTimestamp(time);
        event.SetControlDown(control);
        return event;
    }
    /// Sends the key to the control's text field; true when the control consumed it (false:
    /// the key passes on).
    static bool press(DropDownCtrl* control, wxKeyEvent event) {
        event.SetEventObject(control->getTextCtrl());
        return control->getTextCtrl()->GetEventHandler()->ProcessEvent(event);
    }
    static bool type(DropDownCtrl* control, wxChar character, long time) {
        return press(control, key(wxToupper(character), character, time));
    }

    /// Waits until the control's list is on the screen. The toolkit finishes showing a window
    /// asynchronously; a list closed before that would count as shown again afterwards.
    static void waitOpen(DropDownCtrl* control) {
        ASSERT_TRUE(katest::waitFor([control] { return control->getPopup()->IsShownOnScreen(); }));
    }

    /// The abort events queued so far, once the pending events have been handled.
    int abortsAfterQueue() {
        katest::processEvents();
        return aborts;
    }

    wxFrame* frame;
    wxPanel* panel;
    int texts = 0;
    int aborts = 0;
    std::vector<wxObject*> textObjects;
    std::vector<wxString> textStrings;
};

/// The screen rectangle of the row of the option in an open popup; empty when it has none.
inline wxRect rowScreenRect(DropDownPopup* popup, const DropDownOption* option) {
    KaOptionCanvas* canvas = popup->getOptionPanel()->getCanvas();
    std::vector<PaintedScope> scopes;
    canvas->getSizer()->collect(scopes);
    for (const PaintedScope& scope : scopes) {
        auto* row = dynamic_cast<PaintedOption*>(scope.getReference().getPainted());
        if (!row || row->getOption() != option || scope.getId() != FULL_SCOPE_ID)
            continue;
        wxRect rect = scope.getRect();
        rect.SetPosition(canvas->ClientToScreen(rect.GetPosition() - canvas->getScrollPos()));
        return rect;
    }
    return wxRect();
}

/// Clicks the middle of the option's row in the open popup with the real pointer.
inline void clickRow(DropDownPopup* popup, const DropDownOption* option) {
    const wxRect rect = rowScreenRect(popup, option);
    ASSERT_FALSE(rect.IsEmpty()) << "the option has no row in view";
    const wxPoint centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
    wxUIActionSimulator sim;
    sim.MouseMove(centre);
    ASSERT_TRUE(katest::waitFor([centre] { return wxGetMousePosition() == centre; }));
    katest::processEvents();
    sim.MouseClick();
    ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
}

/// The option whose row is highlighted in the popup, or null.
inline DropDownOption* highlighted(DropDownPopup* popup) {
    for (PaintedOption* row : popup->getRows())
        if (row->isSelected())
            return row->getOption();
    return nullptr;
}

} // namespace ddtest
