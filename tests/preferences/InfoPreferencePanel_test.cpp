// The info page in a real window: the version, the manual and the support mail through a
// recording launcher, the reset of the hints, and the reset of preferences and hotkeys with
// its question, read back by a fresh store and a fresh hotkey table from the written files.

#include "LocalPagesTestSupport.h"

#include "controls/KaButton.h"
#include "controls/KaCheckBox.h"
#include "controls/KaExtendedLabel.h"
#include "dialogs/MessageDlg.h"
#include "input/HotkeyManager.h"
#include "preferences/HotkeyPreferencePanel.h"
#include "preferences/InfoPreferencePanel.h"
#include "prefgui/KeyPrefCtrl.h"
#include "prefs/GlobalSwitch.h"
#include "uihooks/StatusProgress.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"
#include "utils/LogManager.h"
#include "utils/PrefIds.h"
#include "utils/Version.h"

#include "common/dialog_watchdog.h"
#include "common/message_box.h"
#include "common/recording_launcher.h"

#include <wx/log.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using pagetest::LocalPagesFixture;

// Records each status call instead of showing it. The two vectors grow together, so entry i of
// both belongs to the same call; the third argument is dropped.
struct RecordingStatus : StatusDisplay {
    void setStatusText(const wxString& text, int durationMs, int) override {
        texts.push_back(text);
        durations.push_back(durationMs);
    }
    std::vector<wxString> texts;
    std::vector<int> durations;
};

