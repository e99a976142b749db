// The questions of a project merge: the explanation, the identifier and the differences box.

#include "dialogs/FusionProjectDialogs.h"

#include "controls/KaCheckBox.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaLabel.h"
#include "controls/KaTextCtrl.h"
#include "data/AIDialog.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "gui/KaScrollPanel.h"
#include "gui/ScrollBar.h"
#include "gui/ScrollPanelWindow.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include "common/dialog_watchdog.h"
#include "common/english_texts.h"
#include "common/gui_test_app.h"
#include "common/language_texts.h"
#include "common/message_box.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

/// English texts, a fresh preference store and a project for the listed texts and dialogs.
class FusionProjectDialogsTest : public ::testing::Test {
protected:
    // The preference store is pointed at the temporary directory before the project is created.
    // What a test stores there, such as the "1" of the silenced explanation, therefore stays with
    // that test.
    FusionProjectDialogsTest() {
        Inits::setMainPrefs(wxString::FromUTF8(config.path().string()) + "/");
        project = ProjectRegistry::create();
    }
    // The project goes first and the store after it, and the global pointer is nulled so that
    // nothing can reach the deleted store. Pending events run here, in the body, while the texts
    // and the directory still exist: members are destroyed only after it.
    ~FusionProjectDialogsTest() override {
        ProjectRegistry::remove(project);
        delete mainPrefs;
        mainPrefs = nullptr;
        katest::processEvents();
    }
    /// Texts with notes short enough for one line.
    FusionProjectDifferenceDlg::TextDifferences texts(int count, const wxString& name = "Text") {
        // Names and notes count from 1: texts(3) gives "Text 1" with "Para 1" up to "Text 3" with
        // "Para 3". A count of 0 gives an empty list.
        FusionProjectDifferenceDlg::TextDifferences out;
        for (int i = 0; i < count; ++i)
            out.emplace_back(
                std::make_shared<Text>(
                    Converter::wxstr2kastr(wxString::Format("%s %d", name, i + 1)), project),
                wxString::Format("Para %d", i + 1));
        return out;
    }
    FusionProjectDifferenceDlg::DialogDifferences dialogs(int count) {
        // The entries share one name and one note, since the tests count the dialogs and do not
        // tell them apart.
        FusionProjectDifferenceDlg::DialogDifferences out;
        for (int i = 0; i < count; ++i)
            out.emplace_back(std::make_shared<AIDialog>(u"Dialogue", project), "Chat");
        return out;
    }
    /// Opens the differences box, runs the check on it once it shows and closes it by Escape;
    /// returns the box's answer.
    int inspectDifferences(const FusionProjectDifferenceDlg::TextDifferences& textList,
                           const FusionProjectDifferenceDlg::DialogDifferences& dialogList,
                           std::function<void(FusionProjectDifferenceDlg*)> check) {
        // The watchdog and the check have to be in place before showDifferences is called, because
        // that call comes back only with the box's answer.
        katest::DialogWatchdog watchdog;
        katest::whenMessageBoxShown([this, check](MessageDlg* box) {
            // Another kind of box is recorded as a failure but still gets its Escape, so the test
            // goes on instead of waiting on an open box.
            auto* differences = dynamic_cast<FusionProjectDifferenceDlg*>(box);
            EXPECT_NE(differences, nullptr);
            if (differences)
                check(differences);
            // A failed ASSERT inside the check leaves the check alone, so this line is reached in
            // that case too and the box closes.
            escape(box);
        });
        return FusionProjectDialogs::showDifferences(nullptr, textList, dialogList);
    }
    void escape(MessageDlg* box) { katest::pressEscape(sim, box); }
    static int rowHeight(FusionProjectDifferenceDlg* box) {
        // The first name's best height stands for one row. The box needs at least one name, as
        // front() of an empty list is undefined, and that name must be short enough for a single
        // line.
        return box->getNameLabels().front()->GetBestSize().y;
    }
    static std::vector<wxString> labelTexts(wxWindow* parent) {
        std::vector<wxString> out;
        // Looks at direct children only, in child order, so a header gives its column titles from
        // first to last. The unwrapped text keeps line breaks put in by the layout out of the
        // comparison.
        for (wxWindow* child : parent->GetChildren())
            if (auto* label = dynamic_cast<KaLabel*>(child))
                out.push_back(label->getUnwrappedText());
        return out;
    }
    /// The header panel right above the table in the box.
    static wxWindow* headerOf(KaScrollPanel* table) {
        // Walks the siblings in child order and remembers the last plain panel before the table.
        // With two tables in the box each one thus finds its own header; without a panel before it
        // the result is null.
        wxWindow* above = nullptr;
        for (wxWindow* child : table->GetParent()->GetChildren()) {
            if (child == table)
                return above;
            // Scroll panels are ruled out by type, so that a table standing earlier among the
            // siblings can't pass for a header, whatever its name.
            if (child->GetName() == "panel" && !dynamic_cast<KaScrollPanel*>(child))
                above = child;
        }
        return nullptr;
    }

