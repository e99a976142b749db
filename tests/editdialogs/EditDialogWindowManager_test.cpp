// The edit dialogs' rules that need a window manager: a dialog opened by a manager becomes the
// active window and takes the keys wherever the pointer rests, it floats above the main window
// when that is activated, it closes as cancelled when the main window is moved (also dragged by
// its title bar), resized, minimised or hidden, and it holds the keyboard again after its
// message box and after the colour picker. These tests run when KA_WINDOW_MANAGER is set (the
// test editdialogs.window_manager starts a display of its own with openbox) and are skipped
// otherwise.
#include "EditDialogTestSupport.h"

#include "common/dialog_watchdog.h"
#include "common/focused_window.h"
#include "common/message_box.h"

#include "commands/AIDialogCommand.h"
#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "commands/PersonCommand.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "dialogs/MessageDlg.h"
#include "editdialogs/AIDialogEditDlg.h"
#include "editdialogs/CodeEditDlg.h"
#include "editdialogs/ColourDlg.h"
#include "editdialogs/GroupEditDlg.h"
#include "editdialogs/PersonEditDlg.h"
#include "editdialogs/TextEditDlg.h"
#include "gui/GuiConverter.h"
#include "utils/Converter.h"
#include "utils/CoreColour.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

enum class Kind { CODE, GROUP, PERSON, AI_DIALOG, TEXT };

const char* nameOf(Kind kind) {
    switch (kind) {
    case Kind::CODE:
        return "code";
    case Kind::GROUP:
        return "group";
    case Kind::PERSON:
        return "person";
    case Kind::AI_DIALOG:
        return "AI dialog";
    case Kind::TEXT:
        return "text";
    }
    return "";
}

constexpr Kind ALL_KINDS[] = {Kind::CODE, Kind::GROUP, Kind::PERSON, Kind::AI_DIALOG, Kind::TEXT};

/// The fraction of pixels two images of one size share.
double sameFraction(const wxImage& a, const wxImage& b) {
    if (a.GetSize() != b.GetSize() || a.GetWidth() * a.GetHeight() == 0)
        return 0;
    const unsigned char* p = a.GetData();
    const unsigned char* q = b.GetData();
    const int pixels = a.GetWidth() * a.GetHeight();
    int same = 0;
    for (int i = 0; i < pixels; ++i)
        if (p[3 * i] == q[3 * i] && p[3 * i + 1] == q[3 * i + 1] && p[3 * i + 2] == q[3 * i + 2])
            ++same;
    return double(same) / pixels;
}

/// Presses Return on the real keyboard once a message box is shown and active (checking every
/// 10 ms while alive), keeping its first text line: the key reaches the box by its activation.
class ActiveBoxAnswerer : public wxTimer {
public:
    explicit ActiveBoxAnswerer(wxUIActionSimulator& sim) : sim(sim) { Start(10); }
    void Notify() override {
        MessageDlg* box = katest::shownMessageBox();
        if (!box || !box->IsShownOnScreen() || !box->IsActive())
            return;
        Stop();
        text = box->getTextLabels().empty() ? wxString()
                                            : box->getTextLabels().front()->getLabelText();
        answered = true;
        sim.Char(WXK_RETURN);
    }
    wxUIActionSimulator& sim;
    wxString text;
    bool answered = false;
};

