/*
 * Tests the code, group, person and AI dialog edit dialogs through their shared name-dialog
 * interface, and the managers that open them. Tests loop over the kinds: the fixture makes an
 * entity by its command, hands it to a new dialog, shows the dialog and types real keys, and the
 * outcome is read from the entity's name and the number of undo steps. Blocking calls, such as a
 * message box or the colour picker, are answered by timers that must be started before the call,
 * since the test's own code stands still meanwhile. The manager tests at the end check where the
 * dialogs are placed and that they may be destroyed while open.
 */
#include "EditDialogTestSupport.h"

#include "common/dialog_watchdog.h"
#include "common/message_box.h"
#include "common/screenshot.h"

#include "commands/AIDialogCommand.h"
#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "commands/PersonCommand.h"
#include "controls/KaButton.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocRange.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "editdialogs/AIDialogEditDlg.h"
#include "editdialogs/CodeEditDlg.h"
#include "editdialogs/ColourDlg.h"
#include "editdialogs/GroupEditDlg.h"
#include "editdialogs/PersonEditDlg.h"
#include "editdialogs/TextEditDlg.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "editorcore/PassageHandles.h"
#include "gui/GuiConverter.h"
#include "gui/PPISupport.h"
#include "gui/ScrollBar.h"
#include "managers/AIDialogManager.h"
#include "managers/CodeManager.h"
#include "managers/GroupManager.h"
#include "managers/TextManager.h"
#include "pgf/KaCanvasPanel.h"
#include "utils/Converter.h"
#include "utils/CoreColour.h"

#include <wx/sizer.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

// Text dialogs have no value here; the one test that needs one creates and destroys it itself.
enum class NameEditDlgKind { CODE, GROUP, PERSON, AI_DIALOG };

// The name appears in failure traces and, with blanks replaced, in the screenshots' file names.
const char* nameEditDlgNameOf(NameEditDlgKind kind) {
    switch (kind) {
    case NameEditDlgKind::CODE:
        return "code";
    case NameEditDlgKind::GROUP:
        return "group";
    case NameEditDlgKind::PERSON:
        return "person";
    case NameEditDlgKind::AI_DIALOG:
        return "AI dialog";
    }
    return "";
}

constexpr NameEditDlgKind NAME_EDIT_DLG_ALL_KINDS[] = {
    NameEditDlgKind::CODE, NameEditDlgKind::GROUP, NameEditDlgKind::PERSON,
    NameEditDlgKind::AI_DIALOG};

/// One dialog of each kind over entities made by commands.
class NameEditDlgTest : public edtest::EditDialogFixture {
protected:
    // Closed dialogs are merely hidden, so each one made during the test still exists here. They
    // are destroyed before the base destroys the main window they were created over, and the event
    // run lets the toolkit carry out deletions it has put off.
    void TearDown() override {
        for (NameEditDlg* dialog : dialogs)
            dialog->Destroy();
        katest::processEvents();
        edtest::EditDialogFixture::TearDown();
    }

    // Creates the dialog and enters it in the list that TearDown destroys, so a test must not
    // destroy it as well. A new kind needs a case here, otherwise a null pointer would enter that
    // list.
    NameEditDlg* makeDialog(NameEditDlgKind kind) {
        NameEditDlg* dialog = nullptr;
        switch (kind) {
        case NameEditDlgKind::CODE:
            dialog = new CodeEditDlg(GuiConverter::toWxColour(CODE_DEFAULT_CLR), main);
            break;
        case NameEditDlgKind::GROUP:
            dialog = GroupEditDlg::create(main);
            break;
        case NameEditDlgKind::PERSON:
            dialog = new PersonEditDlg(main);
            break;
        case NameEditDlgKind::AI_DIALOG:
            dialog = AIDialogEditDlg::create(main);
            break;
        }
        dialogs.push_back(dialog);
        return dialog;
    }

