/*
 * Checks that persons, their meta information items and their text ranges stay in step while a
 * document's list changes, and that speaker labels are recognised in plain paragraphs. The fixture
 * lists the persons A to D in one document, and the tests drive the registries through static
 * calls, then read back order, places, signals and lookups. Expected answers come from tables of
 * rows or from a plain scan written in the test. In some tests each step starts from the state the
 * previous one left, so the order of rows and calls matters there.
 */
#include "data/Person.h"

#include "ModelFixture.h"
#include "data/Document.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRangeQueries.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/PersonRegistry.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {
// Receiver for the registry's signals that turns each one into a word in a log, so that a test can
// compare both the number and the sequence of signals with a list of strings.
struct PersonEvents {
    std::vector<std::string> log;
    SlotResult onCreated(PersonActionData) { return record("created"); }
    SlotResult onMoved(PersonActionData) { return record("moved"); }
    // Asks the registry during the signal itself. The logged word therefore tells whether the
    // person still has a place when BEFORE_DELETE runs, which a check made after the removal could
    // not show.
    SlotResult onBefore(PersonActionData d) {
        return record(PersonRegistry::getPersonPosition(d.person.get()) >= 0 ? "before listed"
                                                                             : "before gone");
    }
    SlotResult onDeleted(PersonActionData) { return record("deleted"); }
    // Shared ending of the slots: every signal gets the same return value, so no slot of this
    // receiver treats its signal differently from the others.
    SlotResult record(const std::string& s) {
        log.push_back(s);
        return SlotResult::NEXT_SLOT;
    }
};
} // namespace

// Holds shared pointers to the four persons besides the registry, so a test can take a person out
// of the list and put the same object back. The index in persons stays 0 for A up to 3 for D,
// whatever the registry's order becomes.
class PersonTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        doc = std::make_shared<Document>(project);
        // Index -1 appends, so the registry starts with the order "ABCD" that the tests below
        // build on. The last argument false keeps these insertions from being signalled.
        for (const char16_t* n : {u"A", u"B", u"C", u"D"}) {
            persons.push_back(std::make_shared<Person>(n, doc, project));
            PersonRegistry::insert(persons.back(), doc, -1, false);
        }
    }
    // Spells the registry's order as one string by narrowing the first character of each name.
    // This only works for names that start with an ASCII letter, and two persons with the same
    // initial could not be told apart.
    std::string order() const {
        std::string s;
        for (const auto& p : PersonRegistry::getPersons(doc.get()))
            s += static_cast<char>(p->getName()[0]);
        return s;
    }
    std::shared_ptr<Document> doc;
    std::vector<std::shared_ptr<Person>> persons;
};

TEST_F(PersonTest, MovePersonTable) {
    // person and relative are indices into persons, and a relative of -1 stands for a null
    // pointer. position is a plain int so that a row can also hold a value outside the
    // enumeration's named ones; it is cast at the call.
    struct Case {
        const char* name;
        int person, relative, position;
        bool result;
        const char* expected;
    };
    // A place is meant as it is after the moved person has left its old one. In the first row A
    // goes before C: without A the list is B C D, so A lands at index 1 and gives "BACD", not at
    // C's former index 2. In the last row 9 is handled like 2, and A goes behind C.
    const Case cases[] = {
        {"before a later one", 0, 2, 1, true, "BACD"},
        {"before an earlier one", 3, 0, 1, true, "DABC"},
        {"after an earlier one", 0, 3, 2, true, "BCDA"},
        {"already directly before", 0, 1, 1, false, "ABCD"},
        {"already directly after", 1, 0, 2, false, "ABCD"},
        {"the same person", 1, 1, 1, false, "ABCD"},
        {"relative missing", 1, -1, 1, false, "ABCD"},
        {"any other position means after", 0, 2, 9, true, "BCAD"},
    };
    PersonEvents events;
    // Declared after events and so destroyed before it: the connections are given up while the
    // receiver they point to still exists.
    ScopedConnections held;
    held += PersonRegistry::actions().connect(PersonAction::MOVED, &PersonEvents::onMoved, &events);
    int moves = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restore A B C D.
        for (int i = 0; i < 4; ++i)
            PersonRegistry::remove(persons[i]);
        // Starts only after all four persons are out. Inserting a person that is still listed does
        // nothing, so a combined loop would keep parts of the order left by the previous row.
        for (int i = 0; i < 4; ++i)
            PersonRegistry::insert(persons[i], doc, -1, false);
        // The log is emptied between restoring the order and the move, so whatever it holds
        // afterwards comes from movePerson alone.
        events.log.clear();
        const bool result = PersonRegistry::movePerson(
            persons[c.person], c.relative < 0 ? nullptr : persons[c.relative],
            static_cast<RelativePosition>(c.position));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(order(), c.expected);
        // A refused move must also be silent: a false result goes with an empty log, a true one
        // with exactly one MOVED signal.
        EXPECT_EQ(events.log.size(), c.result ? 1u : 0u);
        moves += result;
    }
    PersonRegistry::actions().disconnect(PersonAction::MOVED, &PersonEvents::onMoved, &events);
    // The stranger has the right document and project but was not inserted, so only the missing
    // registration can make the move fail.
    auto stranger = std::make_shared<Person>(u"X", doc, project);
    LogCapture capture;
    EXPECT_FALSE(PersonRegistry::movePerson(stranger, persons[0], RelativePosition::BEFORE));
    // Asserted rather than expected, because the next line reads the first element and would run
    // past the end of an empty list.
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0], "PersonRegistry::moveBefore: Person not in registry");
    // Four rows expect true, and each adds 1 through the conversion from bool. The refused move of
    // the stranger is not counted.
    EXPECT_EQ(moves, 4);
}

