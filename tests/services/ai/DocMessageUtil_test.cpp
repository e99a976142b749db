/*
 * Puts status, error and info messages into documents and checks the resulting text, the range
 * that marks a message, and what is left after removal. A temporary message is text covered by a
 * range whose meta info is an AIStatusMetaInfo, and removal finds it by that range, so most tests
 * compare the content and the ranges side by side. Placing comes first, then the reading of
 * content and ranges, then removal and a second reading. The last tests cover the undo history,
 * the dirty flag and a project snapshot, whose cleaning must not touch the open project.
 */
#include "services/ai/DocMessageUtil.h"

#include "commands/DocumentCommand.h"
#include "commands/DocumentTestSupport.h"
#include "commands/ProjectSnapshotCommand.h"
#include "common/english_texts.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "utils/Markers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The paragraph separator is one UTF-16 unit, so each break adds exactly 1 to the starts and
// lengths expected below.
constexpr kachar DOC_MESSAGE_UTIL_PAR[] = u"\u2029";

// Makes content printable in a failure message. Each unit from 0x80 up becomes one '?', so
// positions keep their place: "abc" plus a paragraph sign reads "abc?".
std::string docMessageUtilNarrow(const kastr& text) {
    std::string out;
    for (const char16_t unit : text)
        out += unit < 0x80 ? static_cast<char>(unit) : '?';
    return out;
}

// A plain copy of one marked range, so expected values can still be compared after the document or
// its ranges have changed.
struct StatusRange {
    AIStatus status;
    int start;
    int length;
};

class DocMessageUtilTest : public cmdtest::DocumentFixture {
protected:
    std::vector<StatusRange> statusRanges(const std::shared_ptr<Document>& document) const {
        std::vector<StatusRange> out;
        for (const auto& range : PassageRegistry::getMetaInfoRanges(document.get())) {
            // The cast gives null for ranges that carry another kind of meta info, which leaves
            // those out of the count. An empty result therefore means that no status is marked,
            // not that the document has no ranges.
            if (auto status = std::dynamic_pointer_cast<AIStatusMetaInfo>(range->getMetaInfo()))
                out.push_back({status->getStatus(), range->getRange().getStart(),
                               range->getRange().getLength()});
        }
        return out;
    }

    const DocMessageUtil& util = DocMessageUtil::getInstance();
    katest::EnglishTexts texts;
};

TEST_F(DocMessageUtilTest, StatusTextsComeFromTheUiTexts) {
    EXPECT_EQ(DocMessageUtil::getLocalizedStatusMessage(AIStatus::WAITING_FOR_RESPONSE),
              u"[Waiting for response...]");
    EXPECT_EQ(DocMessageUtil::getLocalizedStatusMessage(AIStatus::THINKING), u"[Thinking...]");
    EXPECT_EQ(DocMessageUtil::getLocalizedStatusMessage(AIStatus::PROCESSING_RESPONSE),
              u"[Processing response...]");
    EXPECT_EQ(DocMessageUtil::getLocalizedStatusMessage(AIStatus::UNKNOWN), u"[Unknown Status]");
    // AI_ERROR has no text of its own and gets the same answer as UNKNOWN; the error placing
    // methods are handed their text by the caller.
    EXPECT_EQ(DocMessageUtil::getLocalizedStatusMessage(AIStatus::AI_ERROR), u"[Unknown Status]");
}

