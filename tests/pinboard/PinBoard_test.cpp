// The pin board in a real frame: its row and the popup of the items the row has no room for
// through size changes, pinning again, the popup buttons and swapping, closing and clearing,
// the search over the row's pins, its lifetime as the program's pin request, and items it must
// not pin.
#include "PinboardTestSupport.h"

#include "analysis/TableData.h"
#include "commands/PassageCommand.h"
#include "common/editor_pixels.h"
#include "common/focused_window.h"
#include "common/pointer_input.h"
#include "common/screenshot.h"
#include "common/window_pixels.h"
#include "controls/KaButton.h"
#include "data/ProjectRegistry.h"
#include "editor/SearchBar.h"
#include "editor/SearchBarEditorController.h"
#include "entityrows/PaintedEntity.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/PaintedSizer.h"
#include "pinboard/PinBoard.h"
#include "pinboard/PinPopup.h"
#include "pinboard/TableSelectionPin.h"
#include "uihooks/PinRequests.h"

#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

using namespace pintest;
using katest::processEvents;
using katest::waitFor;

namespace {

class PinBoardTest : public PinboardFixture {
protected:
    void SetUp() override {
        PinboardFixture::SetUp();
        parent = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(0, 0), wxSize(400, 300));
        ASSERT_TRUE(katest::showAndWait(parent));
        board = PinBoard::getInstance(parent);
        ASSERT_TRUE(board);
        ASSERT_EQ(board->getPinWidth(), 300) << "density 1";
    }
    void TearDown() override {
        if (parent)
            parent->Destroy();
        parent = nullptr;
        board = nullptr;
        processEvents();
        ASSERT_TRUE(waitFor([] { return PinBoard::findInstance() == nullptr; }));
        PinboardFixture::TearDown();
    }
    /// Sets the board's width and waits until the board has handled the size event.
    void resizeTo(int width) {
        board->SetSize(wxSize(width, PinBoard::INITIAL_HEIGHT));
        ASSERT_TRUE(waitFor([&] {
            return board->GetSize().x == width && board->getLastSize().x == width;
        })) << "width "
            << width << ", is " << board->GetSize().x << ", last event " << board->getLastSize().x;
        processEvents();
    }
    /// Asks for the width and waits until the board has handled a size that gives the same
    /// number of places: a window manager may give a shown frame a few pixels more or less.
    void settleAtPlacesOf(int width) {
        board->SetSize(wxSize(width, PinBoard::INITIAL_HEIGHT));
        const int places = width / board->getPinWidth();
        ASSERT_TRUE(waitFor([&] {
            return board->getLastSize() == board->GetSize() && board->calcMaxPins() == places;
        })) << "width "
            << width << ", is " << board->GetSize().x;
        processEvents();
    }
    void pin(const Pinable& item, const kastr& search = u"") {
        PinRequests::get().addPinable(item, DocRange(), search, 0);
        processEvents();
    }
    std::vector<Pinable> newItems(int count) {
        std::vector<Pinable> items;
        for (int i = 0; i < count; ++i) {
            const std::string digits = std::to_string(i);
            const kastr n(digits.begin(), digits.end());
            switch (i % 3) {
            case 0:
                items.emplace_back(newText(u"T" + n));
                break;
            case 1:
                items.emplace_back(newCode(u"C" + n));
                break;
            default:
                items.emplace_back(newGroup(u"G" + n));
                break;
            }
        }
        return items;
    }
    std::size_t rowCount() const { return board->getPins().size(); }
    bool popupButtonsShown() const {
        const std::vector<Pin*> pins = board->getPins();
        return !pins.empty() && std::all_of(pins.begin(), pins.end(), [](Pin* p) {
            return p->getPinPopupButton()->IsShown();
        });
    }
    bool noPopupButtonShown() const {
        const std::vector<Pin*> pins = board->getPins();
        return std::none_of(pins.begin(), pins.end(),
                            [](Pin* p) { return p->getPinPopupButton()->IsShown(); });
    }
    void press(KaButton* button) {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetParent()->GetEventHandler()->ProcessEvent(event);
        processEvents();
    }
    /// Clicks the item's popup entry with the real pointer.
    void clickEntry(const Pinable& item, ScopeId scope = PaintedEntity::BODY_SCOPE) {
        PinPopup* popup = board->getPopup();
        std::optional<wxRect> rect;
        ASSERT_TRUE(waitFor([&] {
            auto* entry = dynamic_cast<PaintedSizer*>(popup->findEntry(item));
            if (!entry)
                return false;
            rect = scopeRect(popup->getCanvas(), scope, PinEntityFactory::findLastEntity(entry));
            return rect.has_value();
        }));
        wxUIActionSimulator sim;
        katest::clickAt(sim, scope == PaintedEntity::BODY_SCOPE
                                 ? screenLeft(popup->getCanvas(), *rect)
                                 : screenCentre(popup->getCanvas(), *rect));
        processEvents();
    }

