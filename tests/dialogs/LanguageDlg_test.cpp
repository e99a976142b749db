/*
 * Drives the language choice as a user would, with real pointer and key input, and checks which
 * language comes out. Since open() blocks until the dialog ends, the steps on the shown dialog are
 * queued with CallAfter beforehand, and the results are read after open() has returned. A
 * selection id of -1 with an empty language means that nothing was chosen. The last test leaves
 * the dialog aside and covers the fall back to English for a language without a table.
 */
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "dialogs/LanguageDlg.h"
#include "prefs/LanguageTables.h"

#include "common/dialog_watchdog.h"
#include "common/gui_test_app.h"
#include "common/pointer_input.h"

#include <gtest/gtest.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

namespace {

using katest::centreOf;

class LanguageDlgTest : public ::testing::Test {
protected:
    /// Clicks the window with the real pointer and waits for the release.
    void click(wxWindow* window) { katest::clickAt(sim, centreOf(window)); }
    wxUIActionSimulator sim;
};

TEST_F(LanguageDlgTest, EachButtonShowsItsOwnLanguageInOrder) {
    LanguageDlg dialog;
    std::vector<std::string> labels;
    std::vector<int> ids;
    // Children come in the order in which they were added, so labels and ids are collected in
    // step: "Deutsch" belongs to 159, "English" to 173.
    for (wxWindow* child : dialog.getContentPanel()->GetChildren()) {
        if (auto* button = dynamic_cast<KaButton*>(child)) {
            labels.push_back(button->getLabelText().utf8_string());
            ids.push_back(button->GetId());
        }
    }
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Deutsch", "English", "Fran\u00e7ais", "Espa\u00f1ol",
                                        "Portugu\u00eas", "T\u00fcrk\u00e7e"}));
    EXPECT_EQ(ids, (std::vector<int>{159, 173, 212, 174, 310, 355}));
    EXPECT_FALSE(dialog.IsShown()) << "built hidden";
    EXPECT_EQ(dialog.getSelectionId(), -1);
    EXPECT_EQ(dialog.getSelection(), "") << "nothing is chosen before a button is pressed";
}

TEST_F(LanguageDlgTest, PressedButtonGivesItsLanguage) {
    struct Case {
        const char* label;
        int id;
        const char* language;
    };
    for (const Case& c : {Case{"English", 173, "en"}, Case{"T\u00fcrk\u00e7e", 355, "tr"}}) {
        SCOPED_TRACE(c.language);
        // A new dialog for each case, so that the choice of the first cannot be mistaken for that
        // of the second.
        LanguageDlg dialog;
        KaButton* button = dialog.findLanguageButton(c.language);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getLabelText(), wxString::FromUTF8(c.label));
        katest::DialogWatchdog watchdog;
        dialog.CallAfter([&] {
            ASSERT_TRUE(katest::showAndWait(&dialog));
            click(button);
        });
        EXPECT_EQ(dialog.open(), KaDialogBase::OK_CODE);
        // Shows that the click ended the dialog and the watchdog did not have to step in.
        EXPECT_FALSE(watchdog.fired);
        EXPECT_EQ(dialog.getSelectionId(), c.id);
        EXPECT_EQ(dialog.getSelection(), c.language);
    }
}

TEST_F(LanguageDlgTest, FirstButtonHasTheFocusAndReturnChoosesIt) {
    LanguageDlg dialog;
    katest::DialogWatchdog watchdog;
    dialog.CallAfter([&] {
        ASSERT_TRUE(katest::showAndWait(&dialog));
        KaButton* first = dialog.findLanguageButton("de");
        // Return chooses the button that has the focus, so the keys must wait for it.
        ASSERT_TRUE(katest::waitFor([first] { return wxWindow::FindFocus() == first; }));
        sim.Char(WXK_ESCAPE); // does not close the choice
        // The Escape has to be handled before the check, or the dialog would still be shown merely
        // because the key was waiting.
        katest::processEvents();
        EXPECT_TRUE(dialog.IsShown());
        sim.Char(WXK_RETURN);
    });
    EXPECT_EQ(dialog.open(), KaDialogBase::OK_CODE);
    EXPECT_EQ(dialog.getSelection(), "de");
}