// Runs every row twice on fresh documents: once with the plain removal, which may leave a
// paragraph break behind, and once with the removal that also takes the break put in front.
TEST_F(DocMessageUtilTest, PlacementDecidesBreaksBlanksAndTheMarkedRange) {
    const kastr wait = u"[Waiting for response...]";
    // Counted in UTF-16 units, 25 for this text, the same unit in which range starts and lengths
    // are measured.
    const int n = static_cast<int>(wait.size());
    struct Case {
        const char* name;
        kastr before;
        DocMessagePlacement placement;
        kastr placed; // content with the message
        int start;    // marked range
        int length;
        kastr removed; // content after the removal
    };
    // The marker at the end counts as one unit, hence the start of 4 in its row. Inline text
    // directly after it gets no blank, unlike text after a letter.
    const kastr speaker = kastr(u"Ann") + PERSON_STRING;
    // The marked range covers what the placement added, not just the message. For "abc" placed
    // separately it starts at 3 and has 25 + 2 units, with a break on both sides; placed inline it
    // also starts at 3 but has 25 + 1, for the blank. Plain removal takes that blank away yet
    // leaves the leading break, so the two rows end as "abc" plus a paragraph sign and as "abc".
    const std::vector<Case> cases = {
        {"empty, separate", u"", DocMessagePlacement::SEPARATE_PARAGRAPH,
         wait + DOC_MESSAGE_UTIL_PAR, 0, n + 1, u""},
        {"paragraph sign, separate", kastr(u"abc") + DOC_MESSAGE_UTIL_PAR,
         DocMessagePlacement::SEPARATE_PARAGRAPH,
         kastr(u"abc") + DOC_MESSAGE_UTIL_PAR + wait + DOC_MESSAGE_UTIL_PAR, 4, n + 1,
         kastr(u"abc") + DOC_MESSAGE_UTIL_PAR},
        {"letter, separate: the break put before it is marked too", u"abc",
         DocMessagePlacement::SEPARATE_PARAGRAPH,
         kastr(u"abc") + DOC_MESSAGE_UTIL_PAR + wait + DOC_MESSAGE_UTIL_PAR, 3, n + 2,
         kastr(u"abc") + DOC_MESSAGE_UTIL_PAR},
        {"empty, inline", u"", DocMessagePlacement::APPEND_INLINE, wait, 0, n, u""},
        {"letter, inline", u"abc", DocMessagePlacement::APPEND_INLINE, u"abc " + wait, 3, n + 1,
         u"abc"},
        {"blank, inline", u"abc ", DocMessagePlacement::APPEND_INLINE, u"abc " + wait, 4, n,
         u"abc "},
        {"speaker marker, inline", speaker, DocMessagePlacement::APPEND_INLINE, speaker + wait, 4,
         n, speaker},
        {"other value acts inline", u"abc", static_cast<DocMessagePlacement>(7), u"abc " + wait, 3,
         n + 1, u"abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = listedText(u"T", c.before);
        util.placeTemporaryStatusMessage(AIStatus::WAITING_FOR_RESPONSE, text, c.placement);
        EXPECT_EQ(docMessageUtilNarrow(text->getContent()), docMessageUtilNarrow(c.placed));
        const auto ranges = statusRanges(text);
        // Must stop the test on failure, because the next lines read element 0.
        ASSERT_EQ(ranges.size(), 1u);
        EXPECT_EQ(ranges[0].status, AIStatus::WAITING_FOR_RESPONSE);
        EXPECT_EQ(ranges[0].start, c.start);
        EXPECT_EQ(ranges[0].length, c.length);

        EXPECT_TRUE(util.removeTemporaryMessage(text));
        EXPECT_EQ(docMessageUtilNarrow(text->getContent()), docMessageUtilNarrow(c.removed));
        EXPECT_TRUE(statusRanges(text).empty());
        // With no marked range left, removal reports false and has nothing to change.
        EXPECT_FALSE(util.removeTemporaryMessage(text));

        // Removed with the break put before it, the message leaves the document as it was.
        auto again = listedText(u"T", c.before);
        util.placeTemporaryStatusMessage(AIStatus::WAITING_FOR_RESPONSE, again, c.placement);
        // The flag takes back a break that the placement added, not one that was there before. In
        // the row whose text already ends in a paragraph sign the range starts at 4, behind that
        // sign, so the sign survives.
        EXPECT_TRUE(util.removeTemporaryMessage(again, true));
        EXPECT_EQ(docMessageUtilNarrow(again->getContent()), docMessageUtilNarrow(c.before));
        EXPECT_TRUE(statusRanges(again).empty());
    }
}

TEST_F(DocMessageUtilTest, ANewStatusReplacesTheOldOne) {
    auto text = listedText(u"T", u"Question");
    util.placeTemporaryStatusMessage(AIStatus::WAITING_FOR_RESPONSE, text,
                                     DocMessagePlacement::APPEND_INLINE);
    util.placeTemporaryStatusMessage(AIStatus::THINKING, text, DocMessagePlacement::APPEND_INLINE);
    EXPECT_EQ(text->getContent(), u"Question [Thinking...]");
    const auto ranges = statusRanges(text);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].status, AIStatus::THINKING);
    // "Question" has 8 units, so the range begins at the blank. The first message took its own
    // blank with it; otherwise there would be two blanks and a start of 9.
    EXPECT_EQ(ranges[0].start, 8);

    // The error text goes in as given, without added brackets. It replaces the inline status
    // together with its blank, so the new paragraph break follows "Question" directly.
    util.placeTemporaryErrorMessage(u"[Failed]", text, DocMessagePlacement::SEPARATE_PARAGRAPH);
    EXPECT_EQ(text->getContent(),
              kastr(u"Question") + DOC_MESSAGE_UTIL_PAR + u"[Failed]" + DOC_MESSAGE_UTIL_PAR);
    ASSERT_EQ(statusRanges(text).size(), 1u);
    EXPECT_EQ(statusRanges(text)[0].status, AIStatus::AI_ERROR);
}