    wxFrame* parent = nullptr;
    PinBoard* board = nullptr;
};

} // namespace

TEST_F(PinBoardTest, TheRowHoldsWhatItsWidthAllowsAndTheOrderStaysThroughEverySize) {
    const std::vector<Pinable> items = newItems(5);
    resizeTo(900);
    for (int i = 0; i < 4; ++i)
        pin(items[static_cast<std::size_t>(i)]);
    ASSERT_TRUE(waitFor([&] { return board->IsShown(); }));
    EXPECT_EQ(rowCount(), 3u);
    EXPECT_EQ(board->getPopup()->size(), 1u);
    EXPECT_TRUE(board->getPopup()->IsShown());
    EXPECT_EQ(board->getPopupAnchor(), board->getPins().back()->getPinPopupButton())
        << "the popup opens under the last pin's button";
    EXPECT_TRUE(popupButtonsShown());
    const std::vector<Pinable> order(items.begin(), items.begin() + 4);
    EXPECT_EQ(board->getAllPinables(), order);

    struct Step {
        int width;
        std::size_t pins;
        const char* what;
    };
    const Step steps[] = {
        {650, 2, "shrinking moves the third pin out"},
        {899, 2, "two places, both taken"},
        {900, 3, "a third place brings one back"},
        {300, 1, "shrinking by two pin widths moves two out"},
        {900, 2, "a widening by two widths brings back one only"},
    };
    for (const Step& step : steps) {
        resizeTo(step.width);
        EXPECT_EQ(rowCount(), step.pins) << step.what;
        EXPECT_EQ(board->getAllPinables(), order) << step.what;
        EXPECT_LE(static_cast<int>(rowCount()) * board->getPinWidth(), step.width) << step.what;
    }
    // The free place stays free: with items waiting, the next one waits too.
    pin(items[4]);
    EXPECT_EQ(rowCount(), 2u);
    EXPECT_EQ(board->getPopup()->getPinables().back(), items[4]);
}

TEST_F(PinBoardTest, PinningAgainHighlightsAndTakesTheNewViewState) {
    const std::vector<Pinable> items = newItems(4);
    resizeTo(900);
    for (const Pinable& item : items)
        pin(item);
    Pin* first = board->findPinOnBoard(items[0]);
    ASSERT_TRUE(first);
    ASSERT_TRUE(waitFor([&] { return !board->isHighlightRunning(); }));
    first->setPinned(true);

    // An item in the row: its pin flashes, takes the term and keeps its pinned flag.
    pin(items[0], u"word");
    EXPECT_TRUE(first->isHighlighted());
    EXPECT_EQ(board->getHighlighted(), items[0]);
    EXPECT_EQ(first->getViewState().searchString, u"word");
    EXPECT_TRUE(first->isPinned());
    ASSERT_TRUE(waitFor([&] { return !board->isHighlightRunning(); }));
    EXPECT_FALSE(first->isHighlighted()) << "the flash ends";
    EXPECT_FALSE(board->getHighlighted());

    // An item in the popup: its entry flashes and the popup shows; an empty term keeps the
    // entry's term.
    struct Case {
        kastr search;
        kastr expected;
    };
    const Case cases[] = {{u"term", u"term"}, {u"", u"term"}, {u"other", u"other"}};
    for (const Case& c : cases) {
        board->getPopup()->ok();
        pin(items[3], c.search);
        EXPECT_EQ(board->getHighlighted(), items[3]);
        EXPECT_TRUE(board->getPopup()->IsShown());
        EXPECT_EQ(board->getPopup()->getViewState(items[3])->searchString, c.expected);
        EXPECT_EQ(board->getPopup()->size(), 1u) << "nothing added";
        ASSERT_TRUE(waitFor([&] { return !board->isHighlightRunning(); }));
    }
}

