// The pin popup of the board's overflow: its stack, its entries' icons and labels with the real
// pointer, the deletions that take entries away, its size and scrolling, and what it leaves
// behind.
#include "PinboardTestSupport.h"

#include "common/focused_window.h"
#include "common/pointer_input.h"
#include "common/screenshot.h"
#include "common/window_pixels.h"
#include "data/ProjectRegistry.h"
#include "entityrows/PaintedEntity.h"
#include "gui/ImageResources.h"
#include "gui/ScrollBar.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/LayoutResult.h"
#include "pgf/PaintedSizer.h"
#include "pinboard/PinPopup.h"
#include "pinboard/PinableUserData.h"

#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

using namespace pintest;
using katest::processEvents;
using katest::waitFor;

namespace {

// The two slots the fixture connects to its popup. They do nothing but count and pass the signal
// on, so a test can check that a notification came and, by a count of 0, that none did.
struct ActionCounter {
    SlotResult onSelect(PinPopupActionSlotData) {
        ++selects;
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onLastRemoved(PinPopupActionSlotData) {
        ++lastRemoved;
        return SlotResult::NEXT_SLOT;
    }
    int selects = 0;
    int lastRemoved = 0;
};

// Gives each test a shown board frame and a popup that is built but still closed, so a test
// chooses whether pins are pushed before or after openPopup(). Results are read back by three
// routes: the popup's own list, the scopes and icons found on its canvas, and the action counts.
class PinPopupTest : public PinboardFixture {
protected:
    void SetUp() override {
        PinboardFixture::SetUp();
        board = new wxFrame(nullptr, wxID_ANY, "board", wxPoint(0, 0), wxSize(900, 800));
        ASSERT_TRUE(katest::showAndWait(board));
        popup = new PinPopup(board);
        connections += popup->connectPinPopupAction(PinPopupAction::ON_ITEM_SELECT,
                                                    &ActionCounter::onSelect, &actions);
        connections += popup->connectPinPopupAction(PinPopupAction::LAST_REMOVED,
                                                    &ActionCounter::onLastRemoved, &actions);
    }
    // The order matters: the connections go first, so that the counters hear nothing of the
    // teardown, then the popup, then the board it was built on. wxFrame::Destroy() merely
    // schedules the deletion, so events are processed before the base fixture is taken down.
    void TearDown() override {
        connections.clear();
        // The popup is still null when the board failed to show in SetUp(), as googletest calls
        // TearDown() after a fatal failure there too.
        if (popup)
            popup->Destroy();
        popup = nullptr;
        if (board)
            board->Destroy();
        board = nullptr;
        processEvents();
        PinboardFixture::TearDown();
    }
    // Waits for the window and then for the canvas's first drawing, since what follows looks up
    // scopes and clicks on the screen. A failed ASSERT here returns from this helper alone; the
    // calling test goes on.
    void openPopup() {
        popup->open(wxPoint(40, 40));
        ASSERT_TRUE(waitFor([&] { return popup->IsShown(); }));
        ASSERT_TRUE(katest::waitUntilDrawn(popup->getCanvas()));
    }
    /// The scene rectangle of the scope of the item's entry (the last entity's, for icons).
    std::optional<wxRect> entryScope(const Pinable& item, ScopeId id) {
        auto* entry = dynamic_cast<PaintedSizer*>(popup->findEntry(item));
        // Without a sizer there is no rectangle, so callers that poll with waitFor() simply ask
        // again.
        if (!entry)
            return std::nullopt;
        return scopeRect(popup->getCanvas(), id, PinEntityFactory::findLastEntity(entry));
    }
    // Clicks with the real pointer, so the popup must be open. The rectangle is asked for until
    // there is one, and the click uses the one found by the last try.
    void click(const Pinable& item, ScopeId id) {
        std::optional<wxRect> rect;
        ASSERT_TRUE(waitFor([&] { return (rect = entryScope(item, id)).has_value(); }));
        wxUIActionSimulator sim;
        katest::clickAt(sim, id == PaintedEntity::BODY_SCOPE
                                 ? screenLeft(popup->getCanvas(), *rect)
                                 : screenCentre(popup->getCanvas(), *rect));
        processEvents();
    }
    // Reads the pinned state from the image the entry carries, not from the stored view state, so
    // a test can compare the two or show that they differ. TACK_WHITE counts as pinned and another
    // image as unpinned. The item must have an entry.
    bool pinnedIcon(const Pinable& item) {
        PaintedEntity* entity =
            PinEntityFactory::findLastEntity(dynamic_cast<PaintedSizer*>(popup->findEntry(item)));
        for (const PaintedEntity::EntityIcon& icon : entity->getIcons())
            if (icon.scopeId == PinEntityFactory::PIN_STATE_SCOPE)
                return icon.whiteImage == ImageResources::TACK_WHITE.get();
        // An entity without the icon fails the test, as the plain false would otherwise pass for
        // an unpinned entry.
        ADD_FAILURE() << "no pin-state icon";
        return false;
    }
    // Leaves the origin and the search at their defaults, for tests in which just the pinned flag
    // matters.
    static PinViewState stateOf(bool pinned) {
        PinViewState state;
        state.pinned = pinned;
        return state;
    }
    /// The entries whose layout lies wholly within the canvas's view.
    int visibleEntries() {
        KaOptionCanvas* canvas = popup->getCanvas();
        const int height = canvas->GetClientSize().y;
        int count = 0;
        for (const PaintedSizerItem& item : *canvas->getSizer()) {
            const wxRect r = item.getLayoutResult().getClientBoundaries();
            // GetBottom() is the last pixel row inside the rectangle: in a view 400 high an entry
            // ending at 399 counts, one ending at 400 does not. The scroll position is left out,
            // so the count is that of a list standing at its top.
            if (item.getLayoutResult().isValid() && r.y >= 0 && r.GetBottom() < height)
                ++count;
        }
        return count;
    }