    /// A new entity of the kind, named, made by its command.
    std::shared_ptr<Memoable> makeEntity(NameEditDlgKind kind, const kastr& name) {
        // The entity is fetched as the registry's most recent one, so it has to be read straight
        // after the command, before another of its kind is made.
        switch (kind) {
        case NameEditDlgKind::CODE:
            Command::execute(CodeCommand::createNewCodeCommand(name, project->getRootCode(), -1));
            return CodeRegistry::getRecent();
        case NameEditDlgKind::GROUP:
            Command::execute(GroupCommand::createNewGroupCommand(name, project, -1));
            return GroupRegistry::getRecent(project);
        case NameEditDlgKind::PERSON: {
            // A person is created on a text. The first call in a test therefore runs the command
            // for that text too, which is one reason to read the undo depth after making entities
            // and not before.
            Command::execute(PersonCommand::createNewPersonCommand(name, text()));
            return PersonRegistry::getRecent(project);
        }
        case NameEditDlgKind::AI_DIALOG:
            AIDialogCommand::executeNewAIDialog(name, project, -1);
            return AIDialogRegistry::getRecent(project);
        }
        return nullptr;
    }
    std::shared_ptr<Text> text() {
        // The text is made on first use and then shared by the persons of the test, so tests
        // without persons get no extra command.
        if (!shared) {
            Command::execute(DocumentCommand::createNewTextCommand(u"Interview", project));
            shared = DocumentRegistry::getText(project, u"Interview");
        }
        return shared;
    }
    void setEntity(NameEditDlg* dialog, NameEditDlgKind kind,
                   const std::shared_ptr<Memoable>& entity) {
        // The dialog's cast is unchecked, so the kind must be the one the dialog was made with.
        // The entity's cast is checked and yields null for an entity of another kind.
        switch (kind) {
        case NameEditDlgKind::CODE:
            static_cast<CodeEditDlg*>(dialog)->setCode(std::dynamic_pointer_cast<Code>(entity));
            break;
        case NameEditDlgKind::GROUP:
            static_cast<GroupEditDlg*>(dialog)->setGroup(std::dynamic_pointer_cast<Group>(entity));
            break;
        case NameEditDlgKind::PERSON:
            static_cast<PersonEditDlg*>(dialog)->setPerson(
                std::dynamic_pointer_cast<Person>(entity));
            break;
        case NameEditDlgKind::AI_DIALOG:
            static_cast<AIDialogEditDlg*>(dialog)->setDialog(
                std::dynamic_pointer_cast<AIDialog>(entity));
            break;
        }
    }
    void deleteEntity(NameEditDlgKind kind, const std::shared_ptr<Memoable>& entity) {
        // Deletion goes through the command, as in the program, so it adds to the undo stack.
        // Tests that count steps read the depth afterwards.
        switch (kind) {
        case NameEditDlgKind::CODE:
            Command::execute(
                CodeCommand::createDeleteCodeCommand(std::dynamic_pointer_cast<Code>(entity)));
            break;
        case NameEditDlgKind::GROUP:
            Command::execute(
                GroupCommand::createDeleteGroupCommand(std::dynamic_pointer_cast<Group>(entity)));
            break;
        case NameEditDlgKind::PERSON:
            Command::execute(PersonCommand::createDeletePersonCommand(
                std::dynamic_pointer_cast<Person>(entity)));
            break;
        case NameEditDlgKind::AI_DIALOG:
            Command::execute(AIDialogCommand::createDeleteAIDialogCommand(
                std::dynamic_pointer_cast<AIDialog>(entity)));
            break;
        }
    }
    /// Opens the dialog and waits until it is shown and has given its name field the focus it
    /// gives a little after showing (else that focus could come amid the test's own keys).
    static void openAndSettle(NameEditDlg* dialog) {
        dialog->open(wxPoint(200, 150));
        EXPECT_TRUE(katest::showAndWait(dialog));
        const KaTextCtrl* field = dialog->getNameField();
        EXPECT_TRUE(katest::waitFor([field] { return !field->isFocusPending(); }));
    }
    /// The dialog of the kind shown for a new entity "old name", open and focused on its name.
    std::pair<NameEditDlg*, std::shared_ptr<Memoable>> openFor(NameEditDlgKind kind) {
        NameEditDlg* dialog = makeDialog(kind);
        std::shared_ptr<Memoable> entity = makeEntity(kind, u"old name");
        // The entity is set before the dialog opens, so the name field is already filled when it
        // is shown. Each call makes a new dialog and a new entity; those of earlier rounds stay
        // until TearDown.
        setEntity(dialog, kind, entity);
        openAndSettle(dialog);
        focus(dialog->getNameField()->textCtrl);
        return {dialog, entity};
    }

    std::vector<NameEditDlg*> dialogs;
    // Null until text() is first called, and reset when a test clears the registries.
    std::shared_ptr<Text> shared;
};

TEST_F(NameEditDlgTest, EnterRenamesOnceAndOneUndoRestoresTheName) {
    struct Case {
        const char* typed;
        bool renamed;
    };
    // A changed name, the unchanged name, blanks only, another entity's name.
    const Case cases[] = {{"new name", true}, {"old name", false}, {"   ", true}, {"other", true}};
    for (NameEditDlgKind kind : NAME_EDIT_DLG_ALL_KINDS) {
        makeEntity(kind, u"other");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameEditDlgNameOf(kind)) + " typed '" + c.typed + "'");
            auto [dialog, entity] = openFor(kind);
            // Read after openFor, whose commands for the new entity add steps of their own.
            const std::size_t depth = undoDepth();
            typeInto(dialog->getNameField(), c.typed);
            sim.Char(WXK_RETURN);
            ASSERT_TRUE(katest::waitFor([dialog] { return !dialog->IsShown(); }));
            EXPECT_TRUE(dialog->isOk());
            const kastr typed = Converter::str2kastr(c.typed);
            if (c.renamed) {
                EXPECT_EQ(undoDepth(), depth + 1);
                EXPECT_EQ(entity->getName(), typed);
                // One undo must bring the old name back, which shows that OK issued a single
                // rename and not one for the text-enter event and another for the close.
                undo();
                EXPECT_EQ(entity->getName(), u"old name");
            } else {
                EXPECT_EQ(undoDepth(), depth);
                EXPECT_EQ(entity->getName(), u"old name");
            }
        }
    }
}