TEST_F(PersonTest, RegistryRulesAndActions) {
    PersonEvents events;
    auto& hub = PersonRegistry::actions();
    ScopedConnections held;
    // Of the three connections only this one passes Subscription(true), the filter by state that
    // the person of the inactive project meets further down.
    held +=
        hub.connect(PersonAction::CREATED, &PersonEvents::onCreated, &events, Subscription(true));
    held += hub.connect(PersonAction::BEFORE_DELETE, &PersonEvents::onBefore, &events);
    held += hub.connect(PersonAction::DELETED, &PersonEvents::onDeleted, &events);
    auto e = std::make_shared<Person>(u"E", doc, project);
    // Signalled insertion at index 1, which gives "AEBCD" and the log's single "created". The
    // second call asks for index 0, but E is listed already: it neither moves E nor signals again.
    PersonRegistry::insert(e, doc, 1, true);
    PersonRegistry::insert(e, doc, 0, true); // listed: nothing
    EXPECT_EQ(order(), "AEBCD");
    EXPECT_EQ(PersonRegistry::getPersonPosition(e.get()), 1);
    // Places count from 0 while the n-th person counts from 1, so E at place 1 is person number 2.
    // A number beyond the five listed persons gives a null pointer.
    EXPECT_EQ(PersonRegistry::getNthPerson(doc.get(), 2), e);
    EXPECT_EQ(PersonRegistry::getNthPerson(doc.get(), 9), nullptr);
    EXPECT_EQ(PersonRegistry::getRecent(project), e);
    EXPECT_EQ(PersonRegistry::getDocument(e.get()), doc);
    // Produces "before listed" and then "deleted". The test's own pointer keeps E alive, and the
    // next lines check that removal takes away only the place, while name and parent document
    // stay.
    PersonRegistry::remove(e);
    EXPECT_EQ(PersonRegistry::getPersonPosition(e.get()), -1);
    EXPECT_EQ(e->getName(), u"E");
    EXPECT_EQ(e->getLockedParent(), doc);

    // A subscription that filters by state skips persons of an inactive project.
    auto inactive = ProjectRegistry::create();
    auto otherDoc = std::make_shared<Document>(inactive);
    // Signalled, yet it must add no "created", because the project of this document is not active
    // and the CREATED connection filters by state.
    PersonRegistry::insert(std::make_shared<Person>(u"Z", otherDoc, inactive), otherDoc, -1, true);
    // Disconnected before F is inserted. F belongs to the same project as E, so with the
    // connection still in place the log would get a second "created".
    hub.disconnect(PersonAction::CREATED, &PersonEvents::onCreated, &events);
    PersonRegistry::insert(std::make_shared<Person>(u"F", doc, project), doc, -1, true);
    hub.disconnect(PersonAction::BEFORE_DELETE, &PersonEvents::onBefore, &events);
    hub.disconnect(PersonAction::DELETED, &PersonEvents::onDeleted, &events);
    // One comparison covers the whole test: E's insertion and removal give the three words, while
    // E's repeated insertion, Z and F give none.
    EXPECT_EQ(events.log, (std::vector<std::string>{"created", "before listed", "deleted"}));
    ProjectRegistry::remove(inactive);
}

