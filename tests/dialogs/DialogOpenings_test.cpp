// What an opening of a dialog, file chooser or menu does to what was shown before it: the tooltip
// under the pointer goes from the screen (read from the display), and the popups that close on a
// click outside close when the opening takes the user elsewhere, except the one that holds the
// opening window.
#include "dialogs/DialogOpenings.h"
#include "dialogs/KaDialogShells.h"
#include "dialogs/KaMenuPopup.h"
#include "dialogs/MessageDlg.h"
#include "gui/InnerScope.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/KaOptionPanel.h"
#include "pgf/PaintedScope.h"
#include "pgf/PaintedSizer.h"

#include "common/dialog_watchdog.h"
#include "common/focused_window.h"
#include "common/gui_test_app.h"
#include "common/message_box.h"
#include "common/pointer_input.h"
#include "common/window_pixels.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

/// A frame with a button whose tooltip the pointer brings up. The button sits on a panel: a
/// frame's only child fills the frame, and the pointer could not be moved off the button.
class DialogOpeningsTest : public ::testing::Test {
public:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "openings", wxPoint(60, 60), wxSize(700, 560));
        auto* panel = new wxPanel(frame);
        button = new wxButton(panel, wxID_ANY, "tip", wxPoint(40, 40), wxSize(160, 40));
        button->SetToolTip("A tooltip that must not cover what opens next");
        ASSERT_TRUE(katest::showAndWait(frame));
        ASSERT_TRUE(katest::waitUntilDrawn(frame));
        // Only a pointer that leaves the button enters it again, which gives a tooltip taken
        // when a dialog opened back.
        ASSERT_FALSE(button->GetScreenRect().Contains(awayFromButton()))
            << "the pointer cannot leave the button";
    }
    void TearDown() override {
        for (wxWindow* window : popups)
            window->Destroy();
        frame->Destroy();
        katest::processEvents();
    }

    /// A point on the frame beside the button.
    wxPoint awayFromButton() const { return katest::centreOf(frame) + wxPoint(0, 150); }

    /// Brings the button's tooltip up with the real pointer and returns its rectangle on the
    /// screen and what the display shows there.
    std::pair<wxRect, wxImage> showTooltip() {
        katest::letKeyboardFollowPointer();
        const wxPoint away = awayFromButton();
        sim.MouseMove(away);
        EXPECT_TRUE(katest::waitFor([away] { return wxGetMousePosition() == away; }));
        const wxPoint on = katest::centreOf(button);
        sim.MouseMove(on);
        EXPECT_TRUE(katest::waitFor([on] { return wxGetMousePosition() == on; }));
        std::vector<wxRect> shown;
        EXPECT_TRUE(katest::waitFor([&shown] {
            return !(shown = katest::mappedTooltipWindows()).empty();
        })) << "the tooltip did not come up";
        if (shown.empty())
            return {};
        // Drawn once the display shows more than one colour in it.
        wxImage image;
        katest::waitFor([&] {
            image = katest::screenImage(shown.front());
            return katest::differingPixelCount(image, wxImage(image.GetSize(), true)) > 0;
        });
        return {shown.front(), image};
    }

    /// Whether the tooltip has gone: no tooltip window mapped, and the display shows something
    /// else than the tooltip where it was.
    static bool tooltipGone(const std::pair<wxRect, wxImage>& tooltip) {
        if (!katest::mappedTooltipWindows().empty())
            return false;
        const wxImage now = katest::screenImage(tooltip.first);
        return katest::differingPixelCount(now, tooltip.second) > 0;
    }

    KaPopupWindow* newPopup(wxTopLevelWindow* parent, const wxPoint& at) {
        auto* popup = new KaPopupWindow(parent);
        popup->SetSize(160, 120);
        popups.push_back(popup);
        popup->open(at);
        EXPECT_TRUE(katest::showAndWait(popup));
        // Under a window manager the toolkit maps a window first shown only once the manager
        // has told the sizes of its frame; a hiding before then would be undone.
        if (std::getenv("KA_WINDOW_MANAGER")) {
            EXPECT_TRUE(katest::windowManagerRoundTrip());
        }
        EXPECT_TRUE(katest::waitUntilDrawn(popup));
        return popup;
    }

    wxFrame* frame = nullptr;
    wxButton* button = nullptr;
    std::vector<wxWindow*> popups;
    wxUIActionSimulator sim;
};

