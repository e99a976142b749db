// Many insertions as one step: the result equals that of the single insertions from the last
// position to the first, on seeded random texts with styles, timestamps, codings, comments and
// person ranges (some touching partners, so that merges happen); undo and redo are exact.
#include "ContentTestSupport.h"

#include "commands/BulkContentInsertionCommand.h"
#include "commands/DocumentCommand.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace cmdtest;

namespace {

using Insertion = BulkContentInsertionCommand::Insertion;

class BulkContentInsertionTest : public CommandFixture {
protected:
    /// A random text of 20 to 60 units (letters, blanks, paragraph separators, speaker
    /// markers) with three styles, three timestamps, five codings of two codes, two comments
    /// and four person ranges of two persons; passages may overlap or touch (loaded data).
    void makeText(std::mt19937& rng) {
        const auto pick = [&rng](int from, int to) {
            return std::uniform_int_distribution<int>(from, to)(rng);
        };
        const kachar alphabet[] = {u'a', u'b', u' ', PAR_CHAR, PERSON_CHAR, u'c'};
        kastr content;
        const int length = pick(20, 60);
        for (int i = 0; i < length; ++i)
            content += alphabet[pick(0, static_cast<int>(std::size(alphabet)) - 1)];
        text = DocumentRegistry::createText(u"T", content, Document::computeParaStarts(content),
                                            project);
        DocumentRegistry::insert(text, -1, project, false);
        const auto range = [&] {
            const int start = pick(0, length);
            return Range(start, pick(0, std::min(12, length - start)));
        };
        for (int i = 0; i < 3; ++i)
            text->getStyles().addStyle(
                range(), StyleList::styleTypes[static_cast<size_t>(
                             pick(0, static_cast<int>(StyleList::styleTypes.size()) - 1))]);
        std::set<int> stamps;
        while (stamps.size() < 3)
            stamps.insert(pick(0, length - 1));
        long millis = 1000;
        for (int p : stamps) {
            text->insertTimestamp(p, millis);
            millis += 1000;
        }
        const std::shared_ptr<Code> codes[] = {
            CodeRegistry::create(project->getRootCode(), u"K", -1, false),
            CodeRegistry::create(project->getRootCode(), u"L", -1, false)};
        for (int i = 0; i < 5; ++i)
            PassageRegistry::insert(PassageRegistry::create(text, range(), codes[pick(0, 1)]),
                                    false);
        for (int i = 0; i < 2; ++i)
            PassageRegistry::insert(PassageRegistry::create(text, range()), false);
        std::shared_ptr<Person> persons[2];
        for (int p = 0; p < 2; ++p) {
            persons[p] = std::make_shared<Person>(p == 0 ? u"A" : u"B", text, project);
            PersonRegistry::insert(persons[p], text, -1, false);
        }
        for (int i = 0; i < 4; ++i)
            PassageRegistry::insert(
                PassageRegistry::createMetaInfoRange(
                    text, range(),
                    MetaInfoRegistry::createAndInsertPersonMetaInfo(persons[pick(0, 1)], project)),
                false);
    }

    /// One to six insertions at distinct random positions (the end included), each a marker,
    /// a break and a marker, a break, or letters.
    std::vector<Insertion> randomInsertions(std::mt19937& rng) const {
        const auto pick = [&rng](int from, int to) {
            return std::uniform_int_distribution<int>(from, to)(rng);
        };
        std::set<int> positions;
        const int count = pick(1, 6);
        for (int i = 0; i < count; ++i)
            positions.insert(pick(0, text->getContentLength()));
        std::vector<Insertion> insertions;
        for (int p : positions) {
            switch (pick(0, 3)) {
            case 0:
                insertions.push_back({p, kastr(1, PERSON_CHAR), {}});
                break;
            case 1:
                insertions.push_back({p, kastr{PAR_CHAR, PERSON_CHAR}, {1}});
                break;
            case 2:
                insertions.push_back({p, kastr(1, PAR_CHAR), {1}});
                break;
            default:
                insertions.push_back({p, u"xy", {}});
                break;
            }
        }
        return insertions;
    }

