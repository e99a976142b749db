// The main window's saves, autosaves and new project, in real windows with the real file dialog.

#include "main_frame_fixture.h"

namespace {

using namespace apptest;
namespace fs = std::filesystem;

// Adds nothing to the base: the folder, the window and helpers such as openFixture, pressSaveKey,
// idle and lock come with the fixture header. The tests share one pattern: open a project, rename
// a code to make it dirty, act, then let idle() finish the worker's job before files and lock
// entries are read.
class MainFrameSaveTest : public MainFrameFixture {};

TEST_F(MainFrameSaveTest, SaveKeyWritesTheSnapshotAndRecordsTheFile) {
    // The space, the comma and the non-ASCII letter have to come through unchanged in the title,
    // the file history and the crash guard's entries, which are all compared with this path below.
    const fs::path file = folder / "Study, ä v2.kaproject";
    openFixture(file);
    PathChanges changes(frame);
    renameFirstCode(u"Saved name");
    ASSERT_TRUE(dirty());
    // Taken before the key, because the rename made during the write changes the live project; a
    // dump taken later would hold "Changed while writing" and not what the file should have.
    const std::string expected = savedSnapshotDump();
    const std::size_t projects = ProjectRegistry::getProjects().size();
    ProjectDeletions deletions;
    pressSaveKey(false);
    // The GUI thread goes on while the worker writes: this change is not in the file.
    EXPECT_TRUE(frame->isSaveInProgress());
    // The flag goes down as the save starts, not as it ends. So a change made during the write can
    // raise it again, and the finished save must not clear that.
    EXPECT_FALSE(dirty());
    renameFirstCode(u"Changed while writing");
    ASSERT_TRUE(idle());
    // The snapshot was removed, on the GUI thread.
    EXPECT_EQ(ProjectRegistry::getProjects().size(), projects);
    // Comparing whole vectors also checks the number: exactly one project was deleted, and on this
    // thread. No deletion, or a second one, fails as well.
    EXPECT_EQ(deletions.threads, std::vector<std::thread::id>{std::this_thread::get_id()});

    EXPECT_EQ(xmllintErrors(file), "");
    EXPECT_EQ(dumpOfFile(file), expected);
    EXPECT_TRUE(dirty());
    EXPECT_EQ(frame->getProjectFile(), wx(file));
    EXPECT_EQ(frame->GetTitle(), title(wx(file)));
    EXPECT_EQ(FileHistory::getInstance()->getFiles().front(), wx(file));
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(lock(CrashGuard::KEY_LAST_SAVE), file.string());
    EXPECT_EQ(lock(CrashGuard::KEY_LAST_PROJECT), file.string());
    // The save succeeded, yet the entry says dirty, because the rename during the write is in no
    // file.
    EXPECT_EQ(lock(CrashGuard::KEY_DIRTY_STATE), CrashGuard::VALUE_DIRTY);
    EXPECT_EQ(status->getText(), "Project saved");

    // A save of the now clean project through the menu command.
    wxCommandEvent menu(wxEVT_MENU, MainMenu::ID_SAVE);
    frame->ProcessWindowEvent(menu);
    ASSERT_TRUE(idle());
    EXPECT_FALSE(dirty());
    EXPECT_EQ(lock(CrashGuard::KEY_DIRTY_STATE), CrashGuard::VALUE_CLEAN);
    EXPECT_EQ(dumpOfFile(file), savedSnapshotDump());
    // The counter goes up for a finished save even when the path stays the same, as it does here.
    EXPECT_EQ(changes.count, 2);
}

TEST_F(MainFrameSaveTest, QuickSavesRunOneAfterTheOtherAndAWaitingKeyDecidesAtItsStart) {
    // A save-as, then the save key while its worker holds the token: the save waits and, once
    // it starts, writes to the name the save-as gave without asking.
    openFixture(folder / "source" / "study.kaproject");
    renameFirstCode(u"Twice");
    PathChanges changes(frame);
    katest::DialogDriver driver("Save project", "Fresh one");
    // The argument true asks for save-as, false for the plain save that follows it.
    pressSaveKey(true);
    ASSERT_TRUE(driver.typed);
    pressSaveKey(false);
    // Only the waiting save counts as pending; the save-as that holds the token does not.
    EXPECT_EQ(frame->getOpToken().pendingCount(), 1u);
    ASSERT_TRUE(idle());
    driver.Stop();
    // The dialog starts in the open project's folder, not in the last folder.
    const fs::path file = folder / "source" / "Fresh one.kaproject";
    EXPECT_EQ(frame->getProjectFile(), wx(file));
    // One for the save-as and one for the save that waited, so the second was not dropped or
    // merged into the first.
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(xmllintErrors(file), "");
    EXPECT_EQ(dumpOfFile(file), savedSnapshotDump());
}

TEST_F(MainFrameSaveTest, NeverSavedProjectAsksForANameAndCancellingWritesNothing) {
    openNeverSaved();
    katest::DialogDriver driver("Save project", "");
    driver.ticks = 401; // Escape as soon as the dialog is up
    wxCommandEvent save(wxEVT_MENU, MainMenu::ID_SAVE);
    frame->ProcessWindowEvent(save);
    driver.Stop();
    EXPECT_TRUE(driver.seen);
    // Needed although nothing should run: a save started by mistake would get time to write its
    // file before the folder's entries are counted.
    ASSERT_TRUE(idle());
    EXPECT_TRUE(dirty());
    EXPECT_EQ(frame->getProjectFile(), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2)
        << "only the lock folder and the fixture's folder";
}

TEST_F(MainFrameSaveTest, SaveAsAlwaysAsksAndACancelledDialogWritesNothing) {
    const fs::path file = folder / "study.kaproject";
    openFixture(file);
    // Kept as raw bytes, not as a dump, so that even a rewrite with equal content but different
    // formatting would show.
    const std::string before = katest::readFile(file);
    renameFirstCode(u"Renamed");
    {
        // Escape in the dialog: nothing written, the project stays dirty.
        katest::DialogDriver driver("Save project", "");
        driver.ticks = 401; // presses Escape at once once the dialog is up
        pressSaveKey(true);
        driver.Stop();
        EXPECT_TRUE(driver.seen);
    }
    ASSERT_TRUE(idle());
    EXPECT_TRUE(dirty());
    EXPECT_EQ(katest::readFile(file), before);
    EXPECT_EQ(frame->getProjectFile(), wx(file));

    katest::DialogDriver driver("Save project", "copy of study");
    pressSaveKey(true);
    ASSERT_TRUE(idle());
    driver.Stop();
    EXPECT_TRUE(driver.typed);
    const fs::path copy = folder / "copy of study.kaproject";
    // A save-as moves the window on to the new file; later plain saves go to the copy, while the
    // first file keeps its bytes.
    EXPECT_EQ(frame->getProjectFile(), wx(copy));
    EXPECT_EQ(katest::readFile(file), before);
    EXPECT_EQ(dumpOfFile(copy), savedSnapshotDump());
    EXPECT_FALSE(dirty());
}

TEST_F(MainFrameSaveTest, CommandsOnTheLiveProjectWhileAWorkerSavesALargeOne) {
    // The size gives the worker a long write, so that the thousand renames below run on the GUI
    // thread while it is busy with its snapshot.
    ProjectGeneratorOptions options;
    options.texts = 40;
    options.words = 5000;
    options.codes = 200;
    options.codings = 5000;
    options.aiDialogs = 4;
    const std::shared_ptr<Project> project = generateProject(options);
    // The active project is shared by the whole process, so it is remembered here and put back at
    // the end.
    const std::shared_ptr<Project> previous = Project::getActiveProject();
    Project::setActiveProject(project);
    const fs::path file = folder / "large.kaproject";
    // Only names the target; no file exists there yet. With a name set, the save key writes
    // without opening the dialog.
    frame->setProjectFile(wx(file));
    renameFirstCode(u"Before the save");
    const std::string expected = savedSnapshotDump();
    ProjectDeletions deletions;
    pressSaveKey(false);
    ASSERT_TRUE(frame->isSaveInProgress());
    const auto codes = CodeRegistry::getCodes(project);
    ASSERT_FALSE(codes.empty());
    // The modulo goes round the list of codes: with 200 of them, the first is renamed at i = 0,
    // 200, 400, 600 and 800. The number in the name makes each rename a real change.
    for (int i = 0; i < 1000; ++i) {
        const std::u16string name = u"Edited " + Converter::int2kastr(i);
        Command::execute(CodeCommand::createRenameCodeCommand(codes[i % codes.size()], name));
    }
    ASSERT_TRUE(idle());
    EXPECT_EQ(deletions.threads, std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_TRUE(dirty());
    // The file equals the state before the key, so none of the renames leaked from the live
    // project into what the worker wrote.
    EXPECT_EQ(dumpOfFile(file), expected);
    // The order matters: the generated project stops being the active one before it leaves the
    // registry.
    Project::setActiveProject(previous);
    ProjectRegistry::remove(project);
}

// One way to make a save fail. breakTarget is a plain function pointer, so only lambdas without
// captures fit and the path comes in as an argument. The full disk is a flag instead, because its
// limit has to be in force during the save and gone after it.
struct FailureCase {
    const char* name;
    /// Makes the project's file unwritable after it was opened (null: nothing).
    void (*breakTarget)(const fs::path& file);
    /// Writing stops at a file-size limit, as on a full disk.
    bool fullDisk;
};

/// A file-size limit for the process while it lives; writes beyond it fail with EFBIG instead
/// of raising SIGXFSZ.
class MainFrameSaveFileSizeLimit {
public:
    explicit MainFrameSaveFileSizeLimit(rlim_t bytes) {
        // Has to come before the limit: by default SIGXFSZ ends the process, so a write beyond the
        // limit would kill the test run instead of returning an error.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        // Only the soft limit is lowered. The hard one stays as it was, which lets an unprivileged
        // process raise the soft limit again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~MainFrameSaveFileSizeLimit() {
        // Undone in reverse order: the signal stays ignored until the old limit is back.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

TEST_F(MainFrameSaveTest, FailedSavesKeepTheOldFileAndTheProjectDirty) {
    const FailureCase cases[] = {
        {"folder removed", [](const fs::path& file) { fs::remove_all(file.parent_path()); }, false},
        {"directory at the target",
         [](const fs::path& file) {
             // The file has to go first, as a directory cannot be created where a regular file
             // stands.
             fs::remove(file);
             fs::create_directory(file);
             // Shows afterwards that the failed save did not clear the directory away to make room
             // for its file.
             katest::writeFile(file / "inside.txt", "kept");
         },
         false},
        {"full disk", nullptr, true},
    };
    int n = 0;
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own folder, case1 to case3: the first row deletes its folder, and the
        // last one counts the entries in its own.
        const fs::path file = folder / ("case" + std::to_string(++n)) / "study.kaproject";
        openFixture(file);
        renameFirstCode(u"Not saved");
        if (c.breakTarget)
            c.breakTarget(file);
        // Looked up before the save, since this choice decides which of the checks at the end
        // applies; after a wrong save the path might be something else.
        const bool wasDirectory = fs::is_directory(file);
        // Only the full-disk row still has a regular file to read here; the other two have just
        // removed theirs.
        const std::string before = c.fullDisk ? katest::readFile(file) : std::string();
        const wxString titleBefore = frame->GetTitle();
        // Has to be watching before the save starts, because the error box comes up while the test
        // is waiting further down.
        BoxAnswerer answerer(MessageDlg::ID_OK);
        {
            // An optional, so that the limit exists for one row only and ends with this block; the
            // checks below run without it.
            std::optional<MainFrameSaveFileSizeLimit> limit;
            // Half the old file's size is too little for the new one, which differs only by a
            // code's name: with 100,000 bytes before, writing would stop at 50,000.
            if (c.fullDisk)
                limit.emplace(before.size() / 2);
            pressSaveKey(false);
            // The wait belongs inside the block: if the limit were lifted while the worker was
            // still writing, the save could succeed.
            ASSERT_TRUE(katest::waitFor([this] { return !frame->isSaveInProgress(); }));
        }
        ASSERT_TRUE(idle());
        // The box may come later than the end of the work, and front() on an empty vector is
        // undefined, so the text is awaited before it is read.
        ASSERT_TRUE(katest::waitFor([&] { return !answerer.texts.empty(); }));
        answerer.Stop();
        EXPECT_EQ(answerer.texts.front(),
                  "The project could not be saved. The last saved version is still intact. "
                  "Please try again, or save the project to a different location.");
        // A save clears the flag when it starts, so a failed one has to set it again; otherwise
        // the window would later close without asking.
        EXPECT_TRUE(dirty());
        EXPECT_EQ(frame->getProjectFile(), wx(file));
        EXPECT_EQ(frame->GetTitle(), titleBefore);
        EXPECT_EQ(status->getText(), "Project could not be saved");
        EXPECT_EQ(lock(CrashGuard::KEY_DIRTY_STATE), CrashGuard::VALUE_DIRTY);
        if (c.fullDisk) {
            EXPECT_EQ(katest::readFile(file), before);
            // Nothing but the old file is left in its folder.
            EXPECT_EQ(
                std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
                1);
        } else if (wasDirectory) {
            EXPECT_EQ(katest::readFile(file / "inside.txt"), "kept");
        } else {
            // The save must not create the missing folder again on its own.
            EXPECT_FALSE(fs::exists(file.parent_path()));
        }
    }
}

// One answer to the unsaved-changes question. The expected value is what saveIfDirty returns: true
// lets the caller go on, false stops it. Discarding therefore gives true although nothing is
// written.
struct QuestionCase {
    const char* name;
    bool dirtyBefore;
    int answer; ///< 0: no box expected
    bool expected;
};

TEST_F(MainFrameSaveTest, SaveIfDirtyAsksOnlyForChangesAndFollowsTheAnswer) {
    const QuestionCase cases[] = {
        {"clean", false, 0, true},
        {"discard", true, MessageDlg::ID_NO, true},
        {"cancel", true, MessageDlg::ID_CANCEL, false},
    };
    for (const QuestionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / (std::string(c.name) + ".kaproject");
        openFixture(file);
        if (c.dirtyBefore)
            renameFirstCode(u"Changed");
        const std::string before = katest::readFile(file);
        // The clean row has an answerer too: a box that should not come is then cancelled and
        // counted below instead of holding up the test.
        BoxAnswerer answerer(c.answer ? c.answer : MessageDlg::ID_CANCEL);
        EXPECT_EQ(frame->saveIfDirty(), c.expected);
        answerer.Stop();
        EXPECT_EQ(answerer.texts.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(answerer.texts.front(),
                      "You have changed the project. Do you want to save your changes?");
            EXPECT_EQ(answerer.saveColours, std::vector<wxColour>{wxColour(247, 107, 50)});
        }
        // Discarding leaves the flag up. The question only reports that the caller may go on; it
        // does not change the project's state.
        EXPECT_EQ(dirty(), c.dirtyBefore);
        EXPECT_EQ(katest::readFile(file), before);
    }

    // Save on a project with a file writes it; on a never-saved one the dialog asks, and
    // cancelling it gives false.
    const fs::path file = folder / "saved.kaproject";
    openFixture(file);
    renameFirstCode(u"Saved by the question");
    const std::string expected = savedSnapshotDump();
    {
        BoxAnswerer answerer(MessageDlg::ID_SAVE);
        // No idle() follows: the save behind the question is finished when the call returns, so
        // the file can be read at once.
        EXPECT_TRUE(frame->saveIfDirty());
        answerer.Stop();
    }
    EXPECT_EQ(dumpOfFile(file), expected);
    EXPECT_FALSE(dirty());

    openNeverSaved();
    BoxAnswerer answerer(MessageDlg::ID_SAVE);
    // Both helpers must be running before the call, which returns only after the question was
    // answered with Save and the file dialog it leads to was closed.
    katest::DialogDriver driver("Save project", "");
    driver.ticks = 401; // Escape as soon as the dialog is up
    EXPECT_FALSE(frame->saveIfDirty());
    driver.Stop();
    answerer.Stop();
    EXPECT_TRUE(dirty());
}

TEST_F(MainFrameSaveTest, NewProjectEmptiesTheWindowAndTheCrashGuard) {
    const fs::path file = folder / "study.kaproject";
    openFixture(file);
    renameFirstCode(u"Undoable");
    ASSERT_TRUE(CommandRegistry::canUndo());
    BoxAnswerer answerer(MessageDlg::ID_NO);
    // The same command can arrive as a button's event or as a menu's; this one is sent as a
    // button's and is used again for the cancelled case.
    wxCommandEvent command(wxEVT_BUTTON, MainMenu::ID_NEW_PROJECT);
    frame->ProcessWindowEvent(command);
    answerer.Stop();
    EXPECT_EQ(answerer.texts.size(), 1u);
    EXPECT_EQ(frame->GetTitle(), title("New project"));
    EXPECT_EQ(frame->getProjectFile(), "");
    // Both directions are emptied, so that no command of the old project can be undone or redone
    // in the new one.
    EXPECT_FALSE(CommandRegistry::canUndo());
    EXPECT_FALSE(CommandRegistry::canRedo());
    EXPECT_FALSE(dirty());
    EXPECT_TRUE(CodeRegistry::getCodes(Project::getActiveProject()).empty());
    // Without a file there is nothing to point to, so both entries are empty instead of still
    // naming the project that was left.
    EXPECT_EQ(lock(CrashGuard::KEY_LAST_SAVE), "");
    EXPECT_EQ(lock(CrashGuard::KEY_LAST_PROJECT), "");

    // Cancel keeps the project.
    openFixture(folder / "second.kaproject");
    renameFirstCode(u"Kept");
    BoxAnswerer cancel(MessageDlg::ID_CANCEL);
    frame->ProcessWindowEvent(command);
    cancel.Stop();
    EXPECT_TRUE(dirty());
    EXPECT_TRUE(CommandRegistry::canUndo());
}

// ---------------------------------------------------------------------------------------------
// Autosave

TEST(MainFrameAutosaveName, StampAndCleanedName) {
    const wxDateTime at(5, wxDateTime::Mar, 2026, 14, 7);
    // The folder and the extension go, the comma is dropped and the space becomes an underscore:
    // "Study, v2" gives "Study_v2", followed by the date and by hour and minute without a
    // separator.
    EXPECT_EQ(MainFrame::buildAutosaveBaseName("/p/Study, v2.kaproject", at),
              "Study_v2_2026-03-05_1407");
    // Without a file name only the stamp is left, with the underscore that would separate it from
    // the name.
    EXPECT_EQ(MainFrame::buildAutosaveBaseName("", at), "_2026-03-05_1407");
    // Only the last extension is cut off. The colon and the inner dot vanish, the space turns into
    // an underscore: "a:b c.d" becomes "ab_cd".
    EXPECT_EQ(MainFrame::buildAutosaveBaseName("/p/a:b c.d.kaproject", at),
              "ab_cd_2026-03-05_1407");
}

TEST(MainFrameAutosaveName, BadIntervalsMeanFiveMinutes) {
    // Zero and negative numbers parse, but fall back like text that is no number; digits with
    // something after them do not count as a number either.
    for (const char* value : {"0", "-1", "abc", "", "1.5x"})
        EXPECT_EQ(MainFrame::autosaveMinutes(value), 5) << value;
    EXPECT_EQ(MainFrame::autosaveMinutes("1"), 1);
    EXPECT_EQ(MainFrame::autosaveMinutes(" 12 "), 12);
}

TEST_F(MainFrameSaveTest, TimerIntervalFollowsThePreference) {
    // The timer counts in milliseconds, so the default of five minutes is 300000.
    EXPECT_EQ(frame->getAutosaveTimer().GetInterval(), 5 * 60000);
    EXPECT_TRUE(frame->getAutosaveTimer().IsRunning());
    mainPrefs->ChangePref(PREFID_AUTOSAVE_TIME, "2");
    // The new interval holds at once, without a restart of the window.
    EXPECT_EQ(frame->getAutosaveTimer().GetInterval(), 2 * 60000);
    for (const char* bad : {"0", "-1", "abc"}) {
        mainPrefs->ChangePref(PREFID_AUTOSAVE_TIME, bad);
        EXPECT_EQ(frame->getAutosaveTimer().GetInterval(), 5 * 60000) << bad;
    }
}

TEST_F(MainFrameSaveTest, AutosaveWritesACopyAndChangesNothingOfTheProject) {
    // A fixed clock makes the file names predictable and puts all autosaves of this test into one
    // minute, which is what makes the names collide.
    frame->setAutosaveClock([] { return wxDateTime(5, wxDateTime::Mar, 2026, 14, 7); });
    const fs::path file = folder / "Study, v2.kaproject";
    openFixture(file);
    const fs::path autosaves = folder / "autosave";
    // Clean: nothing written.
    frame->autosave(false);
    ASSERT_TRUE(idle());
    EXPECT_FALSE(fs::exists(autosaves / "Study_v2_2026-03-05_1407.kaproject"));

    renameFirstCode(u"Autosaved");
    const std::string expected = savedSnapshotDump();
    const auto history = FileHistory::getInstance()->getFiles();
    // Another run wrote this name already: it is kept, this run writes "_2".
    fs::create_directories(autosaves);
    katest::writeFile(autosaves / "Study_v2_2026-03-05_1407.kaproject", "other run");
    wxTimer timer;
    // The event needs a timer to refer to; this one is never started. The handler is called
    // directly, so the test does not wait for a real tick.
    wxTimerEvent tick(timer);
    frame->onAutosave(tick);
    ASSERT_TRUE(idle());
    const fs::path written = autosaves / "Study_v2_2026-03-05_1407_2.kaproject";
    EXPECT_EQ(katest::readFile(autosaves / "Study_v2_2026-03-05_1407.kaproject"), "other run");
    EXPECT_EQ(dumpOfFile(written), expected);
    // The two entries part here: the last save is the autosave, while the last project stays the
    // user's own file.
    EXPECT_EQ(lock(CrashGuard::KEY_LAST_SAVE), written.string());
    EXPECT_EQ(lock(CrashGuard::KEY_LAST_PROJECT), file.string());
    EXPECT_EQ(lock(CrashGuard::KEY_DIRTY_STATE), CrashGuard::VALUE_DIRTY);
    // An autosave is no save for the user: the flag stays up, and so do the title and the file
    // history.
    EXPECT_TRUE(dirty());
    EXPECT_EQ(frame->GetTitle(), title(wx(file)));
    EXPECT_EQ(FileHistory::getInstance()->getFiles(), history);
    EXPECT_EQ(status->getText(), "Saved");

    // The same minute again: this run's own file is replaced, not a third one made.
    renameFirstCode(u"Autosaved again");
    frame->autosave(false);
    ASSERT_TRUE(idle());
    EXPECT_EQ(dumpOfFile(written), savedSnapshotDump());
    EXPECT_FALSE(fs::exists(autosaves / "Study_v2_2026-03-05_1407_3.kaproject"));

    // Another project of the same file name in another folder, in the same minute: the first
    // project's autosave is kept.
    openFixture(folder / "elsewhere" / "Study, v2.kaproject");
    renameFirstCode(u"The other study");
    frame->autosave(false);
    ASSERT_TRUE(idle());
    EXPECT_EQ(dumpOfFile(autosaves / "Study_v2_2026-03-05_1407_3.kaproject"), savedSnapshotDump());
    // The first project's autosave must not have been replaced by the second one's content.
    EXPECT_NE(dumpOfFile(written), savedSnapshotDump());

    // A vanished folder is made again, private.
    fs::remove_all(autosaves);
    frame->autosave(true);
    ASSERT_TRUE(idle());
    // The name has no number this time: with the folder gone the plain name is free again,
    // although this run had gone up to "_3".
    EXPECT_TRUE(fs::exists(autosaves / "Study_v2_2026-03-05_1407.kaproject"));
    EXPECT_EQ(fs::status(autosaves).permissions() & fs::perms::all, fs::perms::owner_all);

    // A file where the folder should be: the error status, nothing else changes.
    fs::remove_all(autosaves);
    katest::writeFile(autosaves, "a file");
    frame->autosave(true);
    ASSERT_TRUE(idle());
    EXPECT_EQ(status->getText(), "Save error");
    // After the failure the entry still names the last autosave that was written, not the attempt.
    EXPECT_EQ(lock(CrashGuard::KEY_LAST_SAVE),
              (folder / "autosave" / "Study_v2_2026-03-05_1407.kaproject").string());
}

TEST_F(MainFrameSaveTest, TimerAutosaveWhileOneWritesIsSkippedAForcedOneWaits) {
    int minute = 7;
    // The minute is captured by reference, so setting the variable moves the clock. Each attempt
    // gets its own stamp, and the file names tell which of them wrote.
    frame->setAutosaveClock([&minute] { return wxDateTime(5, wxDateTime::Mar, 2026, 14, minute); });
    openFixture(folder / "study.kaproject");
    renameFirstCode(u"Autosaved");
    const fs::path autosaves = folder / "autosave";
    frame->autosave(true);
    ASSERT_TRUE(frame->isAutosaveRunning()); // its result is handled by the event loop
    minute = 8;
    frame->autosave(false); // a timer tick meanwhile
    minute = 9;
    frame->autosave(true); // a forced one waits for the first
    ASSERT_TRUE(idle());
    EXPECT_TRUE(fs::exists(autosaves / "study_2026-03-05_1407.kaproject"));
    // The tick was dropped, not put off: its minute never appears, though the forced one after it
    // does.
    EXPECT_FALSE(fs::exists(autosaves / "study_2026-03-05_1408.kaproject"));
    EXPECT_TRUE(fs::exists(autosaves / "study_2026-03-05_1409.kaproject"));
    EXPECT_EQ(lock(CrashGuard::KEY_LAST_SAVE),
              (autosaves / "study_2026-03-05_1409.kaproject").string());
}

TEST_F(MainFrameSaveTest, ProjectOfANewerFormatIsSavedInTheCurrentOne) {
    const fs::path file = folder / "newer.kaproject";
    std::string text = fixtureXml("v3-rich.kaproject");
    const std::string current = "<ka:projectVersion>3</ka:projectVersion>";
    const std::size_t at = text.find(current);
    // Stops here if the fixture lacks the element; replace() at npos would throw instead.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, current.size(), "<ka:projectVersion>4</ka:projectVersion>");
    katest::writeFile(file, text);
    // A dirty project left active would bring up the unsaved-changes question on loading, and no
    // answerer runs here.
    CommandRegistry::setDirty(Project::getActiveProject(), false);
    ASSERT_TRUE(frame->loadProject(wx(file)));
    renameFirstCode(u"Saved again");
    EXPECT_TRUE(frame->saveProject(false));
    // The version element reads 3 again, so the save writes its own format and does not carry over
    // the number it loaded.
    EXPECT_NE(katest::readFile(file).find(current), std::string::npos);
    EXPECT_EQ(xmllintErrors(file), "");
}

// An autosave holds what the user typed: only the user may read it, also in a folder the user
// chose that others may read, and when a file of its name was there before; a save in the
// same folder is made as the folder's files are.
TEST_F(MainFrameSaveTest, AutosavesAreReadableByTheUserOnlyWhereverTheyGo) {
    frame->setAutosaveClock([] { return wxDateTime(5, wxDateTime::Mar, 2026, 14, 7); });
    const fs::path shared = folder / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    mainPrefs->ChangePref(PREFID_AUTOSAVE_DIR, wx(shared));
    const fs::path file = shared / "study.kaproject";
    openFixture(file);
    // Masks the status down to the read, write and execute bits, so that a set-group or sticky bit
    // cannot disturb the comparison.
    const auto modeOf = [](const fs::path& path) {
        return fs::status(path).permissions() & fs::perms::all;
    };
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    // Under this mask an ordinary new file (0666) becomes 0644, readable by others. An owner-only
    // file can then only come from the autosave itself, not from the tester's own mask.
    const ::mode_t mask = ::umask(022);
    // Both runs fall into the same minute and so use the same name: the first creates the file,
    // the second replaces it.
    const struct {
        const char* label;
        std::u16string name;
    } runs[] = {{"a new file", u"First"}, {"the file replaced", u"Second"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.label);
        renameFirstCode(run.name);
        frame->autosave(false);
        ASSERT_TRUE(idle());
        const fs::path written = shared / "study_2026-03-05_1407.kaproject";
        ASSERT_TRUE(fs::exists(written));
        EXPECT_EQ(modeOf(written), ownerOnly);
        EXPECT_EQ(dumpOfFile(written), savedSnapshotDump());
    }
    // Goes through the whole folder and not just the expected name, so that a leftover or numbered
    // file with this stamp is checked too.
    for (const auto& entry : fs::directory_iterator(shared)) {
        if (entry.path().filename().string().find("_2026-03-05_1407") != std::string::npos) {
            EXPECT_EQ(modeOf(entry.path()), ownerOnly) << entry.path();
        }
    }
    // The project's own save keeps its file as the folder makes them.
    renameFirstCode(u"Saved");
    ASSERT_TRUE(frame->saveProject(false));
    EXPECT_EQ(modeOf(file) & fs::perms::others_read, fs::perms::others_read);
    ::umask(mask);
}

TEST_F(MainFrameSaveTest, NeverSavedProjectAutosavesUnderTheStampAlone) {
    frame->setAutosaveClock([] { return wxDateTime(5, wxDateTime::Mar, 2026, 14, 7); });
    openNeverSaved();
    frame->autosave(false);
    ASSERT_TRUE(idle());
    const fs::path written = folder / "autosave" / "_2026-03-05_1407.kaproject";
    EXPECT_EQ(dumpOfFile(written), savedSnapshotDump());
    EXPECT_EQ(lock(CrashGuard::KEY_LAST_SAVE), written.string());
    // The autosave gave the project no file of its own; the next save still has to ask for a name.
    EXPECT_EQ(frame->getProjectFile(), "");
}

TEST_F(MainFrameSaveTest, SessionEndWaitsForTheSaveAndAutosavesUnsavedChanges) {
    frame->setAutosaveClock([] { return wxDateTime(5, wxDateTime::Mar, 2026, 14, 7); });
    const fs::path file = folder / "study.kaproject";
    openFixture(file);
    renameFirstCode(u"Saved at the end");
    const std::string saved = savedSnapshotDump();
    pressSaveKey(false);
    ASSERT_TRUE(frame->isSaveInProgress());
    renameFirstCode(u"Only in the autosave");
    // The two dumps differ by the second rename. The project file must hold the first state and
    // the autosave the second, so a mix-up of the two writes would show.
    const std::string unsaved = savedSnapshotDump();
    // What the session end does before the windows go: no event loop turn in between.
    frame->prepareForSessionEnd();
    // Checked without idle(), which would give the event loop a turn: both writes have to be
    // complete when the call returns.
    EXPECT_FALSE(frame->isSaveInProgress());
    EXPECT_EQ(dumpOfFile(file), saved);
    const fs::path autosave = folder / "autosave" / "study_2026-03-05_1407.kaproject";
    EXPECT_EQ(dumpOfFile(autosave), unsaved);
    EXPECT_EQ(lock(CrashGuard::KEY_LAST_SAVE), autosave.string());
    EXPECT_EQ(lock(CrashGuard::KEY_LAST_PROJECT), file.string());
    EXPECT_EQ(lock(CrashGuard::KEY_DIRTY_STATE), CrashGuard::VALUE_DIRTY);
}

} // namespace
