// The main window's opening of projects, exchange files and documents, and its close with the
// questions it asks, in real windows with the real file dialogs.

#include "main_frame_fixture.h"

#include "commands/DocumentCommand.h"
#include "common/recording_launcher.h"
#include "controls/KaCheckBox.h"
#include "data/DocumentRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "export/RefiExport.h"
#include "gui/CursorManager.h"
#include "mainframe/OperationProgress.h"
#include "uihooks/LinkLauncher.h"
#include "uihooks/UiHook.h"
#include "uihooks/UserMessages.h"
#include "utils/MainLoopGate.h"

#include <wx/hyperlink.h>

namespace {

using namespace apptest;
namespace fs = std::filesystem;

class MainFrameOpenTest : public MainFrameFixture {
protected:
    void SetUp() override {
        MainFrameFixture::SetUp();
        if (const std::shared_ptr<Project> active = Project::getActiveProject())
            CommandRegistry::setDirty(active, false);
    }
    fs::path copyFixture(const std::string& name, const fs::path& target) {
        return copyWithRecording(name, target);
    }
    /// A generated project large enough that its save is still writing a moment later.
    static fs::path writeGenerated(const fs::path& file, int texts, int words) {
        ProjectGeneratorOptions options;
        options.texts = texts;
        options.words = words;
        auto generated = generateProject(options);
        giveRecordings(generated);
        const bool written = KaProjectWriter::writeKaProjectFile(generated, file);
        ProjectRegistry::remove(generated);
        EXPECT_TRUE(written) << file;
        return file;
    }
    std::size_t textCount() {
        return DocumentRegistry::getAllTexts(Project::getActiveProject()).size();
    }
    /// Closes the window as the window manager asks (a close that may be refused); true when
    /// it went.
    bool closeFrame() {
        // The idle pass may already delete the window: it is looked at through a weak reference.
        wxWeakRef<wxWindow> window(frame);
        frame->Close(false);
        katest::processEvents();
        if (window && !window->IsBeingDeleted() && !wxTheApp->IsScheduledForDestruction(window))
            return false;
        frame = nullptr; // destroyed by the toolkit
        katest::processEvents();
        return true;
    }
};

TEST(MainFrameRefiNames, SaveProposalReplacesTheExchangeExtensions) {
    const std::pair<const char*, const char*> cases[] = {
        {"/data/study.qdpx", "/data/study_qdpx.kaproject"},
        {"/data/book.qdc", "/data/book_qdc.kaproject"},
        {"/data/STUDY.QDPX", "/data/STUDY.QDPX.kaproject"},
        {"/data/a.qdpx.b/study.qdpx", "/data/a_qdpx.b/study_qdpx.kaproject"},
    };
    for (const auto& [path, proposal] : cases)
        EXPECT_EQ(MainFrame::refiSavePathProposal(path), proposal) << path;
    EXPECT_EQ(MainFrame::refiInformationLink().AfterLast('/'), "");
    EXPECT_TRUE(MainFrame::refiInformationLink().EndsWith("/refi-qda/"));
}

TEST_F(MainFrameOpenTest, LoadedProjectIsNamedEverywhere) {
    const fs::path file = copyFixture("v3-rich.kaproject", folder / "Stüdy one" / "a b.kaproject");
    PathChanges changes(frame);
    RecordedMessages messages;
    ScopedUiHook<UserMessages> hook(messages);
    ASSERT_TRUE(frame->loadProject(wx(file)));
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(status->getText(), "Project loaded");
    EXPECT_FALSE(CommandRegistry::canUndo());
    EXPECT_FALSE(dirty());
    EXPECT_EQ(frame->getProjectFile(), wx(file));
    EXPECT_EQ(frame->GetTitle(), title(wx(file)));
    EXPECT_EQ(FileHistory::getInstance()->getFiles().front(), wx(file));
    EXPECT_EQ(lock(CrashGuard::KEY_LAST_SAVE), file.string());
    EXPECT_EQ(lock(CrashGuard::KEY_LAST_PROJECT), file.string());
    EXPECT_EQ(lock(CrashGuard::KEY_DIRTY_STATE), CrashGuard::VALUE_CLEAN);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(Project::getActiveProject()->getProjectState(), ProjectState::ACTIVE_READY);
    EXPECT_GT(textCount(), 0u);
}

TEST_F(MainFrameOpenTest, DamagedProjectLeavesAnEmptyProjectAndNamesTheFileAlone) {
    const fs::path open = copyFixture("v3-rich.kaproject", folder / "a.kaproject");
    const std::string openBytes = katest::readFile(open);
    ASSERT_TRUE(frame->loadProject(wx(open)));
    const fs::path bad =
        copyFixture("../files/interview-malformed.xml", folder / "sub" / "bad.kaproject");
    RecordedMessages messages;
    ScopedUiHook<UserMessages> hook(messages);
    EXPECT_FALSE(frame->loadProject(wx(bad)));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              "'bad.kaproject' is damaged or in a format that kat does not support.");
    EXPECT_EQ(status->getText(), "The project could not be loaded");
    ASSERT_TRUE(Project::getActiveProject());
    EXPECT_EQ(textCount(), 0u);
    EXPECT_EQ(frame->getProjectFile(), "");
    EXPECT_EQ(frame->GetTitle(), title("New project"));
    EXPECT_EQ(FileHistory::getInstance()->getFiles().size(), 1u);
    // The project open before is untouched on disk and opens again.
    EXPECT_EQ(katest::readFile(open), openBytes);
    ASSERT_TRUE(frame->loadProject(wx(open)));
    EXPECT_GT(textCount(), 0u);
}