// Both ways to confirm, Return and the OK button, must refuse an empty name for each kind: a
// message appears, nothing is renamed and the dialog stays open.
TEST_F(NameEditDlgTest, EmptyNameShowsTheMessageAndKeepsTheDialogOpen) {
    for (NameEditDlgKind kind : NAME_EDIT_DLG_ALL_KINDS) {
        SCOPED_TRACE(nameEditDlgNameOf(kind));
        for (bool byButton : {false, true}) {
            auto [dialog, entity] = openFor(kind);
            const std::size_t depth = undoDepth();
            typeInto(dialog->getNameField(), "");
            katest::DialogWatchdog watchdog;
            // The answerer has to exist before the key or click, because the message box may run
            // its own event loop and a timer still fires there. The texts it collects are checked
            // once the box has been met.
            katest::MessageBoxAnswerer answerer;
            if (byButton)
                katest::clickAt(sim, katest::centreOf(dialog->getOkButton()));
            else
                sim.Char(WXK_RETURN);
            ASSERT_TRUE(katest::waitFor([&answerer] { return !answerer.texts.empty(); }));
            answerer.Stop();
            EXPECT_EQ(answerer.texts.front(), "Please enter a name.");
            NameEditDlg* shown = dialog;
            // The group dialog gives the focus back only after a press of its button.
            const bool refocused = byButton || kind != NameEditDlgKind::GROUP;
            if (refocused) {
                // The dialog holds the keyboard again and a typed letter lands in the field.
                KaTextCtrl* field = shown->getNameField();
                EXPECT_TRUE(katest::waitFor([shown, field] {
                    return wxWindow::FindFocus() == field->textCtrl && shown->IsActive();
                }));
                // The field was emptied before, so a value of exactly "x" proves that this one key
                // arrived in it.
                sim.Char('x');
                EXPECT_TRUE(katest::waitFor([field] { return field->GetValue() == "x"; }))
                    << field->GetValue();
            }
            EXPECT_TRUE(dialog->IsShown());
            EXPECT_EQ(undoDepth(), depth);
            EXPECT_EQ(entity->getName(), u"old name");
            // Closes the dialog that the refused OK left open, so the next round's dialog does not
            // compete with it for the keyboard.
            dialog->cancel();
        }
    }
}

TEST_F(NameEditDlgTest, EnterWithModifiersDoesNotCloseKeypadEnterDoes) {
    for (NameEditDlgKind kind : NAME_EDIT_DLG_ALL_KINDS) {
        SCOPED_TRACE(nameEditDlgNameOf(kind));
        auto [dialog, entity] = openFor(kind);
        typeInto(dialog->getNameField(), "renamed");
        // (The field's text-enter event may rename at once; only OK closes.)
        for (int modifier : {WXK_SHIFT, WXK_CONTROL, WXK_ALT}) {
            // The modifier is held down around Return and released before the check. The events
            // are then run, so that a wrongly triggered close would have happened by the time
            // IsShown() is asked.
            sim.KeyDown(modifier);
            sim.Char(WXK_RETURN);
            sim.KeyUp(modifier);
            katest::processEvents();
            EXPECT_TRUE(dialog->IsShown()) << "modifier " << modifier;
        }
        // The simulator holds no Meta key on this display: the key event as the toolkit makes it.
        wxKeyEvent metaEnter(wxEVT_KEY_DOWN);
        metaEnter.m_keyCode = WXK_RETURN;
        metaEnter.m_metaDown = true;
        metaEnter.SetEventObject(dialog->getNameField()->textCtrl);
        // The event is handed straight to the control's handlers and processed before the call
        // returns, without passing through the display or the keyboard focus.
        dialog->getNameField()->textCtrl->ProcessWindowEvent(metaEnter);
        katest::processEvents();
        EXPECT_TRUE(dialog->IsShown()) << "Meta";
        // The real keys sent next go to whatever holds the focus, so the name field is made sure
        // of first.
        focus(dialog->getNameField()->textCtrl);
        sim.Char(WXK_NUMPAD_ENTER);
        ASSERT_TRUE(katest::waitFor([dialog] { return !dialog->IsShown(); }));
        // The name is compared only at the end and the undo steps not at all, because an earlier
        // Enter with a modifier may already have done the rename.
        EXPECT_EQ(entity->getName(), u"renamed");
    }
}

TEST_F(NameEditDlgTest, EscapeDropsTheTypedNameAndEmptiesTheFields) {
    for (NameEditDlgKind kind : NAME_EDIT_DLG_ALL_KINDS) {
        SCOPED_TRACE(nameEditDlgNameOf(kind));
        auto [dialog, entity] = openFor(kind);
        const std::size_t depth = undoDepth();
        typeInto(dialog->getNameField(), "typed");
        sim.Char(WXK_ESCAPE);
        ASSERT_TRUE(katest::waitFor([dialog] { return !dialog->IsShown(); }));
        EXPECT_TRUE(dialog->isCancelled());
        EXPECT_EQ(entity->getName(), u"old name");
        EXPECT_EQ(undoDepth(), depth);
        EXPECT_EQ(dialog->getNameField()->GetValue(), "");
        // The comment editor can be null, so its emptiness is checked only where the dialog has
        // one.
        if (Editor* editor = dialog->getCommentEditor()) {
            EXPECT_TRUE(editor->getData().empty());
        }
    }
}

