// The mnemonic manager in a real window: rows in alternating colours that follow the list's
// notices, clicks on the hover bar, reordering by drag and drop, the head menu's tool tip, and
// the file and preset commands through a recording file seam.

#include "ManagerTestSupport.h"

#include "commands/MnemonicCommand.h"
#include "common/window_pixels.h"
#include "controls/KaButton.h"
#include "controls/KaTextCtrl.h"
#include "data/Mnemonics.h"
#include "dnd/DropPosition.h"
#include "editdialogs/MnemonicEditDlg.h"
#include "entityrows/PaintedMnemonic.h"
#include "gui/GuiColours.h"
#include "managers/MnemonicManager.h"
#include "managers/presets/MnemonicPresets.h"
#include "pgf/PaintedOption.h"
#include "pgf/PaintedToolBar.h"
#include "utils/Converter.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/tooltip.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

using namespace mgrtest;

namespace {

/// Records what the manager asks of the dialogs and answers from its queues.
struct RecordingFileUi : MnemonicFileUi {
    // Answers with the front of the queue. An empty queue acts like a cancelled dialog, and so
    // does a queued nullopt, which lets a test cancel one dialog and still answer the next.
    std::optional<wxString> choosePath(wxWindow*, const MnemonicFileRequest& request) override {
        requests.push_back(request);
        if (paths.empty())
            return std::nullopt;
        std::optional<wxString> next = paths.front();
        paths.pop_front();
        return next;
    }
    bool askIfYes(wxTopLevelWindow*, const wxString& text) override {
        // The same answer goes to every question until a test changes the flag.
        questions.push_back(text);
        return yes;
    }
    void notify(wxTopLevelWindow*, const wxString& text) override { messages.push_back(text); }

    std::vector<MnemonicFileRequest> requests;
    std::deque<std::optional<wxString>> paths;
    std::vector<wxString> questions;
    std::vector<wxString> messages;
    bool yes = true;
};

using Abbreviations = std::vector<std::string>;

class MnemonicManagerTest : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        // The list is a singleton that outlives each test, so it is emptied before the manager is
        // built on it. The flag is cleared after that, so that a change of the list cannot leave
        // it set.
        Mnemonics::getInstance().setMnemonics({});
        mainPrefs->ChangePref(PREFID_MNEMONICS_DIRTY, false);
        // The running number gives each test of this process its own folder. An earlier run may
        // have left a folder of the same name, so it is removed before it is created.
        folder = std::filesystem::temp_directory_path() / ("mnemonics-" + std::to_string(++runs));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        manager = MnemonicManager::create(frame);
        auto recording = std::make_unique<RecordingFileUi>();
        // The manager takes ownership in the next line; this pointer only looks at the object. It
        // is valid until the manager is destroyed or gets another file UI.
        ui = recording.get();
        manager->setFileUi(std::move(recording));
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        ManagerFixture::TearDown();
        // Emptied only after the fixture has torn down, so that no entries pass on to tests that
        // share the singleton.
        Mnemonics::getInstance().setMnemonics({});
    }
    // Adds through a command, so that undo() can take it back. The returned id is that of the
    // newest entry and has to be read before the next one is added.
    int add(const char* abbreviation, const char* text) {
        Command::execute(MnemonicCommand::createAddMnemonicCommand(
            Mnemonic(Converter::str2kastr(abbreviation), Converter::str2kastr(text))));
        return Mnemonics::getInstance().getLastMnemonicId();
    }
    // The abbreviations as the data holds them. rows() gives them as painted, and comparing the
    // two shows whether the panel followed the list.
    static Abbreviations listed() {
        Abbreviations out;
        for (const Mnemonic& m : Mnemonics::getInstance().getMnemonics())
            out.push_back(Converter::kastr2str(m.getAbbreviation()));
        return out;
    }
    Abbreviations rows() const {
        Abbreviations out;
        // Sizer items that are no mnemonic rows are passed over.
        for (const PaintedSizerItem& item : *manager->getSizer())
            if (auto* row = dynamic_cast<PaintedMnemonic*>(item.getElement()))
                out.push_back(row->getAbbreviation().utf8_string());
        return out;
    }
    /// Every row has the white style at even and the grey one at odd positions, also on screen.
    void expectAlternatingColours() {
        const wxImage image = katest::drawToImage(manager->getCanvas());
        const wxPoint scroll = manager->getCanvas()->getScrollPos();
        int index = 0;
        for (const PaintedSizerItem& item : *manager->getSizer()) {
            auto* row = dynamic_cast<PaintedMnemonic*>(item.getElement());
            if (!row)
                continue;
            // Only rows advance the index, so other items in the sizer do not shift the colours.
            // As it is already advanced here, the message below prints index - 1.
            const bool odd = index++ % 2 == 1;
            EXPECT_EQ(row->getStyles(),
                      odd ? manager->getOddRowStyles() : manager->getEvenRowStyles());
            const auto scope =
                scopeOf(manager->getCanvas(), row->getBusinessId(), Manager::FULL_ELEMENT_SCOPE);
            ASSERT_TRUE(scope);
            const wxRect r = scope->getRect();
            const int y = r.y + r.height / 2 - scroll.y;
            // A row scrolled out of view has no pixel in the image; for it only the style is
            // checked.
            if (y < 0 || y >= image.GetHeight())
                continue;
            EXPECT_EQ(katest::pixelOf(image, r.x + 2 - scroll.x, y),
                      odd ? MNEMONICCTRL_GRAY : MNEMONICCTRL_WHITE)
                << "row " << index - 1;
        }
    }
    DropPosition beside(int id, RelativePosition relation) const {
        const auto row = scopeOf(manager->getCanvas(), id, Manager::FULL_ELEMENT_SCOPE);
        // A missing row is reported here, so the ids passed in have to belong to laid out rows.
        EXPECT_TRUE(row);
        // The one row fills both scope arguments and its top left corner both points. The relation
        // alone decides between before and after.
        return DropPosition(row->getRect().GetPosition(), *row, *row, relation,
                            row->getRect().GetPosition());
    }
    /// The real pointer enters the row, which shows the hover bar over it: the bar's button of
    /// the scope (delete by default) in the overlay, or nothing when the bar does not show.
    std::optional<PaintedScope> deleteButtonOver(int mnemonicId,
                                                 ScopeId button = Manager::DELETE_SCOPE) {
        const auto row = scopeOf(manager->getCanvas(), mnemonicId, Manager::FULL_ELEMENT_SCOPE);
        if (!row)
            return std::nullopt;
        wxUIActionSimulator sim;
        sim.MouseMove(screenCentre(manager->getCanvas(), row->getRect()));
        // The bar is switched on by the pointer event, which comes after the simulated move, so
        // its state is polled.
        if (!katest::waitFor([this] { return manager->getToolBar()->isEnabled(); }))
            return std::nullopt;
        katest::processEvents();
        PaintedPanel* overlay = manager->getCanvas()->getOverlayPanel();
        for (const PaintedScope& bar : overlay->getTreeScopes()) {
            const wxRect r = bar.getRect();
            // Walks the middle line of each overlay scope pixel by pixel and asks what lies there.
            // The button is found by its id, so the test does not depend on the order or width of
            // the bar's buttons.
            for (int x = r.x; x < r.GetRight(); ++x) {
                std::vector<PaintedScope> hits;
                overlay->findAtPos(wxPoint(x, r.y + r.height / 2), hits);
                for (const PaintedScope& hit : hits)
                    if (hit.getId() == button)
                        return hit;
            }
        }
        return std::nullopt;
    }
    // Handles the command at once within this call, so a test can check the result in the next
    // line. It also means that a command that opens a modal dialog returns only after the dialog
    // has closed.
    void menu(int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        manager->ProcessWindowEvent(event);
    }
    std::filesystem::path writeFile(const std::string& name, const std::string& content) {
        const std::filesystem::path path = folder / name;
        // Binary mode writes the bytes as given, without changing line ends. The temporary stream
        // closes at the end of the statement, so the file is complete when the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    static wxString wx(const std::filesystem::path& path) {
        return wxString::FromUTF8(path.string());
    }

    static inline int runs = 0;
    MnemonicManager* manager = nullptr;
    RecordingFileUi* ui = nullptr;
    std::filesystem::path folder;
};

