/*
 * Checks the painted button and the tool bar built from such buttons and images. A fixed measurer
 * replaces real fonts, so text sizes are plain multiples of 7 and 14 and the expected boxes can be
 * worked out by hand. The button tests lay a button out and read its image, text and event scopes.
 * The tool bar tests check how visibility, enabling, selection, ids and user data set on the bar
 * reach its buttons, and that disposal deletes shared data once.
 */
#include "gui/KaImageResource.h"
#include "gui/TextMeasurer.h"
#include "pgf/PaintedArea.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedButton.h"
#include "pgf/PaintedImage.h"
#include "pgf/PaintedToolBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Every character 7 pixels wide, every line 14 high.
class PaintedButtonTest : public ::testing::Test {
protected:
    // Declared before the member that installs it, because members are destroyed in reverse order
    // and the installed pointer has to go first.
    FixedWidthTextMeasurer measurer{7, 14};
    ScopedTextMeasurer installed{&measurer};
    // Buttons keep the address of this image, so it has to outlive them.
    KaImageResource icon{"<svg/>"};

    // Lays out with unlimited height and no minimum, and returns the outer size including
    // paddings. The default width of -1 is unlimited, and forcing the layout makes repeated calls
    // work anew.
    static wxSize layout(LayoutSupport& element, int width = -1) {
        return element
            .layout(1.0, ElementStyle::normal, nullptr, Boundaries(0, 0, width, -1),
                    Boundaries::NULL_BOUNDARIES, LayoutMode::Force)
            .getOuterBoundaries()
            .GetSize();
    }
    // A button with plain Styles: space 4, radius 3, paddings 5 left and right, 2 top and
    // bottom, content aligned left and top.
    static std::unique_ptr<PaintedButton> button(const wxString& label) {
        auto* styles = new Styles();
        styles->setScaledSpace(BaseSize<int>(4)).setScaledBorderRadius(BaseSize<int>(3));
        styles->setScaledPaddingLeftRight(BaseSize<int>(5))
            .setScaledPaddingTopBottom(BaseSize<int>(2));
        // Zero is neither centred, right nor bottom, so the content starts at the left and top.
        styles->setContentAlignment(0);
        return std::make_unique<PaintedButton>(styles, 5003, label, "tip");
    }
};