TEST_F(MainFrameOpenTest, UnsavedChangesAreAskedAboutBeforeALoad) {
    const fs::path first = copyFixture("v3-rich.kaproject", folder / "first.kaproject");
    const fs::path second = copyFixture("v3-rich.kaproject", folder / "second.kaproject");
    ASSERT_TRUE(frame->loadProject(wx(first)));
    renameFirstCode(u"Unsaved");
    {
        BoxAnswerer answerer(MessageDlg::ID_CANCEL);
        EXPECT_FALSE(frame->loadProject(wx(second)));
        answerer.Stop();
        EXPECT_EQ(answerer.texts.size(), 1u);
    }
    EXPECT_EQ(frame->getProjectFile(), wx(first));
    EXPECT_TRUE(dirty());
    EXPECT_EQ(CodeRegistry::getCodes(Project::getActiveProject()).front()->getName(), u"Unsaved");

    BoxAnswerer answerer(MessageDlg::ID_NO);
    EXPECT_TRUE(frame->loadProject(wx(second)));
    answerer.Stop();
    EXPECT_EQ(frame->getProjectFile(), wx(second));
    EXPECT_FALSE(dirty());
    // Discarded: the first file is as it was.
    EXPECT_EQ(dumpOfFile(first),
              dumpOfFile(copyFixture("v3-rich.kaproject", folder / "pristine.kaproject")));
}

TEST_F(MainFrameOpenTest, NewerFormatIsNamedThenOpened) {
    const fs::path file = folder / "newer.kaproject";
    std::string text = fixtureXml("v3-rich.kaproject");
    const std::string current = "<ka:projectVersion>3</ka:projectVersion>";
    text.replace(text.find(current), current.size(), "<ka:projectVersion>4</ka:projectVersion>");
    katest::writeFile(file, text);
    RecordedMessages messages;
    ScopedUiHook<UserMessages> hook(messages);
    ASSERT_TRUE(frame->loadProject(wx(file)));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0].rfind("This project was created with a newer version", 0), 0u);
    EXPECT_EQ(frame->getProjectFile(), wx(file));
    EXPECT_EQ(FileHistory::getInstance()->getFiles().front(), wx(file));
}

TEST_F(MainFrameOpenTest, OlderFormatMustBeSavedUnderANewName) {
    const fs::path old = copyFixture("legacy-2013.ka", folder / "old study.ka");
    mainPrefs->ChangePref(PREFID_PERSON_DETECTION_IMPORT, true);
    {
        // The save dialog cancelled: an empty new project, nothing written, nothing listed.
        RecordedMessages messages;
        ScopedUiHook<UserMessages> hook(messages);
        katest::DialogDriver driver("Save project", "");
        driver.ticks = 401; // Escape as soon as the dialog is up
        EXPECT_FALSE(frame->loadProject(wx(old)));
        driver.Stop();
        EXPECT_TRUE(driver.seen);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0].rfind("This project was created with an older version", 0), 0u);
        EXPECT_EQ(textCount(), 0u);
        EXPECT_EQ(frame->getProjectFile(), "");
        EXPECT_TRUE(FileHistory::getInstance()->getFiles().empty());
    }
    // Saved under a new name: the window names the new file, which holds the converted
    // project; the older file is untouched.
    const std::string before = katest::readFile(old);
    katest::DialogDriver driver("Save project", "converted");
    EXPECT_TRUE(frame->loadProject(wx(old)));
    driver.Stop();
    EXPECT_TRUE(driver.typed);
    const fs::path converted = folder / "converted.kaproject";
    EXPECT_EQ(frame->getProjectFile(), wx(converted));
    EXPECT_FALSE(dirty());
    EXPECT_GT(textCount(), 0u);
    EXPECT_EQ(xmllintErrors(converted), "");
    EXPECT_EQ(dumpOfFile(converted), savedSnapshotDump());
    EXPECT_EQ(katest::readFile(old), before);
    EXPECT_EQ(FileHistory::getInstance()->getFiles().front(), wx(converted));
    mainPrefs->ChangePref(PREFID_PERSON_DETECTION_IMPORT, false);
}

TEST_F(MainFrameOpenTest, OlderFormatSavedUnderANewNameDetectsItsSpeakersInOneStep) {
    std::string xml = fixtureXml("legacy-2013.ka");
    const std::string paragraph = "<ka:p>Hello world</ka:p>";
    ASSERT_NE(xml.find(paragraph), std::string::npos);
    xml.replace(xml.find(paragraph), paragraph.size(), "<ka:p>Anna: Hello world</ka:p>");
    const fs::path old = folder / "speakers.ka";
    katest::writeFile(old, xml);
    mainPrefs->ChangePref(PREFID_PERSON_DETECTION_IMPORT, true);
    mainPrefs->ChangePref(PREFID_PERSON_DETECTION_WORDS, 2);
    RecordedMessages messages;
    ScopedUiHook<UserMessages> hook(messages);
    katest::DialogDriver driver("Save project", "with speakers");
    EXPECT_TRUE(frame->loadProject(wx(old)));
    driver.Stop();
    mainPrefs->ChangePref(PREFID_PERSON_DETECTION_IMPORT, false);
    ASSERT_TRUE(driver.typed);
    const fs::path converted = folder / "with speakers.kaproject";
    EXPECT_EQ(frame->getProjectFile(), wx(converted));
    const std::shared_ptr<Project> project = Project::getActiveProject();
    const auto persons = PersonRegistry::getProjectPersons(project);
    ASSERT_EQ(persons.size(), 1u);
    EXPECT_EQ(persons.front()->getName(), u"Anna");
    // Saved again after the detection: the file holds the speaker, nothing is unsaved.
    EXPECT_FALSE(dirty());
    const std::string saved = dumpOfFile(converted);
    EXPECT_EQ(saved, savedSnapshotDump());
    EXPECT_NE(saved.find("Anna"), std::string::npos);
    // One undo step takes the whole detection back.
    ASSERT_TRUE(CommandRegistry::canUndo());
    CommandRegistry::undo();
    EXPECT_TRUE(PersonRegistry::getProjectPersons(project).empty());
    EXPECT_FALSE(CommandRegistry::canUndo());
}