TEST_F(NameEditDlgTest, DeletionsCancelOnlyForTheShownEntity) {
    for (NameEditDlgKind kind : NAME_EDIT_DLG_ALL_KINDS) {
        SCOPED_TRACE(nameEditDlgNameOf(kind));
        auto [dialog, entity] = openFor(kind);
        // The second entity is made and deleted while the dialog is open. Neither may disturb the
        // typed text, so the dialog has to compare the deleted entity with its own instead of
        // reacting to any deletion.
        const std::shared_ptr<Memoable> other = makeEntity(kind, u"other");
        typeInto(dialog->getNameField(), "typed");
        deleteEntity(kind, other);
        katest::processEvents();
        EXPECT_TRUE(dialog->IsShown()) << "another one's deletion leaves it alone";
        EXPECT_EQ(dialog->getNameField()->GetValue(), "typed");

        deleteEntity(kind, entity);
        ASSERT_TRUE(katest::waitFor([dialog] { return !dialog->IsShown(); }));
        EXPECT_TRUE(dialog->isCancelled());
        EXPECT_EQ(dialog->getNameField()->GetValue(), "");
        // The deletion is an undo step itself, so the depth is taken after it. A valid name is
        // then put in and confirmed: with the entity gone, the closed dialog must issue no
        // command, although the name would pass the check for emptiness.
        const std::size_t depth = undoDepth();
        dialog->getNameField()->changeValue("after");
        dialog->validateAndOk();
        EXPECT_EQ(undoDepth(), depth) << "nothing is left to rename";
    }
}

TEST_F(NameEditDlgTest, DeletingAnAncestorCancelsTheCodeDialog) {
    auto [dialog, entity] = openFor(NameEditDlgKind::CODE);
    auto code = std::dynamic_pointer_cast<Code>(entity);
    Command::execute(CodeCommand::createNewCodeCommand(u"child", code, -1));
    const std::shared_ptr<Code> child = CodeRegistry::getRecent();
    // The open dialog is switched from the parent to its child without being closed. Deleting the
    // parent takes the child with it, so the dialog must cancel even though the deleted code is
    // not the one it shows.
    static_cast<CodeEditDlg*>(dialog)->setCode(child);
    deleteEntity(NameEditDlgKind::CODE, code);
    ASSERT_TRUE(katest::waitFor([dialog] { return !dialog->IsShown(); }));
    EXPECT_TRUE(dialog->isCancelled());
    // The dialog lets go of its code when it cancels, so later calls on it find none.
    EXPECT_EQ(static_cast<CodeEditDlg*>(dialog)->getCode(), nullptr);
}

TEST_F(NameEditDlgTest, ARenameByUndoShowsInTheFieldWithoutATextEvent) {
    for (NameEditDlgKind kind : {NameEditDlgKind::CODE, NameEditDlgKind::GROUP}) {
        SCOPED_TRACE(nameEditDlgNameOf(kind));
        auto [dialog, entity] = openFor(kind);
        typeInto(dialog->getNameField(), "renamed");
        sim.Char(WXK_RETURN);
        ASSERT_TRUE(katest::waitFor([dialog] { return !dialog->IsShown(); }));
        // Opened again without setting the entity: after OK, unlike after a cancel, the dialog
        // still knows which entity it shows.
        dialog->open(wxPoint(200, 150));
        ASSERT_TRUE(katest::showAndWait(dialog));
        int textEvents = 0;
        // Bound after the dialog has been filled and shown, so that just the events caused by the
        // undo are counted. Skip() passes each event on to the control's other handlers.
        dialog->getNameField()->textCtrl->Bind(wxEVT_TEXT, [&textEvents](wxCommandEvent& e) {
            ++textEvents;
            e.Skip();
        });
        // The newest step is the rename, so one undo changes the name of the entity on display.
        // The field is compared without waiting, as it has to follow during the call. An event
        // would make the program's own update look like typing.
        undo();
        EXPECT_EQ(dialog->getNameField()->GetValue(), "old name");
        EXPECT_EQ(textEvents, 0);
        dialog->cancel();
    }
}

TEST_F(NameEditDlgTest, ClearingTheRegistriesClosesAsCancelled) {
    for (NameEditDlgKind kind : NAME_EDIT_DLG_ALL_KINDS) {
        SCOPED_TRACE(nameEditDlgNameOf(kind));
        auto [dialog, entity] = openFor(kind);
        typeInto(dialog->getNameField(), "typed");
        // Nothing is deleted by a command here: the registries are emptied as a whole, and the
        // dialog must still notice that its entity is gone.
        ProjectRegistry::clearRegistries(project);
        ASSERT_TRUE(katest::waitFor([dialog] { return !dialog->IsShown(); }));
        EXPECT_TRUE(dialog->isCancelled());
        EXPECT_EQ(dialog->getNameField()->GetValue(), "");
        // The shared text belonged to the cleared registries, so it is dropped and a later text()
        // would make a new one.
        shared.reset();
    }
}