TEST_F(PinBoardTest, PopupButtonsToggleMoveAndSwapEntriesIntoTheRow) {
    const std::vector<Pinable> items = newItems(5);
    resizeTo(900);
    for (const Pinable& item : items)
        pin(item);
    PinPopup* popup = board->getPopup();
    // As for the user, a shown popup is on the screen before the next click.
    const auto onScreen = [&] {
        return waitFor([&] { return popup->IsShown(); }) &&
               katest::waitUntilDrawn(popup->getCanvas());
    };
    ASSERT_TRUE(onScreen());
    popup->ok();
    ASSERT_TRUE(waitFor([&] { return !popup->IsShown(); }));
    std::vector<Pin*> pins = board->getPins();
    ASSERT_EQ(pins.size(), 3u);

    press(pins[0]->getPinPopupButton());
    ASSERT_TRUE(onScreen());
    EXPECT_EQ(board->getPopupOwner(), pins[0]);
    press(pins[0]->getPinPopupButton());
    EXPECT_TRUE(waitFor([&] { return !popup->IsShown(); })) << "the second click closes it";
    press(pins[0]->getPinPopupButton());
    ASSERT_TRUE(onScreen());
    press(pins[1]->getPinPopupButton());
    EXPECT_TRUE(popup->IsShown()) << "another pin's button moves it";
    EXPECT_EQ(board->getPopupOwner(), pins[1]);
    EXPECT_EQ(board->getPopupAnchor(), pins[1]->getPinPopupButton());

    // Selecting the entry of items[4] swaps it with the owner, items[1].
    pins[1]->setSearchString(u"word", SEARCH_DEFAULT);
    ASSERT_TRUE(katest::waitUntilDrawn(popup->getCanvas()));
    clickEntry(items[4]);
    ASSERT_TRUE(waitFor([&] { return board->findPinOnBoard(items[4]) != nullptr; }));
    const std::vector<Pinable> swapped = {items[0], items[4], items[2], items[3], items[1]};
    EXPECT_EQ(board->getAllPinables(), swapped);
    EXPECT_EQ(popup->getViewState(items[1])->searchString, u"word")
        << "the old pin's view state goes with its item";
    Pin* swappedIn = board->findPinOnBoard(items[4]);
    EXPECT_EQ(board->getPopupOwner(), swappedIn);
    EXPECT_EQ(board->getPopupAnchor(), swappedIn->getPinPopupButton());
    const std::vector<Editor*> editors = board->getSearchController()->getEditors();
    EXPECT_NE(std::find(editors.begin(), editors.end(), swappedIn->getEditor()), editors.end());
    EXPECT_EQ(editors.size(), 3u);

    // The close icons of the entries: the last one hides the popup and the pins' buttons.
    clickEntry(items[3], PaintedEntity::CLOSE_SCOPE);
    ASSERT_TRUE(waitFor([&] { return !popup->contains(items[3]); }));
    EXPECT_TRUE(popupButtonsShown());
    clickEntry(items[1], PaintedEntity::CLOSE_SCOPE);
    ASSERT_TRUE(waitFor([&] { return popup->isEmpty() && !popup->IsShown(); }));
    EXPECT_TRUE(waitFor([&] { return noPopupButtonShown(); }));
}

// The popup opened by its button, again and again: each time it shows at the size fitted to its
// entry, never as an empty little window (a window manager may map it at a size of its own).
TEST_F(PinBoardTest, ThePopupHoldsItsEntryInEveryOpening) {
    const std::vector<Pinable> items = newItems(4);
    resizeTo(900);
    for (const Pinable& item : items)
        pin(item);
    PinPopup* popup = board->getPopup();
    ASSERT_TRUE(waitFor([&] { return popup->IsShown(); }));
    popup->ok();
    ASSERT_TRUE(waitFor([&] { return !popup->IsShown(); }));
    const std::vector<Pin*> pins = board->getPins();
    ASSERT_FALSE(pins.empty());
    ASSERT_EQ(popup->size(), 1u);
    for (int opening = 0; opening < 200; ++opening) {
        SCOPED_TRACE(opening);
        press(pins[0]->getPinPopupButton());
        ASSERT_TRUE(waitFor([&] { return popup->IsShown(); }));
        ASSERT_TRUE(katest::waitUntilDrawn(popup->getCanvas()));
        // Shown at the fitted size once the event loop has seen it mapped.
        EXPECT_TRUE(waitFor([&] {
            const wxSize size = popup->GetSize();
            return size.x > 100 && size.y > 30 && popup->getCanvas()->GetClientSize().y > 20;
        })) << popup->GetSize().x
            << "x" << popup->GetSize().y;
        popup->ok();
        ASSERT_TRUE(waitFor([&] { return !popup->IsShown(); }));
    }
}