/// Runs `check` once the modal window shows (from a timer, which runs inside its loop), then
/// closes it.
struct InsideModal : wxTimer {
    InsideModal(std::function<bool()> shown, std::function<void()> check,
                std::function<void()> close)
        : shown(std::move(shown)), check(std::move(check)), close(std::move(close)) {
        Start(20);
    }
    void Notify() override {
        if (done || !shown())
            return;
        done = true;
        Stop();
        check();
        close();
    }
    std::function<bool()> shown;
    std::function<void()> check;
    std::function<void()> close;
    bool done = false;
};

TEST_F(DialogOpeningsTest, TheTooltipGoesWhenADialogAFileChooserOrAMenuOpens) {
    katest::DialogWatchdog watchdog;
    struct Case {
        const char* name;
        std::function<void(DialogOpeningsTest&, const std::pair<wxRect, wxImage>&)> open;
    };
    const Case cases[] = {
        {"the program's message box",
         [](DialogOpeningsTest& t, const std::pair<wxRect, wxImage>& tip) {
             bool seen = false;
             InsideModal inside([] { return katest::shownMessageBox() != nullptr; },
                                [&] {
                                    seen = true;
                                    EXPECT_TRUE(katest::waitFor([&] { return tooltipGone(tip); }))
                                        << "the tooltip stays over the message box";
                                },
                                [] { katest::shownMessageBox()->ok(); });
             MessageDlg::notify(t.frame, "The message after the file chooser");
             EXPECT_TRUE(seen);
         }},
        {"the file chooser",
         [](DialogOpeningsTest& t, const std::pair<wxRect, wxImage>& tip) {
             wxFileDialog chooser(t.frame, "Export the text as SRT", "", "text.srt", "*.srt",
                                  wxFD_SAVE);
             bool seen = false;
             InsideModal inside([&chooser] { return chooser.IsShown(); },
                                [&] {
                                    seen = true;
                                    EXPECT_TRUE(katest::waitFor([&] { return tooltipGone(tip); }))
                                        << "the tooltip stays over the file chooser";
                                },
                                [&chooser] { chooser.EndModal(wxID_CANCEL); });
             chooser.ShowModal();
             EXPECT_TRUE(seen);
         }},
        {"a menu",
         [](DialogOpeningsTest& t, const std::pair<wxRect, wxImage>& tip) {
             wxEvtHandler commands;
             auto* menu = new KaMenuPopup(t.frame, &commands);
             t.popups.push_back(menu);
             menu->addMenuItem("Export the text as SRT", wxID_ANY, wxString());
             menu->open(wxPoint(420, 300));
             ASSERT_TRUE(katest::showAndWait(menu));
             EXPECT_TRUE(katest::waitFor([&] { return tooltipGone(tip); }))
                 << "the tooltip stays beside the menu";
             menu->close();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tip = showTooltip();
        ASSERT_FALSE(tip.first.IsEmpty());
        c.open(*this, tip);
        katest::processEvents();
    }
    EXPECT_FALSE(watchdog.fired);
}

// The pointer comes to rest on the button and a dialog opens before the button's tooltip comes
// up: no tooltip comes up over the dialog while it is open (watched for a while: the toolkit's
// delay is well below it), and once the pointer enters the button again after the dialog has
// closed, the button's tooltip comes up again.
TEST_F(DialogOpeningsTest, NoTooltipComesUpBehindADialogThatOpenedBeforeIt) {
    katest::DialogWatchdog watchdog;
    katest::letKeyboardFollowPointer();
    const wxPoint away = awayFromButton();
    sim.MouseMove(away);
    ASSERT_TRUE(katest::waitFor([away] { return wxGetMousePosition() == away; }));
    ASSERT_TRUE(katest::mappedTooltipWindows().empty());
    const wxPoint on = katest::centreOf(button);
    sim.MouseMove(on);
    ASSERT_TRUE(katest::waitFor([on] { return wxGetMousePosition() == on; }));
    katest::processEvents();
    bool seen = false;
    std::vector<wxRect> cameUp;
    InsideModal inside([] { return katest::shownMessageBox() != nullptr; },
                       [&] {
                           seen = true;
                           katest::waitFor(
                               [&] { return !(cameUp = katest::mappedTooltipWindows()).empty(); },
                               std::chrono::seconds(2));
                       },
                       [] { katest::shownMessageBox()->ok(); });
    MessageDlg::notify(frame, "The message after the file chooser");
    EXPECT_TRUE(seen);
    EXPECT_TRUE(cameUp.empty()) << "a tooltip came up behind the dialog";

    sim.MouseMove(away);
    ASSERT_TRUE(katest::waitFor([away] { return wxGetMousePosition() == away; }));
    katest::processEvents();
    EXPECT_TRUE(katest::waitFor([] { return katest::mappedTooltipWindows().empty(); }));
    sim.MouseMove(on);
    ASSERT_TRUE(katest::waitFor([on] { return wxGetMousePosition() == on; }));
    EXPECT_TRUE(katest::waitFor([] { return !katest::mappedTooltipWindows().empty(); }))
        << "the button's tooltip is gone for good";
    EXPECT_FALSE(watchdog.fired);
}

// While a modal dialog is open, the pointer comes to rest on a window of the main window beside
// it that was not under the pointer when the dialog opened: no tooltip comes up for it (watched
// for a while), and once the dialog has closed, the window's tooltip comes up again.
TEST_F(DialogOpeningsTest, NoTooltipComesUpOutsideAModalDialogWhileItIsOpen) {
    katest::DialogWatchdog watchdog;
    // In a corner, beside the dialog centred on the frame.
    auto* corner =
        new wxButton(button->GetParent(), wxID_ANY, "corner", wxPoint(20, 480), wxSize(120, 40));
    corner->SetToolTip("A tooltip that must not come up beside the dialog");
    ASSERT_TRUE(katest::waitUntilDrawn(frame));
    katest::letKeyboardFollowPointer();
    const wxPoint away = awayFromButton();
    sim.MouseMove(away);
    ASSERT_TRUE(katest::waitFor([away] { return wxGetMousePosition() == away; }));
    ASSERT_TRUE(katest::waitFor([] { return katest::mappedTooltipWindows().empty(); }));
    const wxPoint on = katest::centreOf(corner);
    bool seen = false;
    bool pointed = false;
    std::vector<wxRect> cameUp;
    InsideModal inside(
        [] { return katest::shownMessageBox() != nullptr; },
        [&] {
            seen = true;
            ASSERT_FALSE(
                katest::shownMessageBox()->getDialogWindow()->GetScreenRect().Contains(on));
            sim.MouseMove(on);
            pointed = katest::waitFor([on] { return wxGetMousePosition() == on; });
            katest::waitFor([&] { return !(cameUp = katest::mappedTooltipWindows()).empty(); },
                            std::chrono::seconds(2));
        },
        [] { katest::shownMessageBox()->ok(); });
    MessageDlg::notify(frame, "A notice beside the button");
    EXPECT_TRUE(seen);
    EXPECT_TRUE(pointed);
    EXPECT_TRUE(cameUp.empty()) << "a tooltip came up beside the dialog";

    sim.MouseMove(away);
    ASSERT_TRUE(katest::waitFor([away] { return wxGetMousePosition() == away; }));
    EXPECT_TRUE(katest::waitFor([] { return katest::mappedTooltipWindows().empty(); }));
    sim.MouseMove(on);
    ASSERT_TRUE(katest::waitFor([on] { return wxGetMousePosition() == on; }));
    EXPECT_TRUE(katest::waitFor([] { return !katest::mappedTooltipWindows().empty(); }))
        << "the corner button's tooltip is gone for good";
    EXPECT_FALSE(watchdog.fired);
}

// As in a panel's menu: the pointer rests on a menu item until its tooltip shows, the item is
// clicked, and the command it sends opens a file chooser: no tooltip shows while the chooser is
// open.
TEST_F(DialogOpeningsTest, NoTooltipShowsOverAFileChooserAMenuItemOpened) {
    katest::DialogWatchdog watchdog;
    katest::letKeyboardFollowPointer();
    wxEvtHandler commands;
    auto* menu = new KaMenuPopup(frame, &commands);
    popups.push_back(menu);
    Painted* item = menu->addMenuItem("Export as SRT", wxID_ANY, "Exports the text as subtitles");
    const int itemId = item->getBusinessId();
    bool seen = false;
    std::vector<wxRect> shownOverChooser;
    commands.Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
        if (event.GetId() != itemId)
            return;
        wxFileDialog chooser(frame, "Export the text as SRT", "", "text.srt", "*.srt", wxFD_SAVE);
        InsideModal inside(
            [&chooser] { return chooser.IsShown(); },
            [&] {
                seen = true;
                katest::waitFor(
                    [&] { return !(shownOverChooser = katest::mappedTooltipWindows()).empty(); },
                    std::chrono::seconds(2));
            },
            [&chooser] { chooser.EndModal(wxID_CANCEL); });
        chooser.ShowModal();
    });
    menu->open(wxPoint(300, 200));
    ASSERT_TRUE(katest::showAndWait(menu));
    KaOptionCanvas* canvas = menu->getOptionPanel()->getCanvas();
    // Under a window manager the toolkit maps the menu once the manager has told the sizes of its
    // frame, and the display has it where it opened once it has been drawn there: until then the
    // pointer moved onto an item would miss it.
    if (std::getenv("KA_WINDOW_MANAGER")) {
        ASSERT_TRUE(katest::windowManagerRoundTrip());
    }
    ASSERT_TRUE(katest::waitUntilDrawn(menu));
    std::optional<wxRect> rect;
    ASSERT_TRUE(katest::waitFor([&] {
        std::vector<PaintedScope> scopes;
        canvas->getSizer()->collect(scopes);
        for (const PaintedScope& scope : scopes)
            if (scope.getReference().getPainted() == item && scope.getId() == FULL_SCOPE_ID)
                rect = wxRect(canvas->virtualToScreenPos(scope.getRect().GetPosition()),
                              scope.getRect().GetSize());
        return rect.has_value();
    }));
    const wxPoint on = rect->GetPosition() + wxPoint(rect->width / 2, rect->height / 2);
    sim.MouseMove(on - wxPoint(0, 2));
    ASSERT_TRUE(katest::waitFor([&] { return wxGetMousePosition() == on - wxPoint(0, 2); }));
    sim.MouseMove(on);
    ASSERT_TRUE(katest::waitFor([on] { return wxGetMousePosition() == on; }));
    ASSERT_TRUE(katest::waitFor([] { return !katest::mappedTooltipWindows().empty(); }))
        << "the item's tooltip did not come up";
    sim.MouseClick();
    ASSERT_TRUE(katest::waitFor([&] { return seen; })) << "the chooser did not open";
    EXPECT_TRUE(shownOverChooser.empty()) << "a tooltip shows over the file chooser";
    EXPECT_FALSE(watchdog.fired);
}

