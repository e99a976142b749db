// The upload dialog in a real window: the file list without duplicates, its rows and their
// remove icons, the model preselection, the stored options and the word list, a logout while it
// is open. The toolkit's file chooser is replaced by one that returns prepared paths.
#include "dialogs/upload/RynUploadDlg.h"

#include "dropdowns/DropDownCtrl.h"
#include "editor/Editor.h"
#include "entityrows/PaintedRynFile.h"
#include "filekinds/FileDialogResult.h"
#include "gui/DropDownOption.h"
#include "gui/GuiSizes.h"
#include "gui/ScrollBar.h"
#include "pgf/KaCanvasPanel.h"
#include "services/Credentials.h"
#include "utils/PrefIds.h"

#include "common/canvas_rows.h"
#include "dialogs/account/AccountTestSupport.h"

#include <wx/settings.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace {

using TsPosition = RynJobOptions::TsPosition;
using PauseType = RynJobOptions::PauseType;

// Builds one answer of the replaced file chooser from UTF-8 paths. An empty list stands for a
// cancelled chooser.
wxArrayString pathsOf(std::initializer_list<const char*> paths) {
    wxArrayString out;
    for (const char* path : paths)
        out.Add(wxString::FromUTF8(path));
    return out;
}

// Gives each test a dialog with a service client of its own, and a queue of chooser answers in
// place of the toolkit's file chooser. A test fills the queue, opens the dialog through
// chooseAndOpen, which takes the first answer, and lets the actions take the later ones.
class RynUploadDlgTest : public accttest::AccountDialogFixture {
protected:
    void SetUp() override {
        AccountDialogFixture::SetUp();
        client = std::make_unique<RynClient>(&provider);
        dialog = RynUploadDlg::create(main, client.get());
        dialog->setFileChooser([this](wxWindow*) {
            // Each call of the chooser uses up one answer. When the queue has run out the chooser
            // reports a cancel, so an additional call is harmless instead of reading from an empty
            // deque.
            if (chosen.empty())
                return FileDialogResult::createCancelled();
            // Copied, not referenced, because pop_front destroys the element.
            const wxArrayString paths = chosen.front();
            chosen.pop_front();
            return paths.IsEmpty() ? FileDialogResult::createCancelled()
                                   : FileDialogResult::createOk(paths);
        });
    }
    void TearDown() override {
        dialog->Destroy();
        // Destroying a top-level window only marks it for deletion, which happens while events are
        // processed. The dialog was given a raw pointer to the client, so the client may be
        // released only after this.
        katest::processEvents();
        client.reset();
        AccountDialogFixture::TearDown();
    }
    int chooseAndOpen(const std::function<void()>& actions) {
        return openAndRun(
            dialog, [this] { return dialog->chooseFilesAndOpen(); }, actions);
    }
    // Lists the locales in the order in which the drop-down shows them. The static_cast relies on
    // the options being of the type with a wxString value; nothing checks that at run time.
    std::vector<wxString> languageLocales() const {
        std::vector<wxString> out;
        for (DropDownOption* option : dialog->getLanguageDropDown()->getOptions())
            out.push_back(static_cast<TypedDropDownOption<wxString>*>(option)->getValue());
        return out;
    }
    wxString selectedLocale() const { return wxString(dialog->getLanguage()); }
    /// Clicks the remove icon of the file's row with the real pointer.
    void clickRemoveIconOf(const char* path) {
        // A press within the double-click time of the last one reaches the canvas as a double
        // click only: a user's second, separate click comes later.
        const long doubleClick = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
        // The first click goes through without waiting. Later ones wait until more than the
        // double-click time plus 50 ms has passed, with 500 ms as the least time assumed: a
        // setting of 400 gives 550 ms, a setting of 800 gives 850 ms. The floor also covers a
        // system that reports -1 for an unknown metric.
        while (removeClicked && lastRemoveClick.Time() <= std::max(doubleClick, 500L) + 50) {
            wxMilliSleep(10);
            katest::processEvents();
        }
        KaCanvas* canvas = dialog->getFilePanel()->getCanvas();
        // Lets pending changes be painted first, because the scopes read below describe the
        // painted rows.
        katest::processEvents();
        const wxString file = wxString::FromUTF8(path);
        for (const PaintedScope& scope : canvas->getPaintedPanel()->getTreeScopes()) {
            // Scopes can belong to other painted objects, for which the cast gives null. The path
            // alone is not enough either: the scope's id must name the remove icon, not another
            // part of the same row.
            const auto* row =
                dynamic_cast<const PaintedRynFile*>(scope.getReference().getPainted());
            if (row != nullptr && row->getFile() == file &&
                scope.getId() == RynUploadDlg::REMOVE_SCOPE) {
                // The click rebuilds the rows: the scope is kept apart from the scene's list.
                const PaintedScope target = scope;
                katest::clickScope(canvas, target);
                lastRemoveClick.Start();
                removeClicked = true;
                // The loop must not go on after the click, as the list it walks belongs to the
                // rows that were just replaced.
                return;
            }
        }
        // Records a failure without ending the test, so the checks that follow in the caller still
        // run.
        ADD_FAILURE() << "no remove icon for " << path;
    }
    // Sends the keys to whatever window has the focus, so the caller has to focus the editor
    // first.
    void typeText(const wxString& text) {
        wxUIActionSimulator typing;
        typing.Text(text.utf8_str());
        katest::processEvents();
    }

