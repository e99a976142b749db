/*
 * Exercises the code around the file dialogs: which files may be opened together, how filter
 * strings and save paths are built, where a dialog starts and which projects were used last. One
 * global environment installs the English texts before the first test, and tests that touch
 * preferences also get a store in a temporary folder of their own. A stub answers the questions
 * meant for the user, while two tests open the real save dialog and have a driver type into it.
 * The project folder and the text table outlive a single test, so a test that changes one puts it
 * back.
 */
#include "filedialogs/ExportOptionsHook.h"
#include "filedialogs/FileHistory.h"
#include "filedialogs/Files.h"
#include "filekinds/FileDescriptor.h"

#include "common/focused_window.h"

#include "common/gui_test_app.h"
#include "common/other_locale.h"
#include "common/test_env.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/UiHook.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include <clocale>
#include <cwctype>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/stdpaths.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

namespace fs = std::filesystem;

namespace {

using enum DescriptorEnum;

wxString wx(const fs::path& p) {
    return Converter::stdPath2wxstr(p);
}

/// English texts and a fresh main preference store in a private configuration folder; the
/// descriptor table and filter caches read the texts at their first use in this process.
class FilesEnvironment : public ::testing::Environment {
public:
    // This object keeps owning the table; languagePrefs is just a raw pointer into it. GoogleTest
    // calls SetUp before the first test, so the texts are there when a test first builds a filter.
    void SetUp() override {
        languageTable = std::make_unique<PreferenceManager>(wxString());
        languageTable->SetPreferences(get_en_lang());
        languagePrefs = languageTable.get();
    }
    // Clears the global pointer while the table still exists; the table itself goes when the
    // environment is deleted.
    void TearDown() override { languagePrefs = nullptr; }
    std::unique_ptr<PreferenceManager> languageTable;
};
// A namespace-scope initialiser runs before the tests start, which is when an environment has to
// be registered. GoogleTest takes ownership and deletes the object, so nothing here frees it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new FilesEnvironment);

// Gives each test a store and a folder of its own. TearDown runs before the members are destroyed,
// so the store is deleted while its folder still exists.
class PrefsFixture : public ::testing::Test {
protected:
    void SetUp() override { Inits::setMainPrefs(wx(config.path()) + "/"); }
    void TearDown() override {
        delete mainPrefs;
        mainPrefs = nullptr;
    }
    // Sets the store up again over the same folder to imitate a new start of the program. What a
    // test expects afterwards must already have been saved there.
    void restart() { Inits::setMainPrefs(wx(config.path()) + "/"); }
    katest::TempDir config;
};

// Keeps the order of the paths; empty braces give an empty array, the case of a selection without
// files.
wxArrayString list(std::initializer_list<const char*> paths) {
    wxArrayString out;
    for (const char* p : paths)
        out.Add(p);
    return out;
}

// The media kinds the dialogs offer: the accepted extensions (written out here, not read from
// the table), each once, each recognised as media in any letter case.
TEST(Files, MediaKindsAreTheAcceptedExtensions) {
    const auto& media = Files::getMediaFileDescriptors();
    const std::set<std::string> accepted = {".aac",  ".aif",  ".aiff", ".avi", ".flac", ".flv",
                                            ".m4a",  ".m4v",  ".mkv",  ".mov", ".mp3",  ".mp4",
                                            ".mpga", ".mpg",  ".mpeg", ".mts", ".opus", ".ogg",
                                            ".wav",  ".webm", ".wma",  ".wmv"};
    std::set<std::string> offered;
    for (const auto& d : media) {
        const std::string ext = d.getExtension().utf8_string();
        // insert().second is false when the extension is already in the set, which is how a kind
        // listed twice shows up.
        EXPECT_TRUE(offered.insert(ext).second) << "offered twice: " << ext;
        EXPECT_TRUE(Files::isMediaFile("/rec/x" + d.getExtension())) << ext;
        EXPECT_TRUE(Files::isMediaFile("/rec/x" + d.getExtension().Upper())) << ext;
    }
    // Comparing whole sets catches a missing extension as well as an extra one.
    EXPECT_EQ(offered, accepted);
    // Only the last extension decides: x.mp3.part ends in .part and is no media file. A path with
    // backslashes must work too, and a missing or empty extension counts as no media.
    struct Case {
        const char* path;
        bool media;
    } cases[] = {{"C:\\rec\\Talk.MP3", true},
                 {"/rec/Talk.MP3", true},
                 {"x.Mts", true},
                 {"x.mp3.part", false},
                 {"x", false},
                 {"x.", false},
                 {"x.docx", false}};
    for (const Case& c : cases)
        EXPECT_EQ(Files::isMediaFile(c.path), c.media) << c.path;
}

// Under a Turkish locale the locale's lower-casing makes "AVI" "avı": extensions must still
// be recognised.
TEST(Files, MediaKindsUnderATurkishLocale) {
    katest::TempDir dir;
    ASSERT_TRUE(katest::makeTurkishLocale(dir / "locales"));
    // The lambda makes no assertions itself; it gathers its findings in one string, which is
    // compared after the call.
    const auto received = katest::outputInLocale(dir / "locales", "tr_TR.UTF-8", [] {
        const bool turkish = setlocale(LC_ALL, "") != nullptr && towlower(L'I') != L'i';
        std::string out = turkish ? "" : "locale not switched ";
        for (const char* path : {"/rec/TALK.AVI", "/rec/talk.AIFF", "/rec/x.MP3", "/rec/x.DOCX"})
            out += Files::isMediaFile(path) ? "1" : "0";
        // Each file's own kind, and patterns made of ASCII case pairs only.
        for (const char* path : {"VIDEO.AVI", "Ton.AIFF", "x.AIF", "a.DOCX", "b.KAPROJECT"})
            out += " " + std::to_string(static_cast<int>(FileDescriptor::getDescriptorEnum(path)));
        out += " " + FileDescriptor::makeCaseInsensitive(".aif").utf8_string();
        // Lower-casing or upper-casing by Turkish rules would bring letters outside ASCII into the
        // patterns, so a plain ASCII filter shows that the locale had no influence.
        for (const wxString& filter : {Files::buildOpenFilter(), Files::buildDocumentImportFilter(),
                                       Files::buildMediaFilter()})
            out += filter.IsAscii() ? " ascii" : " NOT ASCII: " + filter.utf8_string();
        return out;
    });
    // Builds the same piece of text as the loop above, so the expected string does not depend on
    // the numbers behind the enum.
    const auto kind = [](DescriptorEnum e) { return " " + std::to_string(static_cast<int>(e)); };
    // The digits stand for the four media checks in order: AVI, AIFF and MP3 are media, DOCX is
    // not.
    EXPECT_EQ(received, "1110" + kind(DescriptorEnum::AVI) + kind(DescriptorEnum::AIFF) +
                            kind(DescriptorEnum::AIF) + kind(DescriptorEnum::DOCX) +
                            kind(DescriptorEnum::PROJECT) + " .[aA][iI][fF] ascii ascii ascii");
}

// A selection is valid when it is a single project, codebook or exchange file, or any number of
// texts, or any number of media files. Mixing the groups is refused, as with a.docx and b.mp3, and
// so is an empty selection.
TEST(Files, OpenSelections) {
    struct Case {
        wxArrayString paths;
        bool valid;
    } cases[] = {
        {list({"/p/a.kaproject"}), true},
        {list({"/p/a.kaproject", "/p/b.kav3"}), false},
        {list({"a.docx", "b.rtf", "c.txt"}), true},
        {list({"a.docx", "b.mp3"}), false},
        {list({"c.qdc"}), true},
        {list({"a.qdpx", "b.qdpx"}), false},
        {list({"a.wav", "b.MP4", "c.ogg"}), true},
        {list({}), false},
        {list({"a.kaproject", "b.docx"}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Files::isValidOpenFileSelection(c.paths), c.valid)
            << (c.paths.empty() ? wxString("(none)") : c.paths[0]) << " " << c.paths.size();
    EXPECT_TRUE(Files::isOnlyOneRefiFile(list({"x.QDPX"})));
    // No file at all is not "only one": the check must cope with an empty array and answer false.
    EXPECT_FALSE(Files::isOnlyOneProjectFile(list({})));
}

// A filter is a chain of description|patterns pairs. The first pair joins all kinds of the group,
// and the single kinds follow in the same order, so the order of the kinds is part of the expected
// result.
TEST(Files, FilterStrings) {
    EXPECT_EQ(Files::buildDocumentImportFilter(),
              "Text documents|*.docx;*.rtf;*.txt|Word document (*.docx)|*.docx|Rich Text Format "
              "(*.rtf)|*.rtf|Plain text (*.txt)|*.txt");
    wxString media = Files::buildMediaFilter();
    EXPECT_TRUE(media.StartsWith("Media files|*.aac;*.aif;*.aiff;*.avi;*.flac;*.flv;*.m4a;*.m4v;"
                                 "*.mkv;*.mov;*.mp3;*.mp4;*.mpga;*.mpg;*.mpeg;*.mts;*.opus;*.ogg;"
                                 "*.wav;*.webm;*.wma;*.wmv|Advanced Audio Coding (*.aac)|*.aac|"))
        << media;
    EXPECT_TRUE(media.EndsWith("|Windows Media Video (*.wmv)|*.wmv"));
    wxString fusion = Files::buildFusionFilter();
    EXPECT_TRUE(fusion.StartsWith("Projects|*.kaproject;*.ka;*.kav3;*.qdc;*.qdpx|")) << fusion;
    EXPECT_TRUE(
        fusion.EndsWith("|REFI-QDA Codebook (*.qdc)|*.qdc|REFI-QDA Project (*.qdpx)|*.qdpx"));
    wxString open = Files::buildOpenFilter();
    EXPECT_TRUE(open.StartsWith("Projects, text files, media files|*.kaproject;*.ka;*.kav3;*.docx;"
                                "*.rtf;*.txt;*.qdc;*.qdpx;*.aac;"))
        << open;
    // After the pair that joins everything come the groups, texts before media, each again as one
    // joined pair.
    EXPECT_NE(open.Find("|Text documents|*.docx;*.rtf;*.txt|Media files|*.aac;"), wxNOT_FOUND);
    // Built once: a later change of the UI texts does not show.
    preferenceMap german = get_en_lang();
    german["FILE_DESCRIPTION_TEXTS"] = "Texte";
    languagePrefs->SetPreferences(german);
    // The first statement of this test has already had this filter built in English, so the German
    // label must not appear.
    EXPECT_TRUE(Files::buildDocumentImportFilter().StartsWith("Text documents|"));
    // The table is shared by the whole process; later tests compare against English texts.
    languagePrefs->SetPreferences(get_en_lang());
}

// Only the last extension is cut, so a.b.c gives a.b. A name that is nothing but an extension,
// such as .kaproject, has an empty stem, unlike with std::filesystem, while the two dot names stay
// whole.
TEST(Files, StemAndNameProposals) {
    struct Case {
        const char* path;
        const char* stem;
    } stems[] = {{"/a/b/Study.kaproject", "Study"},
                 {"a.b.c", "a.b"},
                 {"noext", "noext"},
                 {"/x/.kaproject", ""},
                 {".", "."},
                 {"..", ".."}};
    for (const Case& c : stems)
        EXPECT_EQ(Files::stem(c.path), c.stem) << c.path;
    // The separator appears only between two non-empty parts. With no project path or no title the
    // other part stands alone, and with neither the proposal is empty.
    EXPECT_EQ(Files::buildProjectFileNameProposal("/d/Study.kaproject", "Interview 3"),
              "Study - Interview 3");
    EXPECT_EQ(Files::buildProjectFileNameProposal("/d/Study.kaproject", ""), "Study");
    EXPECT_EQ(Files::buildProjectFileNameProposal("", "Interview 3"), "Interview 3");
    EXPECT_EQ(Files::buildProjectFileNameProposal("", ""), "");
    // The stem of .kaproject is empty, so this counts as having no project name and no leading
    // separator is left behind.
    EXPECT_EQ(Files::buildProjectFileNameProposal("/d/.kaproject", "T"), "T");
}

// Stands in for the message boxes: it records each question and returns a preset answer at once,
// so no test waits for a click.
class AnsweringMessages : public UserMessages {
public:
    int ask(const UserMessage& message) override {
        asked.push_back(message.text);
        return answer;
    }
    // Never offers a suppressed answer, so no earlier choice can take the place of the preset one.
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return std::nullopt;
    }
    // No is the default, so a test has to choose Yes explicitly before something is overwritten.
    int answer = wxID_NO;
    std::vector<wxString> asked;
};

class SavePathTest : public PrefsFixture {
protected:
    AnsweringMessages messages;
    // Declared after messages, so it is constructed later and destroyed earlier: the stub outlives
    // the hook that refers to it.
    ScopedUiHook<UserMessages> hook{messages};
    katest::TempDir out;
};

TEST_F(SavePathTest, ExtensionOfTheChosenKindIsAppendedAndTheFolderRemembered) {
    // The index 1 picks the second kind of the list, so report becomes report.rtf. No such file
    // exists, hence no question.
    FileDialogResult r = Files::finishSavePath(wx(out / "report"), wx(out.path()), 1, {DOCX, RTF});
    ASSERT_TRUE(r.hasOnePath());
    EXPECT_EQ(r.getFirstWxPath(), wx(out / "report.rtf"));
    EXPECT_EQ(r.getDescriptorEnum(), RTF);
    EXPECT_EQ(mainPrefs->GetPref(PREFID_LAST_PATH), wx(out.path()));
    EXPECT_TRUE(messages.asked.empty());
}

// The dialog can only confirm the name it was given. Appending the extension may lead to a
// different file that already exists, and this one has to be asked about separately.
TEST_F(SavePathTest, AnotherExistingFileBehindTheExtensionIsAskedAbout) {
    katest::writeFile(out / "X.DOCX.docx", "keep me");
    // The comparison with .docx is case-sensitive, so X.DOCX does not count as having the
    // extension and becomes X.DOCX.docx, the file written above.
    FileDialogResult no = Files::finishSavePath(wx(out / "X.DOCX"), wx(out.path()), 0, {DOCX});
    EXPECT_EQ(no.getStatus(), FileDialogResult::CANCELLED);
    ASSERT_EQ(messages.asked.size(), 1u);
    EXPECT_NE(messages.asked[0].Find("X.DOCX.docx"), wxNOT_FOUND);

    messages.answer = wxID_YES;
    FileDialogResult yes = Files::finishSavePath(wx(out / "X.DOCX"), wx(out.path()), 0, {DOCX});
    EXPECT_TRUE(yes.hasOnePath());
    EXPECT_EQ(yes.getFirstWxPath(), wx(out / "X.DOCX.docx"));

    // The name the dialog itself confirmed is not asked about again.
    katest::writeFile(out / "done.docx", "old");
    // The answer is still Yes here, so a path in the result would not prove much; the empty list
    // of questions is the real check.
    messages.asked.clear();
    EXPECT_TRUE(
        Files::finishSavePath(wx(out / "done.docx"), wx(out.path()), 0, {DOCX}).hasOnePath());
    EXPECT_TRUE(messages.asked.empty());
}

// The folder exists, so its name is the only reason to reject it. After the line break it reads
// like a setting of its own, and neither the preference nor the saved file may take it up.
TEST_F(SavePathTest, FolderWithALineBreakIsNotRemembered) {
    fs::path odd = out / "a\nPROXY=evil:1";
    fs::create_directories(odd);
    wxString before = mainPrefs->GetPref(PREFID_LAST_PATH);
    Files::finishSavePath(wx(odd / "x"), wx(odd), 0, {TXT});
    EXPECT_EQ(mainPrefs->GetPref(PREFID_LAST_PATH), before);
    EXPECT_EQ(katest::readFile(config / "prefs.pref").find("evil"), std::string::npos);
}

TEST_F(PrefsFixture, LastFolderFallsBackToTheDocumentsFolder) {
    katest::TempDir folder;
    mainPrefs->ChangePref(PREFID_LAST_PATH, wx(folder.path()));
    EXPECT_EQ(Files::getValidatedLastPath(), wx(folder.path()));
    // The folder "gone" was never created, so a stored path alone is not enough: it must also
    // exist.
    mainPrefs->ChangePref(PREFID_LAST_PATH, wx(folder / "gone"));
    EXPECT_EQ(Files::getValidatedLastPath(), wxStandardPaths::Get().GetDocumentsDir());
}

// Counts the change notices of a history. The slot is bound to this object's address, so the
// recorder must not move while connected; the test declares it after the history, so it is
// destroyed first.
class HistoryRecorder {
public:
    explicit HistoryRecorder(FileHistory& history) {
        connections += history.connectFileHistoryAction(FileHistoryAction::CHANGED,
                                                        &HistoryRecorder::onChanged, this);
    }
    // Returning NEXT_SLOT leaves the notice to other listeners too; the recorder only counts.
    SlotResult onChanged(FileHistoryActionSlotData) {
        ++changes;
        return SlotResult::NEXT_SLOT;
    }
    int changes = 0;
    ScopedConnections connections;
};

// Reads the four slots, LAST_PROJECT_01 to LAST_PROJECT_04, straight from the store, so a test can
// compare what was saved with what the history reports.
std::vector<wxString> slots() {
    std::vector<wxString> out;
    for (int n = 1; n <= 4; ++n)
        out.push_back(mainPrefs->GetPref(wxString::Format("LAST_PROJECT_0%d", n)));
    return out;
}

// None of the project files is created: the history keeps paths without requiring that the files
// exist.
TEST_F(PrefsFixture, RecentFilesSlotsSurviveARestart) {
    katest::TempDir projects;
    std::vector<wxString> p;
    for (int i = 1; i <= 5; ++i)
        p.push_back(wx(projects / ("p" + std::to_string(i) + ".kaproject")));
    {
        FileHistory history;
        HistoryRecorder recorder(history);
        for (int i = 0; i < 5; ++i)
            history.add(p[i]);
        EXPECT_EQ(recorder.changes, 5);
        // A fifth path drops the oldest; slot 4 holds the former third entry.
        EXPECT_EQ(history.getFiles(), (std::vector<wxString>{p[4], p[3], p[2], p[1]}));
        EXPECT_EQ(slots(), (std::vector<wxString>{p[4], p[3], p[2], p[1]}));
        // A listed path moves to the top without a duplicate.
        history.add(p[2]);
        // From p[4], p[3], p[2], p[1], the entry p[2] moves to the front, the two before it shift
        // down by one and p[1] keeps its place.
        EXPECT_EQ(slots(), (std::vector<wxString>{p[2], p[4], p[3], p[1]}));
        // A path with a line break is not remembered.
        history.add(wx(projects.path()) + "/evil\nPROXY=x:1.kaproject");
        EXPECT_EQ(history.getFiles().size(), 4u);
        EXPECT_EQ(history.getFiles()[0], p[2]);
    }
    // The first history has been destroyed, so the next one can take its list only from the
    // preferences.
    restart();
    {
        FileHistory history;
        EXPECT_EQ(history.getFiles(), (std::vector<wxString>{p[2], p[4], p[3], p[1]}));
        HistoryRecorder recorder(history);
        history.clear();
        EXPECT_EQ(recorder.changes, 1);
        history.clear(); // empty: nothing
        EXPECT_EQ(recorder.changes, 1);
        EXPECT_EQ(slots(), (std::vector<wxString>{"", "", "", ""}));
    }
    restart();
    EXPECT_TRUE(FileHistory().getFiles().empty());

    // Gaps and duplicates in the slots: one entry each, in slot order; the next write packs them.
    mainPrefs->ChangePref("LAST_PROJECT_02", p[0]);
    mainPrefs->ChangePref("LAST_PROJECT_03", p[1]);
    mainPrefs->ChangePref("LAST_PROJECT_04", p[0]);
    FileHistory history;
    // Slot 1 is empty since the clear, and slots 2 to 4 hold p[0], p[1], p[0]. The gap is skipped
    // and the second p[0] dropped.
    EXPECT_EQ(history.getFiles(), (std::vector<wxString>{p[0], p[1]}));
    // Reading leaves the slots as they are; writing back moves the two entries to slots 1 and 2
    // and empties the rest.
    history.syncToPreferences();
    EXPECT_EQ(slots(), (std::vector<wxString>{p[0], p[1], "", ""}));
}

TEST_F(PrefsFixture, RealSaveDialogReturnsTheTypedNameWithTheKindsExtension) {
    katest::TempDir target;
    mainPrefs->ChangePref(PREFID_LAST_PATH, wx(target.path()));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(200, 100));
    frame->Show();
    // The driver has to exist before the dialog opens, because choseSavePath returns only after
    // the dialog has closed.
    katest::DialogDriver driver("Save", "report");
    FileDialogResult r = Files::choseSavePath(frame, "Save", "Interview", {DOCX, RTF});
    driver.Stop();
    // Tells a dialog that really received the name from a result that came about in another way.
    EXPECT_TRUE(driver.typed);
    ASSERT_EQ(r.getStatus(), FileDialogResult::OK);
    EXPECT_EQ(r.getDescriptorEnum(), DOCX);
    EXPECT_EQ(r.getFirstWxPath(), wx(target / "report.docx"));
    EXPECT_EQ(mainPrefs->GetPref(PREFID_LAST_PATH), wx(target.path()));
    // Destroy only schedules the deletion of a top-level window; processing the events lets it
    // happen before the next test begins.
    frame->Destroy();
    katest::processEvents();
}

// The dialogs for projects and texts start in the open project's folder, not in the folder of
// the recording chosen last; without a project file, or when its folder is gone, in the last
// folder. The media chooser keeps the last folder.
TEST_F(PrefsFixture, DialogsStartInTheProjectsFolderWhenItHasOne) {
    katest::TempDir project;
    katest::TempDir media;
    mainPrefs->ChangePref(PREFID_LAST_PATH, wx(media.path()));
    struct Case {
        wxString projectFolder;
        wxString expected;
    };
    // In order: an existing project folder wins, an empty one gives way to the last folder, and so
    // does one that no longer exists.
    const Case cases[] = {
        {wx(project.path()), wx(project.path())},
        {wxString(), wx(media.path())},
        {wx(project / "gone"), wx(media.path())},
    };
    for (const Case& c : cases) {
        Files::setProjectFolder(c.projectFolder);
        EXPECT_EQ(Files::getStartFolder(), c.expected) << c.projectFolder;
    }

    // The real save dialog opens there: a typed name lands in the project's folder.
    Files::setProjectFolder(wx(project.path()));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(200, 100));
    frame->Show();
    katest::DialogDriver driver("Save", "report");
    FileDialogResult r = Files::choseSavePath(frame, "Save", "Interview", {DOCX});
    driver.Stop();
    // The project folder is not part of the fixture, so it is reset by hand, and before the ASSERT
    // below, which may leave the test early.
    Files::setProjectFolder(wxString());
    EXPECT_TRUE(driver.typed);
    ASSERT_EQ(r.getStatus(), FileDialogResult::OK);
    EXPECT_EQ(r.getFirstWxPath(), wx(project / "report.docx"));
    frame->Destroy();
    katest::processEvents();
}

} // namespace
