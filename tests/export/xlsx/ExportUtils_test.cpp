/*
 * Checks the text that ExportUtils produces for coded passages: the words of the passage with its
 * markers resolved, then its reference in brackets on a line of its own. The fixture builds a
 * project with one interview text, one person and one code, and the tests built on it code ranges
 * of this or a further text and compare the exported string. Expected references and timestamps
 * are asked from the text object itself, so the tests fix the layout around them and not their
 * wording. The last test needs no project and covers the conversion to UTF-8 alone.
 */
#include "export/xlsx/ExportUtils.h"

#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/DocumentRegistry.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "utils/Converter.h"
#include "utils/Timestamp.h"

#include <gtest/gtest.h>

namespace {

// The speaker marker at 0 (with a person over 0..15), "Hello ", the timestamp marker at 7,
// " again", a paragraph separator, "next" and a speaker marker at 19 without a person.
const kastr CONTENT = u"\uF476Hello \uF475 again\u2029next\uF476 end";

class ExportUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        text = DocumentRegistry::createText(u"Interview", CONTENT,
                                            Document::computeParaStarts(CONTENT), project);
        DocumentRegistry::insert(text, -1, project, false);
        auto person = std::make_shared<Person>(u"Interviewer", text, project);
        PersonRegistry::insert(person, text, -1, false);
        auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
        // Units 0 to 14 belong to the person, so the marker at 0 resolves to a name while the one
        // at 19 stays without one.
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, Range(0, 15), info),
                                false);
        text->getTimestampsRef() = {{7, Timestamp(61000)}};
        code = CodeRegistry::create(project->getRootCode(), u"A", -1, false);
    }
    void TearDown() override {
        // Cleared before the removal, so that the active project is not one that has already been
        // removed.
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    std::shared_ptr<Coding> coding(const Range& range) {
        auto result = PassageRegistry::create(text, range, code);
        PassageRegistry::insert(result, false);
        return result;
    }
    std::string reference(const Range& range) const {
        return Converter::kastr2str(text->getReferenceString(range));
    }
    std::string time() const {
        return Converter::kastr2str(text->toDisplayTimestamp(Timestamp(61000)).getKaString());
    }

    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
    std::shared_ptr<Code> code;
};

TEST_F(ExportUtilsTest, PassagesAreWrittenOutWithTheirReference) {
    struct Case {
        const char* name;
        Range range;
        std::string text;
    };
    // A Range is a start and a length: Range(9, 10) covers 9 to 18, which is "again" (9-13), the
    // separator at 14 and "next" (15-18).
    const std::vector<Case> cases = {
        {"plain words", Range(1, 5), "Hello"},
        {"speaker and timestamp", Range(0, 14), "Interviewer: Hello " + time() + " again"},
        {"paragraph separator as an empty line", Range(9, 10), "again\n\nnext"},
        // A marker without a person stays as the private-use character (EF 91 B6 in UTF-8).
        {"speaker without person", Range(15, 7), "next\xEF\x91\xB6 e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExportUtils::extractTextContent(coding(c.range)),
                  c.text + "\n(" + reference(c.range) + ")\n");
    }
}

// A coded passage whose borders cut surrogate pairs (ranges count UTF-16 units) is written with
// the whole characters, not without their halves.
TEST_F(ExportUtilsTest, PassageBordersInsideSurrogatePairsKeepTheCharacters) {
    const kastr faces = u"a\U0001F600b\U0001F601c"; // the faces at 1-2 and 4-5
    auto other =
        DocumentRegistry::createText(u"Faces", faces, Document::computeParaStarts(faces), project);
    DocumentRegistry::insert(other, -1, project, false);
    // Covers units 2, 3 and 4: the second half of the first face, "b" and the first half of the
    // second face. The export widens this to units 1 to 5, hence the reference of Range(1, 5)
    // below.
    auto passage = PassageRegistry::create(other, Range(2, 3), code);
    PassageRegistry::insert(passage, false);
    // The literal is split before "b" because a hexadecimal escape takes in every hex digit that
    // follows it.
    EXPECT_EQ(ExportUtils::extractTextContent(passage),
              "\xF0\x9F\x98\x80"
              "b\xF0\x9F\x98\x81\n(" +
                  Converter::kastr2str(other->getReferenceString(Range(1, 5))) + ")\n");
}

TEST_F(ExportUtilsTest, CombinedPassagesAreTrimmedAndSeparatedByTwoEmptyLines) {
    const auto first = coding(Range(1, 5));
    const auto second = coding(Range(9, 5));
    const std::string one = "Hello\n(" + reference(Range(1, 5)) + ")";
    const std::string two = "again\n(" + reference(Range(9, 5)) + ")";
    EXPECT_EQ(ExportUtils::combineCodings({first}), one);
    // The null entry adds neither text nor a separator. Three line feeds end the first line and
    // leave two empty ones.
    EXPECT_EQ(ExportUtils::combineCodings({first, nullptr, second}), one + "\n\n\n" + two);
    EXPECT_EQ(ExportUtils::combinePassages({nullptr}), "");
    EXPECT_EQ(ExportUtils::combinePassages({}), "");
}

TEST(ExportUtilsText, UnpairedSurrogatesAreLeftOut) {
    EXPECT_EQ(ExportUtils::toUtf8(u"a\xD800"
                                  u"b\xDC00"
                                  u"c"),
              "abc");
    EXPECT_EQ(ExportUtils::toUtf8(u"\U0001F600\u00FC"), "\xF0\x9F\x98\x80\xC3\xBC");
}

} // namespace