TEST_F(MainFrameOpenTest, ExchangeFileIsConvertedAndOfferedForSaving) {
    // The exchange file of the rich fixture, written by the program's own export.
    const fs::path source = copyFixture("v3-rich.kaproject", folder / "source.kaproject");
    ASSERT_TRUE(frame->loadProject(wx(source)));
    const std::size_t texts = textCount();
    const fs::path exchange = folder / "study.qdpx";
    std::string error;
    ASSERT_TRUE(RefiExport::writeQdpxFile(Project::getActiveProject(), exchange, {}, &error))
        << error;
    FileHistory::getInstance()->clear();

    // The hint box (answered), then the save dialog, cancelled: the converted project stays
    // open, dirty, without a file; the next save proposes the same name. The hint is shown
    // whatever an earlier test of the process ticked in it.
    mainPrefs->ChangePref(MainFrame::REFI_HINT_KEY, "0");
    BoxAnswerer answerer(MessageDlg::ID_OK);
    katest::DialogDriver driver("Save project", "");
    driver.ticks = 401;
    wxArrayString files;
    files.Add(wx(exchange));
    frame->open(files);
    driver.Stop();
    answerer.Stop();
    EXPECT_TRUE(driver.seen);
    ASSERT_FALSE(answerer.texts.empty());
    EXPECT_EQ(answerer.texts[0].rfind("When opened, the REFI project is converted", 0), 0u);
    EXPECT_EQ(textCount(), texts);
    EXPECT_TRUE(dirty());
    EXPECT_EQ(frame->getProjectFile(), "");
    EXPECT_TRUE(FileHistory::getInstance()->getFiles().empty());
    EXPECT_EQ(lock(CrashGuard::KEY_LAST_PROJECT), "");

    // The next save proposes the same name: accepted as proposed, it is written there.
    katest::DialogDriver again("Save project", "");
    pressSaveKey(false);
    ASSERT_TRUE(idle());
    again.Stop();
    EXPECT_TRUE(again.typed);
    EXPECT_EQ(frame->getProjectFile(), wx(folder / "study_qdpx.kaproject"));
    EXPECT_FALSE(dirty());

    // A damaged exchange file (no archive, or no bytes at all): the error names it, and an
    // empty project is left.
    for (const auto& [name, content] :
         {std::pair<const char*, const char*>{"bad.qdpx", "no archive"}, {"empty.qdpx", ""}}) {
        SCOPED_TRACE(name);
        const fs::path bad = folder / name;
        katest::writeFile(bad, content);
        CommandRegistry::setDirty(Project::getActiveProject(), false);
        RecordedMessages messages;
        ScopedUiHook<UserMessages> hook(messages);
        BoxAnswerer hint(MessageDlg::ID_OK);
        wxArrayString badFiles;
        badFiles.Add(wx(bad));
        frame->open(badFiles);
        hint.Stop();
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0], "'" + std::string(name) +
                                         "' is damaged or in a format that kat does not support.");
        EXPECT_EQ(textCount(), 0u);
        EXPECT_EQ(frame->getProjectFile(), "");
    }
}

// A refused exchange file names its cause where it shares one with a word-processing package:
// two entries of one name, more entries than the archive reader takes, more namespaces than
// the XML reader takes, a part whose checksum differs. Each leaves an empty project.
TEST_F(MainFrameOpenTest, RefusedExchangeFilesNameTheirCause) {
    for (const RefusedArchive& c : refusedExchangeArchives()) {
        SCOPED_TRACE(c.name);
        const fs::path archive = folder / c.name;
        ASSERT_TRUE(writeRefusedArchive(c, archive));
        CommandRegistry::setDirty(Project::getActiveProject(), false);
        RecordedMessages messages;
        ScopedUiHook<UserMessages> hook(messages);
        BoxAnswerer hint(MessageDlg::ID_OK);
        wxArrayString files;
        files.Add(wx(archive));
        frame->open(files);
        hint.Stop();
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0], c.expected);
        EXPECT_EQ(textCount(), 0u);
        EXPECT_EQ(frame->getProjectFile(), "");
    }
}