// The registry answers places by index: after every kind of change each listed person's place,
// the n-th person and the last one agree with the list, and a removed person has no place.
TEST_F(PersonTest, PlacesFollowInsertionsMovesAndRemovals) {
    auto e = std::make_shared<Person>(u"E", doc, project);
    auto f = std::make_shared<Person>(u"F", doc, project);
    // change runs when the loop reaches the step, not when the table is built, and expected is the
    // order after this step and all those before it.
    struct Step {
        const char* name;
        std::function<void()> change;
        const char* expected;
    };
    // The rows form one sequence. For instance "FAECD" with D moved before F gives "DFAEC", and F
    // moved behind C then gives "DAECF". Inserting, dropping or swapping a row changes the
    // expected order of every row after it. The lambdas capture by reference, so e and f must
    // outlive the table.
    const Step steps[] = {
        {"insert in the middle", [&] { PersonRegistry::insert(e, doc, 1, false); }, "AEBCD"},
        {"insert at the front", [&] { PersonRegistry::insert(f, doc, 0, false); }, "FAEBCD"},
        {"remove from the middle", [&] { PersonRegistry::remove(persons[1]); }, "FAECD"},
        {"move to the front",
         [&] { PersonRegistry::movePerson(persons[3], f, RelativePosition::BEFORE); }, "DFAEC"},
        {"move behind the last",
         [&] { PersonRegistry::movePerson(f, persons[2], RelativePosition::AFTER); }, "DAECF"},
        {"remove the last", [&] { PersonRegistry::remove(f); }, "DAEC"},
        {"remove the first", [&] { PersonRegistry::remove(persons[3]); }, "AEC"},
        {"insert again", [&] { PersonRegistry::insert(persons[1], doc, 2, false); }, "AEBC"},
    };
    // Holds the unlisted persons too, so that each step can also check those that have no place at
    // that moment, such as B after its removal or F before its insertion.
    const std::vector<std::shared_ptr<Person>> everyone{persons[0], persons[1], persons[2],
                                                        persons[3], e,          f};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // Stops the test at the first wrong order, since the later steps would only repeat the
        // same failure from a wrong start.
        ASSERT_EQ(order(), step.expected);
        const auto listed = PersonRegistry::getPersons(doc.get());
        for (std::size_t i = 0; i < listed.size(); ++i) {
            EXPECT_EQ(PersonRegistry::getPersonPosition(listed[i].get()), static_cast<int>(i));
            EXPECT_EQ(PersonRegistry::getNthPerson(doc.get(), static_cast<int>(i) + 1), listed[i]);
            EXPECT_TRUE(PersonRegistry::hasPerson(doc.get(), listed[i].get()));
        }
        // back() needs a list that is not empty. Every step leaves at least three persons, the
        // shortest order being "AEC".
        EXPECT_EQ(PersonRegistry::getLastPerson(doc.get()), listed.back());
        for (const auto& p : everyone)
            if (std::find(listed.begin(), listed.end(), p) == listed.end()) {
                EXPECT_EQ(PersonRegistry::getPersonPosition(p.get()), -1);
                EXPECT_FALSE(PersonRegistry::hasPerson(doc.get(), p.get()));
            }
        // The project's list holds the same persons.
        auto members = PersonRegistry::getProjectPersons(project);
        std::vector<std::shared_ptr<Person>> sortedListed = listed;
        // Both lists are sorted by pointer, so the comparison asks for the same members and leaves
        // open in which order the project keeps them.
        std::sort(members.begin(), members.end());
        std::sort(sortedListed.begin(), sortedListed.end());
        EXPECT_EQ(members, sortedListed);
    }
    // After removing everything the last person is null rather than a leftover, and the project's
    // list is emptied along with the document's.
    PersonRegistry::removeAll(doc.get());
    EXPECT_EQ(order(), "");
    EXPECT_EQ(PersonRegistry::getLastPerson(doc.get()), nullptr);
    EXPECT_TRUE(PersonRegistry::getProjectPersons(project).empty());
}

