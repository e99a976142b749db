/*
 * Runs a KaMenuPopup over a shown main window and checks which rows appear, which entry keys and
 * clicks choose, and which command ids reach the recorder. A test fills the menu, opens it with
 * openMenu(), sends input through press() or clickAt(), then reads focused(), IsShown() and
 * recorder.ids. Commands travel through the event queue, so the loop has to run before
 * recorder.ids can show a command or its absence. Positions in getEntries() count separators and
 * hidden items too, while getOptions() lists the rows of the opened menu.
 */
#include "dialogs/KaMenuPopup.h"
#include "gui/ScrollBar.h"
#include "pgf/PaintedOption.h"

#include "MenuTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>

#include <vector>

namespace {

/// A menu over a shown main window.
class MenuPopupTest : public menutest::MenuFixture {
protected:
    // The base constructor has shown mainFrame and installed the locks by now, so the frame can be
    // the parent. setMenu also hands the pointer to the recorder, which asks it at each command
    // whether the menu is shown. ~MenuFixture closes and destroys the menu, so nothing is deleted
    // here.
    MenuPopupTest() { setMenu(new KaMenuPopup(mainFrame, &recorder)); }
    // The index counts entries of every kind, not just separators; at() throws when it is out of
    // range.
    Painted* separatorAt(std::size_t index) const {
        auto* painted = dynamic_cast<Painted*>(menu->getEntries().at(index));
        EXPECT_TRUE(painted && KaMenuPopup::isSeparator(painted));
        return painted;
    }
};

TEST_F(MenuPopupTest, SeparatorsAreAddedOnlyBehindEntriesAndATrailingOneIsHidden) {
    menu->addSeparator(9);
    EXPECT_EQ(menu->getEntryCount(), 0u) << "a separator never opens a menu";
    menu->prependSeparator(8);
    EXPECT_EQ(menu->getEntryCount(), 1u) << "prepending always adds";
    menu->addMenuItem("Open", 1, "opens");
    // The same call as at the start, kept this time because entries stand before it. The order is
    // now separator 8, item 1, separator 9, hence the indexes 0 and 2 below.
    menu->addSeparator(9);
    ASSERT_EQ(menu->getEntryCount(), 3u);
    Painted* leading = separatorAt(0);
    Painted* trailing = separatorAt(2);

    openMenu();
    EXPECT_TRUE(leading->isVisible()) << "a leading separator stays";
    EXPECT_FALSE(trailing->isVisible()) << "a separator at the end shows no line";
    const int heightWithHiddenLine = menu->GetSize().y;
    menu->close();

    menu->addMenuItem("Save", 2, "saves");
    openMenu();
    EXPECT_TRUE(trailing->isVisible()) << "items follow it now";
    // The Save row and the separator line both add to the height, measured from the earlier
    // opening.
    EXPECT_GT(menu->GetSize().y, heightWithHiddenLine);
    menu->close();

    // A hidden item behind a separator leaves it at the end of what is shown.
    menu->showItem(2, false);
    openMenu();
    EXPECT_FALSE(trailing->isVisible());
    // Of the four entries, the leading separator, Open and the trailing separator have rows. A
    // separator without its line still counts as an option; a hidden item does not.
    EXPECT_EQ(menu->getOptionPanel()->getOptions().size(), 3u) << "the hidden item takes no row";
}

TEST_F(MenuPopupTest, KeysSkipSeparatorsAndDisabledItemsAndWrap) {
    PaintedOption* open = menu->addMenuItem("Open", 1, "");
    menu->addSeparator(50);
    PaintedOption* save = menu->addMenuItem("Save", 2, "");
    PaintedOption* close = menu->addMenuItem("Close", 3, "");
    menu->addSeparator(51);
    PaintedOption* quit = menu->addMenuItem("Quit", 4, "");
    menu->enableItem(2, false);
    openMenu();

    struct Step {
        int key;
        bool shift;
        Painted* expected;
    };
    // With Save disabled the keys go round Open, Close and Quit. The first Down finds nothing
    // focused and takes Open, Down from Quit wraps to Open, and Up from Open wraps to Quit. Tab
    // moves like Down and Shift+Tab like Up.
    const std::vector<Step> steps = {
        {WXK_DOWN, false, open}, {WXK_DOWN, false, close}, {WXK_DOWN, false, quit},
        {WXK_DOWN, false, open}, {WXK_UP, false, quit},    {WXK_UP, false, close},
        {WXK_UP, false, open},   {WXK_TAB, false, close},  {WXK_TAB, true, open},
        {WXK_TAB, true, quit},
    };
    int index = 0;
    for (const Step& step : steps) {
        // Each step starts from the focus the previous one left, so one wrong move can upset the
        // later ones; the first step reported is the one to look at.
        SCOPED_TRACE(testing::Message() << "step " << index++);
        press(step.key, step.shift);
        EXPECT_EQ(focused(), step.expected);
    }
    EXPECT_FALSE(save->isFocused());

    // Disabling the focused entry takes the focus away from it.
    menu->enableItem(4, false);
    // The last step left the focus on Quit, id 4. The focus is dropped, not handed to a neighbour.
    EXPECT_EQ(focused(), nullptr);
    EXPECT_TRUE(menu->IsShown()) << "the keys never close the menu by themselves";
    EXPECT_TRUE(recorder.ids.empty());
}

TEST_F(MenuPopupTest, EnterPostsOneCommandHandledAfterTheMenuClosed) {
    menu->addMenuItem("Open", 11, "");
    menu->addMenuItem("Save", 12, "");
    openMenu();
    press(WXK_RETURN);
    EXPECT_TRUE(menu->IsShown()) << "Enter without a focused entry chooses nothing";
    press(WXK_DOWN);
    press(WXK_DOWN);
    // press() gives the event straight to the menu and runs no event loop. That is why the empty
    // list checked below proves the command was merely queued.
    press(WXK_NUMPAD_ENTER);
    EXPECT_FALSE(menu->IsShown());
    EXPECT_TRUE(menu->isOk());
    EXPECT_TRUE(recorder.ids.empty()) << "the command is queued, not processed at once";
    ASSERT_TRUE(katest::waitFor([this] { return !recorder.ids.empty(); }));
    // A second command would still be waiting in the queue; these passes let it arrive before the
    // list is compared with a single 12.
    katest::processEvents();
    katest::processEvents();
    EXPECT_EQ(recorder.ids, std::vector<int>{12});
    EXPECT_EQ(recorder.menuShownWhenHandled, std::vector<bool>{false});
}

TEST_F(MenuPopupTest, AClickChoosesAnItemButNotADisabledOneOrASeparator) {
    menu->addMenuItem("Open", 21, "");
    menu->addSeparator(29);
    PaintedOption* disabled = menu->addMenuItem("Export", 22, "");
    PaintedOption* save = menu->addMenuItem("Save", 23, "");
    menu->enableItem(22, false);
    openMenu();
    // The rectangles come from the layout of the open list, so they can be read only after
    // openMenu().
    const std::optional<wxRect> separatorRect = screenRectOf(separatorAt(1));
    const std::optional<wxRect> disabledRect = screenRectOf(disabled);
    const std::optional<wxRect> saveRect = screenRectOf(save);
    ASSERT_TRUE(separatorRect && disabledRect && saveRect);

    clickAt(separatorRect->GetPosition() + wxPoint(separatorRect->width / 2, 0));
    clickAt(disabledRect->GetPosition() +
            wxPoint(disabledRect->width / 2, disabledRect->height / 2));
    // Gives a wrongly posted command the chance to arrive; without this the empty list would prove
    // nothing.
    katest::processEvents();
    EXPECT_TRUE(menu->IsShown());
    EXPECT_TRUE(recorder.ids.empty());

    clickAt(saveRect->GetPosition() + wxPoint(saveRect->width / 2, saveRect->height / 2));
    ASSERT_TRUE(katest::waitFor([this] { return !recorder.ids.empty(); }));
    katest::processEvents();
    katest::processEvents();
    EXPECT_FALSE(menu->IsShown());
    EXPECT_EQ(recorder.ids, std::vector<int>{23});
    EXPECT_EQ(recorder.menuShownWhenHandled, std::vector<bool>{false});
}

// Without a window manager the menu never gets the keyboard: Escape typed over the main window
// closes it all the same, and a click on the main window closes it without reaching its button.
TEST_F(MenuPopupTest, EscapeAndAClickOnTheMainWindowCloseItWithoutAWindowManager) {
    menu->addMenuItem("Open", 21, "");
    // The button lies to the right of and below the one-row menu opened at (200, 150), so a click
    // on it is a click outside the menu.
    auto* button = new wxButton(mainFrame, wxID_ANY, "beneath", wxPoint(420, 380), wxSize(120, 40));
    int clicks = 0;
    button->Bind(wxEVT_BUTTON, [&clicks](wxCommandEvent&) { ++clicks; });
    const wxRect r = button->GetScreenRect();
    const wxPoint onButton = r.GetPosition() + wxPoint(r.width / 2, r.height / 2);

    openMenu();
    // The pointer has to be over the main window before Escape is typed, hence the wait for its
    // position.
    sim.MouseMove(onButton);
    ASSERT_TRUE(katest::waitFor([onButton] { return wxGetMousePosition() == onButton; }));
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(katest::waitFor([this] { return !menu->IsShown(); })) << "Escape";
    EXPECT_TRUE(menu->isCancelled());

    openMenu();
    clickAt(onButton);
    EXPECT_TRUE(katest::waitFor([this] { return !menu->IsShown(); })) << "the click outside";
    // The next click reaches the button: the first one, dispatched before it, did not.
    clickAt(onButton);
    EXPECT_TRUE(katest::waitFor([&clicks] { return clicks >= 1; }));
    // Clicks are handled in the order they were sent, so a closing click that got through would
    // make this 2.
    EXPECT_EQ(clicks, 1) << "the closing click reached the button beneath";
    EXPECT_TRUE(recorder.ids.empty());
    button->Destroy();
}

TEST_F(MenuPopupTest, MoreThanFifteenEntriesScrollAndTheWidthHoldsTheBar) {
    for (int i = 0; i < 15; ++i)
        menu->addMenuItem(wxString::Format("Entry number %d", i), 100 + i, "");
    openMenu();
    ScrollBar* bar = menu->getOptionPanel()->getScrollBar();
    KaOptionCanvas* canvas = menu->getOptionPanel()->getCanvas();
    EXPECT_FALSE(bar->IsShown()) << "fifteen entries fit";
    // The size without a scroll bar is the measure for the taller list below.
    const wxSize fitting = menu->GetSize();
    menu->close();

    for (int i = 15; i < 20; ++i)
        menu->addMenuItem(wxString::Format("Entry number %d", i), 100 + i, "");
    openMenu();
    EXPECT_TRUE(canvas->hasToScroll());
    EXPECT_TRUE(bar->IsShown());
    EXPECT_LE(menu->GetSize().y, fitting.y + 1) << "still fifteen rows high";
    EXPECT_GT(canvas->getScrollSize().y, canvas->getScrollViewSize().y);
    EXPECT_GE(menu->GetSize().x, canvas->GetSize().x + bar->GetSize().x);
    EXPECT_GT(bar->GetSize().x, 0);
    EXPECT_GE(menu->GetSize().x, fitting.x + bar->GetSize().x) << "the bar adds to the width";

    // The keys bring the focused entry into view: the last row wraps to from the first.
    press(WXK_UP);
    ASSERT_NE(focused(), nullptr);
    // Nothing is focused after opening, so Up wraps to the last of twenty entries: 100 + 19 = 119.
    // It lies below the fifteen visible rows, so the list has to scroll.
    EXPECT_EQ(focused()->getBusinessId(), 119);
    EXPECT_TRUE(katest::waitFor([canvas] { return canvas->getScrollPos().y > 0; }));
}

TEST_F(MenuPopupTest, OperationsByIdActOnEveryEntryWithTheId) {
    menu->addMenuItem("A", 7, "first");
    menu->addMenuItem("B", 8, "");
    // Separators carry ids as well: A, this separator and C share id 7, so removing 7 leaves B
    // alone.
    menu->addSeparator(7);
    menu->addMenuItem("C", 7, "");
    menu->setToolTip(7, "shared");
    for (LayoutSupport* entry : menu->getEntries()) {
        if (entry->getBusinessId() == 7) {
            EXPECT_EQ(static_cast<Painted*>(entry)->getToolTip(), "shared");
        }
    }
    openMenu();
    // The removal happens while the menu is open; the rows are counted after it has been opened
    // again.
    menu->removeMenuItems(7);
    ASSERT_EQ(menu->getEntryCount(), 1u);
    EXPECT_EQ(menu->getEntries()[0]->getBusinessId(), 8);
    menu->close();
    openMenu();
    EXPECT_EQ(menu->getOptionPanel()->getOptions().size(), 1u);
    press(WXK_DOWN);
    ASSERT_NE(focused(), nullptr);
    menu->showItem(8, false);
    // Hiding the focused entry takes its focus but leaves it in getEntries(), where it can still
    // be asked.
    EXPECT_FALSE(static_cast<Painted*>(menu->getEntries()[0])->isFocused());
}

TEST_F(MenuPopupTest, IdsWithoutEntriesAndAnEmptyMenuChangeNothing) {
    PaintedOption* open = menu->addMenuItem("Open", 1, "opens");
    menu->enableItem(99, false);
    menu->showItem(99, false);
    menu->setToolTip(99, "other");
    menu->removeMenuItems(99);
    ASSERT_EQ(menu->getEntryCount(), 1u);
    EXPECT_TRUE(open->isEnabled());
    EXPECT_TRUE(open->isDisplayed());
    EXPECT_EQ(open->getToolTip(), "opens");
    openMenu();
    press(WXK_DOWN);
    EXPECT_EQ(focused(), open);
    press(WXK_RETURN);
    ASSERT_TRUE(waitForCommands());
    // A command from the one real entry shows that the calls with id 99 did not disturb the menu.
    EXPECT_EQ(recorder.ids, std::vector<int>{1});

    // Without entries the menu opens, and the keys find nothing to choose.
    menu->removeMenuItems(1);
    EXPECT_EQ(menu->getEntryCount(), 0u);
    openMenu();
    EXPECT_TRUE(menu->getOptionPanel()->getOptions().empty());
    press(WXK_DOWN);
    press(WXK_TAB);
    press(WXK_RETURN);
    katest::processEvents();
    EXPECT_EQ(focused(), nullptr);
    EXPECT_TRUE(menu->IsShown());
    EXPECT_EQ(recorder.ids, std::vector<int>{1});
}

} // namespace