    // Both windows are given up through Destroy() in TearDown(), not through delete.
    wxFrame* board = nullptr;
    PinPopup* popup = nullptr;
    ActionCounter actions;
    // Declared after the counters: members are destroyed in reverse order, so a connection still
    // held here would go before the object it points to.
    ScopedConnections connections;
};

} // namespace

// Pushes A, B, C and then A again. The duplicate neither adds an entry nor overwrites the state,
// so the size is 3 and A stays unpinned. Popping then gives C, B and A, from the end to the front.
TEST_F(PinPopupTest, TheListIsAStackAtItsEndWithOneEntryPerItem) {
    const auto a = newText(u"A");
    const auto b = newCode(u"B");
    const auto c = newGroup(u"C");
    popup->pushPin(Pinable(a), stateOf(false));
    popup->pushPin(Pinable(b), stateOf(true));
    popup->pushPin(Pinable(c), stateOf(false));
    popup->pushPin(Pinable(a), stateOf(true));
    ASSERT_EQ(popup->size(), 3u);
    EXPECT_TRUE(popup->contains(Pinable(b)));
    EXPECT_EQ(popup->findPinable(Pinable(c)), 2u);
    EXPECT_FALSE(popup->getViewState(Pinable(a))->pinned);

    const PinPopupEntry last = popup->popPin();
    EXPECT_EQ(last.pinable, Pinable(c));
    const PinPopupEntry next = popup->popPin();
    EXPECT_EQ(next.pinable, Pinable(b));
    EXPECT_TRUE(next.viewState.pinned);
    EXPECT_EQ(popup->getPinables(), std::vector<Pinable>{Pinable(a)});
    popup->popPin();
    EXPECT_TRUE(popup->isEmpty());
    EXPECT_THROW(popup->popPin(), std::logic_error);
    // An absent item gives 0 here, the same number as the index of a first entry, so contains()
    // has to be asked to tell the two apart.
    EXPECT_EQ(popup->findPinable(Pinable(a)), 0u);
    // Emptying the list with popPin() is not reported, unlike closing the last entry by its icon.
    EXPECT_EQ(actions.lastRemoved, 0);
}

// Pushing into a hidden popup leaves the layout pending, and opening carries it out. That a scope
// has a rectangle afterwards shows that the entries were really laid out and that not just the
// flag was reset.
TEST_F(PinPopupTest, AHiddenPopupLaysOutOnlyWhenItOpens) {
    const auto a = newText(u"A");
    popup->pushPin(Pinable(a), stateOf(false));
    popup->pushPin(Pinable(newCode(u"B")), stateOf(false));
    EXPECT_TRUE(popup->isLayoutPending());
    openPopup();
    EXPECT_FALSE(popup->isLayoutPending());
    EXPECT_TRUE(entryScope(Pinable(a), PaintedEntity::CLOSE_SCOPE).has_value());
    // Shown, a change lays out at once.
    popup->pushPin(Pinable(newGroup(u"C")), stateOf(false));
    EXPECT_FALSE(popup->isLayoutPending());
}

TEST_F(PinPopupTest, TheViewStateStaysWithTheEntryAndBadItemsChangeNothing) {
    const auto text = newText(u"A");
    const Pinable item(text);
    PinViewState state;
    state.origin = DocRange(text, Range(3, 4));
    // Nothing searches in this test: the string and the mode just have to come back as they went
    // in.
    state.searchString = u"abc";
    state.searchMode = static_cast<SearchMode>(1);
    state.pinned = true;
    popup->pushPin(item, state);
    // The popup is not opened in this test. The entry and its icons exist as soon as the pin is
    // pushed, without a layout.
    EXPECT_TRUE(pinnedIcon(item));
    const std::optional<PinViewState> kept = popup->getViewState(item);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->origin.getStart(), 3);
    EXPECT_EQ(kept->searchString, u"abc");
    EXPECT_EQ(kept->searchMode, 1);
    // Overwritten: the icon stays as it was.
    popup->setViewState(item, stateOf(false));
    EXPECT_FALSE(popup->getViewState(item)->pinned);
    EXPECT_TRUE(pinnedIcon(item));

