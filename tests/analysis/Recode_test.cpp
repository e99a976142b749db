// Recoding codings keeps the document's coding list, the lists by code, the observers and the
// code tables in step, and undo gives back the project as it was saved.
#include "AnalysisFixture.h"

#include "analysis/FrequenceAbsoluteData.h"
#include "analysis/IntersectionData.h"
#include "commands/CommandRegistry.h"
#include "commands/PassageCommand.h"
#include "data/Coding.h"
#include "data/PassageEvent.h"
#include "data/PassageRegistry.h"
#include "data/PassageRegistryObserver.h"
#include "export/KaProjectWriter.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"

#include <algorithm>
#include <random>
#include <string>

using namespace analysistest;

namespace {

// Counts the notices whose property bits include CODE, separately for before and after a change.
// An event that carries further bits still counts once.
struct CodeNotices : PassageRegistryObserver {
    int before = 0;
    int after = 0;
    void beforeUpdatePassage(const PassageEvent& event) override {
        before += (event.getProperty() & PassageEvent::CODE) ? 1 : 0;
    }
    void afterUpdatePassage(const PassageEvent& event) override {
        after += (event.getProperty() & PassageEvent::CODE) ? 1 : 0;
    }
};

// Sets up two texts and four codes, with 150 random ranges per text. Each fifth range goes in
// twice, so 180 codings are inserted per text.
class RecodeTest : public AnalysisFixture {
protected:
    void SetUp() override {
        AnalysisFixture::SetUp();
        registerUiTextTables();
        Inits::setLanguage();
        for (const char16_t* name : {u"A", u"B", u"C", u"D"})
            codes.push_back(code(name));
        kastr words;
        // 400 words of five characters give 2000 characters. The largest start, 1900, plus the
        // largest length, 60, ends at 1960, so the random ranges stay inside the text.
        for (int i = 0; i < 400; ++i)
            words += u"word ";
        for (const char16_t* title : {u"one", u"two"}) {
            auto t = DocumentRegistry::createText(title, words, {0}, project);
            DocumentRegistry::insert(t, -1, project, false);
            texts.push_back(t);
        }
        // The fixed seed makes runs repeatable with one standard library, but the distributions
        // may give other numbers with another. Adding, dropping or reordering draws changes all
        // the data after them.
        std::mt19937 random(5);
        for (const auto& t : texts) {
            for (int i = 0; i < 150; ++i) {
                const int start = std::uniform_int_distribution<int>(0, 1900)(random);
                const int length = std::uniform_int_distribution<int>(1, 60)(random);
                const Range range(start, length);
                // Every fifth range is coded twice, with two codes: the code then decides the
                // order of the two.
                const int first = std::uniform_int_distribution<int>(0, 3)(random);
                insertCoding(t, range, codes[first]);
                // The second code always differs from the first: index 3 wraps to 0. The 4 here
                // and the upper bound 3 of the draw must follow the number of codes.
                if (i % 5 == 0)
                    insertCoding(t, range, codes[(first + 1) % 4]);
            }
        }
        filter.setTexts(std::vector(texts.begin(), texts.end()));
        filter.setCodes(codes);
    }

    void insertCoding(const std::shared_ptr<Text>& t, const Range& range,
                      const std::shared_ptr<Code>& c) {
        PassageRegistry::insert(PassageRegistry::create(t, range, c), false);
    }

    /// The registry's lists agree with each other: each document's list in passage order, the
    /// lists and counts by code made of exactly its codings of that code.
    void expectListsInStep() {
        const auto counts = PassageRegistry::getCodingCounts();
        for (const auto& t : texts) {
            const auto all = PassageRegistry::getCodings(t.get());
            // Neighbours that compare equal are accepted; only a coding that belongs before its
            // predecessor fails the check.
            EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const auto& a, const auto& b) {
                return PassageRegistry::compare_pos_code(a, b);
            }));
            for (const auto& c : codes) {
                // Derived from the document's full list, so the list by code is checked against an
                // independent selection; copy_if keeps the document order.
                std::vector<std::shared_ptr<Coding>> expected;
                std::copy_if(all.begin(), all.end(), std::back_inserter(expected),
                             [&](const auto& coding) { return coding->getCode() == c; });
                EXPECT_EQ(identities(PassageRegistry::getCodings(t.get(), c.get())),
                          identities(expected));
            }
        }
        for (const auto& c : codes) {
            int total = 0;
            for (const auto& t : texts)
                total += static_cast<int>(PassageRegistry::getCodings(t.get(), c.get()).size());
            EXPECT_EQ(PassageRegistry::getCodingCount(c.get()), total);
            const auto it = counts.find(c.get());
            // A code without codings may be absent from the map, which counts as zero.
            EXPECT_EQ(it == counts.end() ? 0 : it->second, total);
        }
    }

    // The order matters: the test recodes each coding to the next code in this list.
    std::vector<std::shared_ptr<Code>> codes;
    std::vector<std::shared_ptr<Text>> texts;
    TableFilterData filter;
};