// Whatever takes the last waiting entry while the popup shows (the row that grows, a pin that
// leaves the row, the deletion of the entry's item) closes the popup instead of leaving it on the
// screen empty, and takes the popup buttons away; the next item that waits opens it again, with
// its entry.
TEST_F(PinBoardTest, APopupThatLosesItsLastEntryCloses) {
    struct Case {
        const char* name;
        int width; ///< the board's width afterwards
        std::function<void(const std::vector<Pinable>&)> takeLastEntry;
    };
    const Case cases[] = {
        {"the row grows by one place", 1200, [&](const std::vector<Pinable>&) { resizeTo(1200); }},
        {"a pin leaves the row", 900,
         [&](const std::vector<Pinable>& items) {
             board->findPinOnBoard(items[1])->close();
             ASSERT_TRUE(waitFor([&] { return !board->isOnBoard(items[1]); }));
         }},
        {"the waiting item is deleted", 900,
         [&](const std::vector<Pinable>& items) {
             Command::execute(DocumentCommand::createDeleteDocumentCommand(items[3].getTxt()));
             processEvents();
         }},
    };
    const std::string title = "pin popup under test";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board->clear();
        resizeTo(900);
        PinPopup* popup = board->getPopup();
        popup->SetTitle(title);
        // The fourth item (a text) waits in the popup.
        const std::vector<Pinable> items = newItems(4);
        for (const Pinable& item : items)
            pin(item);
        ASSERT_TRUE(items[3].handlesText());
        ASSERT_EQ(popup->getPinables(), std::vector<Pinable>{items[3]});
        ASSERT_TRUE(waitFor([&] { return katest::titledWindowViewable(title); }));
        ASSERT_TRUE(katest::waitUntilDrawn(popup->getCanvas()));
        ASSERT_TRUE(popupButtonsShown());

        c.takeLastEntry(items);
        EXPECT_TRUE(popup->isEmpty());
        EXPECT_EQ(rowCount(), static_cast<std::size_t>(c.width / board->getPinWidth()));
        EXPECT_TRUE(waitFor([&] {
            return !popup->IsShown() && !katest::titledWindowViewable(title);
        })) << "the emptied popup still shows at "
            << popup->GetSize().x << "x" << popup->GetSize().y;
        EXPECT_TRUE(waitFor([&] { return noPopupButtonShown(); }));

        const Pinable next(newCode(u"Next"));
        pin(next);
        ASSERT_TRUE(popup->contains(next));
        EXPECT_TRUE(waitFor([&] {
            const wxSize size = popup->GetSize();
            return katest::titledWindowViewable(title) && size.x > 100 && size.y > 30 &&
                   popup->getCanvas()->GetClientSize().y > 20;
        })) << popup->GetSize().x
            << "x" << popup->GetSize().y;
        EXPECT_TRUE(popupButtonsShown());
    }
}

TEST_F(PinBoardTest, ClosingKeepsPinnedItemsAndRefillsTheRowClearingRemovesAll) {
    const std::vector<Pinable> items = newItems(6);
    resizeTo(900);
    for (const Pinable& item : items)
        pin(item);
    ASSERT_EQ(rowCount(), 3u);
    board->findPinOnBoard(items[1])->setPinned(true);
    PinViewState kept;
    kept.pinned = true;
    board->getPopup()->setViewState(items[4], kept);
    board->getPopup()->setViewState(items[5], kept);

    struct Way {
        const char* name;
        std::function<void()> close;
    };
    const Way ways[] = {
        {"close button", [&] { press(board->getCloseButton()); }},
        {"close request", [&] { board->Close(); }},
        {"cancel", [&] { board->cancel(); }},
    };
    for (const Way& way : ways) {
        board->open();
        ASSERT_TRUE(waitFor([&] { return board->IsShown(); })) << way.name;
        settleAtPlacesOf(900);
        way.close();
        ASSERT_TRUE(waitFor([&] { return !board->IsShown(); })) << way.name;
        // The row refills from the top of the popup: the order stays.
        const std::vector<Pinable> left = {items[1], items[4], items[5]};
        EXPECT_EQ(board->getAllPinables(), left) << way.name;
        EXPECT_EQ(rowCount(), 3u) << way.name << ": refilled from the popup";
        EXPECT_TRUE(board->getPopup()->isEmpty()) << way.name;
        EXPECT_FALSE(board->getPopup()->IsShown()) << way.name;
        EXPECT_TRUE(noPopupButtonShown()) << way.name;
    }

    // Clearing: the pinned ones go too, and the message shows.
    board->open();
    pin(Pinable(newText(u"Extra")));
    ASSERT_FALSE(board->getPopup()->isEmpty());
    // As for the user, the popup is on the screen before the click on the clear button.
    ASSERT_TRUE(katest::waitUntilDrawn(board->getPopup()->getCanvas()));
    press(board->getClearButton());
    EXPECT_TRUE(board->getAllPinables().empty());
    EXPECT_TRUE(waitFor([&] { return !board->getPopup()->IsShown(); }));
    EXPECT_TRUE(board->getMessagePanel()->IsShown());
    EXPECT_FALSE(board->getPinPanel()->IsShown());
    EXPECT_FALSE(board->getClearButton()->IsShown());
    EXPECT_FALSE(board->isHighlightRunning());
    EXPECT_TRUE(board->getSearchController()->getEditors().empty());
    EXPECT_FALSE(board->getSearchBar()->IsShown());
}

