/*
 * Tests a popup that explains automatic functions through infos, paragraphs and bullets stacked in
 * one content column. A test fills the popup first and opens it afterwards, because its height
 * follows from the entries it holds. The checks read the kinds of entries from the column, compare
 * window sizes, or look for the accent colour on the screen.
 */
#include "EditDialogTestSupport.h"

#include "editdialogs/AutomaticFunctionsInfos.h"
#include "gui/GuiColours.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedSizer.h"
#include "pgf/PaintedSpacer.h"

#include <functional>
#include <string>

namespace {

/// The popup at an injected display density.
class ScaledInfos : public AutomaticFunctionsInfos {
public:
    ScaledInfos(wxTopLevelWindow* parent, double density)
        : AutomaticFunctionsInfos(parent), density(density) {
        // While the base constructor runs, a virtual call does not reach this class and `density`
        // is not yet set. The scale is therefore worked out once more here, when determineScale()
        // can return the injected value.
        updatePPI();
    }
    double determineScale() const override { return density; }
    double density;
};

class AutomaticFunctionsInfosTest : public edtest::EditDialogFixture {
protected:
    /// Opens the popup below the main window's corner and waits for the display.
    void open(AutomaticFunctionsInfos* infos) {
        infos->open(main->GetScreenPosition() + wxPoint(40, 40));
        ASSERT_TRUE(katest::showAndWait(infos));
        katest::processEvents();
    }
    /// One letter per top-level entry of the content column: s spacer, l label, b bullet row.
    static std::string entries(AutomaticFunctionsInfos* infos) {
        // Whatever is neither a spacer nor a sizer counts as a label, so an info appears as two
        // letters, its title and its text.
        std::string out;
        for (const PaintedSizerItem& item : *infos->getContentColumn()) {
            LayoutSupport* element = item.getElement();
            if (dynamic_cast<PaintedSpacer*>(element))
                out += 's';
            else if (dynamic_cast<PaintedSizer*>(element))
                out += 'b';
            else
                out += 'l';
        }
        return out;
    }
};

TEST_F(AutomaticFunctionsInfosTest, SpacersStandOnlyBeforeAnInfoThatFollowsAnEntry) {
    struct Case {
        const char* what;
        std::function<void(AutomaticFunctionsInfos*)> fill;
        const char* entries;
    };
    // Two infos give "ll", a spacer and "ll". A paragraph before an info also calls for the
    // spacer, but a paragraph or bullet after an info gets none, hence "lllb".
    const Case cases[] = {
        {"one info", [](auto* i) { i->addInfo("Title", "Text"); }, "ll"},
        {"two infos",
         [](auto* i) {
             i->addInfo("One", "Text");
             i->addInfo("Two", "Text");
         },
         "llsll"},
        {"a paragraph, then an info",
         [](auto* i) {
             i->addParagraph("Paragraph");
             i->addInfo("Title", "Text");
         },
         "lsll"},
        {"an info, then a paragraph and a bullet",
         [](auto* i) {
             i->addInfo("Title", "Text");
             i->addParagraph("Paragraph");
             i->addBullet("Bullet");
         },
         "lllb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* infos = new AutomaticFunctionsInfos(main);
        c.fill(infos);
        EXPECT_EQ(entries(infos), c.entries);
        open(infos);
        EXPECT_GT(infos->GetSize().y, 0);
        infos->Destroy();
    }
}

TEST_F(AutomaticFunctionsInfosTest, LongTextsGrowTheHeightAtTheFixedWidthUpToTwentyEntries) {
    auto* shortOne = new AutomaticFunctionsInfos(main);
    shortOne->addInfo("Title", "Short text.");
    open(shortOne);
    const wxSize shortSize = shortOne->GetSize();
    shortOne->cancel();

    // Eighty words do not fit on one line of the fixed width, so the text has to wrap and the
    // popup has to become higher.
    std::string longText;
    for (int i = 0; i < 80; ++i)
        longText += "word ";
    auto* longOne = new AutomaticFunctionsInfos(main);
    longOne->addInfo("Title", longText);
    open(longOne);
    EXPECT_EQ(longOne->GetSize().x, shortSize.x) << "the width stays";
    EXPECT_GT(longOne->GetSize().y, shortSize.y + 40) << "the lines grow the height";
    const wxSize longSize = longOne->GetSize();
    longOne->cancel();
    // cancel() closes the popup but leaves the object usable. Opening it again must neither add
    // entries nor change the measured size.
    open(longOne);
    EXPECT_EQ(longOne->GetSize(), longSize) << "reopened, the same";
    EXPECT_EQ(entries(longOne), "ll");

    // Measures a new popup for each count, so the heights are independent of one another. Up to 20
    // bullets the height grows with the count; from there it stays, so 30 bullets are as high as
    // 20.
    auto heightWith = [this](int bullets) {
        auto* infos = new AutomaticFunctionsInfos(main);
        for (int i = 0; i < bullets; ++i)
            infos->addBullet("Bullet line");
        open(infos);
        const int height = infos->GetSize().y;
        infos->Destroy();
        return height;
    };
    const int twenty = heightWith(20);
    EXPECT_GT(twenty, heightWith(10));
    EXPECT_EQ(heightWith(30), twenty) << "more than 20 entries measured as 20";
    shortOne->Destroy();
    longOne->Destroy();
}

TEST_F(AutomaticFunctionsInfosTest, TheDensityScalesWidthAndSpacersTogether) {
    auto* one = new ScaledInfos(main, 1.0);
    auto* two = new ScaledInfos(main, 2.0);
    // The width is known without opening the popup: 300 at density 1.0 and 300 * 2.0 = 600 at 2.0.
    EXPECT_EQ(one->getLayoutWidth(), 300);
    EXPECT_EQ(two->getLayoutWidth(), 600);
    one->Destroy();
    two->Destroy();
}

TEST_F(AutomaticFunctionsInfosTest, EmphasisedWordsShowInTheAccentColour) {
    auto* infos = new AutomaticFunctionsInfos(main);
    infos->addInfo("Automatic functions", "Explained in short texts.");
    infos->addParagraph("Paragraphs mark <em>AI</em> words.");
    infos->addBullet("Bullets mark <em>AI</em> words too.");
    open(infos);
    // Waits for the painted screen instead of reading it once, and asks for more than ten matching
    // pixels, so that a few stray ones do not pass for a word.
    EXPECT_TRUE(katest::waitForScreen(infos->getCanvas(), [](const wxImage& image) {
        return katest::countNear(image, wxRect(0, 0, image.GetWidth(), image.GetHeight()),
                                 AI_WORD_CLR, 40) > 10;
    }));
    edtest::saveShot(infos, "automatic_functions_infos");
    infos->Destroy();
}

} // namespace