// A speaker's meta information is found by its person: the first registered one in the
// registry's order, also after a second one is put in front of it, after a person is changed
// and after a removal; places stay those of the registry's list.
TEST_F(PersonTest, SpeakerMetaInformationIsFoundByItsPerson) {
    const auto a = persons[0];
    const auto b = persons[1];
    // An item without a person stands in the same list, so an item's place in the registry differs
    // from its number among the person items and mixing the two would show.
    const auto anchor = MetaInfoRegistry::createAnchor(u"ref", project);
    MetaInfoRegistry::insert(anchor, -1, false);
    const auto first = MetaInfoRegistry::createAndInsertPersonMetaInfo(a, project);
    EXPECT_EQ(MetaInfoRegistry::createAndInsertPersonMetaInfo(a, project), first);
    EXPECT_EQ(MetaInfoRegistry::findPersonMetaInfo(b, project), nullptr);

    // Built directly, because createAndInsertPersonMetaInfo would hand back the item that A
    // already has instead of making a second one.
    const auto second = std::make_shared<PersonMetaInfo>(a, project);
    // Index 0 puts it in front of first, so the lookup for A must change its answer although first
    // is still registered.
    MetaInfoRegistry::insert(second, 0, false);
    EXPECT_EQ(MetaInfoRegistry::findPersonMetaInfo(a, project), second);
    const auto checkPlaces = [&] {
        const auto items = MetaInfoRegistry::registeredItems(project);
        for (std::size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(MetaInfoRegistry::getIndex(items[i].get()), static_cast<int>(i));
    };
    checkPlaces();

    // The lookup has to follow the change at once for both persons: A falls back to first, and B,
    // which had none, gets second. The creating call for B then finds second and makes nothing
    // new.
    second->setPerson(b); // a registered one changes its person
    EXPECT_EQ(MetaInfoRegistry::findPersonMetaInfo(a, project), first);
    EXPECT_EQ(MetaInfoRegistry::findPersonMetaInfo(b, project), second);
    EXPECT_EQ(MetaInfoRegistry::createAndInsertPersonMetaInfo(b, project), second);

    MetaInfoRegistry::moveBefore(first, second); // first, second, anchor
    EXPECT_EQ(MetaInfoRegistry::getIndex(first.get()), 0);
    checkPlaces();
    // Changing the person of an item outside the registry must not bring it into the lookup, so A
    // still leads to first.
    const auto unlisted = std::make_shared<PersonMetaInfo>(b, project);
    unlisted->setPerson(a); // not registered: found by neither person
    EXPECT_EQ(MetaInfoRegistry::findPersonMetaInfo(a, project), first);

    MetaInfoRegistry::remove(first);
    EXPECT_EQ(MetaInfoRegistry::getItem(first.get()), nullptr);
    EXPECT_EQ(MetaInfoRegistry::findPersonMetaInfo(a, project), nullptr);
    checkPlaces();
    const auto made = MetaInfoRegistry::createAndInsertPersonMetaInfo(a, project);
    // The test still holds first, so its memory cannot be reused and a different address proves
    // that a new item was made.
    EXPECT_NE(made, first);
    EXPECT_EQ(MetaInfoRegistry::getIndex(made.get()), 2); // appended behind second and anchor
    checkPlaces();
    auto otherProject = ProjectRegistry::create();
    EXPECT_EQ(MetaInfoRegistry::findPersonMetaInfo(a, otherProject), nullptr);
    ProjectRegistry::remove(otherProject);
}

// The pattern's %d is replaced by the number and the rest is kept, as "S%d:" shows with "S1:".
// With Alice and "Person 3" listed the answer is "Person 4", although 1 and 2 are free. Adding
// "Person 1" changes nothing, and only when 4 itself is taken does the answer become 5.
TEST_F(PersonTest, NewPersonNames) {
    // The numbers start after the persons there are: a gap below is not filled.
    auto fresh = std::make_shared<Document>(project);
    EXPECT_EQ(PersonRegistry::getNewPersonName(fresh.get(), u"Person %d"), u"Person 1");
    PersonRegistry::insert(std::make_shared<Person>(u"Alice", fresh, project), fresh);
    PersonRegistry::insert(std::make_shared<Person>(u"Person 3", fresh, project), fresh);
    EXPECT_EQ(PersonRegistry::getNewPersonName(fresh.get(), u"Person %d"), u"Person 4");
    PersonRegistry::insert(std::make_shared<Person>(u"Person 1", fresh, project), fresh);
    EXPECT_EQ(PersonRegistry::getNewPersonName(fresh.get(), u"Person %d"), u"Person 4");
    PersonRegistry::insert(std::make_shared<Person>(u"Person 4", fresh, project), fresh);
    EXPECT_EQ(PersonRegistry::getNewPersonName(fresh.get(), u"Person %d"), u"Person 5");
    auto empty = std::make_shared<Document>(project);
    EXPECT_EQ(PersonRegistry::getNewPersonName(empty.get(), u"S%d:"), u"S1:");
}

TEST_F(PersonTest, PersonsAtPositions) {
    // The speaker markers stand at 0, 7 and 14, the paragraph separators at 6 and 13, and the text
    // ends at 20. The ranges inserted below cover it without a gap, A's first and third turn
    // sharing one item.
    const kastr content = u"\uF476A: hi\u2029\uF476B: yo\u2029\uF476A: ok";
    doc->setContent(content, Document::computeParaStarts(content));
    auto a = persons[0];
    auto b = persons[1];
    auto infoA = MetaInfoRegistry::createAndInsertPersonMetaInfo(a, project);
    auto infoB = MetaInfoRegistry::createAndInsertPersonMetaInfo(b, project);
    EXPECT_EQ(MetaInfoRegistry::createAndInsertPersonMetaInfo(a, project), infoA);
    PassageRegistry::insert(PassageRegistry::createMetaInfoRange(doc, Range(0, 7), infoA), false);
    PassageRegistry::insert(PassageRegistry::createMetaInfoRange(doc, Range(7, 7), infoB), false);
    PassageRegistry::insert(PassageRegistry::createMetaInfoRange(doc, Range(14, 6), infoA), false);

    EXPECT_EQ(PersonRegistry::getPerson(doc.get(), 0), a); // the marker's own person
    // Position 7 is both the end of A's range and the start of B's. The end does not belong to a
    // range, so B is the answer, and for the same reason position 20 has no person.
    EXPECT_EQ(PersonRegistry::getPerson(doc.get(), 7), b);
    EXPECT_EQ(PersonRegistry::getPerson(doc.get(), 16), a);
    EXPECT_EQ(PersonRegistry::getPerson(doc.get(), 20), nullptr);
    EXPECT_EQ(PersonRegistry::getActivePersonAtCaret(doc.get(), 20), a); // typing at the end
    // The range reaches from 3 to 15 and meets all three turns, but A is named once, at its first
    // appearance.
    EXPECT_EQ(PersonRegistry::getPersonsInRange(doc.get(), Range(3, 12)),
              (std::vector<std::shared_ptr<Person>>{a, b}));
    const auto ranges = PersonRegistry::getPersonTextRanges(doc.get());
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[1].first, b);
    EXPECT_EQ(ranges[1].second, Range(7, 7));

    Range r(1, 6); // just after A's marker; ends on B's marker
    PersonRegistry::adjustRangeToPersons(doc.get(), r);
    EXPECT_EQ(r, Range(0, 7));
    Range s(8, 7); // ends on A's second marker
    PersonRegistry::adjustRangeToPersons(doc.get(), s);
    EXPECT_EQ(s, Range(7, 7)); // B's marker taken in, A's marker at 14 left out
}