/// Handles the conversion hint when it shows: keeps its text and its link's address, follows
/// the link, ticks "Do not show again" when asked to and confirms; then cancels the save
/// dialog that follows.
class RefiHintHandler : public wxTimer {
public:
    explicit RefiHintHandler(bool tick) : tick(tick) { Start(30); }
    void Notify() override {
        MessageDlg* box = katest::shownMessageBox();
        if (!box || box->IsBeingDeleted() || box == handled)
            return;
        handled = box;
        texts.push_back(box->getTextLabels().front()->GetLabel().utf8_string());
        if (auto* link = dynamic_cast<wxGenericHyperlinkCtrl*>(
                wxWindow::FindWindowByName("hyperlink", box))) {
            url = link->GetURL();
            wxHyperlinkEvent event(link, link->GetId(), link->GetURL());
            link->GetEventHandler()->ProcessEvent(event);
        }
        if (KaCheckBox* never = box->getNeverShowAgainBox())
            never->setChecked(tick);
        box->close(MessageDlg::ID_OK);
        // The save dialog comes once the box has gone: Escape as soon as it is up.
        saveDialog = std::make_unique<katest::DialogDriver>("Save project", "");
        saveDialog->ticks = 401;
    }
    bool tick;
    MessageDlg* handled = nullptr;
    std::vector<std::string> texts;
    wxString url;
    std::unique_ptr<katest::DialogDriver> saveDialog;
};

TEST_F(MainFrameOpenTest, ExchangeHintLinksToTheSiteAndDetectionFollowsThePreferences) {
    // A text with two speaker labels, exported by the program itself.
    const std::shared_ptr<Project> source = Project::getActiveProject();
    Command::execute(DocumentCommand::createNewTextCommand(
        u"Interview", u"Anna: words\u2029Ben: more", {0, 12}, nullptr, source));
    const fs::path exchange = folder / "Stüdy two" / "speakers.qdpx";
    fs::create_directories(exchange.parent_path());
    std::string error;
    ASSERT_TRUE(RefiExport::writeQdpxFile(source, exchange, {}, &error)) << error;
    katest::RecordingLauncher launcher;
    LinkLauncher* previousLauncher = LinkLauncher::install(&launcher);
    mainPrefs->ChangePref(MainFrame::REFI_HINT_KEY, "0");

    struct Case {
        const char* name;
        bool detect;
        bool tickHint;
        bool hintShown;
        std::vector<std::u16string> persons;
    };
    const Case cases[] = {
        {"no detection, hint kept", false, false, true, {}},
        {"detection, hint ticked", true, true, true, {u"Anna", u"Ben"}},
        {"detection, hint silenced", true, false, false, {u"Anna", u"Ben"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mainPrefs->ChangePref(PREFID_PERSON_DETECTION_IMPORT, c.detect);
        mainPrefs->ChangePref(PREFID_PERSON_DETECTION_WORDS, 2);
        CommandRegistry::setDirty(Project::getActiveProject(), false);
        launcher.links.clear();
        RefiHintHandler handler(c.tickHint);
        // Without the hint the save dialog comes at once.
        std::unique_ptr<katest::DialogDriver> direct;
        if (!c.hintShown) {
            direct = std::make_unique<katest::DialogDriver>("Save project", "");
            direct->ticks = 401;
        }
        wxArrayString files;
        files.Add(wx(exchange));
        frame->open(files);
        handler.Stop();
        if (c.hintShown) {
            ASSERT_EQ(handler.texts.size(), 1u);
            EXPECT_EQ(handler.texts[0].rfind("When opened, the REFI project is converted", 0), 0u);
            EXPECT_EQ(handler.url, MainFrame::refiInformationLink());
            EXPECT_EQ(launcher.links,
                      std::vector<std::string>{MainFrame::refiInformationLink().utf8_string()});
            ASSERT_TRUE(handler.saveDialog);
            handler.saveDialog->Stop();
            EXPECT_TRUE(handler.saveDialog->seen);
        } else {
            EXPECT_TRUE(handler.texts.empty()) << "ticked once, the hint never shows again";
            direct->Stop();
            EXPECT_TRUE(direct->seen);
        }
        EXPECT_EQ(mainPrefs->GetPrefInt(MainFrame::REFI_HINT_KEY), c.tickHint || !c.hintShown);
        const std::shared_ptr<Project> converted = Project::getActiveProject();
        ASSERT_NE(converted, source);
        ASSERT_EQ(textCount(), 1u);
        std::vector<std::u16string> names;
        for (const auto& person : PersonRegistry::getProjectPersons(converted))
            names.push_back(person->getName());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.persons);
        EXPECT_TRUE(dirty()) << "cancelled: the converted project stays unsaved";
        EXPECT_EQ(frame->getProjectFile(), "");
    }
    LinkLauncher::install(previousLauncher);
    mainPrefs->ChangePref(PREFID_PERSON_DETECTION_IMPORT, false);
}

// What a command line may name: each is told in one box, the window goes on with an empty
// project and nothing is written or listed.
TEST_F(MainFrameOpenTest, BadFilesNamedToOpenAreToldAndLeaveAnEmptyProject) {
    fs::create_directories(folder / "a folder");
    fs::create_directories(folder / "folder.kaproject");
    katest::writeFile(folder / "zero bytes.kaproject", "");
    const std::string invalid = "kat cannot open this selection. Choose either:";
    const struct {
        const char* name;
        std::vector<fs::path> files;
        std::string told;
    } cases[] = {
        {"missing project",
         {folder / "gone" / "missing.kaproject"},
         "'missing.kaproject' is damaged or in a format that kat does not support."},
        {"zero-byte project",
         {folder / "zero bytes.kaproject"},
         "'zero bytes.kaproject' is damaged or in a format that kat does not support."},
        {"folder", {folder / "a folder"}, invalid},
        {"folder named as a project",
         {folder / "folder.kaproject"},
         "'folder.kaproject' is damaged or in a format that kat does not support."},
        {"two projects", {folder / "one.kaproject", folder / "two.kaproject"}, invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandRegistry::setDirty(Project::getActiveProject(), false);
        RecordedMessages messages;
        ScopedUiHook<UserMessages> hook(messages);
        wxArrayString files;
        for (const fs::path& file : c.files)
            files.Add(wx(file));
        frame->open(files);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0], c.told);
        ASSERT_TRUE(Project::getActiveProject());
        EXPECT_EQ(textCount(), 0u);
        EXPECT_EQ(frame->getProjectFile(), "");
        EXPECT_EQ(frame->GetTitle(), title("New project"));
        EXPECT_TRUE(FileHistory::getInstance()->getFiles().empty());
        EXPECT_FALSE(frame->getOpToken().isBusy());
    }
    EXPECT_TRUE(fs::is_directory(folder / "folder.kaproject"));
    EXPECT_EQ(fs::file_size(folder / "zero bytes.kaproject"), 0u);
}