/// The main window active under openbox, the pointer resting on the desktop away from every
/// window, and one dialog of each kind over an entity "old name" made by its command.
class EditDialogWindowManagerTest : public edtest::EditDialogFixture {
protected:
    void SetUp() override {
        if (!std::getenv("KA_WINDOW_MANAGER"))
            GTEST_SKIP() << "needs a window manager (the test editdialogs.window_manager runs it)";
        edtest::EditDialogFixture::SetUp();
        sim.MouseMove(desktop);
        ASSERT_TRUE(katest::waitFor([this] { return wxGetMousePosition() == desktop; }));
        activate(main);
        ASSERT_NO_FATAL_FAILURE(settle());
    }
    /// Waits until the window manager has stopped placing the main window (a round trip through
    /// it brings no move or size): a late placement would close the dialog opened next, by the
    /// very rule tested.
    void settle() {
        struct Counter {
            void onEvent(wxEvent& event) {
                ++changes;
                event.Skip();
            }
            int changes = 0;
        } counter;
        main->Bind(wxEVT_MOVE, &Counter::onEvent, &counter);
        main->Bind(wxEVT_SIZE, &Counter::onEvent, &counter);
        bool settled = false;
        for (int round = 0; round < 20 && !settled; ++round) {
            const int before = counter.changes;
            const bool answered = katest::windowManagerRoundTrip();
            katest::processEvents();
            settled = answered && counter.changes == before;
        }
        main->Unbind(wxEVT_MOVE, &Counter::onEvent, &counter);
        main->Unbind(wxEVT_SIZE, &Counter::onEvent, &counter);
        ASSERT_TRUE(settled) << "the window manager went on placing the main window";
    }
    void TearDown() override {
        if (!main)
            return;
        for (NameEditDlg* dialog : dialogs)
            dialog->Destroy();
        katest::processEvents();
        edtest::EditDialogFixture::TearDown();
    }

    /// Asks the window manager to activate the window and waits until it is active.
    static void activate(wxTopLevelWindow* window) {
        window->Raise();
        ASSERT_TRUE(katest::waitFor([window] { return window->IsActive(); }))
            << "the window manager did not activate " << window->GetTitle().utf8_string();
    }

    NameEditDlg* makeDialog(Kind kind) {
        NameEditDlg* dialog = nullptr;
        switch (kind) {
        case Kind::CODE:
            dialog = new CodeEditDlg(GuiConverter::toWxColour(CODE_DEFAULT_CLR), main);
            break;
        case Kind::GROUP:
            dialog = GroupEditDlg::create(main);
            break;
        case Kind::PERSON:
            dialog = new PersonEditDlg(main);
            break;
        case Kind::AI_DIALOG:
            dialog = AIDialogEditDlg::create(main);
            break;
        case Kind::TEXT:
            dialog = new TextEditDlg(main);
            break;
        }
        dialogs.push_back(dialog);
        return dialog;
    }
    std::shared_ptr<Text> text() {
        if (!shared) {
            Command::execute(DocumentCommand::createNewTextCommand(u"Interview", project));
            shared = DocumentRegistry::getText(project, u"Interview");
        }
        return shared;
    }
    /// The dialog shows a new entity of its kind named "old name"; returns the name's reader.
    std::function<kastr()> fill(NameEditDlg* dialog, Kind kind) {
        const kastr name = u"old name";
        switch (kind) {
        case Kind::CODE: {
            Command::execute(CodeCommand::createNewCodeCommand(name, project->getRootCode(), -1));
            auto code = CodeRegistry::getRecent();
            static_cast<CodeEditDlg*>(dialog)->setCode(code);
            return [code] { return code->getName(); };
        }
        case Kind::GROUP: {
            Command::execute(GroupCommand::createNewGroupCommand(name, project, -1));
            auto group = GroupRegistry::getRecent(project);
            static_cast<GroupEditDlg*>(dialog)->setGroup(group);
            return [group] { return group->getName(); };
        }
        case Kind::PERSON: {
            Command::execute(PersonCommand::createNewPersonCommand(name, text()));
            auto person = PersonRegistry::getRecent(project);
            static_cast<PersonEditDlg*>(dialog)->setPerson(person);
            return [person] { return person->getName(); };
        }
        case Kind::AI_DIALOG: {
            AIDialogCommand::executeNewAIDialog(name, project, -1);
            auto aiDialog = AIDialogRegistry::getRecent(project);
            static_cast<AIDialogEditDlg*>(dialog)->setDialog(aiDialog);
            return [aiDialog] { return aiDialog->getName(); };
        }
        case Kind::TEXT: {
            Command::execute(DocumentCommand::createNewTextCommand(name, project));
            auto edited = DocumentRegistry::getText(project, name);
            static_cast<TextEditDlg*>(dialog)->setText(edited);
            return [edited] { return edited->getName(); };
        }
        }
        return {};
    }
    /// Opens the dialog over the main window, the pointer left on the desktop, and waits until
    /// the window manager has activated it and its name field holds the keyboard.
    void openActive(NameEditDlg* dialog) {
        ASSERT_NO_FATAL_FAILURE(giveAUserEvent());
        dialog->open(wxPoint(200, 150));
        ASSERT_TRUE(katest::showAndWait(dialog));
        ASSERT_TRUE(katest::waitFor([dialog] { return dialog->IsActive(); }))
            << "the window manager did not activate the dialog";
        KaTextCtrl* field = dialog->getNameField();
        ASSERT_TRUE(katest::waitFor([field] {
            return !field->isFocusPending() && wxWindow::FindFocus() == field->textCtrl;
        }));
    }
    /// A key the user presses on the active main window, as the key or click that opens a dialog
    /// in the program: the window manager activates a new window only for a request newer than
    /// the user's last event, and a dialog opened from code alone asked with an older one. The
    /// X server has taken the key, and the toolkit read it, once a round trip through the window
    /// manager has come back.
    void giveAUserEvent() {
        sim.KeyDown(WXK_SHIFT);
        sim.KeyUp(WXK_SHIFT);
        ASSERT_TRUE(katest::windowManagerRoundTrip());
        katest::processEvents();
    }
    /// Replaces the name field's text by keys that reach the dialog by its activation alone.
    void typeName(NameEditDlg* dialog, const char* name) {
        KaTextCtrl* field = dialog->getNameField();
        field->textCtrl->SelectAll();
        sim.Text(name);
        ASSERT_TRUE(katest::waitFor([field, name] { return field->GetValue() == name; }))
            << field->GetValue();
    }

