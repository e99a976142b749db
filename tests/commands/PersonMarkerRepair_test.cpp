// The speaker repairs of loaded texts: persons found from designators, designators turned into
// markers, superfluous markers removed; passages follow the edits, nothing reaches the undo
// stack.
#include "commands/PersonMarkerRepair.h"

#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/DocumentRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Turns = std::vector<std::pair<kastr, Range>>;

class PersonMarkerRepairTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        code = CodeRegistry::create(project->getRootCode(), u"C", -1, false);
        other = CodeRegistry::create(project->getRootCode(), u"D", -1, false);
    }
    void TearDown() override {
        ProjectRegistry::remove(project);
        project.reset();
    }

    std::shared_ptr<Text> newText(const kastr& content) {
        auto text = DocumentRegistry::createText(u"T", content,
                                                 Document::computeParaStarts(content), project);
        DocumentRegistry::insert(text, -1, project, false);
        return text;
    }
    // A person of the text with a range.
    void speak(const std::shared_ptr<Text>& text, const kastr& name, const Range& range) {
        auto person = std::make_shared<Person>(name, text, project);
        PersonRegistry::insert(person, text, -1, false);
        auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, range, info), false);
    }
    std::shared_ptr<Coding> codeRange(const std::shared_ptr<Text>& text, const Range& range,
                                      const std::shared_ptr<Code>& with) {
        auto coding = PassageRegistry::create(text, range, with);
        PassageRegistry::insert(coding, false);
        return coding;
    }
    static Turns turns(const std::shared_ptr<Text>& text) {
        Turns result;
        for (const auto& [person, range] : PersonRegistry::getPersonTextRanges(text.get()))
            result.emplace_back(person ? person->getName() : u"?", range);
        return result;
    }
    bool undoStackEmpty() const {
        const auto stack = CommandRegistry::findCommandStack(project);
        return !stack || !*stack || !(*stack)->canUndo();
    }

    std::shared_ptr<Project> project;
    std::shared_ptr<Code> code, other;
};