// Walks one dialog through an entity without memos, one with two, typing, cancelling and back.
// Memos are edited as documents of their own, so their changes are committed while the dialog is
// open and a cancel does not take them back, unlike the typed name.
TEST_F(NameEditDlgTest, TheCommentEditorShowsAndEditsTheMemosInPlace) {
    for (NameEditDlgKind kind :
         {NameEditDlgKind::CODE, NameEditDlgKind::GROUP, NameEditDlgKind::AI_DIALOG}) {
        SCOPED_TRACE(nameEditDlgNameOf(kind));
        NameEditDlg* dialog = makeDialog(kind);
        const std::shared_ptr<Memoable> bare = makeEntity(kind, u"bare");
        setEntity(dialog, kind, bare);
        EXPECT_TRUE(dialog->getCommentEditor()->getData().empty());

        const std::shared_ptr<Memoable> entity = makeEntity(kind, u"with memos");
        for (const char16_t* memo : {u"first memo", u"second memo"})
            Command::execute(DocumentCommand::createNewMemoCommand(
                std::dynamic_pointer_cast<Memoable>(entity), memo, {0}));
        const auto memos = entity->getMemos();
        ASSERT_EQ(memos.size(), 2u);
        setEntity(dialog, kind, entity);
        const EditorData shown = dialog->getCommentEditor()->getData();
        ASSERT_EQ(shown.size(), 2u);
        // The editor holds one entry per memo, in the order in which getMemos() returns them.
        EXPECT_EQ(shown[0].getDocument(), memos[0]);
        EXPECT_EQ(shown[1].getDocument(), memos[1]);

        openAndSettle(dialog);
        Editor* editor = dialog->getCommentEditor();
        focus(editor);
        // The caret goes to offset 0 of the first memo, so the typed letter must become its first
        // character.
        editor->setCaretPosition(0, memos[0], true);
        const std::size_t depth = undoDepth();
        sim.Text("x");
        sim.Char(WXK_RETURN);
        ASSERT_TRUE(katest::waitFor([&] {
            // Typed text can still lie in the editor's buffer, so each poll writes it to the memo
            // first. "first memo" has 10 characters and the condition asks for more than 11: the
            // "x" alone gives 11, so the wait ends only when the line break has arrived too.
            editor->writeBuffer();
            return memos[0]->getContent().size() > std::u16string(u"first memo").size() + 1;
        })) << Converter::kastr2str(memos[0]->getContent());
        EXPECT_EQ(memos[0]->getContent().substr(0, 1), u"x");
        EXPECT_TRUE(dialog->IsShown()) << "Enter in the comment is a line break";
        // Merely more steps are asked for, as how the editor groups the typing into commands is
        // not what this test fixes.
        EXPECT_GT(undoDepth(), depth) << "the memo changed by document commands";
        const std::size_t afterTyping = undoDepth();
        sim.Char(WXK_ESCAPE);
        ASSERT_TRUE(katest::waitFor([dialog] { return !dialog->IsShown(); }));
        EXPECT_EQ(undoDepth(), afterTyping) << "cancelling issues nothing for the comment";
        EXPECT_EQ(memos[0]->getContent().substr(0, 1), u"x") << "and keeps its edits";

        // Switching to an entity without memos must empty the editor, or the previous entity's
        // memos would remain on display and editable.
        setEntity(dialog, kind, bare);
        EXPECT_TRUE(dialog->getCommentEditor()->getData().empty());
    }
}

TEST_F(NameEditDlgTest, ThePositionOffsetIsTheMiddleOfTheNameField) {
    for (NameEditDlgKind kind : NAME_EDIT_DLG_ALL_KINDS) {
        SCOPED_TRACE(nameEditDlgNameOf(kind));
        NameEditDlg* dialog = makeDialog(kind);
        const KaTextCtrl* field = dialog->getNameField();
        // The expected value is built from the layout as it is: the panel's top, the field's top
        // within it and half the field's height. With 0, 18 and 25 this gives 18 + 12 = 30, as the
        // division drops the half.
        const int expected = dialog->getContentPanel()->GetPosition().y + field->GetPosition().y +
                             field->GetSize().y / 2;
        EXPECT_EQ(dialog->getDefaultPositionOffset(), expected);
        EXPECT_GT(field->GetPosition().y, 0) << "below its caption";
        EXPECT_EQ(dialog->GetClientSize().x, dialog->FromDIP(320));
    }
}