TEST_F(PaintedButtonTest, ContentSizesAndScopes) {
    struct Case {
        const char* what;
        const char* label;
        bool withImage;
        wxSize size;       // pad 10 x 4, radius twice in the width
        wxRect imageScope; // relative to the button
        wxRect textScope;
    };
    // With image and label the content is 16 + 4 + 21 = 41 wide. Paddings of 10 and twice the
    // radius of 3 add 16, which makes 57. The text starts at 16 + 4 = 20 and is centred in the
    // height: (16 - 14) / 2 = 1. An absent part keeps an empty rectangle at half the height, 8
    // beside the image and 7 beside the text. The space of 4 is added only when both parts are
    // there.
    const Case cases[] = {
        {"image and empty label: no gap", "", true, wxSize(16 + 10 + 6, 16 + 4),
         wxRect(0, 0, 16, 16), wxRect(16, 8, 0, 0)},
        {"image and label: the space between", "abc", true, wxSize(16 + 4 + 21 + 16, 20),
         wxRect(0, 0, 16, 16), wxRect(20, 1, 21, 14)},
        {"label only", "abc", false, wxSize(21 + 16, 14 + 4), wxRect(0, 7, 0, 0),
         wxRect(0, 0, 21, 14)},
        {"nothing", "", false, wxSize(16, 4), wxRect(0, 0, 0, 0), wxRect(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto b = button(c.label);
        if (c.withImage)
            b->setImage(&icon, BaseSize<wxSize>(wxSize(16, 16)));
        EXPECT_EQ(layout(*b), c.size);
        EXPECT_EQ(b->getImageScope()->getRect(), c.imageScope);
        EXPECT_EQ(b->getTextScope()->getRect(), c.textScope);
        // The event scope covers the whole button with its paddings, so clicks beside the text
        // count too.
        EXPECT_EQ(b->getEventScope()->getRect(), wxRect(wxPoint(0, 0), c.size));
    }
}

TEST_F(PaintedButtonTest, OnlyTheEventScopeIsExposed) {
    auto b = button("abc");
    EXPECT_EQ(b->getTypeMask(), 0x27u);
    EXPECT_EQ(b->getEventScopeId(), 5003);
    // The exposed scopes are read after a layout, as that is when the button has its scopes in
    // place.
    layout(*b);
    EXPECT_FALSE(b->isExposeFullScope());
    EXPECT_TRUE(b->isExposedScope(5003));
    EXPECT_FALSE(b->isExposedScope(PaintedButton::TEXT_SCOPE));
    EXPECT_FALSE(b->isExposedScope(PaintedButton::IMAGE_SCOPE));
    EXPECT_TRUE(b->getEventScope()->isDropCopyAllowed());
    EXPECT_TRUE(b->getEventScope()->isDropMoveAllowed());
    EXPECT_EQ(b->getToolTip(), "tip");

    PaintedButton themed(7, "x", "", Theme::MENU_OPTION);
    EXPECT_EQ(themed.getTheme(), Theme::MENU_OPTION);
}

TEST_F(PaintedButtonTest, LabelsWrapAndAreCapped) {
    auto b = button("one two three four five six seven eight nine ten eleven twelve");
    // The 16 are the paddings and the radius, so 70 pixels remain for text, ten characters a line.
    layout(*b, 16 + 70);
    EXPECT_GT(b->getTokens().lineCount, 2) << "70 pixels for the text";
    EXPECT_LE(b->getTextScope()->getRect().width, 70);

    wxString many;
    for (int i = 0; i < 400; ++i)
        many += "word ";
    auto narrow = button(many);
    // In 40 pixels one word of 28 fits but not two of 63, so the 400 words ask for 400 lines and
    // the cap has to cut them.
    layout(*narrow, 16 + 40);
    EXPECT_EQ(narrow->getTokens().lineCount, PaintedButton::MAX_LINES);

    // The text is 14,000 pixels wide, and 142 words of 35 pixels fit into 5000, so 400 words need
    // three lines.
    auto wide = button(many); // 2,000 characters of 7 pixels
    layout(*wide);
    EXPECT_EQ(wide->getTokens().lineCount, 3) << "an unlimited width breaks at 5000 pixels";
    EXPECT_LE(wide->getTextScope()->getRect().width, PaintedButton::MAX_WIDTH);
}

// A button reaches its scopes through its own getters as well as by id. After cloning both ways
// must lead to the scopes of the copy, or its layout would change the original.
TEST_F(PaintedButtonTest, CloneFindsItsOwnScopes) {
    auto b = button("abc");
    b->setImage(&icon, BaseSize<wxSize>(wxSize(12, 12)));
    b->setStraightSides(wxLEFT);
    layout(*b);
    std::unique_ptr<PaintedButton> copy(b->clone());
    EXPECT_EQ(copy->getLabel(), "abc");
    EXPECT_EQ(copy->getImage(), &icon);
    EXPECT_EQ(copy->getStraightSides(), wxLEFT);
    // The broken text is not copied, so the tokens may not be read before the copy is laid out.
    EXPECT_TRUE(copy->getTokens().tokens.empty()) << "filled by its next layout";
    ASSERT_NE(copy->getEventScope(), nullptr);
    EXPECT_NE(copy->getEventScope(), b->getEventScope());
    EXPECT_EQ(copy->findScope(5003), copy->getEventScope());
    EXPECT_EQ(copy->findScope(PaintedButton::TEXT_SCOPE), copy->getTextScope());
    EXPECT_EQ(copy->findScope(PaintedButton::IMAGE_SCOPE), copy->getImageScope());
    EXPECT_EQ(layout(*copy), layout(*b));
}

// Counts how often user data is deleted.
struct Counted : PaintedUserData {
    // Points to a counter of the test, which has to exist until the last owner has deleted the
    // data.
    int* deletes;
    explicit Counted(int* deletes) : deletes(deletes) {}
    ~Counted() override { ++*deletes; }
};

class ToolBarTest : public PaintedButtonTest {
protected:
    // Disposal gathers the elements to delete, and the bar itself may or may not be among them. It
    // is deleted separately only when it is not in the list, which avoids deleting it twice.
    ~ToolBarTest() override {
        std::vector<LayoutSupport*> garbage;
        bar->dispose(garbage);
        for (LayoutSupport* item : garbage)
            delete item;
        if (std::find(garbage.begin(), garbage.end(), bar) == garbage.end())
            delete bar;
    }
    PaintedToolBar* bar = new PaintedToolBar(nullptr, new Styles(), new Styles());
};

TEST_F(ToolBarTest, StartsHiddenAndShowsWhenEnabled) {
    EXPECT_EQ(bar->getTypeMask(), 0x44000003u);
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_FALSE(bar->getBackground()->isVisible());
    EXPECT_TRUE(bar->getBackground()->getStyles()->isExpand());
    // A new button takes the present visibility of the bar, hidden here and visible for the one
    // added after enabling.
    PaintedImage* pin = bar->addToolBarButton(5001, &icon, "pin", new Styles());
    EXPECT_FALSE(pin->isVisible()) << "added while hidden";
    EXPECT_FALSE(pin->isExposeFullScope());
    PaintedButton* text = bar->addToolBarButton(5002, "Merge", "merge", Theme::MENU_OPTION);
    EXPECT_EQ(text->getStyles()->getZIndex(), 1);
    EXPECT_EQ(bar->getButtonSizer()->size(), 2u);

    bar->setEnabled(true);
    EXPECT_TRUE(bar->getBackground()->isVisible());
    EXPECT_TRUE(pin->isVisible());
    EXPECT_TRUE(text->isVisible());
    EXPECT_TRUE(bar->addToolBarButton(5004, &icon, "", new Styles())->isVisible());
    bar->setEnabled(false);
    EXPECT_FALSE(text->isVisible());
}

// An id need not be unique: both buttons with 5001 are switched together, whatever their kind.
TEST_F(ToolBarTest, EnablesButtonsById) {
    PaintedImage* first = bar->addToolBarButton(5001, &icon, "", new Styles());
    PaintedButton* second = bar->addToolBarButton(5001, "Also", "", Theme::MENU_OPTION);
    PaintedImage* other = bar->addToolBarButton(5002, &icon, "", new Styles());
    bar->enableToolBarButton(5001, false);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(second->isEnabled());
    EXPECT_TRUE(other->isEnabled());
    bar->enableToolBarButton(4999, false);
    EXPECT_TRUE(other->isEnabled()) << "an unknown id changes nothing";
    EXPECT_FALSE(first->isEnabled());
    bar->enableToolBarButton(5001, true);
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(second->isEnabled());

    // Propagation on a disabled tool bar disables every button at once.
    bar->setPropagateEnabled(true);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(other->isEnabled());
    bar->setEnabled(true);
    EXPECT_TRUE(second->isEnabled());
}

TEST_F(ToolBarTest, ImageSizeForLaterButtonsOnly) {
    PaintedImage* before = bar->addToolBarButton(5001, &icon, "", new Styles());
    // The default image size depends on the element style, 18 pixels for normal and 16 for xsmall.
    EXPECT_EQ(before->getImageSize().get(ElementStyle::normal), wxSize(18, 18));
    EXPECT_EQ(before->getImageSize().get(ElementStyle::xsmall), wxSize(16, 16));
    // The size is read when a button is added, so existing buttons keep theirs.
    bar->setImageSize(BaseSize<wxSize>(wxSize(24, 24)));
    PaintedImage* after = bar->addToolBarButton(5002, &icon, "", new Styles());
    EXPECT_EQ(before->getImageSize().get(ElementStyle::normal), wxSize(18, 18));
    EXPECT_EQ(after->getImageSize().get(ElementStyle::normal), wxSize(24, 24));
}

TEST_F(ToolBarTest, SharedUserDataIsDeletedOnce) {
    int deletes = 0;
    PaintedImage* pin = bar->addToolBarButton(5001, &icon, "", new Styles());
    PaintedButton* text = bar->addToolBarButton(5002, "Text", "", Theme::MENU_OPTION);
    auto owned = std::make_unique<Counted>(&deletes);
    // Kept for comparing addresses, since the owning pointer is empty after the move.
    Counted* data = owned.get();
    bar->setUserData(std::move(owned));
    EXPECT_EQ(bar->getUserData(), data);
    EXPECT_EQ(pin->getUserData(), data);
    EXPECT_EQ(text->getUserData(), data);
    // The new data is made before the call and thus while the old still exists, so the two
    // addresses cannot be equal and the comparison below is reliable.
    bar->setUserData(std::make_unique<Counted>(&deletes));
    EXPECT_EQ(deletes, 1) << "replaced everywhere, deleted once";
    EXPECT_NE(pin->getUserData(), data);
    // The bar is taken down here, inside the test, so that the second deletion can be counted.
    std::vector<LayoutSupport*> garbage;
    bar->dispose(garbage);
    for (LayoutSupport* item : garbage)
        delete item;
    if (std::find(garbage.begin(), garbage.end(), bar) == garbage.end())
        delete bar;
    // The fixture destructor disposes of the bar, so it needs a live one again.
    bar = new PaintedToolBar(nullptr, new Styles(), new Styles());
    EXPECT_EQ(deletes, 2);
}

TEST_F(ToolBarTest, SelectionAndBusinessIdReachEveryElement) {
    PaintedImage* pin = bar->addToolBarButton(5001, &icon, "", new Styles());
    PaintedButton* text = bar->addToolBarButton(5002, "Text", "", Theme::MENU_OPTION);
    EXPECT_TRUE(bar->setSelected(true));
    EXPECT_TRUE(bar->getBackground()->isSelected());
    EXPECT_TRUE(pin->isSelected());
    EXPECT_TRUE(text->isSelected());
    // The return value reports a change, so selecting twice gives false the second time.
    EXPECT_FALSE(bar->setSelected(true)) << "nothing changed";
    bar->setBusinessId(42);
    EXPECT_EQ(pin->getBusinessId(), 42);
    EXPECT_EQ(text->getBusinessId(), 42);
}

TEST_F(ToolBarTest, LaysOutItsButtonsInARow) {
    PaintedImage* first = bar->addToolBarButton(5001, &icon, "", new Styles());
    bar->addToolBarButton(5002, &icon, "", new Styles());
    // Two images of 18 pixels need at least 36 in the width, and the second starts at x 18, right
    // after the first without a gap.
    const wxSize size = layout(*bar, 300);
    EXPECT_EQ(first->getEventScope()->getRect().GetSize(), wxSize(18, 18));
    EXPECT_GE(size.y, 18);
    EXPECT_GE(size.x, 36);
    const PaintedSizerItem& second = *std::next(bar->getButtonSizer()->begin());
    EXPECT_EQ(second.getLayoutResult().getClientBoundaries().x, 18);
}

} // namespace