TEST_F(MnemonicManagerTest, RowsFollowTheListInAlternatingColours) {
    show(manager);
    EXPECT_TRUE(rows().empty());
    const int a = add("a", "alpha");
    const int b = add("b", "beta");
    const int c = add("c", "gamma");
    add("d", "delta");
    katest::processEvents();
    EXPECT_EQ(rows(), (Abbreviations{"a", "b", "c", "d"}));
    expectAlternatingColours();
    // Moving "a" behind "c" turns a, b, c, d into b, c, a, d. The first three rows change their
    // position between even and odd and have to swap colours, while "d" keeps its own.
    Command::execute(MnemonicCommand::createMoveMnemonicCommand(a, c, RelativePosition::AFTER));
    katest::processEvents();
    EXPECT_EQ(rows(), (Abbreviations{"b", "c", "a", "d"}));
    expectAlternatingColours();
    Command::execute(MnemonicCommand::createRemoveMnemonicCommand(b));
    katest::processEvents();
    EXPECT_EQ(rows(), (Abbreviations{"c", "a", "d"}));
    expectAlternatingColours();
    // The undone removal puts "b" back at the front, not at the end, which shifts the colours of
    // all rows after it once more.
    undo();
    EXPECT_EQ(rows(), (Abbreviations{"b", "c", "a", "d"}));
    expectAlternatingColours();
}