// The comment editors of the dialogs draw the dialogs' smaller passage handles (14 unscaled,
// where a transcript's are larger), also after the density changes.
TEST_F(NameEditDlgTest, TheCommentEditorsHaveTheDialogsPassageHandleSize) {
    auto* textDialog = new TextEditDlg(main);
    const std::vector<std::pair<const char*, NameEditDlg*>> cases = {
        {"code", makeDialog(NameEditDlgKind::CODE)},
        {"group", makeDialog(NameEditDlgKind::GROUP)},
        {"AI dialog", makeDialog(NameEditDlgKind::AI_DIALOG)},
        {"text", textDialog},
    };
    // An editor with the same theme but outside a dialog supplies the size to differ from. The
    // number is copied before the editor is destroyed.
    auto* bare = new Editor(main, wxID_ANY, Theme::EDIT_DIALOG_EDITOR);
    const int transcriptSize = bare->getModel().getPassageHandler()->getHandleSize();
    bare->Destroy();
    for (const auto& [name, dialog] : cases) {
        SCOPED_TRACE(name);
        Editor* editor = dialog->getCommentEditor();
        ASSERT_TRUE(editor);
        const PassageHandles& handles = *editor->getModel().getPassageHandler();
        // The size follows the editor's scale and is rounded to whole pixels: 14 at scale 1, 21 at
        // 1.5.
        EXPECT_EQ(handles.getHandleSize(), std::lround(14 * editor->getScaleFactor()));
        EXPECT_NE(handles.getHandleSize(), transcriptSize) << "not the transcript's size";

        // The source must report the new density before the event is sent, because the editor
        // works out its scale while handling it. The event alone would leave the old factor in
        // place.
        PPISupport::setDensitySource([](const wxWindow*) { return 2.0; });
        wxDPIChangedEvent event(wxSize(96, 96), wxSize(192, 192));
        event.SetEventObject(editor);
        editor->GetEventHandler()->ProcessEvent(event);
        // The source is not tied to this editor, so it is reset before the next check. A fatal
        // failure there would otherwise leave the density of 2 in force for later tests. The
        // editor keeps its scale until the next change, hence 14 * 2 = 28 below.
        PPISupport::setDensitySource({});
        ASSERT_DOUBLE_EQ(editor->getScaleFactor(), 2.0);
        EXPECT_EQ(editor->getModel().getPassageHandler()->getHandleSize(), 28);
    }
    // This dialog did not come from makeDialog, so TearDown does not know it.
    textDialog->Destroy();
}

TEST_F(NameEditDlgTest, LongAndOddNamesRenameWithoutHarm) {
    const kastr longName(10000, u'n');
    const kastr rtl = u"\u05E9\u05DC\u05D5\u05DD";
    for (NameEditDlgKind kind : NAME_EDIT_DLG_ALL_KINDS) {
        SCOPED_TRACE(nameEditDlgNameOf(kind));
        for (const kastr& name : {longName, rtl}) {
            NameEditDlg* dialog = makeDialog(kind);
            const std::shared_ptr<Memoable> entity = makeEntity(kind, u"old name");
            setEntity(dialog, kind, entity);
            dialog->open(wxPoint(200, 150));
            ASSERT_TRUE(katest::showAndWait(dialog));
            // The name is set directly instead of being typed, which would take 10000 key presses.
            // Confirming is a plain call too, so the entity is compared right after it without a
            // wait.
            dialog->getNameField()->changeValue(Converter::kastr2wxstr(name));
            dialog->validateAndOk();
            EXPECT_EQ(entity->getName(), name);
        }
    }
}

// --- colour ----------------------------------------------------------------------------------

/// The picker that the next blocking call opens, once it is shown.
ColourDlg* shownPicker() {
    // The list of open dialogs holds other kinds as well, so the cast picks out the picker. One
    // that is not shown yet is passed over, and null means that none is up.
    for (KaDialogBase* dialog : KaDialogBase::getOpenDialogs())
        if (auto* picker = dynamic_cast<ColourDlg*>(dialog); picker && picker->IsShown())
            return picker;
    return nullptr;
}

/// Clicks the palette cell (or presses Escape for -1) once a picker shows (checking every
/// 10 ms while alive); the action that opens the picker may block before a scheduled call runs.
class PickerAnswerer : public wxTimer {
public:
    /// Only the action before runs.
    static constexpr int NO_ANSWER = -2;
    // Polling starts in the constructor, so the object is created just before the action that
    // opens the picker and must live until that action is over. The callable is optional and runs
    // while the picker is open, before any click or key.
    PickerAnswerer(wxUIActionSimulator& sim, int cell, std::function<void()> before = {})
        : sim(sim), cell(cell), before(std::move(before)) {
        Start(10);
    }
    void Notify() override {
        ColourDlg* picker = shownPicker();
        if (!picker || !picker->IsShownOnScreen())
            return;
        // Stopped before anything else happens: the callable may run events itself, and another
        // tick would then answer a second time.
        Stop();
        answered = true;
        if (before)
            before();
        // This test must precede the one for negative cells, since NO_ANSWER is -2 and would
        // otherwise press Escape.
        if (cell == NO_ANSWER)
            return;
        if (cell < 0)
            sim.Char(WXK_ESCAPE);
        else
            katest::clickAt(sim, katest::centreOf(picker->getPaletteButtons()[cell]));
    }
    wxUIActionSimulator& sim;
    // An index into the picker's palette buttons, -1 for Escape or NO_ANSWER.
    int cell;
    std::function<void()> before;
    bool answered = false;
};

