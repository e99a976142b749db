// The user's recorded steps follow changes of a document's content made outside the history
// (fired commands: what an AI answer writes): undo and redo act where the user's text now
// stands; a step whose text the change met is dropped with the older history instead of
// undoing into text it no longer describes.
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/DocumentCommand.h"
#include "commands/DocumentTestSupport.h"
#include "commands/PassageCommand.h"
#include "commands/StylingCommand.h"
#include "common/wx_log_capture.h"
#include "data/Coding.h"
#include "data/PassageRegistry.h"
#include "data/StyleList.h"
#include "data/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Fixture that puts the two ways of editing side by side: type() executes its command and so
// records a step, while write() and remove() fire theirs and record none. render() shows text,
// bold and codings in one string, so that a single comparison covers all three.
class OutsideChangeUndoTest : public cmdtest::DocumentFixture {
protected:
    /// The content with '[' and ']' around bold ranges and '{' and '}' around codings.
    static std::string render(const std::shared_ptr<Text>& text) {
        const kastr& content = text->getContent();
        // One slot more than there are characters, because a range may end behind the last one: in
        // "abcdef" an end of 6 needs slot 6.
        std::vector<std::string> before(content.size() + 1);
        std::vector<std::string> after(content.size() + 1);
        for (const Range& r : text->getStyles().getStyleRanges(STYLE_BOLD)) {
            before[static_cast<std::size_t>(r.getStart())] += "[";
            after[static_cast<std::size_t>(r.getEnd())] += "]";
        }
        for (const auto& coding : PassageRegistry::getCodings(text.get())) {
            before[static_cast<std::size_t>(coding->getRange().getStart())] += "{";
            after[static_cast<std::size_t>(coding->getRange().getEnd())] += "}";
        }
        std::string out;
        for (std::size_t i = 0; i <= content.size(); ++i) {
            // Closing marks come before opening ones at the same position, so two neighbouring
            // ranges read "[ab][cd]" and not as if they were nested.
            out += after[i] + before[i];
            // The last round, at i == size, adds marks alone. The cast to char suits the plain
            // ASCII texts used here; other characters would be cut.
            if (i < content.size())
                out += static_cast<char>(content[i]);
        }
        return out;
    }
    // A recorded step of the user, which undo can take back.
    static void type(const std::shared_ptr<Text>& text, int position, const kastr& typed) {
        Command::execute(DocumentCommand::createInsertTextCommand(text, position, typed, {}));
    }
    // Fired and not executed: the text changes, but undo has no step for it.
    static void write(const std::shared_ptr<Text>& text, int position, const kastr& written) {
        Command::fireAndForget(
            DocumentCommand::createInsertPlainTextCommand(text, position, written, {}));
    }
    // The fired counterpart for removing text. The range is a start and a length, so Range(0, 1)
    // takes the first character.
    static void remove(const std::shared_ptr<Text>& text, const Range& range) {
        Command::fireAndForget(DocumentCommand::createDeleteContentCommand(text, range));
    }
};