TEST_F(PersonTest, DetectionFindsLabelsAtParagraphStarts) {
    auto text = std::make_shared<Document>(project);
    // Paragraph 0 has 4 characters and a separator, so paragraph 1 starts at 5, and "Anna Smith: "
    // takes 12 characters with the blank after the colon. The paragraph with a marker gives no
    // label, nor does the one whose colon has no name before it.
    text->setContent({u"A: x", u"Anna Smith: y", u"\uF476B: marked", u"no label here",
                      u"time is 10:30", u"C:z", u": nameless", u"  Lead: blanks"});
    const auto found = PersonRegistry::detectPersonDesignators(text.get(), 2);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], (PersonRegistry::PersonDesignator{u"A", Range(0, 3)}));
    EXPECT_EQ(found[1], (PersonRegistry::PersonDesignator{u"Anna Smith", Range(5, 12)}));
    // "C:z": a colon inside its word is no label's colon.
    EXPECT_EQ(found[2].name, u"Lead");
    EXPECT_EQ(found[2].range.getStart(), text->getParaStartPosition(7));
    // The label's range starts with the paragraph and so includes the leading blanks: 2 blanks, 4
    // letters, the colon and the blank behind it make 8, while the name itself is trimmed.
    EXPECT_EQ(found[2].range.getLength(), 8);
    // "10:30" within the limit is a time, not the end of a name.
    const auto wider = PersonRegistry::detectPersonDesignators(text.get(), 3);
    EXPECT_EQ(wider, found);
    EXPECT_TRUE(PersonRegistry::detectPersonDesignators(text.get(), 0).empty());
}

