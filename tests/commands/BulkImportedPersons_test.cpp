/*
 * Imported text with speaker labels such as "A: " is turned into text with marker characters,
 * persons and person ranges, and these tests pin down the result. Designators found in the text go
 * into the bulk command, which either yields one undoable step or refuses with a null pointer. The
 * expectations use a compact notation: | separates paragraphs, # stands for a speaker marker, and
 * ranges are printed as name[start,length]. The last two tests enter through the import function
 * instead, which joins an undo step that the caller has already opened.
 */
#include "SpeakerTestSupport.h"

#include "commands/BulkImportedPersonsCommand.h"
#include "commands/PersonCommand.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistryObserver.h"

using namespace cmdtest;

namespace {

// Keeps the replacement map of every update it hears of, so the size of maps is also the number of
// notifications. The maps are shared pointers and can be examined after the event is gone.
struct ChangeRecorder : DocumentRegistryObserver {
    std::vector<std::shared_ptr<const TextReplacementMap>> maps;
    void afterUpdateDocument(const DocumentChangeEvent& event) override {
        maps.push_back(event.getReplacementMap());
    }
};

class BulkImportedPersonsTest : public SpeakerFixture {
protected:
    // Uses the same 3 that the import tests pass to detectAndInsertPersonsForImport, so both ways
    // in look for labels under the same setting.
    std::vector<PersonRegistry::PersonDesignator> detect(const std::shared_ptr<Text>& text) {
        return PersonRegistry::detectPersonDesignators(text.get(), 3);
    }
};

} // namespace

// A, A, B: two markers, the second label removed, A's range over two paragraphs; undo gives
// back the text exactly, redo the same range objects.
TEST_F(BulkImportedPersonsTest, SameSpeakerContinuesWithoutMarker) {
    // The text has 14 characters with labels at 0, 5 and 10, each 3 long. Two shrink to one marker
    // and one vanishes, so 14 - 2 - 3 - 2 leaves 7 characters.
    auto text = makeText("A: x|A: y|B: z");
    text->getStyles().addStyle(Range(0, 4), STYLE_BOLD);   // begins inside the first label
    text->getStyles().addStyle(Range(5, 2), STYLE_ITALIC); // lies entirely inside a label
    text->getStyles().addStyle(Range(8, 6), STYLE_UNDERLINE);
    const std::string before = dump(text);
    ChangeRecorder changes;
    const ObserverRegistration changesRegistration =
        DocumentRegistry::enregisterObserver(&changes, false);

    auto ownedCommand = BulkImportedPersonsCommand::create(text, detect(text));
    auto* command = ownedCommand.get();
    ASSERT_NE(command, nullptr);
    Command::execute(std::move(ownedCommand));
    // The recorder leaves before the undo, so the single map counted below can only come from the
    // first execution.
    DocumentRegistry::deregisterObserver(&changes);

    EXPECT_EQ(notation(text->getContent()), "#x|y|#z");
    EXPECT_EQ(text->getParaStarts(), (std::vector<int>{0, 3, 5}));
    EXPECT_EQ(persons(text), "A B ");
    // A's range runs over "#x|y|", 5 characters with both breaks, and B's over "#z".
    EXPECT_EQ(ranges(text), "A[0,5]B[5,2]");
    // Bold covered "A: x". Its label part is lost and the new marker at 0 does not take the style,
    // which leaves the x at 1.
    EXPECT_EQ(text->getStyles().getStyleRanges(STYLE_BOLD), std::vector<Range>{Range(1, 1)});
    EXPECT_TRUE(text->getStyles().getStyleRanges(STYLE_ITALIC).empty());
    // Underline began at the y and enclosed the whole label of B, so here the marker is covered
    // too: positions 3 to 6 hold "y|#z".
    EXPECT_EQ(text->getStyles().getStyleRanges(STYLE_UNDERLINE), std::vector<Range>{Range(3, 4)});
    // One notification with three edits: observers see the conversion as a single change, not one
    // per label.
    ASSERT_EQ(changes.maps.size(), 1u);
    ASSERT_TRUE(changes.maps[0]);
    EXPECT_EQ(changes.maps[0]->getEdits().size(), 3u);
    const std::string after = dump(text);
    const auto made = personRanges(text);

    CommandRegistry::undo(project);
    EXPECT_EQ(dump(text), before);
    EXPECT_TRUE(personRanges(text).empty());
    EXPECT_EQ(persons(text), "");

    CommandRegistry::redo(project);
    EXPECT_EQ(dump(text), after);
    EXPECT_EQ(personRanges(text), made);
    CommandRegistry::undo(project);
    EXPECT_EQ(dump(text), before);
}

TEST_F(BulkImportedPersonsTest, PersonsAreMatchedByExactName) {
    auto text = makeText("A: one|B: two|A: three|a: four");
    // B exists before the import and must be reused as the same object. New persons follow it in
    // the order of their first label, and "a" is not "A".
    auto existing = addPerson(text, u"B");
    auto ownedCommand = BulkImportedPersonsCommand::create(text, detect(text));
    auto* command = ownedCommand.get();
    ASSERT_NE(command, nullptr);
    Command::execute(std::move(ownedCommand));
    EXPECT_EQ(notation(text->getContent()), "#one|#two|#three|#four");
    EXPECT_EQ(persons(text), "B A a ");
    EXPECT_EQ(PersonRegistry::getPersons(text.get())[0], existing);
    // The second A follows B, so it gets a marker and a range of its own, although A is listed
    // once among the persons.
    EXPECT_EQ(ranges(text), "A[0,5]B[5,5]A[10,7]a[17,5]");
}