    // An item without an entry is passed over by setViewState() and replacePin(), and highlight()
    // and getViewState() return empty for it. The comparison of the list below also shows that the
    // failed replacement did not add G.
    const Pinable stranger(newCode(u"Stranger"));
    popup->setViewState(stranger, state);
    popup->replacePin(stranger, Pinable(newGroup(u"G")), state);
    EXPECT_FALSE(popup->highlight(stranger, true));
    EXPECT_FALSE(popup->getViewState(stranger));
    EXPECT_EQ(popup->removePin([](const Pinable&) { return false; }), 0u);
    EXPECT_EQ(popup->getPinables(), std::vector<Pinable>{item});

    // Replaced in place, with the new state.
    const Pinable other(newGroup(u"Other"));
    // A second entry makes the position tell: a replacement done as a removal and a push would put
    // Other at index 1, not 0.
    popup->pushPin(Pinable(newCode(u"After")), stateOf(false));
    popup->replacePin(item, other, state);
    EXPECT_EQ(popup->findPinable(other), 0u);
    EXPECT_FALSE(popup->contains(item));
    EXPECT_TRUE(popup->getViewState(other)->pinned);
    EXPECT_TRUE(pinnedIcon(other));
}

// Closing the first of two entries leaves the popup open and reports nothing. Closing the second
// empties the list, which is reported exactly once and hides the popup.
TEST_F(PinPopupTest, TheCloseIconOfTheLastEntryNotifiesOnceAndHides) {
    const Pinable first(newText(u"A"));
    const Pinable second(newCode(u"B"));
    popup->pushPin(first, stateOf(false));
    popup->pushPin(second, stateOf(false));
    openPopup();
    click(first, PaintedEntity::CLOSE_SCOPE);
    ASSERT_TRUE(waitFor([&] { return !popup->contains(first); }));
    EXPECT_EQ(actions.lastRemoved, 0);
    EXPECT_TRUE(popup->IsShown());
    click(second, PaintedEntity::CLOSE_SCOPE);
    ASSERT_TRUE(waitFor([&] { return popup->isEmpty(); }));
    // Runs what is still queued after the list became empty, so that a second notification would
    // be counted as well.
    processEvents();
    EXPECT_EQ(actions.lastRemoved, 1);
    EXPECT_FALSE(popup->IsShown());
    EXPECT_EQ(actions.selects, 0);
}

// Deletions never notify. One that leaves entries keeps the popup on the screen; the one that
// takes the last entry closes it, so that it never stands there empty.
TEST_F(PinPopupTest, RemovalsByDeletionsNeverNotify) {
    const auto text = newText(u"A");
    const auto code = newCode(u"B");
    popup->pushPin(Pinable(text), stateOf(false));
    popup->pushPin(Pinable(code), stateOf(false));
    // The title lets the test look for the window by name, apart from what the popup says of
    // itself through IsShown().
    popup->SetTitle("pin popup under test");
    openPopup();
    ASSERT_TRUE(waitFor([] { return katest::titledWindowViewable("pin popup under test"); }));
    Command::execute(DocumentCommand::createDeleteDocumentCommand(text));
    processEvents();
    EXPECT_EQ(popup->getPinables(), std::vector<Pinable>{Pinable(code)});
    EXPECT_TRUE(popup->IsShown());
    EXPECT_TRUE(katest::titledWindowViewable("pin popup under test"));
    Command::execute(CodeCommand::createDeleteCodeCommand(code));
    processEvents();
    EXPECT_TRUE(popup->isEmpty());
    EXPECT_EQ(actions.lastRemoved, 0);
    // The popup has to count as closed already here, while the window's going from the screen may
    // take further events and is waited for.
    EXPECT_FALSE(popup->isOpen());
    EXPECT_TRUE(waitFor([&] {
        return !popup->IsShown() && !katest::titledWindowViewable("pin popup under test");
    })) << "the emptied popup still shows at "
        << popup->GetSize().x << "x" << popup->GetSize().y;
}