// Pinned items the row has no room for wait in the popup while the board is closed; the popup
// goes with the board and comes back with its items when the board opens again.
// Under a window manager the mapping of a board opened and closed at once may arrive after the
// close, and the toolkit then marks the board shown: the board hides again, and the next opening
// shows it.
TEST_F(PinBoardTest, AMappingArrivingAfterTheCloseLeavesTheBoardClosed) {
    board->open();
    ASSERT_TRUE(waitFor([&] { return board->IsShown(); }));
    board->ok();
    ASSERT_FALSE(board->IsShown());
    // What the toolkit does when the late mapping arrives.
    board->wxWindowBase::Show(true);
    wxShowEvent mapped(board->GetId(), true);
    mapped.SetEventObject(board);
    board->HandleWindowEvent(mapped);
    ASSERT_TRUE(waitFor([&] { return !board->IsShown(); }));
    board->open();
    EXPECT_TRUE(waitFor([&] { return board->IsShownOnScreen(); }));
    EXPECT_TRUE(board->isOpen());
}

// Right after a close, the board's unmapping and its new mapping may still be on their way
// through the window manager when the next items arrive: every item that lands in the popup
// still opens it on the display, and it stays open once the item's flash has ended.
TEST_F(PinBoardTest, EveryItemThatLandsInThePopupOpensItAfterAClose) {
    resizeTo(900);
    PinPopup* popup = board->getPopup();
    const std::string title = "pin popup under test";
    popup->SetTitle(title);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        if (round == 0) {
            press(board->getCloseButton());
        } else {
            // The user's click on the close button, held as a hand holds it: the popup that
            // was open sees the press outside it.
            KaButton* close = board->getCloseButton();
            const wxPoint centre = close->GetScreenRect().GetPosition() + close->GetSize() / 2;
            wxUIActionSimulator sim;
            sim.MouseMove(centre);
            ASSERT_TRUE(waitFor([&] { return wxGetMousePosition() == centre; }));
            sim.MouseDown();
            ASSERT_TRUE(waitFor([] { return wxGetMouseState().LeftIsDown(); }));
            processEvents();
            sim.MouseUp();
            ASSERT_TRUE(waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
        }
        ASSERT_TRUE(waitFor([&] {
            return !board->IsShown() && !popup->IsShown() && !katest::titledWindowViewable(title);
        }));
        const std::vector<Pinable> items = newItems(4);
        for (std::size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(i);
            pin(items[i]);
            if (!popup->contains(items[i])) {
                // At the pace of a user: the next item comes once the board is on the screen
                // and its flash has ended (every other round), or at once.
                if (round % 2 == 0) {
                    ASSERT_TRUE(waitFor([&] {
                        return katest::titledWindowViewable(board->GetTitle().utf8_string()) &&
                               !board->isHighlightRunning();
                    }));
                }
                continue;
            }
            EXPECT_TRUE(waitFor([&] {
                return popup->IsShown() && katest::titledWindowViewable(title);
            })) << "shown "
                << popup->IsShown() << ", board shown " << board->IsShown();
            ASSERT_TRUE(waitFor(
                [&] { return !board->isHighlightRunning() && !popup->isDelayedClosePending(); }));
            processEvents();
            EXPECT_TRUE(popup->IsShown() && katest::titledWindowViewable(title))
                << "closed again after its flash";
        }
        EXPECT_EQ(popup->size(), 1u) << "the row holds three";
    }
}

TEST_F(PinBoardTest, ClosingWithPinnedItemsWaitingHidesThePopup) {
    const std::vector<Pinable> items = newItems(5);
    resizeTo(900);
    for (const Pinable& item : items)
        pin(item);
    ASSERT_EQ(rowCount(), 3u);
    for (Pin* shown : board->getPins())
        shown->setPinned(true);
    PinViewState kept;
    kept.pinned = true;
    board->getPopup()->setViewState(items[3], kept);
    board->getPopup()->setViewState(items[4], kept);
    ASSERT_TRUE(waitFor([&] { return board->getPopup()->IsShown(); }));

    // Closed in the same step as the board, not by a later turn of the event loop.
    board->ok();
    EXPECT_FALSE(board->getPopup()->IsShown());
    ASSERT_TRUE(waitFor([&] { return !board->IsShown(); }));
    EXPECT_EQ(board->getAllPinables(), items);
    EXPECT_FALSE(board->getPopup()->isEmpty());

    board->open();
    ASSERT_TRUE(waitFor([&] { return board->IsShown(); }));
    EXPECT_EQ(board->getAllPinables(), items);
    EXPECT_TRUE(popupButtonsShown());
}

TEST_F(PinBoardTest, ClearingTheRegistriesEmptiesTheBoard) {
    const std::vector<Pinable> items = newItems(4);
    resizeTo(900);
    for (const Pinable& item : items)
        pin(item);
    for (Pin* p : board->getPins())
        p->setPinned(true);
    ProjectRegistry::clearRegistries(project);
    processEvents();
    EXPECT_TRUE(board->getAllPinables().empty());
    EXPECT_TRUE(board->getMessagePanel()->IsShown());
}