TEST_F(LanguageDlgTest, DraggedByItsTextsWithoutChoosing) {
    LanguageDlg dialog;
    EXPECT_TRUE(dialog.isMoveable());
    std::vector<KaExtendedLabel*> texts;
    for (wxWindow* child : dialog.getContentPanel()->GetChildren())
        if (auto* label = dynamic_cast<KaExtendedLabel*>(child))
            texts.push_back(label);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->getLabelText(), "Please choose your language");
    EXPECT_EQ(texts[1]->getLabelText(), wxString::FromUTF8("Bitte w\u00e4hlen sie ihre Sprache"));
    // Declared outside the queued steps, which fill them by reference, because they are compared
    // after open() has returned.
    wxPoint before;
    wxPoint after;
    katest::DialogWatchdog watchdog;
    dialog.CallAfter([&] {
        ASSERT_TRUE(katest::showAndWait(&dialog));
        before = dialog.GetScreenPosition();
        KaButton* french = dialog.findLanguageButton("fr");
        // Taken before the drag; the later click is held back until the button lies 60 to the
        // right and 40 below this point.
        const wxPoint frenchBefore = centreOf(french);
        const wxPoint grab = centreOf(texts[1]);
        sim.MouseMove(grab);
        // The press must not come before the pointer has arrived, or it would land on something
        // other than the text.
        ASSERT_TRUE(katest::waitFor([grab] { return wxGetMousePosition() == grab; }));
        sim.MouseDown();
        ASSERT_TRUE(katest::waitFor([&] { return dialog.isBeingDragged(); }));
        const wxPoint to = grab + wxPoint(60, 40);
        sim.MouseMove(to);
        EXPECT_TRUE(katest::waitFor(
            [&] { return dialog.GetScreenPosition() == before + wxPoint(60, 40); }));
        sim.MouseUp();
        // The position is final only once the release has been handled; a click sent earlier could
        // still count as part of the drag.
        ASSERT_TRUE(katest::waitFor([&] { return !dialog.isBeingDragged(); }));
        after = dialog.GetScreenPosition();
        EXPECT_TRUE(dialog.IsShown()) << "a drag chooses nothing";
        EXPECT_EQ(dialog.getSelectionId(), -1);
        // The toolkit moves the window on the display at its next layout, after the position
        // it reports has changed: the click waits until the button is there.
        ASSERT_TRUE(
            katest::waitFor([&] { return centreOf(french) == frenchBefore + wxPoint(60, 40); }));
        // Ends the dialog, and shows that the buttons still work at the new place.
        click(french);
    });
    EXPECT_EQ(dialog.open(), KaDialogBase::OK_CODE);
    EXPECT_FALSE(watchdog.fired);
    EXPECT_EQ(after, before + wxPoint(60, 40));
    EXPECT_EQ(dialog.getSelection(), "fr");
}

TEST_F(LanguageDlgTest, CloseRequestChoosesNothing) {
    LanguageDlg dialog;
    katest::DialogWatchdog watchdog;
    dialog.CallAfter([&] {
        ASSERT_TRUE(katest::showAndWait(&dialog));
        // The argument false makes this a request that the dialog may refuse, unlike a forced
        // close.
        dialog.Close(false); // as the window manager's close button does
    });
    EXPECT_EQ(dialog.open(), KaDialogBase::CANCEL_CODE);
    EXPECT_FALSE(watchdog.fired);
    EXPECT_EQ(dialog.getSelectionId(), -1);
    EXPECT_EQ(dialog.getSelection(), "");
}

TEST_F(LanguageDlgTest, LanguageWithoutTableShowsEnglishAndIsLoggedOnce) {
    // With Turkish taken out and a one-entry English table put in, "OK" in the Turkish overlay can
    // come only from English.
    LanguageTables::unregisterTable("tr");
    LanguageTables::registerTable("en", [] {
        preferenceMap table;
        table["OK"] = "OK";
        return table;
    });
    // The capture starts before the first build, since that is the one expected to log.
    katest::LogCapture log;
    preferenceMap first = LanguageTables::buildOverlay("tr");
    preferenceMap second = LanguageTables::buildOverlay("tr");
    EXPECT_EQ(first["OK"], "OK");
    EXPECT_EQ(second["OK"], "OK");
    int lines = 0;
    for (const auto& entry : log.entries())
        lines += entry.text.find("tr") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1) << "the missing table is logged once";
    // Takes the small table out again, so that it does not stay registered for later tests.
    LanguageTables::unregisterTable("en");
}

} // namespace