    const wxPoint desktop{1500, 1100};
    std::vector<NameEditDlg*> dialogs;
    std::shared_ptr<Text> shared;
};

TEST_F(EditDialogWindowManagerTest, AnOpenedDialogIsActiveAndTakesTheKeysWhereverThePointerIs) {
    for (Kind kind : ALL_KINDS) {
        SCOPED_TRACE(nameOf(kind));
        NameEditDlg* dialog = makeDialog(kind);
        const auto name = fill(dialog, kind);
        ASSERT_NO_FATAL_FAILURE(openActive(dialog));
        const std::size_t depth = undoDepth();
        ASSERT_NO_FATAL_FAILURE(typeName(dialog, "new name"));
        sim.Char(WXK_RETURN);
        ASSERT_TRUE(katest::waitFor([dialog] { return !dialog->IsShown(); }));
        EXPECT_TRUE(dialog->isOk());
        EXPECT_EQ(name(), u"new name");
        EXPECT_EQ(undoDepth(), depth + 1);
        EXPECT_TRUE(katest::waitFor([this] { return main->IsActive(); }))
            << "the keyboard goes back to the main window";
    }
}

TEST_F(EditDialogWindowManagerTest, TheDialogFloatsAboveTheActivatedMainWindow) {
    for (Kind kind : {Kind::CODE, Kind::TEXT}) {
        SCOPED_TRACE(nameOf(kind));
        NameEditDlg* dialog = makeDialog(kind);
        fill(dialog, kind);
        ASSERT_NO_FATAL_FAILURE(openActive(dialog));
        katest::waitForIdle();
        const wxImage before = katest::screenImage(dialog);
        // A click on the main window beside the dialog activates the main window.
        const wxRect frame = main->GetScreenRect();
        katest::clickAt(sim, wxPoint(frame.x + 60, frame.GetBottom() - 40));
        ASSERT_TRUE(katest::waitFor([this] { return main->IsActive(); }));
        katest::processEvents();
        EXPECT_TRUE(dialog->IsShown()) << "a click elsewhere does not close it";
        EXPECT_GT(sameFraction(before, katest::screenImage(dialog)), 0.95)
            << "the dialog is still seen above the main window";
        dialog->cancel();
        sim.MouseMove(desktop);
        ASSERT_TRUE(katest::waitFor([this] { return wxGetMousePosition() == desktop; }));
    }
}

