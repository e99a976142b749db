/*
 * Tests KaDocument, the model an RTF parse fills: a list of text elements, each with the commands
 * in force for its text. A command change after text opens a new element, while one on a still
 * empty element alters it in place; many of the element counts here rest on this rule. Saving and
 * restoring the command list models RTF groups. Most tests compare toString() with strings built
 * by te(text, commands).
 */
#include "import/rtf/KaDocument.h"

#include "RtfTestSupport.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <sstream>
#include <stdexcept>

using ka::rtf::KaDocument;
using ka::rtf::TextElement;
using ka::rtf::operator<<;

using rtftest::te;

TEST(KaDocumentTest, NewModelHasOneEmptyElement) {
    KaDocument doc;
    EXPECT_EQ(doc.getElementCount(), 1u);
    EXPECT_EQ(doc.toString(), te(""));
    KaDocument withText("abc");
    EXPECT_EQ(withText.toString(), te("abc"));
}

TEST(KaDocumentTest, CommandsChangeOnlyElementsWithoutText) {
    KaDocument doc;
    doc.startCommand(COMMAND_BOLD);
    doc.startCommand(COMMAND_ITALIC);
    doc.addText("ab");
    EXPECT_EQ(doc.toString(), te("ab", "bold italic "));
    // A command in force already opens the new element but is held once.
    doc.startCommand(COMMAND_BOLD);
    // "ab" already has text, so the repeated bold opens a second element. That one inherits both
    // commands, and bold is not listed twice.
    EXPECT_EQ(doc.toString(), te("ab", "bold italic ") + te("", "bold italic "));
    // Bold with parameter 0 ends it.
    doc.evaluateCommand(COMMAND_BOLD, 0);
    EXPECT_EQ(doc.getElementCount(), 2u);
    EXPECT_EQ(doc.toString(), te("ab", "bold italic ") + te("", "italic "));
}

// Each row runs on a fresh document and adds its text last, so all its commands work on the first,
// empty element and one te() describes the whole result. For bold and strikethrough 0 means off
// and other values on; underline off works with parameter 0 too.
TEST(KaDocumentTest, EvaluateCommandTable) {
    struct Case {
        const char* name;
        std::vector<std::pair<CommandEnum, int>> commands;
        const char* expected;
    } cases[] = {
        {"toggle with negative parameter starts", {{COMMAND_BOLD, -1}}, "bold "},
        {"underline off without underline", {{COMMAND_NO_UNDERLINE, 1}}, ""},
        {"underline off stops underline", {{COMMAND_UNDERLINE, 1}, {COMMAND_NO_UNDERLINE, 0}}, ""},
        {"strike zero stops strike", {{COMMAND_STRIKETHROUGH, 1}, {COMMAND_STRIKETHROUGH, 0}}, ""},
        {"reset leaves exactly one reset",
         {{COMMAND_BOLD, 1}, {COMMAND_ITALIC, 1}, {COMMAND_RESET, 0}},
         "reset "},
        {"unknown does nothing", {{COMMAND_UNKNOWN, 1}}, ""},
    };
    for (const auto& c : cases) {
        KaDocument doc;
        for (auto [command, param] : c.commands)
            doc.evaluateCommand(command, param);
        doc.addText("x");
        EXPECT_EQ(doc.toString(), te("x", c.expected)) << c.name;
    }
}

// No underline is in force, so the command list does not change, yet the command still splits the
// run.
TEST(KaDocumentTest, UnderlineOffOpensRunAfterText) {
    KaDocument doc;
    doc.addText("a");
    doc.evaluateCommand(COMMAND_NO_UNDERLINE, 1);
    EXPECT_EQ(doc.getElementCount(), 2u);
}

TEST(KaDocumentTest, GroupsSaveAndRestoreCommands) {
    KaDocument doc;
    doc.saveCommands();
    doc.startCommand(COMMAND_BOLD);
    doc.addText("b");
    doc.restoreCommands();
    doc.addText("n");
    EXPECT_EQ(doc.toString(), te("b", "bold ") + te("n"));
    // A group end with no text since the last change replaces the list in place.
    doc.saveCommands();
    // "n" has text, so italic opens the third element; the restore then finds it empty and adds no
    // fourth.
    doc.startCommand(COMMAND_ITALIC);
    doc.restoreCommands();
    EXPECT_EQ(doc.getElementCount(), 3u);
    EXPECT_EQ(doc.getSavedCommandsDepth(), 0u);
    // Restoring without a saved list changes nothing, not even the elements.
    doc.addText("x");
    doc.restoreCommands();
    EXPECT_EQ(doc.getElementCount(), 3u);
}

TEST(KaDocumentTest, ElementForOffset) {
    KaDocument doc("abc");
    doc.startCommand(COMMAND_BOLD);
    doc.addText("de");
    // Offset 3 is both the end of "abc" and the start of "de"; it belongs to the earlier element.
    // Offset 4 lies in "de", whose start, 3, is returned with it.
    auto [first, start0] = doc.getElementForOffset(3);
    EXPECT_EQ(first->getText(), "abc");
    EXPECT_EQ(start0, 0);
    auto [second, start1] = doc.getElementForOffset(4);
    EXPECT_EQ(second->getText(), "de");
    EXPECT_EQ(start1, 3);
    // The text is 5 long, so 6 lies past its end and -1 before its start.
    for (int bad : {6, -1}) {
        try {
            doc.getElementForOffset(bad);
            ADD_FAILURE() << bad;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Position is not in text range.");
        }
    }
}

TEST(KaDocumentTest, TextElementEdits) {
    TextElement element;
    element.appendText("\xC3\xA9");
    // The width counts UTF-8 bytes, not characters: this one letter takes 2. Offsets for insertion
    // and splitting are in the same unit.
    EXPECT_EQ(element.getWidth(), 2);
    element.addCommand(boost::make_shared<ControlCommand>(COMMAND_BOLD));
    element.insertText(0, "x");
    EXPECT_THROW(element.insertText(9, "y"), std::out_of_range);
    // Splits the 3 bytes after "x". The new element takes the remaining text and keeps the bold
    // command as well.
    auto rest = element.splitElement(1);
    EXPECT_EQ(element.getText(), "x");
    EXPECT_EQ(rest->getText(), "\xC3\xA9");
    EXPECT_EQ(rest->getActiveCommands().size(), 1u);
    // A failed split must leave the element's text as it was, which the next line checks.
    EXPECT_THROW(element.splitElement(5), std::out_of_range);
    EXPECT_EQ(element.getText(), "x");
}

TEST(KaDocumentTest, CommandNames) {
    // Strikethrough has no name in toString() but does have one in operator<< below, so the two
    // outputs cannot stand in for each other.
    EXPECT_EQ(ControlCommand(COMMAND_STRIKETHROUGH).toString(), "<cc name=\"UNDEFINED\"/>");
    EXPECT_EQ(ControlCommand::getCommandName(COMMAND_UNKNOWN), "UNKNOWN");
    EXPECT_EQ(ControlCommand::getCommandName(static_cast<CommandEnum>(42)), "UNDEFINED");
    EXPECT_TRUE(ControlCommand::isToggleCommand(COMMAND_STRIKETHROUGH));
    EXPECT_FALSE(ControlCommand::isToggleCommand(COMMAND_NO_UNDERLINE));
    std::ostringstream out;
    // The value 9 belongs to no named command and streams nothing, so the expected string ends
    // with the name before it.
    out << COMMAND_NO_UNDERLINE << COMMAND_STRIKETHROUGH << static_cast<CommandEnum>(9);
    EXPECT_EQ(out.str(), "no_underlinestrikethrough");
}
