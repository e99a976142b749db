/*
 * Turns captured selections into content ready for insertion and checks it for a text, a memo and
 * no target. For a text, a marker with a person leaves the content and returns as a person change
 * at the place where it stood; otherwise it is written out as a label. Both change the length, so
 * paragraph starts and styles have to move along, which the position map test checks on its own.
 * The last test looks up persons by name.
 */
#include "ClipboardTestSupport.h"

#include "clipboard/ClipboardMaterializer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace cliptest;

using Replacement = ClipboardMaterializer::Replacement;
using PositionMap = ClipboardMaterializer::PositionMap;

class ClipboardMaterializerTest : public ClipboardFixture {
public:
    /// The text "ab@cd" (Ann's marker at 2) with "cd" in bold, captured whole.
    ClipboardSelection fiveUnits() {
        auto t = text("ab@cd");
        speaker(t, u"Ann", 2, 3);
        t->getStyles().addStyle(Range(3, 2), STYLE_BOLD);
        return ClipboardCapture::capture(sel(t, 0, 5), notation);
    }
};

// One selection with its two expected results. The selection is built by a function because it
// needs the fixture, which exists only while the test runs.
struct MaterializeCase {
    const char* name;
    std::function<ClipboardSelection(ClipboardMaterializerTest&)> selection;
    std::string intoMemo; ///< also for no target
    std::string intoText;
};

TEST_F(ClipboardMaterializerTest, ResolvesMarkersByTheKindOfTarget) {
    const std::vector<MaterializeCase> cases = {
        {"the five-unit example", [](ClipboardMaterializerTest& f) { return f.fiveUnits(); },
         "abAnn: cd | starts 0 | styles 1@7+2 | ts | persons",
         "abcd | starts 0 | styles 1@2+2 | ts | persons 2=Ann"},
        {"speaker markers at paragraph starts",
         [](ClipboardMaterializerTest& f) {
             auto t = f.text("@Hi¶@Yo");
             f.speaker(t, u"Ann", 0, 4);
             f.speaker(t, u"Ben", 4, 3);
             return ClipboardCapture::capture(sel(t, 0, 7), f.notation);
         },
         "Ann: Hi¶Ben: Yo | starts 0,8 | styles  | ts | persons",
         "Hi¶Yo | starts 0,3 | styles  | ts | persons 0=Ann 3=Ben"},
        {"timestamps stay markers in a text",
         [](ClipboardMaterializerTest& f) {
             auto t = f.text("a§b@c");
             // In a memo the two markers become 10 and 4 units, so the italic range grows from 5
             // to 17. In a text the timestamp marker stays and the speaker marker goes, which
             // leaves 4.
             t->getTimestampsRef() = {{1, Timestamp(5000)}};
             f.speaker(t, u"Di", 3, 2);
             t->getStyles().addStyle(Range(0, 5), STYLE_ITALIC);
             return ClipboardCapture::capture(sel(t, 0, 5), f.notation);
         },
         "a#00:00:05#bDi: c | starts 0 | styles 2@0+17 | ts | persons",
         "a§bc | starts 0 | styles 2@0+4 | ts 1=5000 | persons 3=Di"},
        {"a marker without a person stays",
         [](ClipboardMaterializerTest& f) {
             return ClipboardCapture::capture(sel(f.text("x@y"), 0, 3), f.notation);
         },
         "x@y | starts 0 | styles  | ts | persons", "x@y | starts 0 | styles  | ts | persons"},
        {"a prefix of seven",
         [](ClipboardMaterializerTest& f) {
             auto t = f.text("@a§¶b");
             t->getTimestampsRef() = {{2, Timestamp(1000)}};
             f.speaker(t, u"Ed", 0, 5);
             t->getStyles().addStyle(Range(4, 1), STYLE_UNDERLINE);
             ClipboardSelection s = ClipboardCapture::capture(sel(t, 0, 5), f.notation);
             // Capture leaves both fields empty, so they are set by hand. The 7 units of the
             // prefix shift all positions: in a text the timestamp goes from 2 to 1 as the speaker
             // marker leaves, then to 8. The expected starts hold no entry for the first
             // paragraph, just the one after the paragraph sign.
             s.payload.prefix = u"[MEMO: ";
             s.payload.suffix = u"]";
             return s;
         },
         "[MEMO: Ed: a#00:00:01#¶b] | starts 23 | styles 4@23+1 | ts | persons",
         "[MEMO: a§¶b] | starts 10 | styles 4@10+1 | ts 8=1000 | persons 7=Ed"},
    };
    auto other = text("target");
    auto memo = memoOf(other, "memo");
    for (const MaterializeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipboardSelection selection = c.selection(*this);
        EXPECT_EQ(describe(ClipboardMaterializer::materialize(selection, memo)), c.intoMemo);
        EXPECT_EQ(describe(ClipboardMaterializer::materialize(selection, nullptr)), c.intoMemo);
        EXPECT_EQ(describe(ClipboardMaterializer::materialize(selection, other)), c.intoText);
        // The list needs a single element type, hence the explicit conversions. The styles
        // computed alone must equal those of the full result for all three targets.
        for (const auto& target : {std::shared_ptr<Document>(memo), std::shared_ptr<Document>(),
                                   std::shared_ptr<Document>(other)})
            EXPECT_EQ(ClipboardMaterializer::stylesFor(selection, target),
                      ClipboardMaterializer::materialize(selection, target).styles);
        // Materializing reads only: the same selection gives the same result again.
        EXPECT_EQ(describe(ClipboardMaterializer::materialize(selection, other)), c.intoText);
    }
}