TEST_F(MainFrameOpenTest, DocumentsAreImportedAsTextsEachInOneStep) {
    katest::writeFile(folder / "one.txt", "First interview\nSecond line");
    katest::writeFile(folder / "two.txt", "Another one");
    const std::size_t before = textCount();
    wxArrayString files;
    files.Add(wx(folder / "one.txt"));
    files.Add(wx(folder / "two.txt"));
    frame->open(files);
    EXPECT_EQ(textCount(), before + 2);
    EXPECT_TRUE(dirty());
    CommandRegistry::undo();
    EXPECT_EQ(textCount(), before + 1);
    CommandRegistry::undo();
    EXPECT_EQ(textCount(), before);
}

// A load and an import that take long show their progress in the status line, step by step
// with a rising percentage, while the busy cursor is up; a call queued during the operation
// waits until it is over.
TEST_F(MainFrameOpenTest, LongLoadsAndImportsShowTheirProgress) {
    const fs::path file = writeGenerated(folder / "long.kaproject", 12, 400);
    // Every look at the clock is 100 ms later: each step counts as one of a long operation.
    auto clock = OperationProgress::Clock::now();
    OperationProgress::clockForTests = [&clock] { return clock += std::chrono::milliseconds(100); };
    struct Shown {
        int percent;
        wxString text;
        bool busy;
    };
    std::vector<Shown> shown;
    bool queuedCallRan = false;
    // Queued at the first shown step: no later step may see it run.
    bool queued = false;
    OperationProgress::onShownStepForTests = [&](int percent) {
        if (!queued)
            wxTheApp->CallAfter([&] { queuedCallRan = true; });
        queued = true;
        shown.push_back({percent, status->getText(), CursorManager::getInstance().isCursorSet()});
        EXPECT_FALSE(queuedCallRan) << "no event loop runs inside the operation";
    };
    const auto check = [&](const wxString& label) {
        ASSERT_GE(shown.size(), 3u) << label;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].text, label);
            EXPECT_TRUE(shown[i].busy) << label << " step " << i;
            if (i > 0) {
                EXPECT_GE(shown[i].percent, shown[i - 1].percent) << label;
            }
        }
        EXPECT_LT(shown.front().percent, shown.back().percent) << label;
    };

    ASSERT_TRUE(frame->loadProject(wx(file)));
    check("Loading project");
    EXPECT_EQ(status->getText(), "Project loaded");
    EXPECT_EQ(textCount(), 12u);
    EXPECT_TRUE(katest::waitFor([&] { return queuedCallRan; }));

    shown.clear();
    queued = queuedCallRan = false;
    std::string lines;
    for (int i = 0; i < 300; ++i)
        lines += "A line of the interview\n";
    katest::writeFile(folder / "one.txt", lines);
    katest::writeFile(folder / "two.txt", lines);
    wxArrayString files;
    files.Add(wx(folder / "one.txt"));
    files.Add(wx(folder / "two.txt"));
    frame->open(files);
    check("Importing texts");
    EXPECT_EQ(textCount(), 14u);
    EXPECT_EQ(status->getProgress(), 100) << "the finished import stays a moment";
    EXPECT_FALSE(CursorManager::getInstance().isCursorSet());
    EXPECT_TRUE(katest::waitFor([&] { return queuedCallRan; }));

    OperationProgress::clockForTests = nullptr;
    OperationProgress::onShownStepForTests = nullptr;
}