TEST_F(EditDialogWindowManagerTest, MovingResizingMinimisingOrHidingTheMainWindowCancels) {
    int step = 0;
    struct Case {
        const char* name;
        std::function<void()> action;
        std::function<void()> undo;
    };
    const std::vector<Case> cases = {
        {"moved", [&] { main->Move(40 + 10 * ++step, 30); }, {}},
        {"dragged by its title bar",
         [&] {
             // The decoration above the client area belongs to the window manager.
             const wxRect frame = main->GetScreenRect();
             const wxPoint client = main->GetScreenPosition() + main->GetClientAreaOrigin();
             const int top = main->ClientToScreen(wxPoint(0, 0)).y;
             const wxPoint grip(frame.x + 150, (frame.y + top) / 2);
             ASSERT_LT(frame.y, top) << "no title bar at " << client.y;
             sim.MouseMove(grip);
             ASSERT_TRUE(katest::waitFor([grip] { return wxGetMousePosition() == grip; }));
             sim.MouseDown();
             for (int i = 1; i <= 8; ++i) {
                 sim.MouseMove(grip + wxPoint(8 * i, 4 * i));
                 katest::processEvents();
             }
             sim.MouseUp();
             ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
         },
         [&] {
             sim.MouseMove(desktop);
             katest::waitFor([this] { return wxGetMousePosition() == desktop; });
         }},
        {"resized", [&] { main->SetSize(wxSize(720 + 10 * ++step, 600)); }, {}},
        {"minimised", [&] { main->Iconize(true); },
         [&] {
             main->Iconize(false);
             katest::waitFor([this] { return !main->IsIconized() && main->IsShownOnScreen(); });
         }},
        {"hidden", [&] { main->Hide(); },
         [&] {
             main->Show();
             katest::waitFor([this] { return main->IsShownOnScreen(); });
         }},
    };
    for (Kind kind : {Kind::CODE, Kind::TEXT}) {
        NameEditDlg* dialog = makeDialog(kind);
        const auto name = fill(dialog, kind);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(kind)) + ", main window " + c.name);
            if (kind == Kind::CODE)
                static_cast<CodeEditDlg*>(dialog)->setCode(CodeRegistry::getRecent());
            else
                static_cast<TextEditDlg*>(dialog)->setText(
                    DocumentRegistry::getText(project, u"old name"));
            activate(main);
            ASSERT_NO_FATAL_FAILURE(settle());
            ASSERT_NO_FATAL_FAILURE(openActive(dialog));
            ASSERT_NO_FATAL_FAILURE(typeName(dialog, "typed"));
            const std::size_t depth = undoDepth();
            c.action();
            EXPECT_TRUE(katest::waitFor([dialog] { return !dialog->IsShown(); }));
            EXPECT_TRUE(dialog->isCancelled());
            EXPECT_EQ(dialog->getNameField()->GetValue(), "") << "the typed name is dropped";
            EXPECT_EQ(name(), u"old name");
            EXPECT_EQ(undoDepth(), depth);
            if (c.undo)
                c.undo();
            dialog->Hide();
        }
    }
}