TEST_F(PinBoardTest, APinThatAsksToGoLeavesAndTheRowFillsFromThePopup) {
    const std::vector<Pinable> items = newItems(5);
    resizeTo(900);
    for (const Pinable& item : items)
        pin(item);
    Pin* second = board->findPinOnBoard(items[1]);
    second->close();
    ASSERT_TRUE(waitFor([&] { return !board->isOnBoard(items[1]); }));
    const std::vector<Pinable> left = {items[0], items[2], items[3], items[4]};
    EXPECT_EQ(board->getAllPinables(), left) << "the popup's first entry takes the place";
    EXPECT_EQ(rowCount(), 3u);

    // A code deleted while it waits in the popup leaves it.
    const Pinable late(newCode(u"Late"));
    pin(late);
    ASSERT_TRUE(board->getPopup()->contains(late));
    Command::execute(CodeCommand::createDeleteCodeCommand(late.getCode()));
    processEvents();
    EXPECT_FALSE(board->containsPinable(late));
    // A group deleted while its pin is in the row: the pin asks to go, the popup refills it.
    ASSERT_TRUE(board->isOnBoard(items[2]));
    Command::execute(GroupCommand::createDeleteGroupCommand(items[2].getGrp()));
    ASSERT_TRUE(waitFor([&] { return !board->containsPinable(items[2]); }));
    const std::vector<Pinable> rest = {items[0], items[3], items[4]};
    EXPECT_EQ(board->getAllPinables(), rest);
}

TEST_F(PinBoardTest, TheSearchBarSearchesTheRowsPinsAndForgetsThemOnClear) {
    const std::vector<Pinable> items = newItems(4);
    resizeTo(900);
    for (const Pinable& item : items)
        pin(item);
    SearchBarEditorController* search = board->getSearchController();
    std::vector<Editor*> expected;
    for (Pin* p : board->getPins())
        expected.push_back(p->getEditor());
    EXPECT_EQ(search->getEditors(), expected);
    EXPECT_EQ(search->getSearchBar(), board->getSearchBar());
    Pin* last = board->getPins().back();
    const Pinable lastItem = last->getPinable(); // the pin goes with its removal
    last->close();
    ASSERT_TRUE(waitFor([&] { return !board->isOnBoard(lastItem); }));
    expected.clear();
    for (Pin* p : board->getPins())
        expected.push_back(p->getEditor());
    EXPECT_EQ(search->getEditors(), expected) << "removed out, restored in";
    board->clear();
    EXPECT_TRUE(search->getEditors().empty());
    EXPECT_FALSE(board->getSearchBar()->IsShown());
}

TEST_F(PinBoardTest, ATermInTheBarMarksAllPinsOfTheRowAndTheOneSwappedIn) {
    const std::vector<Pinable> items = newItems(4);
    resizeTo(900);
    for (const Pinable& item : items)
        pin(item);
    SearchBar* bar = board->getSearchBar();
    bar->Show(true);
    ASSERT_TRUE(waitFor([&] { return bar->IsShown(); }));
    bar->setData(SearchBarData{u"word", 0});
    processEvents();
    for (Pin* p : board->getPins())
        EXPECT_EQ(p->getViewState().searchString, u"word") << "every pin of the row";
    EXPECT_EQ(board->getPopup()->getViewState(items[3])->searchString, u"")
        << "a waiting item has no editor";

    // The entry swapped in takes the bar's term.
    ASSERT_TRUE(katest::waitUntilDrawn(board->getPopup()->getCanvas()));
    board->getPopup()->ok();
    ASSERT_TRUE(waitFor([&] { return !board->getPopup()->IsShown(); }));
    press(board->getPins()[0]->getPinPopupButton());
    ASSERT_TRUE(waitFor([&] { return board->getPopup()->IsShown(); }));
    ASSERT_TRUE(katest::waitUntilDrawn(board->getPopup()->getCanvas()));
    clickEntry(items[3]);
    ASSERT_TRUE(waitFor([&] { return board->isOnBoard(items[3]); }));
    EXPECT_EQ(board->findPinOnBoard(items[3])->getViewState().searchString, u"word");
    EXPECT_EQ(board->getPopup()->getViewState(items[0])->searchString, u"word")
        << "the pin swapped out keeps its view state in the popup";
}

// A cell of the analysis table is pinned as a pin of its own count: the cell's codings show,
// and pinning the same cell again adds no second pin.
TEST_F(PinBoardTest, ACellOfTheTableIsPinnedWithItsCount) {
    const auto text = newText(u"Cell");
    const auto code = newCode(u"Counted");
    PassageCommand::executeNewCoding(text, Range(0, 5), code);
    TableFilterData filter;
    filter.setTexts(std::vector<std::shared_ptr<Text>>{text});
    filter.setCodes(std::vector<std::shared_ptr<Code>>{code});
    const Pinable cell(TableCell(Calculation::FREQUENCY_ABSOLUTE, text, code, filter));
    for (int round = 0; round < 2; ++round) {
        pin(cell);
        ASSERT_EQ(rowCount(), 1u) << round;
        auto* shown = dynamic_cast<TableSelectionPin*>(board->getPins().front());
        ASSERT_NE(shown, nullptr) << round;
        EXPECT_TRUE(waitFor([&] { return !shown->getEditor()->getData().empty(); })) << round;
    }
    EXPECT_TRUE(board->IsShown());
}