TEST_F(OutsideChangeUndoTest, TheUsersStepsFollowWhatIsWrittenAndRemovedOutsideTheHistory) {
    using Edit = std::function<void(const std::shared_ptr<Text>&)>;
    struct Case {
        const char* name;
        Edit user;    // the user's steps, with undo
        // With 1, the step is waiting to be redone when the outside change comes, so the cases
        // cover both the undo and the redo side of the history.
        int undone;   // of them undone before the outside change
        Edit outside; // the change outside the history
        // The rendered text right after the outside change, before the script starts.
        std::string changed;
        std::vector<std::pair<char, std::string>> script; // 'u' undo, 'r' redo: the text after
        bool dropped;                                     // history dropped, with a log line
    };
    // Turns "abcdef" into "abcdXYef", with the typed text at [4, 6). An outside change at 0 lies
    // before it, one at 6 right behind it, and one at 5 inside it.
    const Edit typeXY = [](const auto& t) { type(t, 4, u"XY"); };
    const std::vector<Case> cases = {
        {"typing, text written before it",
         typeXY,
         0,
         [](const auto& t) { write(t, 0, u"++"); },
         "++abcdXYef",
         {{'u', "++abcdef"}, {'r', "++abcdXYef"}, {'u', "++abcdef"}},
         false},
        {"typing, text written right behind it",
         typeXY,
         0,
         [](const auto& t) { write(t, 6, u"++"); },
         "abcdXY++ef",
         {{'u', "abcd++ef"}, {'r', "abcdXY++ef"}},
         false},
        {"typing, text written right before it",
         typeXY,
         0,
         [](const auto& t) { write(t, 4, u"++"); },
         "abcd++XYef",
         {{'u', "abcd++ef"}, {'r', "abcd++XYef"}},
         false},
        {"typing undone, text written where it stood",
         typeXY,
         1,
         [](const auto& t) { write(t, 4, u"++"); },
         "abcd++ef",
         {{'r', "abcd++XYef"}, {'u', "abcd++ef"}},
         false},
        {"deleting, text removed before it",
         [](const auto& t) {
             // Takes "cd" out of "abcdef". Removing "a" afterwards leaves "bef", and undo must put
             // "cd" back at 1 instead of 2 to give "bcdef".
             Command::execute(DocumentCommand::createDeleteContentCommand(t, Range(2, 2)));
         },
         0,
         [](const auto& t) { remove(t, Range(0, 1)); },
         "bef",
         {{'u', "bcdef"}, {'r', "bef"}},
         false},
        {"bold, text written before it",
         [](const auto& t) {
             Command::execute(StylingCommand::createInsertCommand(t, Range(2, 2), STYLE_BOLD));
         },
         0,
         [](const auto& t) { write(t, 0, u"++"); },
         "++ab[cd]ef",
         {{'u', "++abcdef"}, {'r', "++ab[cd]ef"}},
         false},
        {"coding undone, text written before it",
         [this](const auto& t) { PassageCommand::executeNewCoding(t, Range(2, 2), code(u"C")); },
         1,
         [](const auto& t) { write(t, 0, u"++"); },
         "++abcdef",
         {{'r', "++ab{cd}ef"}, {'u', "++abcdef"}},
         false},
        {"typing behind, then before, text written between them",
         [](const auto& t) {
             // Gives "abcdefX" and then "So abcdefX". Position 9 is just behind the "f", so the
             // outside text moves the older step's "X" but not the newer step's "So ".
             type(t, 6, u"X");
             type(t, 0, u"So ");
         },
         0,
         [](const auto& t) { write(t, 9, u"++"); },
         "So abcdef++X",
         {{'u', "abcdef++X"}, {'u', "abcdef++"}, {'r', "abcdef++X"}, {'r', "So abcdef++X"}},
         false},
        {"typing, text written inside it: dropped",
         typeXY,
         0,
         [](const auto& t) { write(t, 5, u"!"); },
         "abcdX!Yef",
         {{'u', "abcdX!Yef"}, {'r', "abcdX!Yef"}},
         true},
        {"typing undone, its place removed: dropped",
         typeXY,
         1,
         [](const auto& t) { remove(t, Range(3, 2)); },
         "abcf",
         {{'r', "abcf"}, {'u', "abcf"}},
         true},
        {"an older step met: dropped, the newer one stays",
         [](const auto& t) {
             // Gives "Aabcdef" and then "AabcdefB". Removing the first two characters takes the
             // typed "A" with it, so its step goes, while the step of "B" can still be undone and
             // redone; the second undo finds nothing to do.
             type(t, 0, u"A");
             type(t, 7, u"B");
         },
         0,
         [](const auto& t) { remove(t, Range(0, 2)); },
         "bcdefB",
         {{'u', "bcdef"}, {'u', "bcdef"}, {'r', "bcdefB"}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = listedText(u"T", u"abcdef");
        // Comes after the text is created and before the user's steps, so the undos below count
        // from those steps.
        stack()->cleanUp();
        c.user(text);
        for (int i = 0; i < c.undone; ++i)
            CommandRegistry::undo(project);
        // The capture starts before the outside change and lasts through the script, so a log line
        // from either is seen.
        katest::WxLogCapture log;
        c.outside(text);
        EXPECT_EQ(render(text), c.changed);
        for (const auto& [act, expected] : c.script) {
            if (act == 'u')
                CommandRegistry::undo(project);
            else
                CommandRegistry::redo(project);
            EXPECT_EQ(render(text), expected) << act;
        }
        // Checked both ways: the line must appear when history is dropped and must be absent when
        // the steps merely follow.
        EXPECT_EQ(log.contains("Undo history:"), c.dropped);
    }
}

// Guards against shifting steps by a change in a different document. If the two characters written
// at 0 moved the step from 4 to 6, undo would take "ef" away and leave "abcdXY".
TEST_F(OutsideChangeUndoTest, AnotherDocumentsChangeMovesNothing) {
    auto text = listedText(u"T", u"abcdef");
    auto other = listedText(u"O", u"123");
    stack()->cleanUp();
    type(text, 4, u"XY");
    write(other, 0, u"++");
    CommandRegistry::undo(project);
    EXPECT_EQ(text->getContent(), u"abcdef");
    EXPECT_EQ(other->getContent(), u"++123");
    CommandRegistry::redo(project);
    EXPECT_EQ(text->getContent(), u"abcdXYef");
}

} // namespace