// Gives each test an info page whose links and status texts end up in members. Base class and
// fixture share one host: the page is made for it and shown in it, and goes when the host is
// destroyed.
class InfoPageTest : public LocalPagesFixture {
protected:
    // The base runs first, because it makes the configuration folder and mainPrefs that the hotkey
    // table and the page build on. Each install hands back the object that was active before,
    // which TearDown needs.
    void SetUp() override {
        LocalPagesFixture::SetUp();
        hotkeys()->init(configDirText());
        previousLauncher = LinkLauncher::install(&launcher);
        previousStatus = StatusDisplay::install(&status);
        page = show(InfoPreferencePanel::create(host));
    }
    // The recorders are members and die with the fixture, so the earlier launcher and status
    // display go back in before that. Otherwise the global hooks would point at destroyed objects
    // in the next test.
    void TearDown() override {
        StatusDisplay::install(previousStatus);
        LinkLauncher::install(previousLauncher);
        LocalPagesFixture::TearDown();
    }
    static HotkeyManager* hotkeys() { return HotkeyManager::getInstance(); }
    // The text ends in a slash, the same form the base fixture hands to Inits::setMainPrefs.
    wxString configDirText() const { return wxString::FromUTF8(configDir().string()) + "/"; }
    std::filesystem::path hotkeyFile() const { return configDir() / "hotkeys.pref"; }
    // Reads through a table of its own rather than the shared one, so a hotkey that was changed in
    // memory but not written to the folder does not pass for a stored one.
    std::string storedKey(const char* id) const {
        HotkeyManager fresh;
        fresh.init(configDirText());
        return fresh.getHotkey(id).utf8_string();
    }
    // Null both when the page has no window with this id and when that window is not a KaButton,
    // so one check for null covers both.
    KaButton* button(int id) const { return dynamic_cast<KaButton*>(page->FindWindow(id)); }
    /// The button's handler as its press runs it.
    void run(int id) {
        // Calls the handler directly, so run() returns only when the handler has finished,
        // including any box it opened and waited for. Tests can check files right after it.
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button(id));
        page->onButton(event);
    }
    /// Presses the button with the real keyboard (focus and Space).
    void press(int id) {
        // A failed ASSERT leaves only press(), not the calling test.
        KaButton* target = button(id);
        ASSERT_NE(target, nullptr);
        target->SetFocus();
        // The simulated key goes to whichever window has the focus, so Space must wait until the
        // focus has really arrived. The press itself is handled later by the event loop, which is
        // why callers wait for the launcher's link.
        ASSERT_TRUE(katest::waitFor([target] { return wxWindow::FindFocus() == target; }));
        sim.Char(' ');
    }
    /// Answers the reset's question (the first box) with the answer, Escape on the keyboard
    /// for WXK_ESCAPE, and the message that follows with OK, keeping that message's lines.
    /// Answered from a timer: each box runs its own loop, one after the other.
    class Answerer : public wxTimer {
    public:
        Answerer(InfoPageTest& test, int answer) : test(test), answer(answer) { Start(10); }
        // A box without text labels gives an empty line here instead of a call of front() on an
        // empty list.
        static wxString firstLine(MessageDlg* box) {
            return box->getTextLabels().empty() ? wxString()
                                                : box->getTextLabels().front()->getLabelText();
        }
        void Notify() override {
            // Every shown box, not only the first the list holds: the answered one may still be
            // listed and shown while the next opens, and the next may take its address.
            MessageDlg* box = nullptr;
            // A box is skipped only if both its address and its first line match the last answered
            // one. The question still listed matches in both; a new message at the same address
            // differs in its line and is taken.
            for (KaDialogBase* dialog : KaDialogBase::getOpenDialogs())
                if (auto* shown = dynamic_cast<MessageDlg*>(dialog);
                    shown && shown->IsShown() &&
                    (shown != answered || firstLine(shown) != answeredLine)) {
                    box = shown;
                    break;
                }
            // The timer repeats, so a tick that finds nothing new simply leaves the work to the
            // next one.
            if (box == nullptr)
                return;
            // Both marks are set before the box is answered: it may be gone afterwards, and a tick
            // that arrives while the answer is being given must already see it as handled.
            answered = box;
            answeredLine = firstLine(box);
            // With Yes the count goes to 1 for the question and 2 for the message. With No or
            // Escape it is expected to stay at 1, so keptLines stays empty.
            if (++boxes == 1) {
                test.question = box->getTextLabels().front()->getLabelText();
                // The same int carries either a box id, which goes to close(), or this key code,
                // which goes through the keyboard so that the box's own Escape handling is tested.
                if (answer == WXK_ESCAPE)
                    katest::pressEscape(test.sim, box);
                else
                    box->close(answer);
                return;
            }
            for (KaExtendedLabel* label : box->getTextLabels())
                test.keptLines.push_back(label->getLabelText());
            box->ok();
        }
        InfoPageTest& test;
        int answer;
        int boxes = 0;
        // Kept for comparison only and not dereferenced, since the box behind it may already be
        // destroyed.
        MessageDlg* answered = nullptr;
        wxString answeredLine;
    };
    void reset(int answer) {
        // Watchdog and answerer have to run before the handler starts, because run() does not
        // return while a box is open. The answerer is destroyed first on the way out, which stops
        // its timer.
        katest::DialogWatchdog watchdog;
        Answerer answerer(*this, answer);
        run(InfoPreferencePanel::PREFERENCES_TO_DEFAULT_BUTTON_ID);
        EXPECT_FALSE(watchdog.fired);
    }

    InfoPreferencePanel* page = nullptr;
    katest::RecordingLauncher launcher;
    LinkLauncher* previousLauncher = nullptr;
    RecordingStatus status;
    StatusDisplay* previousStatus = nullptr;
    wxUIActionSimulator sim;
    wxString question;
    // Collected over all resets of a test and not cleared between them.
    std::vector<wxString> keptLines;
};

TEST_F(InfoPageTest, VersionAndManual) {
    std::vector<wxString> labels;
    for (KaExtendedLabel* label : pagetest::all<KaExtendedLabel>(page))
        labels.push_back(label->getLabelText());
    // The version may stand in any label of the page; the search asks for a label with exactly
    // this text, not one that contains it.
    EXPECT_NE(std::find(labels.begin(), labels.end(), wxString(VERSION)), labels.end());
    for (int id :
         {InfoPreferencePanel::MANUAL_BUTTON_ID, InfoPreferencePanel::SUPPORT_MAIL_BUTTON_ID,
          InfoPreferencePanel::HINTS_TO_DEFAULT_BUTTON_ID,
          InfoPreferencePanel::PREFERENCES_TO_DEFAULT_BUTTON_ID})
        EXPECT_NE(button(id), nullptr) << id;

    press(InfoPreferencePanel::MANUAL_BUTTON_ID);
    ASSERT_TRUE(katest::waitFor([this] { return !launcher.links.empty(); }));
    // Exactly one link shows that a single key press opens the manual once.
    ASSERT_EQ(launcher.links.size(), 1u);
    EXPECT_EQ(launcher.links[0], uiText("MANUAL_LINK").utf8_string());
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(launcher.links[0].rfind("https://", 0), 0u);
}