TEST_F(NameEditDlgTest, TheSwatchOpensThePickerAndAnotherColourIsOneCommand) {
    auto [dialog, entity] = openFor(NameEditDlgKind::CODE);
    auto* codeDialog = static_cast<CodeEditDlg*>(dialog);
    auto code = std::dynamic_pointer_cast<Code>(entity);
    Command::execute(CodeCommand::createNewCodeCommand(u"child", code, -1));
    const std::shared_ptr<Code> child = CodeRegistry::getRecent();
    // Taken before the parent's colour changes, to show that the change is not handed down to the
    // child.
    const CoreColour childColour = child->getColour();
    katest::DialogWatchdog watchdog;
    struct Case {
        int cell; // -1: Escape
        bool changes;
    };
    // Another colour; the code's own colour (entry 17, the default); a cancelled picker.
    for (const Case& c : {Case{9, true}, Case{9, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.cell);
        const std::size_t depth = undoDepth();
        // Created before the click, because the click may not return until the picker is closed.
        PickerAnswerer answerer(sim, c.cell);
        katest::clickAt(sim, katest::centreOf(codeDialog->getSwatch()));
        ASSERT_TRUE(katest::waitFor([&answerer] { return answerer.answered; }));
        ASSERT_TRUE(katest::waitFor([] { return shownPicker() == nullptr; }));
        katest::processEvents();
        EXPECT_EQ(undoDepth(), depth + (c.changes ? 1 : 0));
        EXPECT_EQ(code->getColour(), CODE_CLRS[9]);
        EXPECT_EQ(child->getColour(), childColour) << "the subcodes keep theirs";
        EXPECT_EQ(codeDialog->getSelectedClr(), GuiConverter::toWxColour(CODE_CLRS[9]));
        EXPECT_TRUE(dialog->IsShown());
    }
    EXPECT_FALSE(watchdog.fired);
}

// Choosing a colour blocks in the picker's event loop, where the code can vanish before the choice
// comes back. The answerer deletes it there and then clicks cell 3; the dialog must look again
// whether its code still exists before it issues a command.
TEST_F(NameEditDlgTest, ACodeDeletedWhileThePickerIsOpenGetsNoCommand) {
    auto [dialog, entity] = openFor(NameEditDlgKind::CODE);
    auto* codeDialog = static_cast<CodeEditDlg*>(dialog);
    auto code = std::dynamic_pointer_cast<Code>(entity);
    katest::DialogWatchdog watchdog;
    PickerAnswerer answerer(
        sim, 3, [code] { Command::execute(CodeCommand::createDeleteCodeCommand(code)); });
    codeDialog->selectClr();
    EXPECT_TRUE(answerer.answered);
    // The shared pointer keeps the deleted code object alive, so its colour can still be read.
    EXPECT_NE(code->getColour(), CODE_CLRS[3]);
    EXPECT_FALSE(watchdog.fired);
}

// --- managers -------------------------------------------------------------------------------

class CodeManagerEditTest : public edtest::EditDialogFixture {};

TEST_F(CodeManagerEditTest, ShowEditDlgLinesTheNameFieldUpWithTheHeadButton) {
    CodeManager* manager = CodeManager::create(main);
    manager->SetSize(main->GetClientSize());
    katest::processEvents();
    Command::execute(CodeCommand::createNewCodeCommand(u"A", project->getRootCode(), -1));
    const std::shared_ptr<Code> code = CodeRegistry::getRecent();
    // The point (-1, -1) names no place, so the manager chooses one itself; the checks below are
    // about that choice.
    manager->showCodeEditDlg(code, wxPoint(-1, -1));
    CodeEditDlg* dialog = manager->getCodeEditDlg();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(katest::showAndWait(dialog));
    EXPECT_EQ(dialog->getNameField()->GetValue(), "A");
    const wxRect head = manager->getHeadButton()->GetScreenRect();
    const wxRect field = dialog->getNameField()->GetScreenRect();
    // Both middles are halved as whole numbers, so they may differ by one pixel even when the
    // field and the button line up.
    EXPECT_NEAR(field.y + field.height / 2, head.y + head.height / 2, 1);
    // The computed x can be negative when there is no room beside the manager: -40, for instance,
    // becomes 0.
    EXPECT_EQ(dialog->GetScreenPosition().x, std::max(0, manager->getEditDialogX(dialog)))
        << "beside the manager, kept inside the display";
    // Destroyed with its manager while open.
    manager->Destroy();
    katest::processEvents();
    // The rename notifies whoever listens to the code. The manager and its dialog are gone by now,
    // so a registration they had left behind would be called on a destroyed object.
    Command::execute(CodeCommand::createRenameCodeCommand(code, u"B"));
}

TEST_F(CodeManagerEditTest, TheColourBarOpensThePickerAndAScrollOfTheTreeClosesIt) {
    CodeManager* manager = CodeManager::create(main);
    manager->SetSize(wxSize(300, 300));
    std::vector<std::shared_ptr<Code>> codes;
    // Forty codes in a manager 300 pixels high make the tree taller than its view, which the
    // scroll further down needs in order to move anything.
    for (int i = 0; i < 40; ++i) {
        Command::execute(CodeCommand::createNewCodeCommand(
            Converter::str2kastr("Code " + std::to_string(i)), project->getRootCode(), -1));
        codes.push_back(CodeRegistry::getRecent());
    }
    manager->initManager();
    katest::processEvents();
    katest::DialogWatchdog watchdog;
    {
        // The block ends this answerer before the next one is made, so two of them never poll for
        // the same picker.
        PickerAnswerer answerer(sim, 5);
        manager->chooseAndSetColor(codes[0]);
        EXPECT_TRUE(answerer.answered);
        EXPECT_EQ(codes[0]->getColour(), CODE_CLRS[5]);
    }
    ScrollBar* bar = manager->getCanvasPanel()->getVScrollBar();
    ASSERT_TRUE(bar);
    // This one scrolls the tree and leaves the picker unanswered. The call below can then return
    // only because the scroll closed the picker; the watchdog's flag shows that it did not have to
    // step in.
    PickerAnswerer scroller(sim, PickerAnswerer::NO_ANSWER,
                            [bar] { bar->setScrollPosition(40, ScrollBar::SCROLL_PLAIN); });
    manager->chooseAndSetColor(codes[1]);
    EXPECT_TRUE(scroller.answered);
    EXPECT_GT(bar->getScrollPosition(), 0);
    EXPECT_EQ(codes[1]->getColour(), CODE_DEFAULT_CLR) << "the scroll cancelled the picker";
    EXPECT_FALSE(watchdog.fired);
}

// Runs the person, group and AI dialog editors through the managers that own them. Each table
// entry creates its manager and opens the dialog for an entity made beforehand, so that one loop
// can compare the name and the height of the field with the head button.
TEST_F(CodeManagerEditTest, EachManagerOpensItsDialogBesideItsHeadButton) {
    Command::execute(DocumentCommand::createNewTextCommand(u"T", project));
    const auto text = DocumentRegistry::getText(project, u"T");
    Command::execute(PersonCommand::createNewPersonCommand(u"Ann", text));
    const auto person = PersonRegistry::getRecent(project);
    Command::execute(GroupCommand::createNewGroupCommand(u"G", project, -1));
    const auto group = GroupRegistry::getRecent(project);
    AIDialogCommand::executeNewAIDialog(u"D", project, -1);
    const auto aiDialog = AIDialogRegistry::getRecent(project);
    struct Case {
        const char* what;
        std::function<Manager*()> make;
        // Opens the dialog and returns it as the common base type. A manager without a dialog, or
        // one of an unexpected type, yields null, which the loop stops at.
        std::function<NameEditDlg*(Manager*)> open;
        const char* name;
    };
    const Case cases[] = {
        {"text manager (person)", [this] { return TextManager::create(main, wxID_ANY); },
         [person](Manager* m) {
             auto* manager = static_cast<TextManager*>(m);
             manager->showPersonEditDlg(person, wxPoint(-1, -1));
             return dynamic_cast<NameEditDlg*>(manager->getPersonEditDlg());
         },
         "Ann"},
        {"group manager", [this] { return GroupManager::create(main, wxID_ANY); },
         [group](Manager* m) {
             auto* manager = static_cast<GroupManager*>(m);
             manager->showGroupEditDlg(group, wxPoint(-1, -1));
             return dynamic_cast<NameEditDlg*>(manager->getGroupEditDlg());
         },
         "G"},
        {"AI dialog manager", [this] { return AIDialogManager::create(main, wxID_ANY); },
         [aiDialog](Manager* m) {
             auto* manager = static_cast<AIDialogManager*>(m);
             manager->showDialogEditDlg(aiDialog, wxPoint(-1, -1), false);
             auto* dialog = dynamic_cast<AIDialogEditDlg*>(manager->getDialogEditDlg());
             EXPECT_TRUE(dialog && !dialog->isJumpToDialog()) << "both manager paths pass false";
             return dialog;
         },
         "D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Manager* manager = c.make();
        manager->SetSize(main->GetClientSize());
        // Lets the new size take effect before the dialog opens, since its place is derived from
        // the head button's position.
        katest::processEvents();
        NameEditDlg* dialog = c.open(manager);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(katest::showAndWait(dialog));
        EXPECT_EQ(dialog->getNameField()->GetValue(), c.name);
        const wxRect head = manager->getHeadButton()->GetScreenRect();
        const wxRect field = dialog->getNameField()->GetScreenRect();
        EXPECT_NEAR(field.y + field.height / 2, head.y + head.height / 2, 1);
        // Destroyed with its manager while open.
        manager->Destroy();
        katest::processEvents();
    }
    // By now the managers and their dialogs are destroyed, so this rename must not reach any of
    // them.
    Command::execute(PersonCommand::createRenamePersonCommand(person, u"Bea"));
}

// Saves one picture per kind for viewing and compares it with nothing. Persons get no memo, and
// the others show one in the comment editor.
TEST_F(NameEditDlgTest, Screenshots) {
    for (NameEditDlgKind kind : NAME_EDIT_DLG_ALL_KINDS) {
        NameEditDlg* dialog = makeDialog(kind);
        const std::shared_ptr<Memoable> entity = makeEntity(kind, u"Interview partner");
        if (kind != NameEditDlgKind::PERSON)
            Command::execute(
                DocumentCommand::createNewMemoCommand(entity, u"A comment written in place.", {0}));
        setEntity(dialog, kind, entity);
        dialog->open(wxPoint(200, 150));
        ASSERT_TRUE(katest::showAndWait(dialog));
        katest::processEvents();
        std::string file = std::string("edit_dialog_") + nameEditDlgNameOf(kind);
        // File names should hold no blanks: "edit_dialog_AI dialog" becomes
        // "edit_dialog_AI_dialog".
        std::replace(file.begin(), file.end(), ' ', '_');
        edtest::saveShot(dialog, file);
        dialog->cancel();
    }
}

} // namespace