    // Members are destroyed in reverse order: the project pointer is let go before the directory
    // and the texts.
    katest::EnglishTexts english;
    katest::TempDir config;
    std::shared_ptr<Project> project;
    wxUIActionSimulator sim;
};

TEST_F(FusionProjectDialogsTest, DifferencesBoxListsTextsAboveDialogsInTablesOfAtMostElevenRows) {
    // The cases lie on both sides of the limit: one row without a gap, a few rows with gaps,
    // exactly the eleven rows allowed, and far more than that.
    struct Case {
        const char* what;
        int texts;
        int dialogs;
        int shownRows; // the table's height in row heights (0: no text table)
    } const cases[] = {
        {"one text", 1, 0, 1},
        {"texts and dialogs", 3, 2, -1},
        {"eleven texts", 11, 0, 11},
        {"thirty texts", 30, 0, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto textList = texts(c.texts);
        const auto dialogList = dialogs(c.dialogs);
        // ASSERT macros need a function without a result. The lambda is one, so they can end the
        // check early while showDifferences still returns its answer.
        const int answer = inspectDifferences(textList, dialogList, [&](auto* box) {
            KaScrollPanel* textTable = box->getTextTable();
            ASSERT_NE(textTable, nullptr);
            EXPECT_EQ(box->getDialogTable() != nullptr, c.dialogs > 0);
            // One list holds the name labels of both tables: three texts and two dialogs make
            // five.
            EXPECT_EQ(box->getNameLabels().size(), std::size_t(c.texts + c.dialogs));
            wxWindow* header = headerOf(textTable);
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(labelTexts(header), (std::vector<wxString>{"Text", "Difference(s)"}));
            const int h = rowHeight(box);
            ASSERT_GT(h, 0);
            const int height = textTable->GetSize().y;
            // A single row has no gap, and from eleven texts on the cap leaves the gaps out, so a
            // plain multiple of the row height fits. With rows of 20 pixels one text takes 20,
            // three texts take 60 + 4 = 64, and eleven or thirty texts take 220. The -1 of the
            // mixed case leads to the other branch.
            if (c.shownRows > 0) {
                EXPECT_EQ(height, c.shownRows * h);
            } else {
                // Three rows with two gaps of 2 pixels.
                EXPECT_EQ(height, 3 * h + 2 * 2);
            }
            // From 11 rows on (ten gaps more than 11 row heights) the content is longer than
            // its view and scrolls.
            ScrollPanelWindow* content = textTable->getContentPanel();
            // Compares two truth values, so the test also fails when a table of fewer than eleven
            // texts scrolls.
            EXPECT_EQ(content->GetVirtualSize().y > content->GetClientSize().y, c.texts >= 11);
            if (KaScrollPanel* dialogTable = box->getDialogTable()) {
                EXPECT_GT(dialogTable->GetPosition().y, textTable->GetPosition().y);
                EXPECT_EQ(labelTexts(headerOf(dialogTable)),
                          (std::vector<wxString>{"AI Dialogue", "Difference(s)"}));
            }
        });
        EXPECT_EQ(answer, wxID_CANCEL) << "Escape answers Cancel";
    }
    // Only AI dialogs: one table, of dialogs.
    inspectDifferences({}, dialogs(1), [](auto* box) {
        EXPECT_EQ(box->getTextTable(), nullptr);
        EXPECT_NE(box->getDialogTable(), nullptr);
    });
}

TEST_F(FusionProjectDialogsTest, LongNamesAreCutWithTheirWholeNameAsTipAndLongNotesWrap) {
    // The short text comes first because rowHeight() measures the first name; the long one then
    // lies at index 1.
    FusionProjectDifferenceDlg::TextDifferences list = texts(1);
    // The run of 200 letters has no space to break at, so the name cannot be made to fit by
    // wrapping at words.
    const wxString longName(wxString("An interview with a very long name ") + wxString('x', 200));
    wxString longNote("From paragraph 3");
    for (int i = 0; i < 30; ++i)
        longNote += " and more words";
    list.emplace_back(std::make_shared<Text>(Converter::wxstr2kastr(longName), project), longNote);
    inspectDifferences(list, {}, [&](auto* box) {
        ASSERT_EQ(box->getNameLabels().size(), 2u);
        KaLabel* cut = box->getNameLabels()[1];
        // Both names are held to the same width, so the notes beside them start at one column
        // whatever the length of a name.
        EXPECT_EQ(cut->GetSize().x, 250) << "the scaled width at density 1";
        EXPECT_EQ(box->getNameLabels()[0]->GetSize().x, 250) << "a short name takes it too";
        EXPECT_EQ(cut->GetToolTipText(), longName);
        // The note beside the long name wraps onto more lines than one row.
        KaLabel* note = nullptr;
        // The note is found by its opening words in the unwrapped text, because a wrapped label's
        // own text may have a line break among them.
        for (wxWindow* child : box->getTextTable()->getContentPanel()->GetChildren())
            if (auto* label = dynamic_cast<KaLabel*>(child);
                label && label->getUnwrappedText().StartsWith("From paragraph 3"))
                note = label;
        ASSERT_NE(note, nullptr);
        // The note may get its final height in a later layout, so the check waits. The table's
        // height below is computed from that height and must be read after it.
        EXPECT_TRUE(katest::waitFor([&] { return note->GetSize().y > 2 * rowHeight(box); }))
            << note->GetSize().y;
        // The table counts the wrapped note's lines in its height, up to its eleven lines.
        EXPECT_EQ(box->getTextTable()->GetSize().y,
                  std::min(rowHeight(box) + 2 + note->GetSize().y,
                           FusionProjectDifferenceDlg::MAX_VISIBLE_ROWS * rowHeight(box)));
    });
}

TEST_F(FusionProjectDialogsTest, NamesWithAmpersandAndMarkupShowAsTyped) {
    // The native label reads "&" as a mnemonic marker: unescaped, "Q&A" showed as "QA".
    const wxString name = wxString::FromUTF8("Q&A <b>x</b> \xC3\xBC &amp; _y_");
    FusionProjectDifferenceDlg::TextDifferences textList;
    textList.emplace_back(std::make_shared<Text>(Converter::wxstr2kastr(name), project), "Para 1");
    FusionProjectDifferenceDlg::DialogDifferences dialogList;
    dialogList.emplace_back(std::make_shared<AIDialog>(Converter::wxstr2kastr(name), project),
                            "Chat");
    inspectDifferences(textList, dialogList, [&](auto* box) {
        ASSERT_EQ(box->getNameLabels().size(), 2u);
        for (KaLabel* label : box->getNameLabels()) {
            // GetLabelText() gives the label without its mnemonic markers. It equals the name only
            // if the ampersands were escaped when the label was set.
            EXPECT_EQ(label->GetLabelText(), name);
            EXPECT_EQ(label->GetToolTipText(), name) << "a tool tip reads no mnemonics";
        }
    });
}

TEST_F(FusionProjectDialogsTest, ExplanationIsCancelledByEscapeAndOnceSilencedAnswersAtOnce) {
    {
        // Each box gets a block of its own, so the first watchdog is gone before the second one
        // starts.
        katest::DialogWatchdog watchdog;
        katest::whenMessageBoxShown([this](MessageDlg* box) {
            EXPECT_EQ(box->getTextLabels().front()->getLabelText(), "Project merge");
            EXPECT_NE(box->getNeverShowAgainBox(), nullptr);
            escape(box);
        });
        EXPECT_EQ(FusionProjectDialogs::showExplanationDialog(nullptr), wxID_CANCEL);
    }
    {
        katest::DialogWatchdog watchdog;
        katest::whenMessageBoxShown([](MessageDlg* box) {
            // The box has to be ticked before ok(), which answers the dialog. The earlier Escape
            // left it unticked, which is why the explanation shows a second time.
            box->getNeverShowAgainBox()->setChecked(true);
            box->ok();
        });
        EXPECT_EQ(FusionProjectDialogs::showExplanationDialog(nullptr), wxID_OK);
    }
    EXPECT_EQ(mainPrefs->GetPref(PREFID_FUSION_PROJECT_HINT), "1");
    // Taken after both boxes were built, so an unchanged count proves that the third call built
    // none. That call has no watchdog or check, as no box is expected, and it answers OK so that a
    // caller goes on as if the user had agreed.
    const int built = KaDialogBase::getCreatedCount();
    EXPECT_EQ(FusionProjectDialogs::showExplanationDialog(nullptr), wxID_OK);
    EXPECT_EQ(KaDialogBase::getCreatedCount(), built) << "no box once silenced";
}

// The merge explanation shows the sentence with its literal percent sign as the table has it
// ("%100" in Turkish, "100%" in Portuguese): the box never formats it.
TEST_F(FusionProjectDialogsTest, ExplanationShowsTheLiteralPercentSignUnchanged) {
    for (const char* language : {"tr", "pt"}) {
        SCOPED_TRACE(language);
        // Lives for one round of the loop. The sentence has to be read after it, or it would come
        // from the English texts of the fixture.
        const katest::LanguageTexts texts(language);
        const wxString sentence = uiText("FUSION_PROJECT_INFO_2");
        // Makes sure that the table's sentence holds the percent sign at all; without it the
        // comparison below would prove nothing.
        ASSERT_TRUE(sentence.Contains(std::string(language) == "tr" ? "%100" : "100%"));
        katest::DialogWatchdog watchdog;
        katest::whenMessageBoxShown([&](MessageDlg* box) {
            bool shown = false;
            // The sentence may stand in any of the labels, but one of them has to match it as a
            // whole.
            for (const KaExtendedLabel* label : box->getTextLabels())
                shown = shown || label->getLabelText() == sentence;
            EXPECT_TRUE(shown);
            // Cancelling does not silence the explanation, so it shows again for the second
            // language.
            escape(box);
        });
        EXPECT_EQ(FusionProjectDialogs::showExplanationDialog(nullptr), wxID_CANCEL);
    }
}

TEST_F(FusionProjectDialogsTest, IdentifierFieldHasTheFocusEnterConfirmsAndCancelKeeps) {
    // The result type is spelled out because the two returns, a field pointer and nullptr, would
    // otherwise not agree on one type.
    const auto fieldOf = [](MessageDlg* box) -> KaTextCtrl* {
        for (wxWindow* child : box->getControlPanel()->GetChildren())
            if (auto* field = dynamic_cast<KaTextCtrl*>(child))
                return field;
        return nullptr;
    };
    struct Case {
        const char* what;
        wxString typed; // replaces the field's text; then Enter (or Cancel)
        bool cancel;
        // An emptied field is a valid answer and comes back as an empty string with OK. Line
        // breaks vanish without a space in their place: "one\ntwo\r\n" becomes "onetwo".
        kastr expected;
    } const cases[] = {
        {"typed and Enter", "Study B", false, u"Study B"},
        {"emptied", "", false, u""},
        {"cancelled", "Other", true, u"interview"},
        {"line breaks dropped", "one\ntwo\r\n", false, u"onetwo"},
        {"very long", wxString('i', 10000), false, kastr(10000, u'i')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        katest::DialogWatchdog watchdog;
        katest::whenMessageBoxShown([&, this](MessageDlg* box) {
            EXPECT_EQ(box, FusionProjectDialogs::getShownIdentificatorDialog());
            KaTextCtrl* field = fieldOf(box);
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->GetValue(), "interview") << "the proposal";
            ASSERT_TRUE(katest::waitFor([field] {
                // The focus may lie on a window inside the field, so the search climbs from the
                // focused window through its parents.
                for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
                    if (w == field)
                        return true;
                return false;
            })) << "the field has the focus after showing";
            field->changeValue(c.typed);
            if (c.cancel) {
                box->cancel();
                return;
            }
            // The simulated key goes to whatever has the focus, so it may be sent only after the
            // wait above.
            sim.Char(WXK_RETURN);
        });
        // The string carries the proposal in and the answer out, and is set anew for each case.
        // After Cancel it must still hold "interview", although the field already read "Other".
        kastr identificator = u"interview";
        const int answer = FusionProjectDialogs::showIdentificatorDialog(nullptr, identificator);
        EXPECT_EQ(answer, c.cancel ? wxID_CANCEL : wxID_OK);
        EXPECT_TRUE(identificator == c.expected);
    }
}

} // namespace