TEST_F(InfoPageTest, TheSupportMailCarriesTheMaskedEndOfThisRunsLog) {
    // This run's log in the test's folder (it stays the toolkit's log target, as at start-up).
    LogManager::getInstance().init(wxString::FromUTF8((dir.path() / "log").string()), 5);
    LogManager::getInstance().initializeLogger(static_cast<int>(::getpid()));
    // This line holds what must not leave the machine, an address and a token; the next one holds
    // plain text that must arrive.
    LogManager::getInstance().log("Login for anna.secret@example.org with token=abc123SECRETxyz");
    LogManager::getInstance().log("the last line before the mail");

    press(InfoPreferencePanel::SUPPORT_MAIL_BUTTON_ID);
    ASSERT_TRUE(katest::waitFor([this] { return !launcher.links.empty(); }));
    ASSERT_EQ(launcher.links.size(), 1u);
    const std::string& link = launcher.links[0];
    EXPECT_EQ(link.rfind("mailto:", 0), 0u);
    // The link is percent-encoded, so the blanks are searched as %20. This check and the one for
    // the masked stars (%2A each) matter for the two absence checks between them, which would also
    // hold if the mail had no log at all.
    EXPECT_NE(link.find("the%20last%20line%20before%20the%20mail"), std::string::npos);
    EXPECT_EQ(link.find("anna.secret"), std::string::npos);
    EXPECT_EQ(link.find("abc123SECRETxyz"), std::string::npos);
    EXPECT_NE(link.find("%2A%2A%2A"), std::string::npos) << "masked as ***";
}

TEST_F(InfoPageTest, ALogThatCannotBeReadLeavesItOutOfTheMail) {
    LogManager::getInstance().init(wxString::FromUTF8((dir.path() / "log").string()), 5);
    LogManager::getInstance().initializeLogger(static_cast<int>(::getpid()));
    LogManager::getInstance().log("a line written before the log went");
    // The path is asked for once the logger has its file; an empty path would make the removal
    // below meaningless.
    const std::filesystem::path logFile = LogManager::getInstance().getLogFilePath();
    ASSERT_FALSE(logFile.empty());
    // A folder where the log was: nothing there reads as a file (also for root).
    ASSERT_TRUE(std::filesystem::remove(logFile));
    // The file must be removed first, as a directory cannot be made where a file of that name
    // stands.
    ASSERT_TRUE(std::filesystem::create_directory(logFile));

    press(InfoPreferencePanel::SUPPORT_MAIL_BUTTON_ID);
    ASSERT_TRUE(katest::waitFor([this] { return !launcher.links.empty(); }));
    ASSERT_EQ(launcher.links.size(), 1u);
    const std::string& link = launcher.links[0];
    EXPECT_EQ(link.rfind("mailto:", 0), 0u);
    // The rest of the mail must survive the failed read, so a link with an empty body would not
    // do.
    EXPECT_NE(link.find("kat%20"), std::string::npos) << "the program's own lines stay";
    EXPECT_EQ(link.find("PROTOKOLL"), std::string::npos) << "no log section";
    EXPECT_EQ(link.find("before%20the%20log%20went"), std::string::npos);
}

