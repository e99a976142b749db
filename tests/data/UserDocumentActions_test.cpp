/*
 * Checks when a person may be assigned to a document, which depends on both the process-wide
 * working mode and the document. The fixture remembers the mode and enables the two modes the test
 * switches between. The test then runs each mode against an editable text, a locked text, a memo
 * and no document, and expects a yes for one pairing alone.
 */
#include "data/UserDocumentActions.h"

#include "ModelFixture.h"
#include "data/Memo.h"
#include "data/Text.h"
#include "prefs/GlobalSwitch.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

/// Puts the process-wide working mode back when the test ends.
class UserDocumentActionsTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        GlobalSwitch* modes = GlobalSwitch::getInstance();
        before = modes->getMode();
        // Both modes are enabled up front because the table below switches to each of them, and
        // the test stops if a switch does not take effect.
        modes->enabledMode(ANALYSIS);
        modes->enabledMode(TRANSCRIPTION);
    }
    void TearDown() override {
        // NO_MODE means that no mode had been chosen before the test, and setMode() is then not
        // called.
        if (before != NO_MODE)
            GlobalSwitch::getInstance()->setMode(before);
        ProjectTest::TearDown();
    }
    GlobalMode before = NO_MODE;
};

TEST_F(UserDocumentActionsTest, PersonsAreAssignedOnlyWhileTranscribingEditableTexts) {
    auto editable = std::make_shared<Text>(u"interview", project);
    auto locked = std::make_shared<Text>(u"imported", project);
    locked->setUserEditingAllowed(false);
    // A memo lets the user edit its text but has no persons.
    auto memo = std::make_shared<Memo>(std::weak_ptr<Memoable>(), project);
    // The memo's rows prove something only if its two permissions differ: text editing allowed,
    // person editing not. Otherwise a refusal could come from the wrong rule.
    ASSERT_TRUE(memo->allowsUserTextEditing());
    ASSERT_FALSE(memo->allowsUserPersonEditing());

    // Before a mode is chosen (each test process starts so) nothing is allowed.
    if (GlobalSwitch::getInstance()->getMode() == NO_MODE) {
        // This text is accepted in TRANSCRIPTION further down, so the refusal here comes from the
        // mode alone.
        EXPECT_FALSE(UserDocumentActions::canAssignPerson(editable));
    }

    const struct {
        GlobalMode mode;
        std::shared_ptr<Document> document;
        bool allowed;
    } cases[] = {
        {TRANSCRIPTION, editable, true}, {TRANSCRIPTION, locked, false},
        {TRANSCRIPTION, memo, false},    {TRANSCRIPTION, nullptr, false},
        {ANALYSIS, editable, false},     {ANALYSIS, locked, false},
        {ANALYSIS, memo, false},         {ANALYSIS, nullptr, false},
    };
    for (const auto& c : cases) {
        GlobalSwitch::getInstance()->setMode(c.mode);
        // Without this check, a switch to TRANSCRIPTION that did not happen would let the refused
        // rows pass for the wrong reason.
        ASSERT_EQ(GlobalSwitch::getInstance()->getMode(), c.mode);
        // A null document is a valid argument and is refused; the failure message prints -1 as its
        // type.
        EXPECT_EQ(UserDocumentActions::canAssignPerson(c.document), c.allowed)
            << "mode " << c.mode << ", document " << (c.document ? c.document->getDocType() : -1);
    }
}

} // namespace