// For each case thirteen new entries are pushed and one object is deleted by its command; the
// popup must then hold exactly the other entries, in their old order.
TEST_F(PinPopupTest, EveryDeletedItemTakesItsEntriesAndNoOthers) {
    // The deleted field picks the command further down, and gone holds the names, as given in
    // entries, that must vanish with it.
    struct Case {
        const char* name;
        const char* deleted;
        std::vector<std::string> gone;
    };
    // A cell goes when either of its two parts does, so "cell text x column" stands under both
    // text and column. The column itself is not pinned: its deletion takes just the three cells
    // made with it.
    const Case cases[] = {
        {"code", "code", {"code", "cell text2 x code"}},
        {"column code",
         "column",
         {"cell text x column", "cell group x column", "cell dialog x column"}},
        {"text", "text", {"text", "range in text", "second range in text", "cell text x column"}},
        {"group", "group", {"group", "cell group x column"}},
        {"AI dialog", "dialog", {"dialog", "cell dialog x column"}},
        {"AI meta information", "info", {"info"}},
        {"a code of another project", "foreign", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = newText(u"T");
        const auto text2 = newText(u"T2");
        const auto group = newGroup(u"G");
        const auto code = newCode(u"C");
        const auto column = newCode(u"K");
        const auto dialog = newDialog();
        const auto info = newMetaInfo(7);
        // A second project with a code of its own. Deleting that code runs the same command as for
        // the pinned one but must leave all entries alone.
        const auto other = ProjectRegistry::create();
        Command::execute(CodeCommand::createNewCodeCommand(u"Foreign", other->getRootCode()));
        // Asked for right after the command, so that it yields the code made there and not one of
        // those created above.
        const auto foreign = CodeRegistry::getRecent();
        // One range in text2 has the same numbers, 10 and 5, as a range in text. It must outlive
        // the deletion of text, which shows that the document is compared and not just the range.
        const std::vector<std::pair<std::string, Pinable>> entries = {
            {"text", Pinable(text)},
            {"text2", Pinable(text2)},
            {"group", Pinable(group)},
            {"code", Pinable(code)},
            {"range in text", Pinable(DocRange(text, Range(10, 5)))},
            {"second range in text", Pinable(DocRange(text, Range(30, 5)))},
            {"range in text2", Pinable(DocRange(text2, Range(10, 5)))},
            {"cell text x column", Pinable(cellOf(text, column))},
            {"cell group x column", Pinable(cellOf(group, column))},
            {"cell dialog x column", Pinable(cellOf(dialog, column))},
            {"cell text2 x code", Pinable(cellOf(text2, code))},
            {"dialog", Pinable(dialog)},
            {"info", Pinable(info)},
        };
        for (const auto& [name, item] : entries)
            popup->pushPin(item, stateOf(false));
        // No two of the thirteen count as the same item, or a push would have been dropped as a
        // duplicate.
        ASSERT_EQ(popup->size(), entries.size());

        const std::string deleted = c.deleted;
        if (deleted == "code")
            Command::execute(CodeCommand::createDeleteCodeCommand(code));
        else if (deleted == "column")
            Command::execute(CodeCommand::createDeleteCodeCommand(column));
        else if (deleted == "text")
            Command::execute(DocumentCommand::createDeleteDocumentCommand(text));
        else if (deleted == "group")
            Command::execute(GroupCommand::createDeleteGroupCommand(group));
        else if (deleted == "dialog")
            Command::execute(AIDialogCommand::createDeleteAIDialogCommand(dialog));
        else if (deleted == "info")
            Command::execute(MetaInfoCommand::createDeleteMetaInfoCmd(info));
        else
            Command::execute(CodeCommand::createDeleteCodeCommand(foreign));
        processEvents();

        // Filters the entries in the order they were pushed, so the comparison checks the order of
        // the survivors too. For "code", two names are gone and eleven items are expected.
        std::vector<Pinable> expected;
        for (const auto& [name, item] : entries)
            if (std::find(c.gone.begin(), c.gone.end(), name) == c.gone.end())
                expected.push_back(item);
        EXPECT_EQ(popup->getPinables(), expected);
        EXPECT_EQ(actions.lastRemoved, 0);
        // The popup is used again for the next case; entries left over would break the size check
        // there.
        popup->clear();
        ProjectRegistry::remove(other);
    }
}

// Of five codes those at the odd indices are pinned. The first is toggled to pinned and back, so
// it is unpinned again when removeUnpinned() runs, and just 1 and 3 stay.
TEST_F(PinPopupTest, ThePinStateTogglesBackAndUnpinnedEntriesGoInOrder) {
    std::vector<Pinable> items;
    for (int i = 0; i < 5; ++i) {
        items.emplace_back(newCode(u"Code " + Converter::wxstr2kastr(wxString::Format("%d", i))));
        popup->pushPin(items.back(), stateOf(i % 2 == 1));
    }
    openPopup();
    // The reference stays valid because nothing is added to the vector after the loop.
    const Pinable& toggled = items[0];
    for (bool expected : {true, false}) {
        click(toggled, PinEntityFactory::PIN_STATE_SCOPE);
        // A click changes the stored state and the icon together, whereas setViewState() changes
        // the stored state and leaves the icon.
        ASSERT_TRUE(waitFor([&] { return popup->getViewState(toggled)->pinned == expected; }));
        EXPECT_EQ(pinnedIcon(toggled), expected);
    }
    EXPECT_EQ(actions.selects, 0);
    popup->removeUnpinned();
    EXPECT_EQ(popup->getPinables(), (std::vector<Pinable>{items[1], items[3]}));
    // Two entries are left, so the popup is not closed by the removal.
    EXPECT_TRUE(popup->IsShown());
}

// Thirty entries are more than the view holds. Entry 2 lies in view, so lighting it leaves the
// scroll position at 0; entry 28 lies below and must be brought in.
TEST_F(PinPopupTest, HighlightingScrollsAHiddenEntryIntoViewAndLeavesAVisibleOne) {
    std::vector<Pinable> items;
    for (int i = 0; i < 30; ++i) {
        items.emplace_back(newCode(u"Code " + Converter::wxstr2kastr(wxString::Format("%d", i))));
        popup->pushPin(items.back(), stateOf(false));
    }
    openPopup();
    KaOptionCanvas* canvas = popup->getCanvas();
    ASSERT_EQ(canvas->getScrollPos().y, 0);
    // Lighting an entry returns its item; switching the light off, as further down, returns empty.
    EXPECT_EQ(popup->highlight(items[2], true), items[2]);
    EXPECT_EQ(canvas->getScrollPos().y, 0);
    EXPECT_TRUE(
        PinEntityFactory::findLastEntity(dynamic_cast<PaintedSizer*>(popup->findEntry(items[2])))
            ->isHighlighted());

    EXPECT_EQ(popup->highlight(items[28], true), items[28]);
    ASSERT_TRUE(waitFor([&] { return canvas->getScrollPos().y > 0; }));
    const wxRect entry =
        canvas->getSizer()->getSizerItems()[28].getLayoutResult().getClientBoundaries();
    // The entry's rectangle is in the coordinates of the whole list, so the scroll position has to
    // be added to the view. With a top of 500 and a height of 200, rows 500 to 699 are visible.
    const int top = canvas->getScrollPos().y;
    EXPECT_GE(entry.y, top);
    EXPECT_LT(entry.GetBottom(), top + canvas->GetClientSize().y);
    EXPECT_FALSE(popup->highlight(items[28], false));
    // Switching the highlight off does not scroll the list back.
    EXPECT_EQ(canvas->getScrollPos().y, top);
}

// Crosses the limit in both directions, from eight entries to nine and back. The width kept in
// fullWidth shows that the bar takes its room from the canvas and gives all of it back.
TEST_F(PinPopupTest, EightEntriesShowWithoutScrollBarNineScroll) {
    std::vector<Pinable> items;
    for (int i = 0; i < 9; ++i)
        items.emplace_back(newCode(u"Code " + Converter::wxstr2kastr(wxString::Format("%d", i))));
    for (int i = 0; i < 8; ++i)
        popup->pushPin(items[i], stateOf(false));
    openPopup();
    KaOptionCanvas* canvas = popup->getCanvas();
    EXPECT_FALSE(popup->getScrollBar()->IsShown());
    EXPECT_EQ(visibleEntries(), 8);
    const int fullWidth = canvas->GetSize().x;
    popup->pushPin(items[8], stateOf(false));
    // Pending events run before the sizes are read, after the push as after the pop below.
    processEvents();
    EXPECT_TRUE(popup->getScrollBar()->IsShown());
    // As the count disregards scrolling, this says that the view is still high enough for the
    // first eight entries once the bar is there.
    EXPECT_EQ(visibleEntries(), 8);
    EXPECT_LT(canvas->GetSize().x, fullWidth);
    // Back to eight: the bar goes and takes no room.
    popup->popPin();
    processEvents();
    EXPECT_FALSE(popup->getScrollBar()->IsShown());
    EXPECT_EQ(canvas->GetSize().x, fullWidth);
}

// Follows the last selection through the ways an entry can go: popPin() on another entry keeps it,
// removePin() on the selected one and clear() drop it. A click on a label leaves the popup open.
TEST_F(PinPopupTest, ALabelClickSelectsAndRemovalOrClearingForgetsIt) {
    const Pinable first(newText(u"A"));
    const Pinable second(newCode(u"B"));
    popup->pushPin(first, stateOf(false));
    popup->pushPin(second, stateOf(false));
    openPopup();
    click(first, PaintedEntity::BODY_SCOPE);
    ASSERT_TRUE(waitFor([&] { return actions.selects == 1; }));
    EXPECT_EQ(popup->getLastSelectedPinable(), first);
    EXPECT_TRUE(popup->IsShown());
    click(second, PaintedEntity::BODY_SCOPE);
    ASSERT_TRUE(waitFor([&] { return actions.selects == 2; }));
    EXPECT_EQ(popup->getLastSelectedPinable(), second);
    // Popping keeps the selection, removing the selected entry forgets it.
    popup->pushPin(Pinable(newGroup(u"C")), stateOf(false));
    popup->popPin();
    EXPECT_EQ(popup->getLastSelectedPinable(), second);
    popup->removePin([&](const Pinable& item) { return item == second; });
    EXPECT_FALSE(popup->getLastSelectedPinable());
    // The check before left no selection, so a new one is made for clear() to forget.
    click(first, PaintedEntity::BODY_SCOPE);
    ASSERT_TRUE(waitFor([&] { return actions.selects == 3; }));
    popup->clear();
    EXPECT_FALSE(popup->getLastSelectedPinable());
    EXPECT_TRUE(popup->isEmpty());
}

// Covers an action of the popup's own canvas before there was a click, an action of another
// canvas, and a real click on the close icon of a row the popup knows nothing of.
TEST_F(PinPopupTest, ClicksWithoutAnEntryOrOfAnotherCanvasChangeNothing) {
    const Pinable item(newText(u"A"));
    popup->pushPin(item, stateOf(false));
    // A row without user data among the entries, as no entry of the popup is.
    const auto stray = newCode(u"Stray");
    popup->getCanvas()->getSizer()->add(
        PinEntityFactory::createCodeCommentPinEntity(stray, Theme::ENTITY_DARK));
    openPopup();
    popup->reLayout();
    // No click yet, and a click reported by another canvas.
    popup->onItem(KaCanvasActionSlotData{popup->getCanvas()});
    // A child of the board, which deletes it along with its other children.
    auto* other = new KaCanvas(board, wxID_ANY, 0, "other", true);
    popup->onItem(KaCanvasActionSlotData{other});
    std::optional<wxRect> rect;
    ASSERT_TRUE(waitFor([&] {
        // entryScope() looks rows up by their item, which this one lacks, so the row is taken as
        // the last element of the sizer.
        auto* row = static_cast<PaintedSizer*>(popup->getCanvas()->getSizer()->back().getElement());
        return (rect = scopeRect(popup->getCanvas(), PaintedEntity::CLOSE_SCOPE,
                                 PinEntityFactory::findLastEntity(row)))
            .has_value();
    }));
    wxUIActionSimulator sim;
    katest::clickAt(sim, screenCentre(popup->getCanvas(), *rect));
    processEvents();
    // The stray row is still there: the sizer holds two rows while the popup's list has one item.
    EXPECT_EQ(popup->getCanvas()->getSizer()->size(), 2u);
    EXPECT_EQ(popup->getPinables(), std::vector<Pinable>{item});
    EXPECT_EQ(actions.selects, 0);
    EXPECT_EQ(actions.lastRemoved, 0);
    EXPECT_FALSE(popup->getLastSelectedPinable());
    EXPECT_TRUE(popup->IsShown());
}

// Takes a long list apart by popping, replacing, removing and clearing, checks the remaining order
// after each stage, and at the end asks that the canvas hold no discarded elements.
TEST_F(PinPopupTest, AThousandEntriesOfEveryKindLeaveNothingBehind) {
    const auto source = newText(u"Source", words(400));
    std::vector<Pinable> many;
    // The column for the cells of case 4. Case 2 sets it two steps earlier, at i = 2 for the cell
    // at i = 4 and at i = 9 for the one at i = 11, so each cell has a column of its own and none
    // is a duplicate.
    std::shared_ptr<Code> lastCode = newCode(u"Column");
    for (int i = 0; i < 1000; ++i) {
        const kastr n = Converter::wxstr2kastr(wxString::Format("%d", i));
        switch (i % 7) {
        case 0:
            many.emplace_back(newText(u"Text " + n));
            break;
        case 1:
            many.emplace_back(newGroup(u"Group " + n));
            break;
        case 2:
            lastCode = newCode(u"Code " + n);
            many.emplace_back(lastCode);
            break;
        case 3:
            // The start grows with i, which keeps the ranges distinct.
            many.emplace_back(DocRange(source, Range(i, 3)));
            break;
        case 4:
            many.emplace_back(cellOf(source, lastCode));
            break;
        case 5:
            many.emplace_back(newDialog());
            break;
        default:
            many.emplace_back(newMetaInfo(i));
            break;
        }
    }
    for (const Pinable& item : many)
        popup->pushPin(item, stateOf(false));
    ASSERT_EQ(popup->size(), 1000u);
    openPopup();
    // The index runs from 999 down to 950, the order of a stack, and leaves 950 entries.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(popup->popPin().pinable, many[999 - i]);
    const std::vector<Pinable> left = popup->getPinables();
    ASSERT_EQ(left.size(), 950u);
    // Every third entry replaced by a new item, pinned; the rest goes unpinned.
    std::vector<Pinable> kept;
    // The indices 0, 3, up to 948 make 317 replacements. Their ranges are 7 long and the pushed
    // ones 3, so none equals an entry already in the list. The items come from a copy of the list,
    // which the replacements do not disturb.
    for (std::size_t i = 0; i < left.size(); i += 3) {
        kept.emplace_back(DocRange(source, Range(static_cast<int>(i), 7)));
        popup->replacePin(left[i], kept.back(), stateOf(true));
    }
    popup->removeUnpinned();
    EXPECT_EQ(popup->getPinables(), kept);
    // A replacement by an item that waits further on leaves it one entry.
    popup->replacePin(kept[0], kept[1], stateOf(true));
    // The first item is gone and the second occurs once, which leaves 316 of the 317 entries.
    EXPECT_EQ(popup->getPinables(), std::vector<Pinable>(kept.begin() + 1, kept.end()));
    popup->clear();
    EXPECT_TRUE(popup->isEmpty());
    // Discarded elements may be freed only as events run, so the count is waited for.
    ASSERT_TRUE(waitFor([&] { return popup->getCanvas()->getGarbageSize() == 0; }));
}

// Writes two pictures for a person to look at; the test itself checks that the windows get drawn
// and that the files exist, not what they show.
TEST_F(PinPopupTest, ScreenshotsOfATestPinAndOfAPopupWithEveryKind) {
    const auto memo = newText(u"Memo", words(200));
    board->SetSizer(new wxBoxSizer(wxVERTICAL));
    TestPin* pin = TestPin::create(board, memo);
    board->GetSizer()->Add(pin, 1, wxEXPAND);
    pin->setPinned(true);
    pin->showPinPopupButton(true);
    pin->setSearchString(u"word", static_cast<SearchMode>(0));
    board->Layout();
    // The editor and the header canvas are separate windows, so both are awaited before the
    // picture is taken.
    ASSERT_TRUE(katest::waitUntilDrawn(pin->getEditor()));
    ASSERT_TRUE(katest::waitUntilDrawn(pin->getCanvas()));
    katest::saveScreenshot(pin, "pinboard-pin");

    const Items items = makeItems();
    for (const Pinable& item : items.all)
        popup->pushPin(item, stateOf(item.handlesCode()));
    openPopup();
    katest::saveScreenshot(popup, "pinboard-popup");
    EXPECT_TRUE(std::filesystem::exists(katest::artifactDir() / "pinboard-pin.png"));
    EXPECT_TRUE(std::filesystem::exists(katest::artifactDir() / "pinboard-popup.png"));
}

// The board pushes the item of its last pin in front of the popup's list when its row narrows:
// with the popup open, each pin pushed in front, at the end or swapped in is drawn where its
// entry lies, and the display shows of the list what a forced whole repaint shows.
TEST_F(PinPopupTest, EveryPinPushedIntoTheOpenPopupIsDrawn) {
    const auto first = newText(u"First text");
    popup->pushPin(Pinable(first), stateOf(false));
    openPopup();
    KaOptionCanvas* canvas = popup->getCanvas();
    // A control before the first step: the display agrees with a repaint at the start, so a later
    // difference comes from the step.
    ASSERT_TRUE(katest::showsWhatARepaintShows(canvas, "pin-popup-opened"));
    // The entry's row as the open popup shows it, against the same item shown alone in a popup
    // of its own: the same pixels (-1: the entry or its row is not there).
    const auto differingFromAlone = [&](const Pinable& item, const PinViewState& state) {
        const std::optional<wxRect> body = entryScope(item, PaintedEntity::BODY_SCOPE);
        // The row has to lie wholly in the view, as GetSubImage() needs a rectangle inside the
        // picture.
        if (!body || !wxRect(canvas->GetClientSize()).Contains(*body))
            return -1;
        // Taken before the second popup opens, so that this one cannot cover what is compared.
        const wxImage shown = katest::screenImage(canvas).GetSubImage(*body);
        auto* alone = new PinPopup(board);
        alone->pushPin(item, state);
        alone->open(wxPoint(500, 40));
        std::optional<wxRect> aloneBody;
        const bool drawn = waitFor([&] { return alone->IsShown(); }) &&
                           katest::waitUntilDrawn(alone->getCanvas()) && waitFor([&] {
                               auto* entry = dynamic_cast<PaintedSizer*>(alone->findEntry(item));
                               aloneBody = scopeRect(alone->getCanvas(), PaintedEntity::BODY_SCOPE,
                                                     PinEntityFactory::findLastEntity(entry));
                               return aloneBody.has_value();
                           }) &&
                           katest::waitForIdle();
        // Pixels are compared only if both rows have the same size. Each failure on the way gives
        // -1, which the caller's comparison with 0 rejects just like a real difference.
        const int differing =
            drawn && aloneBody->GetSize() == body->GetSize()
                ? katest::differingPixelCount(
                      shown, katest::screenImage(alone->getCanvas()).GetSubImage(*aloneBody))
                : -1;
        // Reached whether or not the waiting succeeded, so no comparison popup is left over for
        // the next step.
        alone->Destroy();
        processEvents();
        return differing;
    };
    const auto second = newCode(u"Second code");
    const auto third = newGroup(u"Third group");
    const auto fourth = newText(u"Fourth text");
    const auto swapped = newText(u"Swapped");
    // Each step changes the open list in another way and names the item it must have drawn. The
    // pinned flag has to match the state used in act, because the popup for comparison is filled
    // from it.
    const struct {
        const char* name;
        std::function<void()> act;
        Pinable drawn;
        bool pinned;
    } steps[] = {
        {"pin-popup-front-code", [&] { popup->pushPinFront(Pinable(second), stateOf(true)); },
         Pinable(second), true},
        {"pin-popup-front-group", [&] { popup->pushPinFront(Pinable(third), stateOf(false)); },
         Pinable(third), false},
        {"pin-popup-end-text", [&] { popup->pushPin(Pinable(fourth), stateOf(false)); },
         Pinable(fourth), false},
        {"pin-popup-first-replaced",
         [&] { popup->replacePin(Pinable(first), Pinable(swapped), stateOf(false)); },
         Pinable(swapped), false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // What the user sees once the program has nothing more to do.
        ASSERT_TRUE(katest::waitForIdle());
        EXPECT_TRUE(katest::showsWhatARepaintShows(canvas, step.name));
        EXPECT_EQ(differingFromAlone(step.drawn, stateOf(step.pinned)), 0) << "the entry is drawn";
        ASSERT_TRUE(popup->IsShown());
    }
    // Three pushes on top of the first text make four entries, and the replacement adds none. The
    // order is by now third, second, swapped, fourth.
    EXPECT_EQ(popup->size(), 4u);
}