    // Declared before the client, which keeps its address, so that it is also destroyed after it.
    AppCredentialsProvider provider;
    std::unique_ptr<RynClient> client;
    RynUploadDlg* dialog = nullptr;
    // Measures the time since the last click on a remove icon. It is meaningful only once
    // removeClicked is set.
    wxStopWatch lastRemoveClick;
    bool removeClicked = false;
    std::deque<wxArrayString> chosen;
};

TEST_F(RynUploadDlgTest, TheFileList) {
    struct Case {
        const char* name;
        std::vector<wxArrayString> chooserAnswers;
        std::function<void()> inside;
        std::vector<const char*> files;
        int code;
    };
    // In each row the first chooser answer fills the list when the dialog opens, and a second one
    // is used by chooseFiles() inside. The rows share one dialog, and every opening starts with a
    // new list: the second row ends with one file although the first left three.
    const std::vector<Case> cases = {
        {"a listed file chosen again adds nothing, another folder is a second entry",
         {pathsOf({"/rec/a.mp3", "/rec/b.wav"}), pathsOf({"/rec/a.mp3", "/other/a.mp3"})},
         [this] {
             // Duplicates are recognised by the full path, so "/rec/a.mp3" is dropped while
             // "/other/a.mp3" is appended. The result is true because at least the chooser was
             // confirmed.
             EXPECT_TRUE(dialog->chooseFiles());
             EXPECT_TRUE(dialog->getUploadButton()->IsEnabled());
             click(dialog->getUploadButton());
         },
         {"/rec/a.mp3", "/rec/b.wav", "/other/a.mp3"},
         197},
        {"the chooser cancelled from the link changes nothing",
         {pathsOf({"/rec/a.mp3"}), pathsOf({})},
         [this] {
             // A cancelled chooser gives false and leaves "/rec/a.mp3" in place. The list also
             // stays readable after the dialog itself is cancelled.
             EXPECT_FALSE(dialog->chooseFiles());
             pressEscapeIn(dialog->getUploadButton());
         },
         {"/rec/a.mp3"},
         5101},
        {"removing the last file hides the list and disables Upload; adding enables it",
         {pathsOf({"/rec/only.mp3"}), pathsOf({"/rec/ü folder/new one.m4a"})},
         [this] {
             EXPECT_TRUE(dialog->getFilePanel()->IsShown());
             // The list and the button are checked right after the call, with no events processed
             // in between, so removeFile has to update both before it returns.
             dialog->removeFile("/rec/only.mp3");
             EXPECT_FALSE(dialog->getFilePanel()->IsShown());
             EXPECT_FALSE(dialog->getUploadButton()->IsEnabled());
             EXPECT_TRUE(dialog->chooseFiles());
             EXPECT_TRUE(dialog->getFilePanel()->IsShown());
             EXPECT_TRUE(dialog->getUploadButton()->IsEnabled());
             click(dialog->getCloseButton());
         },
         {"/rec/ü folder/new one.m4a"},
         5101},
        {"the remove icon clicked with the pointer takes its row's file out; the last one the list",
         {pathsOf({"/rec/a.mp3", "/rec/b.wav", "/other/a.mp3"})},
         [this] {
             // Takes out the middle row first, so the next click has to find "/rec/a.mp3" among
             // rebuilt rows. The panel must stay until the third click removes the last file.
             clickRemoveIconOf("/rec/b.wav");
             EXPECT_EQ(dialog->getFiles().size(), 2u);
             EXPECT_TRUE(dialog->getUploadButton()->IsEnabled());
             clickRemoveIconOf("/rec/a.mp3");
             EXPECT_TRUE(dialog->getFilePanel()->IsShown());
             clickRemoveIconOf("/other/a.mp3");
             EXPECT_FALSE(dialog->getFilePanel()->IsShown());
             EXPECT_FALSE(dialog->getUploadButton()->IsEnabled());
             click(dialog->getCloseButton());
         },
         {},
         5101},
        {"a folder and a missing file are listed as given (the service client checks them)",
         {pathsOf({"/tmp", "/does/not/exist.mp3"})},
         [this] { click(dialog->getUploadButton()); },
         {"/tmp", "/does/not/exist.mp3"},
         197},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Replaces the whole queue, so an answer that an earlier row did not use cannot slip into
        // this one.
        chosen.assign(row.chooserAnswers.begin(), row.chooserAnswers.end());
        EXPECT_EQ(chooseAndOpen(row.inside), row.code);
        std::vector<wxString> expected;
        for (const char* file : row.files)
            expected.push_back(wxString::FromUTF8(file));
        // Compares the order as well as the content: files stay in the order in which they were
        // added.
        EXPECT_EQ(std::vector<wxString>(dialog->getFiles().begin(), dialog->getFiles().end()),
                  expected);
    }
}