TEST_F(MainFrameOpenTest, MediaFilesBecomeNewTextsInTheirOrder) {
    const std::size_t before = textCount();
    wxArrayString files;
    for (const char* name : {"a.mp3", "b.wav", "c.mp4"})
        files.Add(wx(folder / name));
    frame->open(files);
    const auto texts = DocumentRegistry::getAllTexts(Project::getActiveProject());
    ASSERT_EQ(texts.size(), before + 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(texts[before + i]->getMediaFile(),
                  Converter::wxstr2kastr(files[static_cast<std::size_t>(i)]))
            << i;
}

TEST_F(MainFrameOpenTest, OpenKeyAndOpenEntryShowTheOpenDialog) {
    const char* const dialogTitle = "Open project / Import text / Open media files";
    {
        katest::DialogDriver driver(dialogTitle, "");
        driver.ticks = 401; // Escape as soon as the dialog is up
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = 'O';
        key.SetControlDown(true);
        key.SetEventObject(frame);
        EXPECT_EQ(katest::eventFilter().filterEvent(key), GlobalEventFilter::Event_Processed);
        driver.Stop();
        EXPECT_TRUE(driver.seen);
    }
    katest::DialogDriver driver(dialogTitle, "");
    driver.ticks = 401;
    wxCommandEvent entry(wxEVT_MENU, MainMenu::ID_OPEN_PROJECT);
    frame->ProcessWindowEvent(entry);
    driver.Stop();
    EXPECT_TRUE(driver.seen);
    EXPECT_EQ(frame->getProjectFile(), "");
}

TEST_F(MainFrameOpenTest, RecentEntriesOpenAndAMissingOneStaysListed) {
    const fs::path file = copyFixture("v3-rich.kaproject", folder / "recent.kaproject");
    FileHistory::getInstance()->add(wx(folder / "gone.kaproject"));
    RecordedMessages messages;
    ScopedUiHook<UserMessages> hook(messages);
    wxCommandEvent gone(wxEVT_MENU, FileHistory::MENU_ID_BASE);
    frame->ProcessWindowEvent(gone);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              "The file gone.kaproject was not found at the specified location.");
    EXPECT_EQ(FileHistory::getInstance()->getFiles().front(), wx(folder / "gone.kaproject"));
    EXPECT_EQ(frame->getProjectFile(), "");

    // The tool bar's list sends the path in the command's string.
    wxCommandEvent chosen(wxEVT_BUTTON, MainFrame::ID_LOAD_RECENT_PROJECT);
    chosen.SetString(wx(file));
    frame->ProcessWindowEvent(chosen);
    EXPECT_EQ(frame->getProjectFile(), wx(file));
    EXPECT_EQ(FileHistory::getInstance()->getFiles().front(), wx(file));
}

TEST_F(MainFrameOpenTest, LoadWaitsForARunningSaveThenAsks) {
    const fs::path large = writeGenerated(folder / "large.kaproject", 30, 4000);
    const fs::path other = copyFixture("v3-rich.kaproject", folder / "other.kaproject");
    ASSERT_TRUE(frame->loadProject(wx(large)));
    renameFirstCode(u"Saving");
    pressSaveKey(false);
    ASSERT_TRUE(frame->isSaveInProgress());
    // Waits in the token; a change made meanwhile is asked about when the load starts.
    EXPECT_FALSE(frame->loadProject(wx(other)));
    EXPECT_EQ(frame->getProjectFile(), wx(large));
    renameFirstCode(u"Changed while saving");
    BoxAnswerer answerer(MessageDlg::ID_NO);
    ASSERT_TRUE(katest::waitFor([&] { return frame->getProjectFile() == wx(other); }));
    answerer.Stop();
    EXPECT_EQ(answerer.texts.size(), 1u);
    ASSERT_TRUE(idle());
    EXPECT_NE(dumpOfFile(large).find("Saving"), std::string::npos);
}

/// While an unrelated message box is open, the save it waited for ends: the waiting load starts
/// only once the box has closed, and the code behind the box still finds the project of before.
TEST_F(MainFrameOpenTest, ALoadWaitingForASaveStartsOnlyAfterAnUnrelatedBoxCloses) {
    const fs::path large = writeGenerated(folder / "large.kaproject", 30, 4000);
    const fs::path other = copyFixture("v3-rich.kaproject", folder / "other.kaproject");
    ASSERT_TRUE(frame->loadProject(wx(large)));
    renameFirstCode(u"Saving");
    pressSaveKey(false);
    ASSERT_TRUE(frame->isSaveInProgress());
    EXPECT_FALSE(frame->loadProject(wx(other)));
    ASSERT_EQ(frame->getOpToken().pendingCount(), 1u);

    // The box stays open until the save has ended and the waiting load has been looked at:
    // started (the token's queue is empty) or put behind the box (waiting for the gate).
    struct Watcher : wxTimer {
        MainFrame* frame;
        std::optional<wxString> fileWhileOpen;
        bool loadStartedWhileOpen = false;
        void Notify() override {
            MessageDlg* box = katest::shownMessageBox();
            if (!box || box->IsBeingDeleted() || frame->isSaveInProgress())
                return;
            const bool started = frame->getOpToken().pendingCount() == 0;
            if (!started && MainLoopGate::waitingCount() == 0)
                return;
            loadStartedWhileOpen = started;
            fileWhileOpen = frame->getProjectFile();
            Stop();
            box->close(MessageDlg::ID_OK);
        }
    } watcher;
    watcher.frame = frame;
    watcher.Start(20);
    {
        MessageDlg box(frame, "unrelated", MessageDlg::OK);
        box.open();
    }
    watcher.Stop();
    ASSERT_TRUE(watcher.fileWhileOpen.has_value());
    EXPECT_FALSE(watcher.loadStartedWhileOpen);
    EXPECT_EQ(*watcher.fileWhileOpen, wx(large)) << "the box's code goes on with its project";
    EXPECT_EQ(frame->getProjectFile(), wx(large)) << "nothing starts inside the closing box";
    ASSERT_TRUE(katest::waitFor([&] { return frame->getProjectFile() == wx(other); }));
    ASSERT_TRUE(idle());
    EXPECT_NE(dumpOfFile(large).find("Saving"), std::string::npos);
}