// One paragraph per row: the name detected (empty: none) and where the label starts and ends
// within the paragraph.
TEST_F(PersonTest, DetectionTakesNoTimeOrTimestampForAName) {
    struct Case {
        const char16_t* paragraph;
        const char16_t* name;
        int start;
        int length;
    };
    // Must outlive the table, which keeps only a pointer to its characters. It holds 200 words and
    // then a colon, far beyond the limit of three words used in the loop.
    const kastr longName = [] {
        kastr words;
        for (int i = 0; i < 200; ++i)
            words += u"word ";
        return words + u": text";
    }();
    const Case cases[] = {
        // A written timestamp before the name, in each notation the recognition knows.
        {u"#00:01:01#Anna: Hello", u"Anna", 10, 6},
        {u"#00:01:01# Anna: Hello", u"Anna", 10, 7},
        {u"[00:00:09] Interviewer: so", u"Interviewer", 10, 14},
        {u"(00:01:02.5) Anna: Hello", u"Anna", 12, 7},
        {u"(1:02) Anna: Hello", u"Anna", 6, 7},
        {u"/01:02/Anna: x", u"Anna", 7, 6},
        {u"00:01:02 Anna: Hello", u"Anna", 8, 7},
        {u"00:01:02.345 Anna: Hello", u"Anna", 12, 7},
        {u"0:01:02-5 Anna: Hello", u"Anna", 9, 7},
        {u"\uF475Anna: Hello", u"Anna", 1, 6},
        // The program's own default notation with no label after it.
        {u"#00:00:00# Hallo", u"", 0, 0},
        {u"#00:00:00#", u"", 0, 0},
        {u"#00:00:00#:", u"", 0, 0},
        // Colons of times and numbers.
        {u"12:00 the meeting starts", u"", 0, 0},
        {u"1:30", u"", 0, 0},
        {u"Ratio 3:2 was", u"", 0, 0},
        {u"Um 10:30 Uhr kam er", u"", 0, 0},
        {u"Das Verh\u00e4ltnis 3:1 zeigt", u"", 0, 0},
        {u"1: first point", u"", 0, 0},
        {u"12.03.2021: minutes", u"", 0, 0},
        // Labels detected as before.
        {u"Interviewer: so", u"Interviewer", 0, 13},
        {u"Dr. Anna Weber: yes", u"Dr. Anna Weber", 0, 16},
        {u"B2: yes", u"B2", 0, 4},
        {u"Hinweis: bitte", u"Hinweis", 0, 9},
        {u"\u00c4rztin:", u"\u00c4rztin", 0, 7},
        {u"Anna:\nHello", u"Anna", 0, 5},
        // Bad input.
        {u"", u"", 0, 0},
        {u":", u"", 0, 0},
        {u" : ", u"", 0, 0},
        {longName.c_str(), u"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Converter::kastr2str(c.paragraph));
        auto text = std::make_shared<Document>(project);
        // The paragraph before it moves the tested one to position 7, so a range counted from the
        // paragraph instead of the document would fail: the first row's label is expected at 17.
        text->setContent({u"Before", c.paragraph, u"After"});
        const auto found = PersonRegistry::detectPersonDesignators(text.get(), 3);
        if (*c.name == u'\0') {
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        const int paragraph = text->getParaStartPosition(1);
        EXPECT_EQ(found[0].name, kastr(c.name));
        EXPECT_EQ(found[0].range, Range(paragraph + c.start, c.length));
    }
    auto huge = std::make_shared<Document>(project);
    huge->setContent({longName});
    // Only a limit that reaches the colon makes the 200 words a name.
    const auto all = PersonRegistry::detectPersonDesignators(huge.get(), 1000);
    ASSERT_EQ(all.size(), 1u);
    // Each of the 200 words takes 5 characters with its blank, and the blank before the colon is
    // trimmed, which leaves 999.
    EXPECT_EQ(all[0].name.size(), 200u * 5 - 1);
}

// The queries near a position read only the turns that can reach it: each answers as a scan of
// every turn would, for turns of many lengths (one long turn widens the window), empty ones
// and positions at, inside and between them, and with more than one batch of turns behind a
// position that none passes.
TEST_F(PersonTest, TurnsNearAPositionAreThoseAScanOfAllFinds) {
    const kastr content(400, u'x');
    doc->setContent(content, Document::computeParaStarts(content));
    auto infoA = MetaInfoRegistry::createAndInsertPersonMetaInfo(persons[0], project);
    auto infoB = MetaInfoRegistry::createAndInsertPersonMetaInfo(persons[1], project);
    // The flag chooses the speaker, true for A and false for B. The turn from 17 to 167 encloses
    // four later ones, so a position like 100 is reached only by a turn that starts far before it.
    const std::vector<std::pair<Range, bool>> turns = {
        {Range(0, 5), true},    {Range(5, 0), false},  {Range(5, 12), false},
        {Range(17, 150), true}, {Range(20, 3), false}, {Range(40, 0), true},
        {Range(60, 1), false},  {Range(61, 9), true},  {Range(300, 20), false},
    };
    for (const auto& [range, a] : turns)
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(doc, range, a ? infoA : infoB),
                                false);
    // Twenty turns of B behind 330, so that a search for A's next turn passes over them all.
    for (int i = 0; i < 20; ++i)
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(doc, Range(330 + i, 1), infoB),
                                false);
    PassageRegistry::insert(PassageRegistry::createMetaInfoRange(doc, Range(390, 4), infoA), false);

    const auto all = PassageRegistry::getMetaInfoRanges(doc.get(), PassageRegistry::isPersonRange);
    const auto isA = [&](const MetaInfoRange& r) { return r.getMetaInfo() == infoA; };
    // Runs to 400 inclusive, the position behind the last character, where no turn is met and none
    // follows.
    for (int pos = 0; pos <= 400; ++pos) {
        SCOPED_TRACE(testing::Message() << "position " << pos);
        for (const int to : {pos, pos + 7}) {
            std::vector<std::shared_ptr<MetaInfoRange>> scanned;
            // Both ends count as touching. At position 5 this finds the turn that ends there, the
            // empty one on it and the one that starts there. With to at pos + 7 the window also
            // reaches past the end of the text.
            for (const auto& r : all)
                if (r->getStart() <= to && r->getEnd() >= pos)
                    scanned.push_back(r);
            EXPECT_EQ(MetaInfoRangeQueries::getMeeting(doc.get(), pos, to,
                                                       PassageRegistry::isPersonRange),
                      scanned);
        }
        std::shared_ptr<MetaInfoRange> first;
        std::shared_ptr<MetaInfoRange> firstOfA;
        // Takes the first match in the list's order. From 62 to 390 the next turn of A is the one
        // at 390, and from 391 on both answers are null.
        for (const auto& r : all) {
            if (r->getStart() >= pos && !first)
                first = r;
            if (r->getStart() >= pos && isA(*r) && !firstOfA)
                firstOfA = r;
        }
        EXPECT_EQ(MetaInfoRangeQueries::getFirstFrom(doc.get(), pos), first);
        EXPECT_EQ(MetaInfoRangeQueries::getFirstFrom(doc.get(), pos, isA), firstOfA);
    }
}