TEST_F(InfoPageTest, ResetHintsShowsSuppressedHintsAgainAndLeavesOthers) {
    // Suppressed through the box's own "Do not show again".
    katest::whenMessageBoxShown([](MessageDlg* box) {
        ASSERT_NE(box->getNeverShowAgainBox(), nullptr);
        box->getNeverShowAgainBox()->setChecked(true);
        box->ok();
    });
    // The answer is arranged before this call, since the checks right after it expect the box to
    // be answered already. The hint leaves two keys, its own and one with the action suffix, and
    // the reset has to remove both.
    MessageDlg::notify(host, "A hint", PREFID_COPY_HINT);
    ASSERT_EQ(stored(PREFID_COPY_HINT), "1");
    ASSERT_NE(stored(wxString(PREFID_COPY_HINT) + PREFSUFFIX_HINT_ACTION), "<none>");
    // A hint preference that the reset must not touch; it is still "1" in the file afterwards.
    mainPrefs->ChangePref(PREFID_HIDE_REFI_HINT, true);

    run(InfoPreferencePanel::HINTS_TO_DEFAULT_BUTTON_ID);
    EXPECT_EQ(stored(PREFID_COPY_HINT), "<none>");
    EXPECT_EQ(stored(wxString(PREFID_COPY_HINT) + PREFSUFFIX_HINT_ACTION), "<none>");
    EXPECT_EQ(stored(PREFID_HIDE_REFI_HINT), "1");
    ASSERT_EQ(status.texts.size(), 1u);
    EXPECT_EQ(status.texts[0], uiText("HINTS_TO_DEFAULT_STATUS"));
    EXPECT_EQ(status.durations[0], 3000);

    // The box shows again.
    bool shownAgain = false;
    katest::whenMessageBoxShown([&shownAgain](MessageDlg* box) {
        shownAgain = true;
        box->ok();
    });
    MessageDlg::notify(host, "A hint", PREFID_COPY_HINT);
    EXPECT_TRUE(shownAgain);

    // With nothing suppressed the file is still written and the status shown.
    std::filesystem::remove(prefsFile());
    // The file was just deleted, so its existence after this call proves a new write.
    run(InfoPreferencePanel::HINTS_TO_DEFAULT_BUTTON_ID);
    EXPECT_TRUE(fileWritten());
    EXPECT_EQ(status.texts.size(), 2u);
}

TEST_F(InfoPageTest, NoOrEscapeToTheResetQuestionChangesNoFile) {
    // Preference and hotkey are changed and saved first; on untouched defaults a wrongly executed
    // reset could leave the files equal and go unnoticed.
    mainPrefs->ChangePref(PREFID_AUTOSAVE_TIME, "60");
    hotkeys()->setHotkey(KEYID_SAVE, "CTRL+SHIFT+83");
    mainPrefs->Save();
    hotkeys()->save();
    const std::string prefsBefore = katest::readFile(prefsFile());
    const std::string hotkeysBefore = katest::readFile(hotkeyFile());
    for (int answer : {int(MessageDlg::ID_NO), int(WXK_ESCAPE)}) {
        SCOPED_TRACE(answer);
        reset(answer);
        EXPECT_EQ(question, uiText("PREFERENCES_TO_DEFAULT_QUESTION"));
        EXPECT_EQ(katest::readFile(prefsFile()), prefsBefore);
        EXPECT_EQ(katest::readFile(hotkeyFile()), hotkeysBefore);
        // Neither list is cleared between the two rounds, so both rounds together must add
        // nothing.
        EXPECT_TRUE(status.texts.empty());
        EXPECT_TRUE(keptLines.empty());
    }
}