// The project's memo code and AI memo code belong to it outside the code registry: they are
// pinned as its other codes are (the all-memos and AI impulses rows and the comment rows of
// the code assignment popup pin them), and so is a table cell of their columns; those of
// another project are not.
TEST_F(PinBoardTest, TheProjectsMemoCodesArePinnedLikeItsCodes) {
    resizeTo(900);
    const auto text = newText(u"Memos");
    const std::shared_ptr<Code> memo = project->getMemoCode();
    const std::shared_ptr<Code> aiMemo = project->getAIMemoCode();
    ASSERT_TRUE(memo && aiMemo);
    TableFilterData filter;
    filter.setTexts(std::vector<std::shared_ptr<Text>>{text});
    filter.setCodes(std::vector<std::shared_ptr<Code>>{memo});
    const std::vector<Pinable> items = {
        Pinable(memo), Pinable(aiMemo),
        Pinable(TableCell(Calculation::FREQUENCY_ABSOLUTE, text, memo, filter))};
    for (const Pinable& item : items)
        pin(item);
    EXPECT_EQ(board->getAllPinables(), items);
    for (const Pinable& item : items)
        EXPECT_TRUE(board->isOnBoard(item));

    const auto other = ProjectRegistry::create();
    ASSERT_TRUE(other->getMemoCode());
    pin(Pinable(other->getMemoCode()));
    EXPECT_EQ(board->getAllPinables(), items) << "another project's memo code";
    ProjectRegistry::remove(other);
}

TEST_F(PinBoardTest, ItemsItMustNotPinChangeNothing) {
    const auto other = ProjectRegistry::create();
    Command::execute(
        DocumentCommand::createNewTextCommand(u"Other", words(10), {0}, nullptr, other));
    const auto foreign = DocumentRegistry::getAllTexts(other).back();
    const auto deleted = newCode(u"Gone");
    Command::execute(CodeCommand::createDeleteCodeCommand(deleted));
    const Pinable bad[] = {
        Pinable(foreign),
        Pinable(deleted),
        Pinable(DocRange(nullptr, Range(0, 3))),
        Pinable(DocRange(DocumentRegistry::getNullDocument(), Range(0, 3))),
    };
    for (const Pinable& item : bad)
        pin(item);
    EXPECT_TRUE(board->getAllPinables().empty());
    EXPECT_FALSE(board->IsShown());
    // Events of windows that are no pins of the row.
    wxButton stray(parent, Pin::PIN_POPUP_BUTTON_ID, "x");
    wxCommandEvent popupClick(wxEVT_BUTTON, Pin::PIN_POPUP_BUTTON_ID);
    popupClick.SetEventObject(&stray);
    board->GetEventHandler()->ProcessEvent(popupClick);
    wxCommandEvent removal(PIN_CLOSE_REQUEST, Pin::CLOSE_REQUEST_ID);
    removal.SetEventObject(&stray);
    board->GetEventHandler()->ProcessEvent(removal);
    EXPECT_FALSE(board->getPopup()->IsShown());
    EXPECT_TRUE(board->getAllPinables().empty());
    ProjectRegistry::remove(other);
}

TEST_F(PinBoardTest, TheBoardDiesWithItsParentAndTheRequestFollows) {
    const std::vector<Pinable> items = newItems(4);
    resizeTo(900);
    for (const Pinable& item : items)
        pin(item);
    ASSERT_TRUE(PinRequests::isInstalled());
    parent->Destroy();
    parent = nullptr;
    board = nullptr;
    ASSERT_TRUE(waitFor([] { return PinBoard::findInstance() == nullptr; }));
    EXPECT_FALSE(PinRequests::isInstalled());
    EXPECT_EQ(PinBoard::getInstance(nullptr), nullptr) << "no parent, no board";
    pin(items[0]);

    parent = new wxFrame(nullptr, wxID_ANY, "second", wxPoint(0, 0), wxSize(400, 300));
    ASSERT_TRUE(katest::showAndWait(parent));
    board = PinBoard::getInstance(parent);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->GetParent(), parent);
    EXPECT_TRUE(PinRequests::isInstalled());
    pin(items[1]);
    EXPECT_TRUE(board->isOnBoard(items[1]));
    EXPECT_EQ(PinBoard::getInstance(nullptr), board);
}