TEST_F(MnemonicManagerTest, ANewShortcutInALongListIsScrolledIntoView) {
    for (int i = 0; i < 80; ++i)
        add(("s" + std::to_string(i)).c_str(), "text");
    show(manager);
    // Starts from the top, so that the new row at the end of the list is out of view unless the
    // manager scrolls.
    manager->getCanvasPanel()->scroll(wxPoint(0, 0));
    katest::processEvents();
    manager->newMnemonic("the new text", wxDefaultPosition);
    katest::processEvents();
    const int id = Mnemonics::getInstance().getLastMnemonicId();
    EXPECT_EQ(Mnemonics::getInstance().getText(id), u"the new text");
    // A new shortcut begins with an empty abbreviation; only its text is given.
    EXPECT_EQ(Mnemonics::getInstance().getMnemonic(id), u"");
    const auto scope = scopeOf(manager->getCanvas(), id, Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(scope);
    const int top = manager->getCanvas()->getScrollPos().y;
    const int height = manager->getCanvas()->GetClientSize().y;
    // A scroll position above 0 shows that the panel has moved. The next two checks say that the
    // row is visible in full, not just its first line.
    EXPECT_GT(top, 0);
    EXPECT_GE(scope->getRect().y, top);
    EXPECT_LE(scope->getRect().GetBottom(), top + height);
}

TEST_F(MnemonicManagerTest, AChangedShortcutUpdatesOnlyItsRowAndKeepsTheScroll) {
    for (int i = 0; i < 60; ++i)
        add(("s" + std::to_string(i)).c_str(), "text");
    // An entry in the middle of the list, with rows before and after it that a rebuild would
    // replace.
    const int id = Mnemonics::getInstance().getMnemonics()[30].getId();
    show(manager);
    manager->getCanvasPanel()->scroll(wxPoint(0, 200));
    katest::processEvents();
    const wxPoint scroll = manager->getCanvas()->getScrollPos();
    // The witness: a row that the change does not concern. Its object has to be the same
    // afterwards.
    PaintedMnemonic* other =
        manager->getMnemonic(Mnemonics::getInstance().getMnemonics()[2].getId());
    PaintedMnemonic* row = manager->getMnemonic(id);
    ASSERT_TRUE(row && other);
    Command::execute(MnemonicCommand::createChangeMnemonicCommand(id, u"zz", u"changed"));
    katest::processEvents();
    // The same row objects: nothing was rebuilt.
    EXPECT_EQ(manager->getMnemonic(id), row);
    EXPECT_EQ(manager->getMnemonic(other->getBusinessId()), other);
    EXPECT_EQ(row->getAbbreviation(), "zz");
    EXPECT_EQ(row->getReplacement(), "changed");
    // Changing one row must not send the panel back to the top or to the changed row.
    EXPECT_EQ(manager->getCanvas()->getScrollPos(), scroll);
}

TEST_F(MnemonicManagerTest, TheDeleteIconRemovesWithoutAQuestionAndAGoneRowDoesNothing) {
    add("a", "alpha");
    const int b = add("b", "beta");
    show(manager);
    const std::optional<PaintedScope> remove = deleteButtonOver(b);
    ASSERT_TRUE(remove);
    clickScope(manager->getCanvas(), *remove);
    EXPECT_EQ(listed(), (Abbreviations{"a"}));
    // Deleting can be undone, and the manager asks nothing before it.
    EXPECT_TRUE(ui->questions.empty());
    EXPECT_EQ(rows(), (Abbreviations{"a"}));
    // The removal of an id the list no longer holds is an empty command.
    Command::execute(MnemonicCommand::createRemoveMnemonicCommand(b));
    EXPECT_EQ(listed(), (Abbreviations{"a"}));
}

TEST_F(MnemonicManagerTest, TheEditIconOpensTheShortcutsDialogBesideItsRow) {
    add("a", "alpha");
    const int b = add("b", "beta");
    show(manager);
    MnemonicEditDlg* dialog = manager->getMnemonicEditDlg();
    ASSERT_TRUE(dialog);
    // Found by moving the real pointer over the row, as the delete button is; only the id of the
    // button differs.
    const std::optional<PaintedScope> edit = deleteButtonOver(b, Manager::EDIT_SCOPE);
    ASSERT_TRUE(edit);
    clickScope(manager->getCanvas(), *edit);
    ASSERT_TRUE(katest::waitFor([dialog] { return dialog->IsShown(); }));
    EXPECT_EQ(dialog->getMnemonicId(), b);
    EXPECT_EQ(dialog->getAbbreviationField()->GetValue(), "b");
    EXPECT_EQ(dialog->getReplacementField()->GetValue(), "beta");
    // The abbreviation field's middle stands at the row's middle, the dialog left of the panel.
    const auto row = scopeOf(manager->getCanvas(), b, Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(row);
    const wxRect field = dialog->getAbbreviationField()->GetScreenRect();
    // The halves are whole numbers, so a height of 25 gives 12 and the two middles may differ by a
    // pixel.
    EXPECT_NEAR(field.y + field.height / 2, screenCentre(manager->getCanvas(), row->getRect()).y,
                1);
    // Left of the panel there may be too little room. A computed x of -190 becomes 0, and the
    // dialog then covers part of the panel.
    EXPECT_EQ(dialog->GetScreenPosition().x, std::max(0, manager->getEditDialogX(dialog)))
        << "beside the panel, kept inside the display";
    dialog->getReplacementField()->changeValue("better");
    // Confirming writes the field into the list, and the list's notice brings the new text to the
    // row.
    dialog->ok();
    EXPECT_EQ(Mnemonics::getInstance().getText(b), u"better");
    EXPECT_EQ(manager->getMnemonic(b)->getReplacement(), "better");
    // A new shortcut from the menu opens the dialog with its text and an empty abbreviation.
    manager->newMnemonic("selected words", wxDefaultPosition);
    ASSERT_TRUE(katest::waitFor([dialog] { return dialog->IsShown(); }));
    EXPECT_EQ(dialog->getMnemonicId(), Mnemonics::getInstance().getLastMnemonicId());
    EXPECT_EQ(dialog->getAbbreviationField()->GetValue(), "");
    EXPECT_EQ(dialog->getReplacementField()->GetValue(), "selected words");
    // Without a position from the caller the head button takes the place of the row: the middle of
    // the abbreviation field is level with its middle.
    const wxRect head = manager->getHeadButton()->GetScreenRect();
    const wxRect abbreviation = dialog->getAbbreviationField()->GetScreenRect();
    EXPECT_NEAR(abbreviation.y + abbreviation.height / 2, head.y + head.height / 2, 1);
    // Destroyed with its manager while open.
    manager->Destroy();
    katest::processEvents();
    manager = nullptr;
    Command::execute(MnemonicCommand::createChangeMnemonicCommand(b, u"b", u"after"));
    EXPECT_EQ(Mnemonics::getInstance().getText(b), u"after");
}

TEST_F(MnemonicManagerTest, ADeleteClickEndingAfterUndoRemovedItsShortcutRemovesNothingElse) {
    add("a", "alpha");
    add("c", "gamma");
    // Inserted last although it stands in the middle, because undo() takes back the latest
    // command. The newest id is therefore that of "b" and not that of the last row.
    Command::execute(MnemonicCommand::createInsertMnemonicCommand(Mnemonic(u"b", u"beta"), 1));
    const int b = Mnemonics::getInstance().getLastMnemonicId();
    show(manager);
    ASSERT_EQ(rows(), (Abbreviations{"a", "b", "c"}));
    const std::optional<PaintedScope> remove = deleteButtonOver(b);
    ASSERT_TRUE(remove);
    // The button is pressed on b's delete icon, and the insertion is undone before the release:
    // the rows are laid out anew with "c" where "b" was, and the click that ends now must not
    // remove "c" (the removal of the gone id is an empty command).
    wxUIActionSimulator sim;
    sim.MouseMove(screenCentre(manager->getCanvas(), remove->getRect()));
    katest::processEvents();
    sim.MouseDown();
    // The press is confirmed by the system before the undo, otherwise the rows could change before
    // the click has begun.
    ASSERT_TRUE(katest::waitFor([] { return wxGetMouseState().LeftIsDown(); }));
    katest::processEvents();
    undo();
    katest::processEvents();
    ASSERT_EQ(rows(), (Abbreviations{"a", "c"}));
    // The pointer has not moved, so the release happens where "c" now lies.
    sim.MouseUp();
    ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
    katest::processEvents();
    EXPECT_EQ(listed(), (Abbreviations{"a", "c"}));
    EXPECT_EQ(rows(), (Abbreviations{"a", "c"}));
    EXPECT_TRUE(ui->questions.empty());
}

TEST_F(MnemonicManagerTest, DropsMoveOnlyBesideAnotherRow) {
    const int a = add("a", "alpha");
    const int b = add("b", "beta");
    const int c = add("c", "gamma");
    show(manager);
    // A row dropped beside itself is refused, and so is a drop without a target row.
    EXPECT_FALSE(manager->handleDrop(std::any(a), beside(a, RelativePosition::AFTER)));
    EXPECT_FALSE(manager->handleDrop(std::any(a), DropPosition()));
    // The payload has to hold an int id. A string in the std::any is refused and does not throw.
    EXPECT_FALSE(
        manager->handleDrop(std::any(std::string("x")), beside(b, RelativePosition::AFTER)));
    // None of the three refused drops has touched the list.
    EXPECT_EQ(listed(), (Abbreviations{"a", "b", "c"}));
    // Takes the order from a, b, c to b, c, a; the next drop, before "b", brings it back.
    EXPECT_TRUE(manager->handleDrop(std::any(a), beside(c, RelativePosition::AFTER)));
    EXPECT_EQ(listed(), (Abbreviations{"b", "c", "a"}));
    EXPECT_TRUE(manager->handleDrop(std::any(a), beside(b, RelativePosition::BEFORE)));
    EXPECT_EQ(listed(), (Abbreviations{"a", "b", "c"}));
    expectAlternatingColours();

    // The whole drag through the scripted loop: c before a... after b.
    const auto from = scopeOf(manager->getCanvas(), a, Manager::FULL_ELEMENT_SCOPE);
    const auto onto = scopeOf(manager->getCanvas(), b, Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(from && onto);
    const wxRect o = onto->getRect();
    // Drags "a" to three quarters of the height of "b": for a row 20 high that is 15 pixels below
    // its top. This lower part means after the row, so the order becomes b, a, c.
    EXPECT_TRUE(dragRowTo(manager->getCanvas(), manager->getDropTarget(), *from,
                          wxPoint(o.x + 20, o.y + o.height * 3 / 4)));
    EXPECT_EQ(listed(), (Abbreviations{"b", "a", "c"}));
}

TEST_F(MnemonicManagerTest, ADragThroughTheToolkitsLoopReordersTwoRows) {
    const int a = add("a", "alpha");
    const int b = add("b", "beta");
    show(manager);
    const auto from = scopeOf(manager->getCanvas(), a, Manager::FULL_ELEMENT_SCOPE);
    const auto onto = scopeOf(manager->getCanvas(), b, Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(from && onto);
    const wxRect r = onto->getRect();
    // Unlike the scripted drag above, this one runs through the toolkit's own drag loop, with "a"
    // let go in the lower part of "b".
    const RealDrag seen = realDragRowTo(manager->getCanvas(), manager->getDropTarget(), *from,
                                        wxPoint(r.x + 20, r.y + r.height * 3 / 4));
    // Ends the test as skipped where the drag was not carried through, so the checks below speak
    // only about a completed one.
    MGR_SKIP_UNLESS_CARRIED(seen);
    EXPECT_EQ(seen.dropped, 1);
    EXPECT_EQ(listed(), (Abbreviations{"b", "a"}));
}

TEST_F(MnemonicManagerTest, TheHotkeyToolTipGoesOnTheNewItemNotTheHeadButton) {
    PaintedOption* item = manager->getNewMnemonicItem();
    ASSERT_TRUE(item);
    const wxString before = item->getToolTip();
    EXPECT_TRUE(before.StartsWith(uiText("MNEMONIC_NEW"))) << before;
    // The head button opens a menu here, so the hotkey's hint belongs to the menu item and the
    // button stays without a tooltip.
    EXPECT_FALSE(manager->getHeadButton()->GetToolTip());
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    const wxString old = hotkeys->getHotkey(KEYID_NEW_MNEMONIC);
    hotkeys->setHotkey(KEYID_NEW_MNEMONIC, "CTRL+SHIFT+90");
    // Text and label are both read while the changed hotkey is in force. Then the old one goes
    // back, because the hotkey manager is shared with other tests.
    const wxString after = item->getToolTip();
    const wxString label = hotkeys->getLabel(KEYID_NEW_MNEMONIC);
    hotkeys->setHotkey(KEYID_NEW_MNEMONIC, old);
    EXPECT_TRUE(after.Contains(label)) << after;
    EXPECT_NE(after, before);
    EXPECT_TRUE(after.StartsWith(uiText("MNEMONIC_NEW") + " (")) << after;
    EXPECT_FALSE(manager->getHeadButton()->GetToolTip());
}

TEST_F(MnemonicManagerTest, LongTextsAndOddCharactersLayOut) {
    // A text of 10000 characters without a space offers no place to break between words.
    add("long", std::string(10000, 'x').c_str());
    add("tab", "a\tb\nc");
    show(manager);
    ASSERT_EQ(rows().size(), 2u);
    for (const PaintedSizerItem& item : *manager->getSizer()) {
        auto* row = dynamic_cast<PaintedMnemonic*>(item.getElement());
        ASSERT_TRUE(row);
        // However long the text is, the painted replacement has to stay within the width of the
        // canvas.
        EXPECT_LE(row->getReplacementSize().x, manager->getCanvas()->GetClientSize().x);
    }
}

TEST_F(MnemonicManagerTest, ScreenshotOfThePanel) {
    manager->importPreset(MnemonicPresets::torvaneIsmor());
    show(manager);
    const auto hovered =
        scopeOf(manager->getCanvas(), Mnemonics::getInstance().getMnemonics()[1].getId(),
                Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(hovered);
    // Shows the bar directly, so the picture does not depend on where the real pointer is.
    manager->enableToolBar(*hovered, manager->getToolBar(), nullptr);
    katest::processEvents();
    const wxImage image = katest::drawToImage(manager->getCanvas());
    EXPECT_TRUE(image.SaveFile((katest::artifactDir() / "mnemonic_manager.png").string(),
                               wxBITMAP_TYPE_PNG));
    expectAlternatingColours();
}

TEST_F(MnemonicManagerTest, AfterThePanelIsGoneListChangesReachNothingOfIt) {
    // From here the list and the hotkeys change without a panel. The changes have to run through,
    // and the list itself must still take them.
    manager->Destroy();
    manager = nullptr;
    katest::processEvents();
    add("a", "alpha");
    Command::execute(MnemonicCommand::createClearMnemonicsCommand());
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    const wxString old = hotkeys->getHotkey(KEYID_NEW_MNEMONIC);
    hotkeys->setHotkey(KEYID_NEW_MNEMONIC, "CTRL+SHIFT+89");
    hotkeys->setHotkey(KEYID_NEW_MNEMONIC, old);
    EXPECT_TRUE(listed().empty());
}

// --- Files and presets ---

TEST_F(MnemonicManagerTest, PresetsReplaceTheListFromTheMenu) {
    // One entry of the user's own, which shows that a preset replaces the list and is not added to
    // it: the counts below have no place for it.
    add("mine", "kept?");
    struct Case {
        int id;
        size_t count;
        const char* first;
    };
    for (const Case& c : {Case{MnemonicManager::ID_PRESET_TORVANE_ISMOR, 9, "u"},
                          Case{MnemonicManager::ID_PRESET_JEFFERSON, 12, "k1"},
                          Case{MnemonicManager::ID_PRESET_AUTOCORRECTION_DE, 389, "(c)"}}) {
        // Cleared in each round, since a list with unsaved changes would bring up the question and
        // the check at the end expects none.
        mainPrefs->ChangePref(PREFID_MNEMONICS_DIRTY, false);
        menu(c.id);
        EXPECT_EQ(listed().size(), c.count) << c.id;
        EXPECT_EQ(listed().front(), c.first) << c.id;
        // The panel has to show as many rows as the list holds entries, also for the preset with
        // 389.
        EXPECT_EQ(rows().size(), c.count) << c.id;
    }
    EXPECT_TRUE(ui->questions.empty());
}

TEST_F(MnemonicManagerTest, ExportThenImportGivesTheSameListAndTheDialogsAreTitled) {
    manager->importPreset(MnemonicPresets::jefferson());
    const std::vector<Mnemonic> before = Mnemonics::getInstance().getMnemonics();
    // A name without an extension: the export appends it, and the file is looked for as
    // mine.kaSubstitutions further down.
    ui->paths.push_back(wx(folder / "mine"));
    EXPECT_TRUE(manager->exportMnemonics());
    ASSERT_EQ(ui->requests.size(), 1u);
    EXPECT_EQ(ui->requests[0].title, uiText("MNEMONIC_EXPORT"));
    EXPECT_FALSE(ui->requests[0].title.empty());
    EXPECT_TRUE(ui->requests[0].filter.EndsWith("|*.kaSubstitutions"));
    EXPECT_EQ(ui->requests[0].style, wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR);
    EXPECT_TRUE(std::filesystem::exists(folder / "mine.kaSubstitutions"));
    // A successful export counts as saving and clears the flag.
    EXPECT_FALSE(mainPrefs->GetPrefBool(PREFID_MNEMONICS_DIRTY));
    // The folder of the exported file is remembered, and the import dialog below has to start in
    // it.
    EXPECT_EQ(manager->getLastPath(), wx(folder));

    // Emptied, so that the entries compared at the end can only come from the file.
    Command::execute(MnemonicCommand::createClearMnemonicsCommand());
    // Cleared again, so that the import goes straight to its dialog and takes the one queued path
    // for itself.
    mainPrefs->ChangePref(PREFID_MNEMONICS_DIRTY, false);
    ui->paths.push_back(wx(folder / "mine.kaSubstitutions"));
    menu(MnemonicManager::ID_IMPORT);
    ASSERT_EQ(ui->requests.size(), 2u);
    EXPECT_EQ(ui->requests[1].title, uiText("MNEMONIC_IMPORT"));
    EXPECT_EQ(ui->requests[1].folder, wx(folder));
    EXPECT_EQ(ui->requests[1].style, wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR);
    const std::vector<Mnemonic> after = Mnemonics::getInstance().getMnemonics();
    // Compared first, because the loop uses one index for both lists.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].getAbbreviation(), before[i].getAbbreviation());
        EXPECT_EQ(after[i].getText(), before[i].getText());
    }
}

TEST_F(MnemonicManagerTest, ExportNamesAndImportExtensions) {
    add("a", "alpha");
    // A name ending in the extension exactly is kept; another case gets it once more.
    ui->paths.push_back(wx(folder / "kept.kaSubstitutions"));
    ui->paths.push_back(wx(folder / "upper.KASUBSTITUTIONS"));
    EXPECT_TRUE(manager->exportMnemonics());
    EXPECT_TRUE(manager->exportMnemonics());
    EXPECT_TRUE(std::filesystem::exists(folder / "kept.kaSubstitutions"));
    EXPECT_FALSE(std::filesystem::exists(folder / "kept.kaSubstitutions.kaSubstitutions"));
    EXPECT_TRUE(std::filesystem::exists(folder / "upper.KASUBSTITUTIONS.kaSubstitutions"));
    // A cancelled dialog writes nothing and returns false.
    EXPECT_FALSE(manager->exportMnemonics());

    // The second entry has no abbreviation. It is still taken, with an empty one.
    const std::string two = R"([{"text": "x", "mnemonic": "one"}, {"text": "y"}])";
    // The import accepts the extension in any of these spellings, while the export above keeps a
    // name only when its spelling is exact.
    for (const char* name : {"a.kasubstitutions", "b.KASUBSTITUTIONS", "c.kaSubstitutions"}) {
        // Emptied in each round, otherwise the result of the round before would satisfy the check.
        Command::execute(MnemonicCommand::createClearMnemonicsCommand());
        EXPECT_TRUE(manager->importMnemonics(wx(writeFile(name, two)))) << name;
        EXPECT_EQ(listed(), (Abbreviations{"one", ""})) << name;
    }
    // The content is the same valid list, so the name alone is the reason for the refusal. The
    // second name lacks the dot, and the third has the extension but not at the end.
    for (const char* name : {"d.json", "kasubstitutions", "e.kaSubstitutions.txt"}) {
        EXPECT_FALSE(manager->importMnemonics(wx(writeFile(name, two)))) << name;
        EXPECT_EQ(listed(), (Abbreviations{"one", ""})) << name;
    }
    // Through the menu alike: a chosen file without the extension is no preset file.
    mainPrefs->ChangePref(PREFID_MNEMONICS_DIRTY, false);
    ui->paths.push_back(wx(writeFile("plain", R"([{"text": "z", "mnemonic": "other"}])")));
    menu(MnemonicManager::ID_IMPORT);
    // Two exports, the cancelled one and this import. The imports called with a path open no
    // dialog.
    EXPECT_EQ(ui->requests.size(), 4u);
    EXPECT_EQ(listed(), (Abbreviations{"one", ""}));
    // A file with the wrong extension is ignored without a message, unlike a file whose content
    // cannot be read as a preset.
    EXPECT_TRUE(ui->messages.empty());
}

/// Keeps the modal dialogs the toolkit shows while alive (the native file dialog too).
struct ShownDialogs : wxModalDialogHook {
    ShownDialogs() { Register(); }
    ~ShownDialogs() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        dialogs.push_back(dialog);
        // This value tells the toolkit to show the dialog as usual; another one would be taken as
        // its result without showing it.
        return wxID_NONE;
    }
    // The list holds open dialogs only, so the last one in it is the topmost.
    void Exit(wxDialog* dialog) override { std::erase(dialogs, dialog); }
    std::vector<wxDialog*> dialogs;
};

TEST_F(MnemonicManagerTest, TheRealFileDialogClosedWithEscapeImportsNothing) {
    add("mine", "kept");
    mainPrefs->ChangePref(PREFID_MNEMONICS_DIRTY, false);
    // Puts the real dialogs in place of the recorder. The recorder is destroyed by this, so the ui
    // pointer must not be used in the rest of this test.
    manager->setFileUi(std::make_unique<MnemonicFileUi>());
    show(manager);
    // The toolkit's own dialog, shown by the menu's import; the real keyboard's Escape closes it.
    // Should it stay open, the fallback ends it and the test fails.
    ShownDialogs shown;
    wxTimer fallback;
    fallback.Bind(wxEVT_TIMER, [&shown](wxTimerEvent&) {
        ADD_FAILURE() << "the file dialog did not close";
        // Works on a copy, because ending a dialog may take it out of the hook's list during the
        // loop.
        for (wxDialog* dialog : std::vector<wxDialog*>(shown.dialogs))
            dialog->EndModal(wxID_CANCEL);
    });
    // The menu call below blocks as long as the dialog is open. Without this limit of 30 seconds a
    // dialog that ignores the key would hang the whole run.
    fallback.StartOnce(30000);
    bool seen = false;
    bool escaped = false;
    // Queued before the menu call, since nothing after that call runs until the dialog is closed.
    // The dialog's own event loop then runs this code. The captured locals are still alive then,
    // because the test is waiting in the menu call.
    wxTheApp->CallAfter([&] {
        seen = katest::waitFor([&shown] {
            return std::any_of(shown.dialogs.begin(), shown.dialogs.end(), [](wxDialog* d) {
                return dynamic_cast<wxFileDialog*>(d) && d->IsShown();
            });
        });
        if (!seen)
            return;
        wxDialog* dialog = shown.dialogs.back();
        // The simulated key goes to whichever window has the keyboard, so the dialog is brought to
        // the front and focused first.
        dialog->Raise();
        dialog->SetFocus();
        katest::processEvents();
        wxUIActionSimulator sim;
        sim.Char(WXK_ESCAPE);
        // The modal loop ends when this call returns; the dialog is no longer modal at once.
        escaped = katest::waitFor([dialog] { return !dialog->IsModal(); });
    });
    menu(MnemonicManager::ID_IMPORT);
    fallback.Stop();
    // Kept apart from the next check, to tell a dialog that never appeared from one that did not
    // react to Escape.
    EXPECT_TRUE(seen);
    EXPECT_TRUE(escaped);
    EXPECT_EQ(listed(), (Abbreviations{"mine"}));
}

TEST_F(MnemonicManagerTest, UnsavedWorkIsProtectedAlikeByEveryCommand) {
    struct Case {
        const char* name;
        bool dirty;
        bool yes;
        std::optional<const char*> exportName; // nothing: the export dialog is cancelled
        bool proceeds;
        size_t questions;
    };
    // Only a dirty list brings up the question. "No" goes on without saving. "Yes" exports first,
    // and the command proceeds only if that export succeeded; a cancelled or failed one keeps the
    // old list.
    const Case cases[] = {
        {"not dirty", false, true, std::nullopt, true, 0},
        {"dirty, no", true, false, std::nullopt, true, 1},
        {"dirty, yes, cancel", true, true, std::nullopt, false, 1},
        {"dirty, yes, export fails", true, true, "blocked/inside", false, 1},
        {"dirty, yes, exported", true, true, "saved", true, 1},
    };
    // A path below a regular file cannot be created, so an export to blocked/inside fails for any
    // user.
    writeFile("blocked", "a regular file where a folder would be");
    const std::string preset = R"([{"text": "from file", "mnemonic": "f"}])";
    const wxString presetFile = wx(writeFile("in.kaSubstitutions", preset));
    enum Kind { LOAD, IMPORT, CLEAR };
    for (const Case& c : cases)
        for (Kind command : {LOAD, IMPORT, CLEAR}) {
            SCOPED_TRACE(std::string(c.name) + " / " + std::to_string(command));
            // The list is set first and the flag after it, so the case's own value is the one the
            // command sees.
            Mnemonics::getInstance().setMnemonics({Mnemonic(u"old", u"list")});
            mainPrefs->ChangePref(PREFID_MNEMONICS_DIRTY, c.dirty);
            ui->questions.clear();
            ui->messages.clear();
            ui->paths.clear();
            ui->yes = c.yes;
            // The queue follows the order in which the dialogs open: the export's answer first,
            // then the file for the import. In the cancelled case the nullopt keeps the export
            // from taking the import's file.
            if (c.dirty && c.yes)
                ui->paths.push_back(c.exportName
                                        ? std::optional<wxString>(wx(folder / *c.exportName))
                                        : std::nullopt);
            if (command == IMPORT)
                ui->paths.push_back(presetFile);
            switch (command) {
            case LOAD:
                menu(MnemonicManager::ID_PRESET_TORVANE_ISMOR);
                break;
            case IMPORT:
                menu(MnemonicManager::ID_IMPORT);
                break;
            case CLEAR:
                menu(MnemonicManager::ID_CLEAR);
                break;
            }
            // The count is the same for all three commands, so none of them skips the question or
            // asks twice.
            EXPECT_EQ(ui->questions.size(), c.questions);
            if (c.questions > 0) {
                EXPECT_EQ(ui->questions[0], uiText("MNEMONICS_DIRTY_HINT"));
            }
            const Abbreviations now = listed();
            // A command that was stopped leaves the single old entry in place.
            if (!c.proceeds) {
                EXPECT_EQ(now, (Abbreviations{"old"}));
            } else if (command == LOAD) {
                EXPECT_EQ(now.size(), 9u);
            } else if (command == IMPORT) {
                EXPECT_EQ(now, (Abbreviations{"f"}));
            } else {
                EXPECT_TRUE(now.empty());
            }
            if (c.exportName && std::string(*c.exportName) == "blocked/inside") {
                // A failed export tells the user about the path and leaves the list marked as
                // unsaved. A cancelled one says nothing.
                ASSERT_EQ(ui->messages.size(), 1u);
                EXPECT_TRUE(ui->messages[0].Contains("blocked")) << ui->messages[0];
                EXPECT_TRUE(mainPrefs->GetPrefBool(PREFID_MNEMONICS_DIRTY));
            } else {
                EXPECT_TRUE(ui->messages.empty());
            }
        }
    // After a successful export from the menu the next load asks nothing.
    Mnemonics::getInstance().setMnemonics({Mnemonic(u"old", u"list")});
    EXPECT_TRUE(mainPrefs->GetPrefBool(PREFID_MNEMONICS_DIRTY));
    ui->questions.clear();
    // The only answer in the queue, used up by the export from the menu.
    ui->paths.assign({wx(folder / "again")});
    menu(MnemonicManager::ID_EXPORT);
    EXPECT_FALSE(mainPrefs->GetPrefBool(PREFID_MNEMONICS_DIRTY));
    // The export has cleared the flag, so this load replaces the list without a question.
    menu(MnemonicManager::ID_PRESET_JEFFERSON);
    EXPECT_TRUE(ui->questions.empty());
    EXPECT_EQ(listed().size(), 12u);
}

TEST_F(MnemonicManagerTest, BadPresetFilesLeaveTheListAndSaySo) {
    add("a", "alpha");
    struct Case {
        const char* name;
        std::string content;
        bool accepted;
        Abbreviations result;
    };
    // The cases share one list, so a refused file has to leave the result of the one before: "c"
    // from the control case is still there after the bytes that are no valid UTF-8. In the mixed
    // file the entries that are no objects, lack a text or have a number as text are skipped,
    // which leaves only "k".
    const Case cases[] = {
        {"object.kaSubstitutions", R"({"text": "x"})", false, {"a"}},
        {"empty.kaSubstitutions", "", false, {"a"}},
        {"broken.kaSubstitutions", "[{\"text\": ", false, {"a"}},
        {"mixed.kaSubstitutions",
         R"([1, "s", null, {"mnemonic": "no text"}, {"text": 5}, {"text": "ok", "mnemonic": "k"}])",
         true,
         {"k"}},
        {"control.kaSubstitutions",
         "[{\"text\": \"a\\u0007b\\tc\", \"mnemonic\": \"c\"}]",
         true,
         {"c"}},
        {"utf8.kaSubstitutions", std::string("[{\"text\": \"\xff\xfe\"}]"), false, {"c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->messages.clear();
        EXPECT_EQ(manager->importMnemonics(wx(writeFile(c.name, c.content))), c.accepted);
        EXPECT_EQ(listed(), c.result);
        // Each refused file gives exactly one message. Skipped entries in an accepted file give
        // none.
        EXPECT_EQ(ui->messages.size(), c.accepted ? 0u : 1u);
    }
    // A file above the size limit is refused before it is read.
    const std::filesystem::path big = folder / "big.kaSubstitutions";
    {
        // The block around the stream closes it before the import, so the file has its full size
        // by then.
        std::ofstream out(big, std::ios::binary);
        out << "[";
        const std::string entry = R"({"text": "0123456789012345678901234567890123456789"},)";
        // Each entry has 53 bytes, so the loop stops after 943397 of them, at 50000041 bytes.
        for (size_t written = 0; written < 50u * 1000u * 1000u; written += entry.size())
            out << entry;
        // The last entry has no comma after it and the array is closed, so the content is valid
        // and the size is the only reason to refuse it.
        out << R"({"text": "last"}])";
    }
    ui->messages.clear();
    EXPECT_FALSE(manager->importMnemonics(wx(big)));
    EXPECT_EQ(listed(), (Abbreviations{"c"}));
    ASSERT_EQ(ui->messages.size(), 1u);
    // The message names the file that was refused.
    EXPECT_TRUE(ui->messages[0].Contains("big.kaSubstitutions"));
    std::filesystem::remove(big);
}

TEST_F(MnemonicManagerTest, AFirstStartShowsTheSimpleTranscriptionRules) {
    Mnemonics& list = Mnemonics::getInstance();
    // The preset that load() falls back on when the file at the current path does not exist.
    list.setDefaultPreset(std::string(MnemonicPresets::torvaneIsmor()));
    list.setCurPath(folder / "no-file-yet");
    ASSERT_TRUE(list.load());
    // Reset at once, because the list is a singleton and later tests should not find this default.
    list.setDefaultPreset(std::string());
    EXPECT_EQ(listed(), (Abbreviations{"u", "uu", "i", "b", "v", "q", "w", "p", "a"}));
    // The manager was created before load(), so equal rows show that it also follows a list that
    // is loaded as a whole.
    EXPECT_EQ(rows(), listed());
}

} // namespace