TEST_F(DialogOpeningsTest, PopupsCloseWhenAnOpeningTakesTheUserElsewhere) {
    katest::DialogWatchdog watchdog;
    struct Case {
        const char* name;
        // Opens something while the popup shows; returns whether the popup showed meanwhile.
        std::function<bool(DialogOpeningsTest&, KaPopupWindow*)> open;
        bool popupStays;
    };
    const Case cases[] = {
        {"a message box over the main window",
         [](DialogOpeningsTest& t, KaPopupWindow* popup) {
             bool shownUnder = true;
             InsideModal inside([] { return katest::shownMessageBox() != nullptr; },
                                [&] { shownUnder = popup->IsShown(); },
                                [] { katest::shownMessageBox()->ok(); });
             MessageDlg::notify(t.frame, "A notice");
             return shownUnder;
         },
         false},
        {"a message box the popup opens over itself",
         [](DialogOpeningsTest&, KaPopupWindow* popup) {
             bool shownUnder = false;
             InsideModal inside([] { return katest::shownMessageBox() != nullptr; },
                                [&] { shownUnder = popup->IsShown(); },
                                [] { katest::shownMessageBox()->ok(); });
             MessageDlg::notify(popup, "A question of the popup");
             return shownUnder;
         },
         true},
        {"a toolkit's modal dialog",
         [](DialogOpeningsTest& t, KaPopupWindow* popup) {
             wxFileDialog chooser(t.frame, "Choose a file", "", "", "*", wxFD_OPEN);
             bool shownUnder = true;
             InsideModal inside([&chooser] { return chooser.IsShown(); },
                                [&] { shownUnder = popup->IsShown(); },
                                [&chooser] { chooser.EndModal(wxID_CANCEL); });
             chooser.ShowModal();
             return shownUnder;
         },
         false},
        {"a dialog shown activated",
         [](DialogOpeningsTest&, KaPopupWindow* popup) {
             KaNonOwnedDialog dialog(wxID_ANY, "settings");
             dialog.SetSize(200, 150);
             dialog.open();
             const bool shownUnder = popup->IsShown();
             dialog.close();
             return shownUnder;
         },
         false},
        {"another popup",
         [](DialogOpeningsTest& t, KaPopupWindow* popup) {
             KaPopupWindow* other = t.newPopup(t.frame, wxPoint(420, 300));
             const bool shownUnder = popup->IsShown();
             other->close();
             return shownUnder;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaPopupWindow* popup = newPopup(frame, wxPoint(300, 200));
        EXPECT_EQ(c.open(*this, popup), c.popupStays);
        katest::processEvents();
        EXPECT_EQ(popup->IsShown(), c.popupStays);
        if (popup->IsShown())
            popup->close();
        katest::processEvents();
    }
    EXPECT_FALSE(watchdog.fired);
}

} // namespace
