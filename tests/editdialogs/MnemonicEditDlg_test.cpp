/*
 * Drives the edit dialog of a text shortcut with real keys and direct calls, then checks what
 * reached the Mnemonics singleton and the project's undo stack. The fixture stores one shortcut,
 * "btw" for "by the way", and every opening loads an id into the dialog before showing it.
 * Expectations about the outcome read the singleton through the fixture's helpers, so they tell
 * what was committed and not merely what the fields display.
 */
#include "EditDialogTestSupport.h"

#include "commands/Command.h"
#include "commands/MnemonicCommand.h"
#include "data/Mnemonic.h"
#include "data/Mnemonics.h"
#include "editdialogs/MnemonicEditDlg.h"
#include "utils/Converter.h"

#include <string>

namespace {

class MnemonicEditDlgTest : public edtest::EditDialogFixture {
protected:
    // The base comes first because the dialog is created over its main window. The shortcut's id
    // is read back from the store, as the tests have no other way to know it.
    void SetUp() override {
        edtest::EditDialogFixture::SetUp();
        Mnemonics::getInstance().setMnemonics({Mnemonic(u"btw", u"by the way")});
        id = Mnemonics::getInstance().getMnemonics().front().getId();
        dialog = MnemonicEditDlg::create(main);
    }
    // The dialog goes before the main window it was created over. The store is a singleton that
    // outlives the test, so it is emptied here, or the next test would start with this one's
    // shortcut.
    void TearDown() override {
        dialog->Destroy();
        Mnemonics::getInstance().clear();
        edtest::EditDialogFixture::TearDown();
    }
    void open(int mnemonicId) {
        dialog->setMnemonicId(mnemonicId);
        dialog->open(wxPoint(200, 150));
        ASSERT_TRUE(katest::showAndWait(dialog));
        // The focus the dialog gives after showing has arrived.
        focus(dialog->getAbbreviationField()->textCtrl);
        katest::processEvents();
    }
    kastr abbreviation() const { return Mnemonics::getInstance().getMnemonic(id); }
    kastr text() const { return Mnemonics::getInstance().getText(id); }

    MnemonicEditDlg* dialog = nullptr;
    int id = -1;
};

TEST_F(MnemonicEditDlgTest, OkChangesBothTextsByOneCommandWhenEitherDiffers) {
    struct Case {
        const char* abbreviation; // null: left as it is
        const char* text;
        bool changes;
    };
    // The fourth case retypes the stored texts, so being typed into is not enough to count as a
    // change. The last one clears both fields, and two emptied texts are still a single undo step.
    // Undoing each changing case restores "btw" and "by the way" for the next.
    const Case cases[] = {
        {nullptr, "by the way, anyway", true}, {"btw!", nullptr, true}, {nullptr, nullptr, false},
        {"btw", "by the way", false},          {"", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.abbreviation ? c.abbreviation : "-") + " / " +
                     (c.text ? c.text : "-"));
        open(id);
        EXPECT_EQ(dialog->getAbbreviationField()->GetValue(), "btw");
        EXPECT_EQ(dialog->getReplacementField()->GetValue(), "by the way");
        const std::size_t depth = undoDepth();
        if (c.abbreviation)
            typeInto(dialog->getAbbreviationField(), c.abbreviation);
        if (c.text)
            typeInto(dialog->getReplacementField(), c.text);
        focus(dialog->getReplacementField()->textCtrl);
        sim.Char(WXK_RETURN);
        ASSERT_TRUE(katest::waitFor([this] { return !dialog->IsShown(); }));
        EXPECT_TRUE(dialog->isOk());
        EXPECT_EQ(undoDepth(), depth + (c.changes ? 1 : 0));
        EXPECT_EQ(abbreviation(), Converter::str2kastr(c.abbreviation ? c.abbreviation : "btw"));
        EXPECT_EQ(text(), Converter::str2kastr(c.text ? c.text : "by the way"));
        if (c.changes) {
            undo();
            EXPECT_EQ(abbreviation(), u"btw");
            EXPECT_EQ(text(), u"by the way");
        }
    }
}