TEST_F(ClipboardMaterializerTest, PositionMapMovesPositionsAfterReplacements) {
    // Markers at 2 (becomes five units) and 5 (goes).
    const PositionMap map({{5, 1, u""}, {2, 1, u"Ann: "}});
    // The replacements were passed in descending order; the map has to sort them, as shifts add up
    // from left to right.
    ASSERT_EQ(map.getReplacements().front().position, 2);
    // Position 2 stays at the start of its replacement, and 3 moves by 4 to 7. The removed marker
    // takes one unit back, so 5 and 6 both land on 9.
    const std::vector<std::pair<int, int>> positions = {{0, 0}, {2, 2}, {3, 7},
                                                        {5, 9}, {6, 9}, {7, 10}};
    for (const auto& [from, to] : positions) {
        SCOPED_TRACE(from);
        EXPECT_EQ(map.map(from), to);
    }
    // A range ending on a marker does not take in its replacement; one holding it grows.
    EXPECT_EQ(map.map(Range(0, 2)), Range(0, 2));
    EXPECT_EQ(map.map(Range(0, 3)), Range(0, 7));
    EXPECT_EQ(map.map(Range(3, 3)), Range(7, 2));
    // A range that covers just the removed marker becomes empty at the place where the marker
    // stood.
    EXPECT_EQ(map.map(Range(5, 1)), Range(9, 0));
    EXPECT_EQ(ClipboardMaterializer::mapParagraphs({0, 3, 6}, map),
              (std::vector<int32_t>{0, 7, 9}));
    // Styles that come to touch are joined.
    StyleList list;
    // The unstyled marker at 5 separates the two bold units. They move to 8 and 9, and with the
    // marker gone nothing lies between them.
    list.addStyle(Range(4, 1), STYLE_BOLD);
    list.addStyle(Range(6, 1), STYLE_BOLD);
    EXPECT_EQ(styles(ClipboardMaterializer::mapStyles(list, map)), "1@8+2");
}

TEST_F(ClipboardMaterializerTest, FindsPersonsByExactNameInRegistryOrder) {
    auto t = text("x");
    auto first = addPerson(t, u"Ann");
    auto second = addPerson(t, u"Ann");
    addPerson(t, u"Bo ");
    // Of two persons with the same name, the one added first is found. Case and trailing spaces
    // count, and a missing text gives null like an unknown name.
    EXPECT_EQ(ClipboardPersonResolver::findByName(t, u"Ann"), first);
    EXPECT_NE(ClipboardPersonResolver::findByName(t, u"Ann"), second);
    EXPECT_EQ(ClipboardPersonResolver::findByName(t, u"ann"), nullptr);
    EXPECT_EQ(ClipboardPersonResolver::findByName(t, u"Bo"), nullptr);
    EXPECT_EQ(ClipboardPersonResolver::findByName(text("y"), u"Ann"), nullptr);
    EXPECT_EQ(ClipboardPersonResolver::findByName(nullptr, u"Ann"), nullptr);
}