TEST_F(RynUploadDlgTest, TheChooserCancelledAtTheStartDoesNotOpen) {
    chosen.clear();
    bool shown = false;
    // Remembers any moment at which the dialog was shown, even one that is over when the call
    // returns, which IsShown() afterwards would miss. Skip() passes the event on, so that the
    // normal handling still takes place.
    dialog->Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
        shown = shown || event.IsShown();
        event.Skip();
    });
    EXPECT_EQ(dialog->chooseFilesAndOpen(), 5101);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(dialog->IsShown());
}

TEST_F(RynUploadDlgTest, FiveRowsAreShownAndMoreScroll) {
    // One row, exactly the limit of five, and one more than the limit.
    for (const int count : {1, 5, 6}) {
        SCOPED_TRACE(count);
        wxArrayString paths;
        for (int i = 0; i < count; ++i)
            paths.Add(wxString::Format("/rec/file %d.mp3", i));
        chosen = {paths};
        int canvasHeight = 0;
        bool scrolls = false;
        EXPECT_EQ(chooseAndOpen([&, this] {
                      KaCanvasPanel* panel = dialog->getFilePanel();
                      // Measured while the dialog is open and kept for the comparison after it has
                      // closed.
                      canvasHeight = panel->getCanvas()->GetClientSize().y;
                      scrolls = panel->getVScrollBar()->isActive();
                      if (count == 6)
                          katest::saveScreenshot(dialog, "upload_dialog");
                      click(dialog->getCloseButton());
                  }),
                  5101);
        // The item height and the space below it are added first and scaled as one sum. Scaling
        // them separately could round differently and miss the real height by a pixel.
        const int rowHeight =
            dialog->ScalingSizes<int>::scale(ITEM_HEIGHT_BASE + FILTER_ITEM_SPACE_BASE);
        // With 6 files the canvas is still 5 rows high and the scroll bar is active; with 5 the
        // height is the same but nothing scrolls.
        EXPECT_EQ(canvasHeight, std::min(count, 5) * rowHeight);
        EXPECT_EQ(scrolls, count > 5);
    }
}