TEST_F(InfoPageTest, YesResetsPreferencesAndHotkeysAndNamesTheKeptSettings) {
    // The hotkey page is added to the host but not brought to the front, so its row has to follow
    // the reset while another page is showing.
    auto* hotkeyPage = host->add(HotkeyPreferencePanel::create(host));
    GlobalSwitch* modes = GlobalSwitch::getInstance();
    const int modeBefore = modes->getMode();
    mainPrefs->ChangePref(PREFID_AUTOSAVE_TIME, "60");
    mainPrefs->ChangePref(PREFID_TEXT_AS_MONO, true);
    mainPrefs->ChangePref(PREFID_LANGUAGE, "en");
    mainPrefs->ChangePref(PREFID_STORE_CREDENTIALS, true);
    mainPrefs->ChangePref(PREFID_GLOBAL_MODE, "2");
    // Taken from the table before the change in a fresh folder, so the test compares with the
    // program's own default and not a copy of it.
    const wxString saveDefault = hotkeys()->getHotkey(KEYID_SAVE);
    hotkeys()->setHotkey(KEYID_SAVE, "CTRL+SHIFT+ALT+83");
    KeyPrefCtrl* saveRow = pagetest::control<KeyPrefCtrl>(hotkeyPage, KEYID_SAVE);
    ASSERT_NE(saveRow, nullptr);
    // The row must show the changed key now, or the comparison after the reset would prove
    // nothing.
    ASSERT_NE(saveRow->getButton()->getLabelText(), HotkeyManager::formatKeyString(saveDefault));

    reset(MessageDlg::ID_YES);
    EXPECT_EQ(stored(PREFID_AUTOSAVE_TIME), "5");
    EXPECT_EQ(stored(PREFID_TEXT_AS_MONO), "1") << "kept";
    EXPECT_EQ(stored(PREFID_LANGUAGE), "en") << "kept";
    EXPECT_EQ(stored(PREFID_STORE_CREDENTIALS), "0");
    EXPECT_EQ(stored(PREFID_GLOBAL_MODE), "1");
    EXPECT_EQ(modes->getMode(), modeBefore) << "the working mode follows the switch, not the file";
    EXPECT_EQ(storedKey(KEYID_SAVE), saveDefault.utf8_string());
    EXPECT_EQ(saveRow->getButton()->getLabelText(), HotkeyManager::formatKeyString(saveDefault))
        << "the capture row follows at once";
    ASSERT_EQ(status.texts.size(), 1u);
    EXPECT_EQ(status.texts[0], uiText("PREFERENCES_TO_DEFAULT_STATUS"));

    // The message is compared line by line, so order and number count too: the heading, then the
    // four named settings. The language is kept as well but is not among these lines.
    std::vector<wxString> expected = {uiText("RESET_SETTINGS")};
    for (const char* key :
         {"PREF_TEXT_AS_MONO", "PREF_COMMENT_AS_MONO", "PREF_TEXT_IN_FIXED_WIDTH", "AUTOSAVE_DIR"})
        expected.push_back(uiText(key));
    EXPECT_EQ(keptLines, expected);
}

TEST_F(InfoPageTest, GarbageInResettableKeysIsPutBack) {
    // Each key is paired with the value the reset must write for it.
    const std::vector<std::pair<const char*, const char*>> defaults = {
        {PREFID_AUTOSAVE_TIME, "5"},
        {PREFID_GLOBAL_MODE, "1"},
        {PREFID_PLAYER_RATE, "100"},
        {PREFID_EDITOR_GLOBAL_ZOOM_PERCENT, "100"},
        {PREFID_TIMESTAMP_FORMAT, "#HH:MM:SS#"},
        {PREFID_MEDIA_GLOBAL_HOTKEYS, "1"},
        {PREFID_STORE_CREDENTIALS, "0"},
    };
    std::vector<std::pair<std::string, std::string>> lines;
    for (const auto& [key, value] : defaults)
        lines.emplace_back(key, "\x01garbage\xff%s");
    // This makes mainPrefs anew from the file. The page from SetUp was built on the earlier store,
    // so host and page are made again below; host must be set again as TearDown destroys whatever
    // it points to.
    startWith(lines);
    host->Destroy();
    host = new pagetest::PageHost;
    ASSERT_TRUE(katest::showAndWait(host));
    page = show(InfoPreferencePanel::create(host));
    reset(MessageDlg::ID_YES);
    for (const auto& [key, value] : defaults) {
        // File and live store are checked separately, since a reset could reach one and miss the
        // other.
        EXPECT_EQ(stored(key), value) << key;
        EXPECT_EQ(mainPrefs->GetPref(key), value) << key;
    }
}

} // namespace