    /// The passages in list order: kind, code or person, range; with the object ids when
    /// `ids` (the same objects) or without (merges make new ones).
    std::string passages(bool ids) const {
        std::string out;
        for (const auto& p : PassageRegistry::getPassages(text.get())) {
            if (ids)
                out += std::to_string(p->getId()) + ":";
            if (auto coding = std::dynamic_pointer_cast<Coding>(p))
                out += "coding " + Converter::kastr2str(coding->getCode()->getName());
            else if (std::dynamic_pointer_cast<Comment>(p))
                out += "comment";
            else if (auto range = std::dynamic_pointer_cast<MetaInfoRange>(p)) {
                auto* info = dynamic_cast<PersonMetaInfo*>(range->getMetaInfo().get());
                out += "person " + (info && info->getPerson()
                                        ? Converter::kastr2str(info->getPerson()->getName())
                                        : std::string("?"));
            }
            out +=
                "[" + std::to_string(p->getStart()) + "," + std::to_string(p->getLength()) + "] ";
        }
        return out;
    }

    std::size_t undoCount() const { return stack()->getUndoCount(); }

    std::shared_ptr<Text> text;
};

} // namespace

TEST_F(BulkContentInsertionTest, GivesWhatTheSingleInsertionsGiveAndUndoesExactly) {
    int atOnce = 0;
    int oneByOne = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        makeText(rng);
        const std::vector<Insertion> insertions = randomInsertions(rng);
        const TextState before = TextState::of(*text);
        const std::string passagesBefore = passages(true);
        const std::size_t undoBefore = undoCount();

        auto command = std::make_unique<BulkContentInsertionCommand>(text, insertions);
        BulkContentInsertionCommand* bulk = command.get();
        Command::execute(std::move(command));
        (bulk->insertedOneByOne() ? oneByOne : atOnce)++;
        const TextState bulkState = TextState::of(*text);
        const std::string bulkPassages = passages(false);
        const std::string bulkPassagesWithIds = passages(true);

        CommandRegistry::undo(project);
        EXPECT_EQ(TextState::of(*text), before);
        EXPECT_EQ(passages(true), passagesBefore);
        CommandRegistry::redo(project);
        EXPECT_EQ(TextState::of(*text), bulkState);
        // Redo brings back the same objects; merged passages are made anew, as by the single
        // insertions.
        EXPECT_EQ(passages(!bulk->insertedOneByOne()),
                  bulk->insertedOneByOne() ? bulkPassages : bulkPassagesWithIds);
        CommandRegistry::undo(project);

        for (auto it = insertions.rbegin(); it != insertions.rend(); ++it)
            Command::execute(DocumentCommand::createInsertTextCommand(text, it->position, it->text,
                                                                      it->paraStarts));
        EXPECT_EQ(TextState::of(*text), bulkState);
        EXPECT_EQ(passages(false), bulkPassages);
        while (undoCount() > undoBefore)
            CommandRegistry::undo(project);
        EXPECT_EQ(TextState::of(*text), before);
        EXPECT_EQ(passages(true), passagesBefore);

        PassageRegistry::removeAll(text.get());
        PersonRegistry::removeAll(text.get());
        DocumentRegistry::remove(text);
    }
    // Both ways ran: at once, and one by one where a growing passage touched a partner.
    EXPECT_GT(atOnce, 10);
    EXPECT_GT(oneByOne, 0);
}

TEST_F(BulkContentInsertionTest, RefusesBadInsertionsBeforeAnyChange) {
    struct Case {
        const char* name;
        std::vector<Insertion> insertions;
    };
    const std::vector<Case> cases = {
        {"descending", {{5, u"x", {}}, {2, u"y", {}}}},
        {"twice at one position", {{3, u"x", {}}, {3, u"y", {}}}},
        {"beyond the end", {{2, u"x", {}}, {11, u"y", {}}}},
        {"before the start", {{-1, u"x", {}}}},
        {"an empty text", {{2, u"x", {}}, {4, u"", {}}}},
    };
    text = DocumentRegistry::createText(u"T", u"0123456789", {0}, project);
    DocumentRegistry::insert(text, -1, project, false);
    const TextState before = TextState::of(*text);
    const std::size_t undoBefore = undoCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(
            Command::execute(std::make_unique<BulkContentInsertionCommand>(text, c.insertions)),
            std::out_of_range);
        EXPECT_EQ(TextState::of(*text), before);
        EXPECT_EQ(undoCount(), undoBefore);
    }
    // No insertion at all changes nothing either.
    Command::execute(std::make_unique<BulkContentInsertionCommand>(text, std::vector<Insertion>{}));
    EXPECT_EQ(TextState::of(*text), before);
}