TEST_F(PinBoardTest, ANewPinShowsItsHighlightInItsFirstFrame) {
    resizeTo(900);
    const Pinable item(newText(u"Flash"));
    pin(item);
    Pin* p = board->findPinOnBoard(item);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isHighlighted()) << "highlighted before any paint";
    ASSERT_TRUE(katest::waitUntilDrawn(p->getCanvas()));
    katest::saveScreenshot(board, "pinboard-first-frame");
}

TEST_F(PinBoardTest, ScreenshotOfThreePinsAndTheOpenPopup) {
    const std::vector<Pinable> items = newItems(6);
    resizeTo(900);
    for (const Pinable& item : items)
        pin(item);
    ASSERT_TRUE(waitFor([&] { return !board->isHighlightRunning(); }));
    ASSERT_TRUE(waitFor([&] { return board->getPopup()->IsShown(); }));
    ASSERT_TRUE(katest::waitUntilDrawn(board->getPopup()->getCanvas()));
    EXPECT_EQ(rowCount(), 3u);
    katest::saveScreenshot(board, "pinboard-three-pins");
    katest::saveScreenshot(board->getPopup(), "pinboard-board-popup");
}

// The board shows what it holds after every step: a pin, a full row, pins that overflow into
// the popup, a narrower and a wider board, a swap from the popup, the close and the opening
// again. After each step the row and the popup hold the items in their order, each pin's editor
// shows its item, and once the event loop has gone idle the display shows of the board, of every
// pin's editor and of the open popup what a forced whole repaint shows.
TEST_F(PinBoardTest, TheBoardShowsWhatItHoldsAfterEveryStep) {
    const std::vector<Pinable> items = newItems(5);
    resizeTo(900);
    PinPopup* popup = board->getPopup();
    const auto in = [&](std::initializer_list<int> indexes) {
        std::vector<Pinable> out;
        for (int i : indexes)
            out.push_back(items[static_cast<std::size_t>(i)]);
        return out;
    };
    const auto orderOf = [&](const std::vector<Pinable>& shown) {
        std::string out;
        for (const Pinable& item : shown)
            out += std::to_string(std::find(items.begin(), items.end(), item) - items.begin());
        return out;
    };
    const struct {
        const char* name;
        std::function<void()> act;
        std::vector<Pinable> row;
        std::vector<Pinable> waiting;
    } steps[] = {
        {"pin-board-one-pin", [&] { pin(items[0]); }, in({0}), {}},
        {"pin-board-row-full",
         [&] {
             pin(items[1]);
             pin(items[2]);
         },
         in({0, 1, 2}),
         {}},
        {"pin-board-overflow",
         [&] {
             pin(items[3]);
             pin(items[4]);
         },
         in({0, 1, 2}), in({3, 4})},
        {"pin-board-narrower", [&] { resizeTo(650); }, in({0, 1}), in({2, 3, 4})},
        {"pin-board-wider", [&] { resizeTo(900); }, in({0, 1, 2}), in({3, 4})},
        {"pin-board-swapped",
         [&] {
             // As the user does: the popup closed, then opened under the second pin's button.
             popup->ok();
             ASSERT_TRUE(waitFor([&] { return !popup->IsShown(); }));
             press(board->findPinOnBoard(items[1])->getPinPopupButton());
             ASSERT_TRUE(waitFor([&] { return popup->IsShown(); }));
             ASSERT_TRUE(katest::waitUntilDrawn(popup->getCanvas()));
             clickEntry(items[4]);
         },
         in({0, 4, 2}), in({3, 1})},
        {"pin-board-closed", [&] { press(board->getCloseButton()); }, {}, {}},
        {"pin-board-open-again", [&] { pin(items[2]); }, in({2}), {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        const bool open = !step.row.empty();
        ASSERT_TRUE(waitFor([&] {
            std::vector<Pinable> row;
            for (Pin* p : board->getPins())
                row.push_back(p->getPinable());
            // A new pin's flash has ended: the board stands still.
            return board->IsShown() == open && !board->isHighlightRunning() && row == step.row &&
                   popup->getPinables() == step.waiting &&
                   popup->IsShown() == !step.waiting.empty();
        })) << "shown "
            << board->IsShown() << ", " << board->getPins().size() << " pins, "
            << popup->getPinables().size() << " waiting, popup shown " << popup->IsShown()
            << ", order " << orderOf(board->getAllPinables());
        if (!open)
            continue;
        for (Pin* p : board->getPins()) {
            if (p->getEditor()) {
                EXPECT_TRUE(katest::editorShowsWhatItHolds(p->getEditor(), step.name));
            }
        }
        EXPECT_TRUE(katest::showsWhatARepaintShows(board, step.name));
        if (popup->IsShown()) {
            ASSERT_TRUE(katest::waitUntilDrawn(popup->getCanvas()));
            EXPECT_TRUE(katest::showsWhatARepaintShows(popup->getCanvas(),
                                                       std::string(step.name) + "-popup"));
        }
    }
}