TEST_F(MainFrameOpenTest, CleanProjectClosesWithoutAQuestion) {
    ASSERT_TRUE(frame->loadProject(wx(copyFixture("v3-rich.kaproject", folder / "c.kaproject"))));
    frame->SetSize(1010, 640);
    ASSERT_TRUE(katest::waitFor([this] { return frame->GetSize().x == 1010; }));
    katest::processEvents();
    BoxAnswerer answerer(MessageDlg::ID_CANCEL);
    EXPECT_TRUE(closeFrame());
    answerer.Stop();
    EXPECT_TRUE(answerer.texts.empty());
    EXPECT_EQ(mainPrefs->GetPrefInt(PREFID_WINDOW_WIDTH), 1010);
}

TEST_F(MainFrameOpenTest, ChangedProjectClosesOnlyAfterTheAnswer) {
    const fs::path file = copyFixture("v3-rich.kaproject", folder / "changed.kaproject");
    ASSERT_TRUE(frame->loadProject(wx(file)));
    renameFirstCode(u"Changed");
    {
        BoxAnswerer answerer(MessageDlg::ID_CANCEL);
        EXPECT_FALSE(closeFrame());
        answerer.Stop();
        EXPECT_EQ(answerer.texts.size(), 1u);
        EXPECT_TRUE(dirty());
    }
    {
        // Save on a never-saved project asks for a name; cancelling it keeps the window.
        frame->setProjectFile("");
        BoxAnswerer answerer(MessageDlg::ID_SAVE);
        katest::DialogDriver driver("Save project", "");
        driver.ticks = 401;
        EXPECT_FALSE(closeFrame());
        driver.Stop();
        answerer.Stop();
        EXPECT_TRUE(driver.seen);
        EXPECT_TRUE(dirty());
    }
    const std::string before = katest::readFile(file);
    BoxAnswerer answerer(MessageDlg::ID_NO);
    EXPECT_TRUE(closeFrame());
    answerer.Stop();
    // Discarded: nothing written, and nothing left unsaved for a recovery.
    EXPECT_EQ(katest::readFile(file), before);
    EXPECT_FALSE(Project::getActiveProject()->isDirty());
}

TEST_F(MainFrameOpenTest, CloseDuringASaveWaitsAndClosesAfterIt) {
    const fs::path large = writeGenerated(folder / "large.kaproject", 40, 5000);
    ASSERT_TRUE(frame->loadProject(wx(large)));
    renameFirstCode(u"Saved before closing");
    pressSaveKey(false);
    ASSERT_TRUE(frame->isSaveInProgress());

    // The first close shows the waiting box and is refused; a second one while it is open
    // only refuses. The box is left to the save's result, which then closes the window.
    struct SecondClose : wxTimer {
        MainFrame* frame = nullptr;
        int refused = -1;
        std::string text;
        void Notify() override {
            if (refused != -1 || !frame->getCloseWaitDialog())
                return;
            text = frame->getCloseWaitDialog()->getTextLabels().front()->GetLabel().utf8_string();
            wxCloseEvent close(wxEVT_CLOSE_WINDOW, frame->GetId());
            close.SetCanVeto(true);
            close.SetEventObject(frame);
            frame->ProcessWindowEvent(close);
            refused = close.GetVeto() ? 1 : 0;
        }
    } second;
    second.frame = frame;
    second.Start(20);
    // Ends when the box has ended; the window goes after that, from the main loop.
    bool destroyed = false;
    frame->Bind(wxEVT_DESTROY, [&destroyed, window = frame](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == window)
            destroyed = true;
        event.Skip();
    });
    frame->Close(false);
    second.Stop();
    EXPECT_EQ(second.refused, 1);
    EXPECT_EQ(second.text.rfind("The project is still being saved.", 0), 0u) << second.text;
    EXPECT_FALSE(destroyed);
    ASSERT_TRUE(katest::waitFor([&destroyed] { return destroyed; }));
    frame = nullptr;
    katest::processEvents();
    EXPECT_NE(dumpOfFile(large).find("Saved before closing"), std::string::npos);
}

/// Records the core's messages, and whether the save dialog had been seen when each came.
class MessagesAfterTheSave : public RecordedMessages {
public:
    int ask(const UserMessage& message) override {
        afterSave.push_back(handler && handler->saveDialog && handler->saveDialog->seen);
        fullTexts.push_back(message.text.utf8_string());
        return RecordedMessages::ask(message);
    }
    const RefiHintHandler* handler = nullptr;
    std::vector<bool> afterSave;
    std::vector<std::string> fullTexts;
};