TEST_F(RecodeTest, RecodedCodingsKeepListsTablesAndUndoInStep) {
    // This table and the frequencies are calculated once, before the recoding. Later they are
    // compared with freshly calculated ones, so they match only if they have followed each change.
    IntersectionData intersections;
    intersections.calculateCells(filter);
    intersections.setActive(true);
    FrequenceAbsoluteData frequencies;
    frequencies.calculateCells(filter);
    frequencies.setActive(true);
    CodeNotices notices;
    // Declared after notices and therefore destroyed before it, so the observer outlives its
    // registration.
    const auto registration = PassageRegistry::enregisterObserver(&notices, true);
    const std::string saved = KaProjectWriter::printProject(project);

    // The codings that share their range with another coding first: their code decides their
    // place in the list.
    std::vector<std::shared_ptr<Coding>> picks;
    for (const auto& t : texts) {
        const auto all = PassageRegistry::getCodings(t.get());
        // Writing i + 1 < size avoids the wrap-around that size() - 1 would give for an empty
        // list. The limit of 30 covers both texts together, so the first may use it up.
        for (size_t i = 0; i + 1 < all.size() && picks.size() < 30; ++i)
            if (all[i]->getRange() == all[i + 1]->getRange())
                picks.push_back(all[i]);
    }
    std::mt19937 random(11);
    for (const auto& t : texts) {
        const auto all = PassageRegistry::getCodings(t.get());
        // Adds 30 draws per text, so there are at most 90 picks. The same coding can be drawn
        // repeatedly and is then moved on by one more code each time. The list must not be empty,
        // or size() - 1 would wrap.
        for (int i = 0; i < 30; ++i)
            picks.push_back(all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(random)]);
    }

    int steps = 0;
    for (const auto& coding : picks) {
        if (!PassageRegistry::isPassageRegisteredAndRelevant(coding.get()))
            continue; // merged away by an earlier recode
        // Steps through the codes in a circle: B at index 1 becomes C, and D at index 3 gives 4 %
        // 4 = 0, which is A. The new code thus always differs from the old one.
        const auto next =
            codes[(std::find(codes.begin(), codes.end(), coding->getCode()) - codes.begin() + 1) %
                  codes.size()];
        // Has to be asked before the command runs, while the coding still has its old code.
        // Without merge candidates the recode must leave this very coding in place with the new
        // code.
        const bool alone =
            PassageRegistry::findMergeCandidates(*coding, coding->getRange(), next.get()).empty();
        const int noticesBefore = notices.after;
        PassageCommand::executeSetCode(coding, next);
        ++steps;
        if (alone) {
            // One change, told once.
            EXPECT_EQ(coding->getCode(), next);
            EXPECT_EQ(notices.after, noticesBefore + 1);
            // Both counters run over the whole test, so this also requires that earlier recodes
            // with merges sent as many notices before as after.
            EXPECT_EQ(notices.before, notices.after);
        }
        SCOPED_TRACE("after recode " + std::to_string(steps));
        expectListsInStep();
        IntersectionData freshIntersections;
        freshIntersections.calculateCells(filter);
        // Stops the test at the first table that differs, since later steps would only repeat the
        // failure; the trace above names the step.
        ASSERT_EQ(allLabels(intersections), allLabels(freshIntersections));
        FrequenceAbsoluteData freshFrequencies;
        freshFrequencies.calculateCells(filter);
        ASSERT_EQ(allLabels(frequencies), allLabels(freshFrequencies));
    }
    // Guards against a run in which so many picks were skipped that little was tested.
    ASSERT_GT(steps, 40);
    const std::string recoded = KaProjectWriter::printProject(project);
    EXPECT_NE(recoded, saved);

    // One undo per executed command: steps leaves out the skipped picks, so the loop goes back
    // exactly to the state that was saved.
    for (int i = 0; i < steps; ++i)
        CommandRegistry::undo(project);
    expectListsInStep();
    EXPECT_EQ(KaProjectWriter::printProject(project), saved);
    IntersectionData freshIntersections;
    freshIntersections.calculateCells(filter);
    EXPECT_EQ(allLabels(intersections), allLabels(freshIntersections));

    // Nothing between the undos and here may execute a new command; the checks above only read and
    // calculate. Redoing the same number of steps must give the recoded project again, character
    // for character.
    for (int i = 0; i < steps; ++i)
        CommandRegistry::redo(project);
    expectListsInStep();
    EXPECT_EQ(KaProjectWriter::printProject(project), recoded);
}

} // namespace