TEST_F(BulkImportedPersonsTest, PlannedEditsAgreeWithTheCommand) {
    auto text = makeText("A: x|A: y|B: z");
    const auto designators = detect(text);
    // Works from the designators alone, without the text. The lengths 1, 0, 1 mean marker,
    // nothing, marker, because the second label repeats the speaker before it.
    const auto edits = BulkImportedPersonsCommand::plannedEdits(designators);
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].replacementLength, 1);
    EXPECT_EQ(edits[1].replacementLength, 0);
    EXPECT_EQ(edits[2].replacementLength, 1);
    // The command is never executed: its map must be complete once it has been created.
    std::unique_ptr<BulkImportedPersonsCommand> command(
        BulkImportedPersonsCommand::create(text, designators));
    ASSERT_TRUE(command);
    const auto& applied = command->getMap()->getEdits();
    ASSERT_EQ(applied.size(), edits.size());
    for (size_t i = 0; i < edits.size(); ++i) {
        EXPECT_EQ(applied[i].range, edits[i].range);
        EXPECT_EQ(applied[i].replacementLength, edits[i].replacementLength);
    }
}

TEST_F(BulkImportedPersonsTest, TextsThatAreNotBareAreRefused) {
    auto code = std::make_shared<Code>(u"code", project);
    struct Case {
        const char* name;
        std::string content;
        // Brings the text into the state that has to be refused. It stays empty where the content
        // alone is the reason, and calling an empty std::function would throw, hence the test in
        // the loop.
        std::function<void(const std::shared_ptr<Text>&)> prepare;
    };
    const Case cases[] = {
        {"speaker marker", "A: x|#B: y", {}},
        {"timestamp", "A: x|B: y", [](auto& t) { t->insertTimestamp(5, 1000); }},
        {"coding", "A: x|B: y",
         [&](auto& t) { PassageRegistry::insert(PassageRegistry::create(t, Range(3, 1), code)); }},
        {"comment", "A: x|B: y",
         [](auto& t) { PassageRegistry::insert(PassageRegistry::create(t, Range(3, 1))); }},
        {"no labels", "x|y", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = makeText(c.content);
        if (c.prepare)
            c.prepare(text);
        // Detection runs after the preparation, so the designators fit the text as it now stands
        // and a refusal cannot come from outdated positions.
        EXPECT_EQ(BulkImportedPersonsCommand::create(text, detect(text)), nullptr);
    }
    // With no text there is nothing to detect in, so the designator is written by hand.
    EXPECT_EQ(BulkImportedPersonsCommand::create(nullptr, {{u"A", Range(0, 3)}}), nullptr);
}

TEST_F(BulkImportedPersonsTest, LabelsWithLineBreaksAreRefused) {
    for (const char16_t* breaker : {u"\n", u"\u2029"}) {
        auto text = makeText("A: x|B: y");
        std::vector<PersonRegistry::PersonDesignator> designators = detect(text);
        ASSERT_EQ(designators.size(), 2u);
        // The label of B as it would be found in a text whose label spans a break.
        kastr content = text->getContent();
        // B's label begins at 5, so inserting at 6 puts the break between the name and the colon.
        // The label grows from 3 to 4 characters, which is why its range is set to (5, 4) below.
        content.insert(6, breaker);
        text->setContent(content, Document::computeParaStarts(content));
        designators[1].range = Range(5, 4);
        EXPECT_EQ(BulkImportedPersonsCommand::create(text, designators), nullptr);
    }
}

// A text that already holds a timestamp makes the bulk command refuse; the general path
// converts the text instead, within the caller's undo step. (A label never spans a line break:
// "Anna" on a line of its own and "Smith: hello" on the next name "Smith" only.)
TEST_F(BulkImportedPersonsTest, ImportFallsBackToTheGeneralPath) {
    auto text = makeText("Anna Smith: hello|Ben: hi");
    text->insertTimestamp(text->getContentLength(), 1000);
    // The empty command only opens an undo step. The import joins it, so the single undo below
    // takes back the markers, the ranges and the persons together.
    auto* anchor = Command::execute(std::make_unique<EmptyCommand>(project));
    PersonRegistry::detectAndInsertPersonsForImport(text, 3, anchor);
    EXPECT_EQ(notation(text->getContent()), "#hello|#hi");
    // Ben comes before Anna Smith, although the text names them the other way round. The order of
    // persons on this path differs from that of the bulk command.
    EXPECT_EQ(persons(text), "Ben Anna Smith ");
    EXPECT_EQ(ranges(text), "Anna Smith[0,7]Ben[7,3]");
    CommandRegistry::undo(project);
    EXPECT_EQ(notation(text->getContent()), "Anna Smith: hello|Ben: hi");
    EXPECT_EQ(persons(text), "");
    EXPECT_TRUE(personRanges(text).empty());
}

TEST_F(BulkImportedPersonsTest, ImportOfABareTextUsesTheBulkCommandInTheAnchorsStep) {
    auto text = makeText("A: x|B: y");
    auto* anchor = Command::execute(std::make_unique<EmptyCommand>(project));
    PersonRegistry::detectAndInsertPersonsForImport(text, 3, anchor);
    EXPECT_EQ(notation(text->getContent()), "#x|#y");
    EXPECT_EQ(ranges(text), "A[0,3]B[3,2]");
    CommandRegistry::undo(project);
    EXPECT_EQ(notation(text->getContent()), "A: x|B: y");
    // Had the bulk command opened a step of its own, the anchor would still be waiting to be
    // undone here.
    EXPECT_FALSE(CommandRegistry::canUndo(project));
}