TEST_F(MainFrameOpenTest, ExchangeWarningsComeInOneBoxAfterTheSave) {
    const std::shared_ptr<Project> source = Project::getActiveProject();
    Command::execute(
        DocumentCommand::createNewTextCommand(u"Interview", u"Some words", {0}, nullptr, source));
    Command::execute(DocumentCommand::createNewTextCommand(u"Zweites Gespräch", u"More words", {0},
                                                           nullptr, source));
    const fs::path exported = folder / "exported.qdpx";
    std::string error;
    ASSERT_TRUE(RefiExport::writeQdpxFile(source, exported, {}, &error)) << error;
    // The same archive without its text files: each text is a warning of the conversion.
    const fs::path exchange = folder / "no sources.qdpx";
    const katest::CommandResult copied = katest::runCommand(
        "/usr/bin/python3 -c 'import sys, zipfile\n"
        "src = zipfile.ZipFile(sys.argv[1]); dst = zipfile.ZipFile(sys.argv[2], \"w\")\n"
        "[dst.writestr(i, src.read(i)) for i in src.infolist() "
        "if not i.filename.startswith(\"sources/\")]\n"
        "dst.close()' " +
        katest::shellQuote(exported.string()) + " " + katest::shellQuote(exchange.string()));
    ASSERT_EQ(copied.status, 0) << copied.output;
    mainPrefs->ChangePref(MainFrame::REFI_HINT_KEY, "0");
    CommandRegistry::setDirty(source, false);

    RefiHintHandler handler(false);
    MessagesAfterTheSave messages;
    messages.handler = &handler;
    ScopedUiHook<UserMessages> hook(messages);
    wxArrayString files;
    files.Add(wx(exchange));
    frame->open(files);
    handler.Stop();
    ASSERT_EQ(handler.texts.size(), 1u) << "the hint";
    ASSERT_EQ(messages.fullTexts.size(), 1u) << "one box for all warnings";
    EXPECT_TRUE(messages.afterSave[0]) << "after the save dialog";
    EXPECT_EQ(messages.fullTexts[0], "The import is complete. There were the following warnings:\n"
                                     "Could not import text: Interview\n"
                                     "Could not import text: Zweites Gespräch\n");
    EXPECT_EQ(textCount(), 0u);
    EXPECT_TRUE(dirty());
}

TEST_F(MainFrameOpenTest, CloseDuringAFailingSaveKeepsTheWindowAndItsChanges) {
    fs::create_directories(folder / "sub");
    const fs::path large = writeGenerated(folder / "sub" / "large.kaproject", 40, 5000);
    ASSERT_TRUE(frame->loadProject(wx(large)));
    renameFirstCode(u"Not saved");
    // The folder goes before the save: its worker writes, then cannot put the file in place.
    fs::remove_all(large.parent_path());
    pressSaveKey(false);
    ASSERT_TRUE(frame->isSaveInProgress());
    wxWeakRef<wxWindow> window(frame);
    // The waiting box ends with the save's result; the close it waited for does not follow.
    struct WaitBoxSeen : wxTimer {
        MainFrame* frame = nullptr;
        bool seen = false;
        void Notify() override { seen = seen || frame->getCloseWaitDialog(); }
    } waitBox;
    waitBox.frame = frame;
    waitBox.Start(10);
    frame->Close(false);
    waitBox.Stop();
    EXPECT_TRUE(waitBox.seen);
    BoxAnswerer answerer(MessageDlg::ID_OK);
    ASSERT_TRUE(katest::waitFor([&] { return !answerer.texts.empty(); }));
    ASSERT_TRUE(idle());
    katest::processEvents();
    answerer.Stop();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->IsBeingDeleted());
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(window));
    EXPECT_EQ(answerer.texts.front().rfind("The project could not be saved.", 0), 0u);
    EXPECT_TRUE(dirty());
    EXPECT_EQ(lock(CrashGuard::KEY_DIRTY_STATE), CrashGuard::VALUE_DIRTY);
    EXPECT_EQ(CodeRegistry::getCodes(Project::getActiveProject()).front()->getName(), u"Not saved");
}

TEST_F(MainFrameOpenTest, TheExitEntriesCloseThroughTheSameQuestions) {
    const fs::path file = copyFixture("v3-rich.kaproject", folder / "exit.kaproject");
    ASSERT_TRUE(frame->loadProject(wx(file)));
    // The tool bar's exit entry (a button command) and the menu's exit (a menu command).
    const std::pair<wxEventType, int> entries[] = {{wxEVT_BUTTON, MainFrame::ID_EXIT_BUTTON},
                                                   {wxEVT_MENU, wxID_EXIT}};
    for (const auto& [type, id] : entries) {
        SCOPED_TRACE(id);
        renameFirstCode(u"Changed again");
        BoxAnswerer answerer(MessageDlg::ID_CANCEL);
        wxCommandEvent entry(type, id);
        frame->ProcessWindowEvent(entry);
        katest::processEvents();
        answerer.Stop();
        EXPECT_EQ(answerer.texts.size(), 1u);
        ASSERT_FALSE(frame->IsBeingDeleted()) << "cancelled: the window stays";
        EXPECT_TRUE(dirty());
    }
    const std::string before = katest::readFile(file);
    BoxAnswerer answerer(MessageDlg::ID_NO);
    wxWeakRef<wxWindow> window(frame);
    wxCommandEvent entry(wxEVT_BUTTON, MainFrame::ID_EXIT_BUTTON);
    frame->ProcessWindowEvent(entry);
    katest::processEvents();
    answerer.Stop();
    EXPECT_EQ(answerer.texts.size(), 1u);
    EXPECT_TRUE(!window || window->IsBeingDeleted() || wxTheApp->IsScheduledForDestruction(window))
        << "discarded: the window goes";
    frame = nullptr;
    katest::processEvents();
    EXPECT_EQ(katest::readFile(file), before);
    // Nothing unsaved is left for the next start to offer.
    EXPECT_EQ(lock(CrashGuard::KEY_DIRTY_STATE), CrashGuard::VALUE_CLEAN);
}

} // namespace