TEST_F(PersonMarkerRepairTest, ImportedSpeakersGetTheirTurnsAndMarkers) {
    struct Case {
        const char* name;
        kastr content;
        std::vector<kastr> persons;
        Turns found;      // after importPersons
        kastr migrated;   // content after migratePersonChars
        Turns afterwards; // and the turns then
    };
    const std::vector<Case> cases = {
        {"one turn per paragraph",
         u"Anna: Hello\u2029Ben: Hi",
         {u"Anna", u"Ben"},
         {{u"Anna", Range(0, 12)}, {u"Ben", Range(12, 7)}},
         u"\uF476Hello\u2029\uF476Hi",
         {{u"Anna", Range(0, 7)}, {u"Ben", Range(7, 3)}}},
        {"a designator without its blank",
         u"Anna:Hello",
         {u"Anna"},
         {{u"Anna", Range(0, 10)}},
         u"\uF476Hello",
         {{u"Anna", Range(0, 6)}}},
        {"text before the first designator belongs to no one",
         u"Intro\u2029Ben: a\u2029Anna: b",
         {u"Anna", u"Ben"},
         {{u"Ben", Range(6, 7)}, {u"Anna", Range(13, 7)}},
         u"Intro\u2029\uF476a\u2029\uF476b",
         {{u"Ben", Range(6, 3)}, {u"Anna", Range(9, 2)}}},
        {"a name in the middle of a line is no designator",
         u"Anna: see Ben: there",
         {u"Anna", u"Ben"},
         {{u"Anna", Range(0, 20)}},
         u"\uF476see Ben: there",
         {{u"Anna", Range(0, 15)}}},
        {"a name with metacharacters is matched literally",
         u"Dr. X: yes\u2029DrsX: no",
         {u"Dr. X"},
         {{u"Dr. X", Range(0, 19)}},
         u"\uF476yes\u2029DrsX: no",
         {{u"Dr. X", Range(0, 13)}}},
        {"two turns of one speaker stay apart",
         u"Anna: a\u2029Ben: b\u2029Anna: c",
         {u"Anna", u"Ben"},
         {{u"Anna", Range(0, 8)}, {u"Ben", Range(8, 7)}, {u"Anna", Range(15, 7)}},
         u"\uF476a\u2029\uF476b\u2029\uF476c",
         {{u"Anna", Range(0, 3)}, {u"Ben", Range(3, 3)}, {u"Anna", Range(6, 2)}}},
        {"consecutive turns of one speaker in two paragraphs stay two",
         u"Anna: a\u2029Anna: b",
         {u"Anna"},
         {{u"Anna", Range(0, 8)}, {u"Anna", Range(8, 7)}},
         u"\uF476a\u2029\uF476b",
         {{u"Anna", Range(0, 3)}, {u"Anna", Range(3, 2)}}},
        // A marker stands at a paragraph start: the line break before a designator becomes a
        // paragraph sign, and the turn stays with the person who began it.
        {"a designator after a line feed starts a paragraph",
         u"Ben: a\nAnna: b",
         {u"Anna", u"Ben"},
         {{u"Ben", Range(0, 7)}, {u"Anna", Range(7, 7)}},
         u"\uF476a\u2029\uF476b",
         {{u"Ben", Range(0, 3)}, {u"Anna", Range(3, 2)}}},
        {"a carriage return and line feed are one break",
         u"Ben: a\r\nAnna: b\u2028Ben: c",
         {u"Anna", u"Ben"},
         {{u"Ben", Range(0, 8)}, {u"Anna", Range(8, 8)}, {u"Ben", Range(16, 6)}},
         u"\uF476a\u2029\uF476b\u2029\uF476c",
         {{u"Ben", Range(0, 3)}, {u"Anna", Range(3, 3)}, {u"Ben", Range(6, 2)}}},
        {"two turns of one speaker on two lines stay two",
         u"Anna: a\nAnna: b\nNo: designator",
         {u"Anna"},
         {{u"Anna", Range(0, 8)}, {u"Anna", Range(8, 22)}},
         u"\uF476a\u2029\uF476b\nNo: designator",
         {{u"Anna", Range(0, 3)}, {u"Anna", Range(3, 17)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = newText(c.content);
        const auto created = PersonMarkerRepair::importPersons(text, c.persons);
        ASSERT_EQ(created.size(), c.persons.size());
        EXPECT_EQ(PersonRegistry::getPersons(text.get()), created);
        EXPECT_EQ(turns(text), c.found);
        PersonMarkerRepair::migratePersonChars(text);
        EXPECT_EQ(text->getContent(), c.migrated);
        EXPECT_EQ(text->getParaStarts(), Document::computeParaStarts(c.migrated));
        EXPECT_EQ(turns(text), c.afterwards);
    }
    EXPECT_TRUE(undoStackEmpty());

    // A designator at the start of a line (after a line feed) starts a turn too.
    auto lines = newText(u"Ben: a\nAnna: b");
    PersonMarkerRepair::importPersons(lines, {u"Anna", u"Ben"});
    EXPECT_EQ(turns(lines), (Turns{{u"Ben", Range(0, 7)}, {u"Anna", Range(7, 7)}}));
}

TEST_F(PersonMarkerRepairTest, MigrationMovesPassagesAndSkipsTextsWithAMarker) {
    auto text = newText(u"Anna: Hello\u2029Ben: Hi");
    speak(text, u"Anna", Range(0, 12));
    speak(text, u"Ben", Range(12, 7));
    codeRange(text, Range(6, 5), code);   // "Hello"
    codeRange(text, Range(3, 14), other); // from inside one designator to the next's end
    PersonMarkerRepair::migratePersonChars(text);
    EXPECT_EQ(text->getContent(), u"\uF476Hello\u2029\uF476Hi");
    // "Hello" moved with its text; the other lost what it held of both designators and keeps
    // the first marker (inserted inside it).
    std::vector<std::pair<kastr, Range>> found;
    for (const auto& c : PassageRegistry::getCodings(text.get()))
        found.emplace_back(c->getCode()->getName(), c->getRange());
    EXPECT_EQ(found,
              (std::vector<std::pair<kastr, Range>>{{u"D", Range(0, 7)}, {u"C", Range(1, 5)}}));

    // A range that does not begin with its speaker's designator keeps its text.
    auto other = newText(u"Hello\u2029Ben said");
    speak(other, u"Anna", Range(0, 6));
    speak(other, u"Ben", Range(6, 8));
    PersonMarkerRepair::migratePersonChars(other);
    EXPECT_EQ(other->getContent(), u"Hello\u2029Ben said");

    // One marker anywhere: no designator is touched.
    auto marked = newText(u"Anna: Hi\u2029Ben: Yo \uF476there");
    speak(marked, u"Anna", Range(0, 9));
    speak(marked, u"Ben", Range(9, 14));
    PersonMarkerRepair::migratePersonChars(marked);
    EXPECT_EQ(marked->getContent(), u"Anna: Hi\u2029Ben: Yo \uF476there");
    EXPECT_TRUE(undoStackEmpty());
}

TEST_F(PersonMarkerRepairTest, MarkersInsideATurnThatStartsWithOneGo) {
    // 0 marker, "Hello" 1-5, marker 6, " big" 7-10, marker 11, " world" 12-17, sep 18,
    // 19 marker, "Hi" 20-21, marker 22, "x" 23, marker 24 (outside every turn).
    auto text = newText(u"\uF476Hello\uF476 big\uF476 world\u2029\uF476Hi\uF476x\uF476");
    speak(text, u"Anna", Range(0, 19));
    speak(text, u"Ben", Range(19, 3));   // the marker 22 is its end, not inside
    speak(text, u"Cleo", Range(21, 3));  // "i", marker 22, "x": no marker at its start
    codeRange(text, Range(13, 5), code); // "world"
    PersonMarkerRepair::removePersonCharsWithoutRange(text);
    EXPECT_EQ(text->getContent(), u"\uF476Hello big world\u2029\uF476Hi\uF476x\uF476");
    EXPECT_EQ(turns(text),
              (Turns{{u"Anna", Range(0, 17)}, {u"Ben", Range(17, 3)}, {u"Cleo", Range(19, 3)}}));
    ASSERT_EQ(PassageRegistry::getCodings(text.get()).size(), 1u);
    EXPECT_EQ(PassageRegistry::getCodings(text.get())[0]->getRange(), Range(11, 5));
    EXPECT_TRUE(undoStackEmpty());

    // Nothing to do: nothing changes.
    PersonMarkerRepair::removePersonCharsWithoutRange(text);
    EXPECT_EQ(text->getContent(), u"\uF476Hello big world\u2029\uF476Hi\uF476x\uF476");
}

// Which markers go when turns overlap: a marker stays unless it lies strictly inside a turn
// that opens with a marker, wherever that turn opened and whatever shorter turns lie between.
// "$" is a marker; each turn is (start, length).
TEST_F(PersonMarkerRepairTest, AMarkerGoesOnlyInsideATurnThatOpensWithOne) {
    struct Case {
        const char* name;
        std::u16string content;
        std::vector<Range> turns;
        std::u16string expected;
    };
    const Case cases[] = {
        {"a long turn outlasts a short one opened inside it",
         u"$ab$c$de$f",
         {Range(0, 9), Range(3, 2)},
         u"$abcdef"},
        {"a short turn before a long one changes nothing after it",
         u"$a$bc$d",
         {Range(0, 2), Range(2, 5)},
         u"$a$bcd"},
        {"a marker at a turn's end and one after every turn stay",
         u"$ab$c$",
         {Range(0, 3)},
         u"$ab$c$"},
        {"two turns opening at the same marker", u"$a$b$c", {Range(0, 2), Range(0, 5)}, u"$abc"},
        {"a turn that does not open with a marker takes none", u"x$a$b", {Range(0, 5)}, u"x$a$b"},
        {"no turns", u"$a$", {}, u"$a$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kastr content = c.content;
        for (auto& unit : content)
            if (unit == u'$')
                unit = u'\uF476';
        auto text = newText(content);
        for (std::size_t i = 0; i < c.turns.size(); ++i)
            speak(text, u"P" + Converter::int2kastr(static_cast<int>(i)), c.turns[i]);
        PersonMarkerRepair::removePersonCharsWithoutRange(text);
        kastr shown = text->getContent();
        for (auto& unit : shown)
            if (unit == u'\uF476')
                unit = u'$';
        EXPECT_EQ(shown, c.expected);
        EXPECT_TRUE(undoStackEmpty());
    }
}

TEST_F(PersonMarkerRepairTest, NullTextsAreIgnored) {
    EXPECT_TRUE(PersonMarkerRepair::importPersons(nullptr, {u"A"}).empty());
    PersonMarkerRepair::migratePersonChars(nullptr);
    PersonMarkerRepair::removePersonCharsWithoutRange(nullptr);
}

} // namespace