namespace {

// The paragraph number stays on the line of its note, in every language, and every row of a
// short table shows whole: the note used to break before its number at the width the toolkit
// gave it, and the table, sized for one-line rows, hid the number and showed a scroll bar.
TEST_F(FusionProjectDialogsTest, AParagraphNoteStaysOnOneLineAndEveryRowShowsWhole) {
    for (const char* language : {"en", "de", "es", "fr", "pt", "tr"}) {
        SCOPED_TRACE(language);
        // This local name hides the fixture's texts() helper, so the list is built by hand here.
        katest::LanguageTexts texts(language);
        FusionProjectDifferenceDlg::TextDifferences list;
        // One, two and four digits, so that the note is tried at different widths.
        for (int paragraph : {3, 12, 1234}) {
            wxString note = uiText("FUSION_PROJECT_DIFFERENCE_PARA");
            // Replaces the first placeholder only and returns the number of replacements; a note
            // without "%d" gives 0 and ends the test.
            ASSERT_TRUE(note.Replace("%d", wxString::Format("%d", paragraph), false));
            list.emplace_back(
                std::make_shared<Text>(
                    Converter::wxstr2kastr(wxString::Format("Interview %d", paragraph)), project),
                note);
        }
        inspectDifferences(list, {}, [&](auto* box) {
            const std::vector<KaLabel*>& notes = box->getNoteLabels();
            ASSERT_EQ(notes.size(), list.size());
            const int line = rowHeight(box);
            for (KaLabel* note : notes) {
                const std::string what = note->getUnwrappedText().utf8_string();
                // The label's own text holds the line breaks that wrapping puts in. Being equal to
                // the unwrapped text means that the note was not broken.
                EXPECT_EQ(note->GetLabel().utf8_string(), what) << "wrapped";
                EXPECT_EQ(note->GetSize().y, line) << what;
            }
            // The notes' head stands over the notes.
            KaScrollPanel* table = box->getTextTable();
            // Collects the column titles from left to right: index 0 stands over the names, index
            // 1 over the notes.
            std::vector<KaLabel*> heads;
            for (wxWindow* child : headerOf(table)->GetChildren())
                if (auto* head = dynamic_cast<KaLabel*>(child))
                    heads.push_back(head);
            ASSERT_EQ(heads.size(), 2u);
            // The title and the note have different parents, so their plain positions can't be
            // compared; screen positions can.
            EXPECT_EQ(heads[1]->GetScreenPosition().x, notes.front()->GetScreenPosition().x);
            // Three one-line rows with two gaps, nothing to scroll.
            EXPECT_EQ(table->GetSize().y, 3 * line + 2 * 2);
            ScrollPanelWindow* content = table->getContentPanel();
            EXPECT_LE(content->GetVirtualSize().y, content->GetClientSize().y);
        });
    }
}

} // namespace
