// The check of a project's speakers after its commands: what it reports, when, and how often.
#include "commands/SpeakerCheck.h"

#include "ProjectGenerator.h"
#include "SpeakerTestSupport.h"

#include "commands/CommandChain.h"
#include "commands/DocumentCommand.h"
#include "commands/PersonCommand.h"
#include "data/SpeakerLayout.h"

using namespace cmdtest;

namespace {

// Starts from a text without faults. In ~#aa bb|~#cc dd the speaker markers stand at 1 and 9; A's
// range covers 1 to 6 and stops before the separator at 7, B's covers 9 to 14, the end of the
// text. The timestamp markers at 0 and 8 belong to no range.
class SpeakerCheckTest : public SpeakerFixture {
protected:
    void SetUp() override {
        SpeakerFixture::SetUp();
        text = makeText("~#aa bb|~#cc dd");
        const auto a = addPerson(text, u"A");
        const auto b = addPerson(text, u"B");
        addRange(text, a, 1, 6);
        addRange(text, b, 9, 6);
    }
    /// A deletion as the editor makes it: the content, then the marker clean-up.
    void deleteAsTheEditor(const Range& range) {
        // The deletion is handed over as a function that captures range by reference, so the chain
        // has to be executed before this method returns.
        CommandChain chain(project, -1);
        chain.add([&] { return DocumentCommand::createDeleteContentCommand(text, range); });
        PersonCommand::chainDeleteUnnecessaryPersonMarkers(chain, text);
        chain.execute();
    }

    std::shared_ptr<Text> text;
    std::vector<std::string> reports;
    // The callback stores its reports in the fixture through this. Declared after text and
    // reports, check is destroyed before them.
    SpeakerCheck check{[this](const Text& t, const std::string& faults) {
        reports.push_back(Converter::kastr2str(t.getName()) + ": " + faults);
    }};
};

} // namespace

TEST_F(SpeakerCheckTest, ReportsAFaultOnceAfterTheStepThatMadeItAndAgainAfterItCameBack) {
    EXPECT_EQ(check.runPending(), 0) << "nothing ran yet";
    deleteAsTheEditor(Range(3, 1));
    EXPECT_EQ(check.runPending(), 0) << "an edit that keeps the speakers";
    EXPECT_TRUE(reports.empty());

    // A marker typed into a turn as plain text opens no range.
    Command::execute(DocumentCommand::createInsertTextCommand(text, 3, PERSON_STRING, {}));
    // After the deletion the text is ~#a bb|~#cc dd, so the inserted marker lands at 3, behind the
    // a. The result is 1 although the report lists two faults: it counts the report, not its
    // lines.
    EXPECT_EQ(check.runPending(), 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "T: No person range starts at the speaker marker at 3.\n"
                          "A speaker marker stands inside its paragraph at 3.\n");
    EXPECT_EQ(check.runPending(), 0) << "no command since";
    // The x at 0 pushes the stray marker from 3 to 4, which changes the text of the report. The
    // deletion at 6 lies behind that marker and leaves its position alone.
    Command::execute(DocumentCommand::createInsertTextCommand(text, 0, u"x", {}));
    EXPECT_EQ(check.runPending(), 1) << "the fault moved: a new report";
    Command::execute(DocumentCommand::createDeleteContentCommand(text, Range(6, 1)));
    EXPECT_EQ(check.runPending(), 0) << "the same fault again: no second report";

    // Three undos take back the deletion at 6, the x and the typed marker, but not the first
    // deletion. One redo then brings back the marker alone, which makes the third report.
    CommandRegistry::undo(project);
    CommandRegistry::undo(project);
    CommandRegistry::undo(project);
    EXPECT_EQ(check.runPending(), 0);
    EXPECT_EQ(SpeakerLayout::check(*text), "");
    CommandRegistry::redo(project);
    EXPECT_EQ(check.runPending(), 1) << "redo brings the fault back";
    EXPECT_EQ(reports.size(), 3u);
}

// The faults the check names, one table row each.
TEST_F(SpeakerCheckTest, NamesEveryKindOfFault) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::pair<int, int>> ranges; ///< of A, B, A, ...
        const char* faults;
    };
    // Each pair is start and length. For overlapping ranges, A's {0, 6} covers 0 to 5 while B's
    // starts at 4, so the fault is named at 4. The whole string is compared, so the order counts
    // too: faults of ranges come before those of markers.
    const Case cases[] = {
        {"marker first", "#aa ~|#bb", {{0, 6}, {6, 3}}, ""},
        {"timestamp and blank before the marker", "~ #aa|~ #bb", {{2, 4}, {8, 3}}, ""},
        {"range from the timestamp",
         "~#aa|~#bb",
         {{0, 4}, {5, 4}},
         "A person range does not start at a speaker marker at 0.\n"
         "A person range does not start at a speaker marker at 5.\n"
         "No person range starts at the speaker marker at 1.\n"
         "No person range starts at the speaker marker at 6.\n"},
        {"marker without range",
         "#aa|#bb",
         {{0, 4}},
         "No person range starts at the speaker "
         "marker at 4.\n"},
        {"marker inside its paragraph",
         "#aa #bb",
         {{0, 4}, {4, 3}},
         "A speaker marker stands inside its paragraph at 4.\n"},
        {"overlapping ranges", "#aa|#bb", {{0, 6}, {4, 3}}, "Person ranges overlap at 4.\n"},
        {"empty range", "#aa|#bb", {{0, 4}, {4, 0}}, "A person range is empty at 4.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = makeText(c.text);
        // Both speakers are added even where a case has one range; even entries go to A and odd
        // ones to B.
        const std::shared_ptr<Person> speakers[] = {addPerson(t, u"A"), addPerson(t, u"B")};
        for (std::size_t i = 0; i < c.ranges.size(); ++i)
            addRange(t, speakers[i % 2], c.ranges[i].first, c.ranges[i].second);
        EXPECT_EQ(SpeakerLayout::check(*t), c.faults);
    }
}

// The generator writes both layouts of transcripts, each in order: texts whose paragraphs open
// with a timestamp and then the speaker, and texts whose paragraphs open with the speaker and
// close with a timestamp.
TEST(GeneratedSpeakers, BothLayoutsInOrder) {
    ProjectGeneratorOptions options;
    options.texts = 4;
    options.words = 200;
    options.codings = 10;
    const std::shared_ptr<Project> generated = generateProject(options);
    int stampFirst = 0, markerFirst = 0;
    for (const std::shared_ptr<Text>& text : DocumentRegistry::getAllTexts(generated)) {
        SCOPED_TRACE(Converter::kastr2str(text->getName()));
        EXPECT_EQ(SpeakerLayout::check(*text), "");
        EXPECT_EQ(text->getPersonCharPositions().size(), 5u) << "one speaker per paragraph";
        const kastr& content = text->getContent();
        ASSERT_GE(content.size(), 2u);
        // Looks at the first paragraph of each text. One that fits neither layout raises neither
        // counter, so the two sums of 2 also prove that all 4 texts were recognised.
        if (content[0] == TS_CHAR && content[1] == PERSON_CHAR)
            ++stampFirst;
        else if (content[0] == PERSON_CHAR && content[content.find(PAR_CHAR) - 1] == TS_CHAR)
            ++markerFirst;
    }
    EXPECT_EQ(stampFirst, 2);
    EXPECT_EQ(markerFirst, 2);
    ProjectRegistry::remove(generated);
}