TEST_F(MnemonicEditDlgTest, EnterClosesFromEitherFieldCtrlEnterDoesNot) {
    for (bool replacement : {false, true}) {
        SCOPED_TRACE(replacement ? "text element" : "abbreviation");
        open(id);
        KaTextCtrl* field =
            replacement ? dialog->getReplacementField() : dialog->getAbbreviationField();
        focus(field->textCtrl);
        sim.KeyDown(WXK_CONTROL);
        sim.Char(WXK_RETURN);
        sim.KeyUp(WXK_CONTROL);
        // The queued events are handled before the check, so a close caused by Ctrl+Enter would
        // already be visible.
        katest::processEvents();
        EXPECT_TRUE(dialog->IsShown());
        sim.Char(WXK_NUMPAD_ENTER);
        ASSERT_TRUE(katest::waitFor([this] { return !dialog->IsShown(); }));
        EXPECT_TRUE(dialog->isOk());
    }
}

TEST_F(MnemonicEditDlgTest, EscapeDropsTheTypedTexts) {
    open(id);
    const std::size_t depth = undoDepth();
    typeInto(dialog->getReplacementField(), "typed");
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(katest::waitFor([this] { return !dialog->IsShown(); }));
    EXPECT_TRUE(dialog->isCancelled());
    EXPECT_EQ(undoDepth(), depth);
    EXPECT_EQ(text(), u"by the way");
    EXPECT_EQ(dialog->getReplacementField()->GetValue(), "");
    // Cancelling also forgets the shortcut: the id returns to -1, the value that names none here.
    EXPECT_EQ(dialog->getMnemonicId(), -1);
}

TEST_F(MnemonicEditDlgTest, AnUnknownOrRemovedShortcutGetsNoCommand) {
    // The store holds a single shortcut, so this id is unknown and both fields stay empty. OK on
    // it must not create an entry.
    open(id + 1000);
    EXPECT_EQ(dialog->getAbbreviationField()->GetValue(), "");
    EXPECT_EQ(dialog->getReplacementField()->GetValue(), "");
    std::size_t depth = undoDepth();
    dialog->getReplacementField()->changeValue("new");
    dialog->ok();
    EXPECT_EQ(undoDepth(), depth);

    open(id);
    dialog->getReplacementField()->changeValue("changed");
    Command::execute(MnemonicCommand::createRemoveMnemonicCommand(id));
    // The depth is read again after the removal, so that an undo step of the removal itself is not
    // blamed on OK.
    depth = undoDepth();
    dialog->ok();
    EXPECT_EQ(undoDepth(), depth);
    EXPECT_FALSE(Mnemonics::getInstance().findMnemonic(id)) << "not brought back";
}

TEST_F(MnemonicEditDlgTest, LongTextsAndLineFeedsAreTakenAsTheyAre) {
    const kastr longText(10000, u'x');
    const kastr withLineFeed = u"first\nsecond";
    for (const kastr& value : {longText, withLineFeed}) {
        open(id);
        dialog->getReplacementField()->changeValue(Converter::kastr2wxstr(value));
        dialog->ok();
        // The store is compared with what the field holds, since a text control may treat a line
        // feed in its own way. The dialog has to pass on the field's content unaltered.
        EXPECT_EQ(text(), Converter::wxstr2kastr(dialog->getReplacementField()->GetValue()));
    }
}

TEST_F(MnemonicEditDlgTest, PositionOffsetAndScreenshot) {
    // The offset is the vertical middle of the first field, measured from the dialog's top: with
    // the panel at 0 and a field at 20 that is 24 high, 20 + 12 = 32.
    open(id);
    const KaTextCtrl* field = dialog->getAbbreviationField();
    EXPECT_EQ(dialog->getDefaultPositionOffset(), dialog->getContentPanel()->GetPosition().y +
                                                      field->GetPosition().y +
                                                      field->GetSize().y / 2);
    EXPECT_EQ(dialog->GetId(), 271);
    EXPECT_EQ(dialog->GetClientSize().x, dialog->FromDIP(320));
    edtest::saveShot(dialog, "edit_dialog_mnemonic");
}

} // namespace