TEST_F(DocMessageUtilTest, TwoMessagesOfDifferentStatusesAreBothRemoved) {
    auto text = listedText(u"T", u"One");
    auto project = text->getProject();
    // This lower-level call does not remove an earlier message first, which is how two marked
    // ranges can stand in one document. The place... methods for a temporary status would have
    // replaced the first one.
    util.insertMessageWithMetaInfoRange(
        MetaInfoRegistry::createAndInsertAIStatusMetaInfo(AIStatus::THINKING, project), u"[a]",
        text, DocMessagePlacement::SEPARATE_PARAGRAPH);
    // Has no meta info and so gets no status range; removal passes over it although it stands
    // between two marked messages.
    util.placeMessage(u"kept", text, DocMessagePlacement::APPEND_INLINE);
    util.insertMessageWithMetaInfoRange(
        MetaInfoRegistry::createAndInsertAIStatusMetaInfo(AIStatus::PROCESSING_RESPONSE, project),
        u"[b]", text, DocMessagePlacement::APPEND_INLINE);
    ASSERT_EQ(statusRanges(text).size(), 2u);

    // One call clears both ranges whatever their status. The text before it is "One", a break,
    // "[a]", a break, "kept" and "[b]" set off by a blank.
    EXPECT_TRUE(util.removeTemporaryMessage(text));
    // The first message took its paragraph break with it; the paragraph sign before it stays,
    // and "kept" (placed after that white space without a blank) stays.
    EXPECT_EQ(text->getContent(), kastr(u"One") + DOC_MESSAGE_UTIL_PAR + u"kept");
    EXPECT_TRUE(statusRanges(text).empty());
    EXPECT_FALSE(util.removeTemporaryMessage(nullptr));
}

TEST_F(DocMessageUtilTest, PermanentMessagesStayAndReplaceTheTemporaryOne) {
    auto text = listedText(u"T", u"Ask");
    util.placeTemporaryStatusMessage(AIStatus::WAITING_FOR_RESPONSE, text,
                                     DocMessagePlacement::APPEND_INLINE);
    // Info text is wrapped in brackets here, while the permanent error below arrives with its own.
    // The waiting message and its blank go first, so "Ask" is followed directly by the break.
    util.placePermanentInfoMessage(u"Models changed", text,
                                   DocMessagePlacement::SEPARATE_PARAGRAPH);
    EXPECT_EQ(text->getContent(),
              kastr(u"Ask") + DOC_MESSAGE_UTIL_PAR + u"[Models changed]" + DOC_MESSAGE_UTIL_PAR);
    util.placePermanentErrorMessage(u"[Error: late]", text, DocMessagePlacement::APPEND_INLINE);
    EXPECT_EQ(text->getContent(), kastr(u"Ask") + DOC_MESSAGE_UTIL_PAR + u"[Models changed]" +
                                      DOC_MESSAGE_UTIL_PAR + u"[Error: late]");
    EXPECT_TRUE(statusRanges(text).empty());
    // Permanent messages carry no status range, so there is nothing for the removal to find.
    EXPECT_FALSE(util.removeTemporaryMessage(text));
    // An empty document reference is ignored by the temporary error form.
    util.placeTemporaryErrorMessage(u"x", nullptr, DocMessagePlacement::APPEND_INLINE);
}