TEST_F(RynUploadDlgTest, ModelPreselection) {
    struct Case {
        const char* name;
        const char* language;
        std::vector<RynModel> models;
        std::vector<const char*> locales;
        const char* selected;
    };
    // The drop-down puts the primary models first and otherwise keeps the client's order, so in
    // the second row de_DE moves behind en_GB and fr_FR. Preselection looks for the UI language
    // followed by an underscore: "de" finds de_DE but not deu. Without a match the first primary
    // model is taken.
    const std::vector<Case> cases = {
        {"German UI takes the first de_ model even when secondary",
         "de",
         {RynModel(u"en_US", u"English", "PRIMARY"), RynModel(u"de_DE", u"Deutsch", "SECONDARY"),
          RynModel(u"de_AT", u"Österreichisch", "SECONDARY")},
         {"en_US", "de_DE", "de_AT"},
         "de_DE"},
        {"without a match the first primary model",
         "tr",
         {RynModel(u"de_DE", u"Deutsch", "SECONDARY"), RynModel(u"en_GB", u"English", "PRIMARY"),
          RynModel(u"fr_FR", u"Français", "PRIMARY")},
         {"en_GB", "fr_FR", "de_DE"},
         "en_GB"},
        {"a language code alone is no match",
         "de",
         {RynModel(u"en_US", u"English", "PRIMARY"), RynModel(u"deu", u"Deutsch", "PRIMARY")},
         {"en_US", "deu"},
         "en_US"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The language and the models have to be in place before fillModels(), which works out the
        // order and the selection from them.
        mainPrefs->ChangePref(PREFID_LANGUAGE, row.language);
        client->setLanguageModels(row.models);
        dialog->fillModels();
        std::vector<wxString> expected;
        for (const char* locale : row.locales)
            expected.push_back(locale);
        EXPECT_EQ(languageLocales(), expected);
        EXPECT_EQ(selectedLocale(), row.selected);
    }

    // An empty list leaves the drop-down as it is.
    client->setLanguageModels({});
    dialog->fillModels();
    // The two entries are en_US and deu from the last row of the table.
    EXPECT_EQ(languageLocales().size(), 2u);

    // The client's event refills the list on a later turn of the loop.
    client->setLanguageModels({RynModel(u"es_ES", u"Español", "PRIMARY")});
    client->notify(RynEvent::LANGUAGE_MODELS_CHANGED);
    ASSERT_TRUE(katest::waitFor([this] { return languageLocales().size() == 1; }));
    EXPECT_EQ(selectedLocale(), "es_ES");
}

TEST_F(RynUploadDlgTest, ALogoutWhileOpenClosesItWithCancel) {
    client->setLanguageModels({RynModel(u"en_US", u"English", "PRIMARY")});
    chosen = {pathsOf({"/rec/a.mp3"})};
    // No action closes the dialog here: the logout event alone has to end the open call.
    EXPECT_EQ(chooseAndOpen([this] {
                  EXPECT_EQ(selectedLocale(), "en_US");
                  client->setLanguageModels({});
                  client->notify(RynEvent::LOGGED_OUT);
              }),
              5101);
    EXPECT_TRUE(dialog->getFiles().IsEmpty());
    // Here the empty model list does reach the drop-down, unlike in a plain fillModels() call,
    // which keeps the old entries.
    EXPECT_TRUE(languageLocales().empty());
    EXPECT_EQ(selectedLocale(), "");
}

TEST_F(RynUploadDlgTest, OptionsAndWordList) {
    client->setLanguageModels({RynModel(u"en_US", u"English", "PRIMARY")});
    // These are the choices of a dialog for which no preference has been stored yet.
    EXPECT_EQ(dialog->getTimestampPosition(), TsPosition::END_OF_PARAGRAPH);
    EXPECT_EQ(dialog->getPauseType(), PauseType::FIX);

    // A word list typed and then cancelled is not kept for the next opening.
    chosen = {pathsOf({"/rec/a.mp3"})};
    EXPECT_EQ(chooseAndOpen([this] {
                  focus(dialog->getWordListEditor());
                  typeText("Kodierung, MAXQDA");
                  // The word list is read from the editor while the dialog is open, so the text is
                  // there before anything is confirmed.
                  EXPECT_EQ(dialog->getWordList(), "Kodierung, MAXQDA");
                  pressEscapeIn(dialog->getUploadButton());
              }),
              5101);
    chosen = {pathsOf({"/rec/a.mp3"})};
    EXPECT_EQ(chooseAndOpen([this] {
                  EXPECT_EQ(dialog->getWordList(), "");
                  focus(dialog->getWordListEditor());
                  typeText("Grounded Theory");
                  // The index is the position in the drop-down: entry 3 gives NOWHERE here, and
                  // entry 2 of the pause list below gives NUMBER_PER_SECOND.
                  dialog->getTimestampDropDown()->setSelection(
                      dialog->getTimestampDropDown()->getOptions()[3], true);
                  dialog->getPauseDropDown()->setSelection(
                      dialog->getPauseDropDown()->getOptions()[2], true);
                  click(dialog->getUploadButton());
              }),
              197);
    // After an upload the word list can still be read from the closed dialog, in contrast to the
    // cancelled opening above.
    EXPECT_EQ(dialog->getWordList(), "Grounded Theory");
    EXPECT_EQ(dialog->getLanguage(), L"en_US");
    EXPECT_EQ(dialog->getTimestampPosition(), TsPosition::NOWHERE);
    EXPECT_EQ(dialog->getPauseType(), PauseType::NUMBER_PER_SECOND);
    // The preferences hold plain numbers, 3 and 2, which a dialog created later turns back into
    // its selections.
    EXPECT_EQ(mainPrefs->GetPrefInt(PREFID_JOBOPT_TS_POS), 3);
    EXPECT_EQ(mainPrefs->GetPrefInt(PREFID_JOBOPT_PAUSE_TYPE), 2);

    // A dialog built later in the run starts with the stored choices.
    RynUploadDlg* later = RynUploadDlg::create(main, client.get());
    EXPECT_EQ(later->getTimestampPosition(), TsPosition::NOWHERE);
    EXPECT_EQ(later->getPauseType(), PauseType::NUMBER_PER_SECOND);
    later->Destroy();
    // Completes the deferred deletion, so that this dialog is gone before the preferences change
    // and the next one is created.
    katest::processEvents();

    // A stored number no option carries keeps the first choices.
    mainPrefs->ChangePref(PREFID_JOBOPT_TS_POS, 17);
    // Two kinds of unusable values: 17 is a number outside the options, while "x" is not a number
    // at all. Both must lead to the first choice.
    mainPrefs->ChangePref(PREFID_JOBOPT_PAUSE_TYPE, "x");
    RynUploadDlg* odd = RynUploadDlg::create(main, client.get());
    EXPECT_EQ(odd->getTimestampPosition(), TsPosition::END_OF_PARAGRAPH);
    EXPECT_EQ(odd->getPauseType(), PauseType::FIX);
    odd->Destroy();
    katest::processEvents();
}

} // namespace