TEST_F(EditDialogWindowManagerTest, AfterItsMessageBoxTheDialogHoldsTheKeyboardAgain) {
    katest::DialogWatchdog watchdog;
    struct Case {
        Kind kind;
        const char* title;
        const char* offset; // text dialog only
        const char* message;
        bool inOffsetField;
    };
    const Case cases[] = {
        {Kind::CODE, "", nullptr, "Please enter a name.", false},
        {Kind::PERSON, "", nullptr, "Please enter a name.", false},
        {Kind::TEXT, "", nullptr, "Please enter a name.", false},
        {Kind::TEXT, "title", "10", "Use format +00:00:00.000", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.kind)) + " " + c.message);
        NameEditDlg* dialog = makeDialog(c.kind);
        const auto name = fill(dialog, c.kind);
        ASSERT_NO_FATAL_FAILURE(openActive(dialog));
        KaTextCtrl* field = dialog->getNameField();
        if (c.offset) {
            KaTextCtrl* offset = static_cast<TextEditDlg*>(dialog)->getTimeOffsetField();
            offset->changeValue(c.offset);
            field = offset;
        }
        dialog->getNameField()->changeValue(c.title);
        dialog->getNameField()->textCtrl->SetFocus();
        ASSERT_TRUE(katest::waitFor(
            [dialog] { return wxWindow::FindFocus() == dialog->getNameField()->textCtrl; }));
        const std::size_t depth = undoDepth();
        // The box is active in its turn and takes Return by that alone.
        ActiveBoxAnswerer answerer(sim);
        sim.Char(WXK_RETURN);
        ASSERT_TRUE(katest::waitFor([&answerer] { return answerer.answered; }));
        const wxString shown = answerer.text;
        ASSERT_TRUE(katest::waitFor([] { return !katest::shownMessageBox(); }));
        EXPECT_TRUE(shown.StartsWith(c.message)) << shown;
        EXPECT_TRUE(katest::waitFor([dialog, field] {
            return dialog->IsActive() && wxWindow::FindFocus() == field->textCtrl;
        })) << "the dialog is active with the focus in the "
            << (c.inOffsetField ? "time-offset" : "name") << " field";
        field->textCtrl->SetInsertionPointEnd();
        const wxString before = field->GetValue();
        sim.Char('x');
        EXPECT_TRUE(katest::waitFor([field, before] { return field->GetValue() == before + "x"; }))
            << field->GetValue();
        EXPECT_TRUE(dialog->IsShown());
        EXPECT_EQ(undoDepth(), depth);
        EXPECT_EQ(name(), u"old name");
        dialog->cancel();
    }
    EXPECT_FALSE(watchdog.fired);
}

TEST_F(EditDialogWindowManagerTest, ThePickerTakesEscapeAndTheCodeDialogHoldsTheKeyboardAfter) {
    auto* dialog = static_cast<CodeEditDlg*>(makeDialog(Kind::CODE));
    const auto name = fill(dialog, Kind::CODE);
    const std::shared_ptr<Code> code = CodeRegistry::getRecent();
    const CoreColour colour = code->getColour();
    ASSERT_NO_FATAL_FAILURE(openActive(dialog));
    const std::size_t depth = undoDepth();
    katest::DialogWatchdog watchdog;
    bool pickerActive = false;
    // Looked for on a timer inside the picker's own loop: a wait inside a queued call would
    // hold back the queued calls the picker's opening may itself need.
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (KaDialogBase* open : KaDialogBase::getOpenDialogs())
            if (auto* p = dynamic_cast<ColourDlg*>(open);
                p && p->IsShownOnScreen() && p->IsActive()) {
                poll.Stop();
                pickerActive = true;
                sim.Char(WXK_ESCAPE);
                return;
            }
    });
    poll.Start(20);
    dialog->selectClr();
    poll.Stop();
    EXPECT_TRUE(pickerActive) << "the modal picker is the active window";
    EXPECT_EQ(code->getColour(), colour);
    EXPECT_EQ(undoDepth(), depth);
    EXPECT_TRUE(dialog->IsShown()) << "Escape in the picker leaves the dialog open";
    EXPECT_TRUE(katest::waitFor([dialog] { return dialog->IsActive(); }));
    KaTextCtrl* field = dialog->getNameField();
    field->textCtrl->SetFocus();
    ASSERT_TRUE(katest::waitFor([field] { return wxWindow::FindFocus() == field->textCtrl; }));
    field->textCtrl->SetInsertionPointEnd();
    sim.Char('x');
    EXPECT_TRUE(katest::waitFor([field] { return field->GetValue() == "old namex"; }))
        << field->GetValue();
    EXPECT_FALSE(watchdog.fired);
    dialog->cancel();
    EXPECT_EQ(name(), u"old name");
}

} // namespace