TEST_F(DocMessageUtilTest, MessagesStayOutOfTheUndoHistoryAndMarkTheProjectChanged) {
    auto text = listedText(u"T");
    Command::execute(DocumentCommand::createInsertTextCommand(text, 0, u"Hello", {}));
    // Taken after the one undoable insert, as the count that placing and removing messages must
    // leave unchanged.
    const size_t steps = stack()->getUndoList().size();
    // Clears the flag the insert may have set; without this the later dirty check could pass
    // without the message having done anything.
    stack()->setDirty(false);
    ASSERT_FALSE(project->isDirty());

    util.placeTemporaryStatusMessage(AIStatus::WAITING_FOR_RESPONSE, text,
                                     DocMessagePlacement::APPEND_INLINE);
    EXPECT_TRUE(project->isDirty());
    util.placeTemporaryStatusMessage(AIStatus::THINKING, text,
                                     DocMessagePlacement::SEPARATE_PARAGRAPH);
    EXPECT_TRUE(util.removeTemporaryMessage(text));
    EXPECT_EQ(stack()->getUndoList().size(), steps);
    // The second message was placed as its own paragraph and removed without the flag, so its
    // leading break stays behind "Hello".
    EXPECT_EQ(text->getContent(), kastr(u"Hello") + DOC_MESSAGE_UTIL_PAR);

    // The insert is undone after the content has changed outside the history. The checks ask that
    // no placeholder comes back and that no further step remains, not what exact text is left.
    stack()->undo();
    EXPECT_EQ(text->getContent().find(u"[Waiting"), kastr::npos);
    EXPECT_EQ(text->getContent().find(u"[Thinking"), kastr::npos);
    EXPECT_TRUE(statusRanges(text).empty());
    EXPECT_FALSE(stack()->canUndo());
}

} // namespace

namespace {

TEST_F(DocMessageUtilTest, ASnapshotLosesThePlaceholdersThatTheOpenProjectKeeps) {
    auto text = listedText(u"T", u"Interview");
    util.placeTemporaryStatusMessage(AIStatus::WAITING_FOR_RESPONSE, text,
                                     DocMessagePlacement::APPEND_INLINE);
    // A dialog's text is reached through its dialog, so the test gives it a placeholder too and
    // later looks it up through the dialog registry of the snapshot.
    auto dialog = AIDialogRegistry::create(u"D", project, -1, true);
    std::shared_ptr<Document> dialogText = dialog->getDialogText();
    Command::fireAndForget(
        DocumentCommand::createInsertPlainTextCommand(dialogText, 0, u"Turn", {}));
    util.placeTemporaryStatusMessage(AIStatus::THINKING, dialogText,
                                     DocMessagePlacement::SEPARATE_PARAGRAPH);
    // Placing the messages marked the project changed. Resetting the flag here lets the last check
    // show that neither the snapshot nor its cleaning changed the open project.
    stack()->setDirty(false);

    auto [snapshot, mapping] = createProjectSnapshotForExport();
    ASSERT_TRUE(snapshot);
    util.removeTemporaryMessages(snapshot);
    bool sawText = false;
    for (const auto& document : DocumentRegistry::getAllDocuments(snapshot)) {
        EXPECT_EQ(document->getContent().find(u"[Waiting"), kastr::npos);
        // Guards against a loop that passes because the document is absent. The exact match also
        // shows that the blank before the placeholder has gone.
        sawText = sawText || document->getContent() == u"Interview";
    }
    EXPECT_TRUE(sawText);
    const auto dialogs = AIDialogRegistry::registeredItems(snapshot);
    ASSERT_EQ(dialogs.size(), 1u);
    // The dialog's placeholder was a separate paragraph, so its leading break remains after
    // "Turn", as with a plain removal from a single document.
    EXPECT_EQ(dialogs[0]->getDialogText()->getContent(), kastr(u"Turn") + DOC_MESSAGE_UTIL_PAR);

    // The open project keeps its placeholders and stays clean.
    EXPECT_EQ(text->getContent(), u"Interview [Waiting for response...]");
    EXPECT_EQ(statusRanges(dialogText).size(), 1u);
    EXPECT_FALSE(project->isDirty());
    ProjectRegistry::remove(snapshot);
}

} // namespace
