// The pin entries of the composed main window with its real pin board: the code manager's pin
// buttons on its row, memo-code and AI-memo-code tool bars and its menu item, the code
// assignment popup's pin button, a quote click in the selection view, a value cell of the
// analysis table and the open-search key in a pin's editor; each used with the pointer or the
// keyboard as the user uses it, the item then on the board and highlighted, and the entry no
// longer offered once the board is gone.

#include "main_frame_fixture.h"

#include "../managers/ManagerTestSupport.h"

#include "analysis/FilterData.h"
#include "analysis/Pinable.h"
#include "analysis/TableCell.h"
#include "commands/PassageCommand.h"
#include "common/pointer_input.h"
#include "common/window_pixels.h"
#include "controls/KaTextCtrl.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocRange.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Text.h"
#include "dialogs/KaMenuPopup.h"
#include "editor/CodeAssignmentDlg.h"
#include "editor/Editor.h"
#include "editor/SearchBar.h"
#include "editor/SearchBarToolBarController.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "filters/SelectiveFilter.h"
#include "gui/InnerScope.h"
#include "managers/CodeManager.h"
#include "managers/TextManager.h"
#include "pgf/KaCanvas.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/KaOptionPanel.h"
#include "pgf/PaintedCell.h"
#include "pinboard/Pin.h"
#include "pinboard/PinBoard.h"
#include "pinboard/PinPopup.h"
#include "preferences/PreferenceDlg.h"
#include "prefs/FeatureController.h"
#include "prefs/GlobalSwitch.h"
#include "uihooks/PinRequests.h"
#include "uihooks/UiHook.h"
#include "utils/Converter.h"
#include "views/SelectiveViewArea.h"
#include "views/Table.h"
#include "views/TableAction.h"
#include "views/TableViewArea.h"
#include "views/TextViewArea.h"
#include "views/ViewIds.h"
#include "views/ViewPanelArea.h"
#include "views/ViewSelector.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace apptest;

namespace {

/// Stands in front of the board's own request and passes each request on to it; right after the
/// board took one it notes whether the item then is on the board (row or popup) and the one its
/// highlight shows, which a slow turn of the event loop could otherwise let pass unseen.
class WatchedBoard : public PinRequests {
public:
    struct Seen {
        Pinable item;
        DocRange origin;
        kastr search;
        int mode = -1;
        bool onBoard = false;
        bool highlighted = false;
        bool boardShown = false;
    };
    explicit WatchedBoard(PinBoard* board)
        : board(board), boardRequest(PinRequests::install(this)) {}
    ~WatchedBoard() override { PinRequests::install(boardRequest); }
    WatchedBoard(const WatchedBoard&) = delete;
    WatchedBoard& operator=(const WatchedBoard&) = delete;

    void addPinable(const Pinable& item, const DocRange& origin, const kastr& search,
                    int mode) override {
        if (boardRequest)
            boardRequest->addPinable(item, origin, search, mode);
        const std::optional<Pinable>& shown = board->getHighlighted();
        seen.push_back({item, origin, search, mode, board->containsPinable(item),
                        shown && *shown == item && board->isHighlightRunning(), board->IsShown()});
    }

    PinBoard* board;
    PinRequests* boardRequest;
    std::vector<Seen> seen;
};

class MainFramePinEntriesTest : public MainFrameFixture {
protected:
    void SetUp() override {
        MainFrameFixture::SetUp();
        frame->SetPosition(wxPoint(0, 0));
        frame->SetSize(1400, 900);
        // The fixture's status line stands at the frame's top left, over the text manager.
        status->Hide();
        // The fixture's media files are not there: the player's notice is answered.
        answerer = std::make_unique<BoxAnswerer>(wxID_OK);
        openFixture(folder / "pins" / "pins.kaproject");
        katest::processEvents();
        // The code manager shows in the analysis mode; a mode switched is switched back.
        previousMode = modes()->getMode();
        switchedMode = previousMode != ANALYSIS;
        if (switchedMode) {
            analysisWasEnabled = modes()->isModeEnabled(ANALYSIS);
            modes()->enabledMode(ANALYSIS);
            modes()->setMode(ANALYSIS);
        }
        katest::processEvents();
        project = Project::getActiveProject();
        texts = DocumentRegistry::getAllTexts(project);
        ASSERT_FALSE(texts.empty());
        for (const std::shared_ptr<Code>& candidate : project->getRootCode()->getDescendants())
            codes.push_back(candidate);
        ASSERT_GE(codes.size(), 2u);
        board = frame->getPinBoard();
        ASSERT_TRUE(board);
        ASSERT_TRUE(PinRequests::isInstalled());
    }
    void TearDown() override {
        wxUIActionSimulator().MouseUp();
        MainFrameFixture::TearDown();
        if (switchedMode) {
            modes()->setMode(previousMode);
            if (!analysisWasEnabled)
                modes()->disabledMode(ANALYSIS);
        }
        answerer.reset();
    }
    static GlobalSwitch* modes() { return GlobalSwitch::getInstance(); }
    CodeManager* codeManager() const { return frame->getCodeManager(); }

    /// The board of the window ends (as with its window) while the window stays.
    void endTheBoard() {
        wxWeakRef<wxWindow> gone(board);
        board->Destroy();
        board = nullptr;
        ASSERT_TRUE(katest::waitFor([&] { return !gone; }));
        ASSERT_FALSE(PinRequests::isInstalled());
        ASSERT_FALSE(frame->getPinBoard());
    }
    /// Closes a shown board, as its close button does, so that it covers nothing of the window.
    void closeBoard() {
        if (!board)
            return;
        struct Openings {
            SlotResult onOpen(KaDialogActionSlotData) {
                ++count;
                return SlotResult::NEXT_SLOT;
            }
            int count = 0;
            ScopedConnections connections;
        } openings;
        openings.connections +=
            board->connectKaDialogAction(KaDialogAction::OPEN, &Openings::onOpen, &openings);
        if (board->IsShown())
            board->ok();
        ASSERT_TRUE(katest::waitFor([&] { return !board->IsShown(); }))
            << "opened again " << openings.count << " times, " << board->getPins().size()
            << " pins, popup shown " << board->getPopup()->IsShown();
    }
    /// The one request the watch saw, for the item it names in failures.
    static void expectPinnedAndHighlighted(const WatchedBoard& watch, const Pinable& item) {
        ASSERT_EQ(watch.seen.size(), 1u) << "one request";
        const WatchedBoard::Seen& seen = watch.seen.front();
        EXPECT_EQ(seen.item, item);
        EXPECT_TRUE(seen.onBoard) << "on the board";
        EXPECT_TRUE(seen.highlighted) << "and highlighted";
        EXPECT_TRUE(seen.boardShown) << "the board opens";
    }
    /// Moves the pointer to the screen point from beside it, so that the window sees a move.
    static void moveTo(const wxPoint& screen) {
        wxUIActionSimulator sim;
        sim.MouseMove(screen + wxPoint(0, 3));
        ASSERT_TRUE(
            katest::waitFor([&] { return wxGetMousePosition() == screen + wxPoint(0, 3); }));
        sim.MouseMove(screen);
        ASSERT_TRUE(katest::waitFor([&] { return wxGetMousePosition() == screen; }));
        katest::processEvents();
    }
    /// The scene scope of the painted element with the scope id on the canvas.
    static std::optional<PaintedScope> scopeOfPainted(KaCanvas* canvas, const Painted* painted,
                                                      ScopeId id) {
        for (const PaintedScope& scope : canvas->getPaintedPanel()->getTreeScopes())
            if (scope.getReference().getPainted() == painted && scope.getId() == id)
                return scope;
        return std::nullopt;
    }
    /// The scope of the id that a click finds along the middle line of the rectangle.
    static std::optional<PaintedScope> clickScopeAlong(KaCanvas* canvas, const wxRect& r,
                                                       ScopeId id) {
        std::vector<PaintedScope> found;
        for (int x = r.GetRight(); x > r.x; x -= 2) {
            found.clear();
            canvas->findScopesByClickOrder(wxPoint(x, r.y + r.height / 2), found);
            for (const PaintedScope& scope : found)
                if (scope.getId() == id)
                    return scope;
        }
        return std::nullopt;
    }

    std::unique_ptr<BoxAnswerer> answerer;
    GlobalMode previousMode = TRANSCRIPTION;
    bool switchedMode = false;
    bool analysisWasEnabled = true;
    std::shared_ptr<Project> project;
    std::vector<std::shared_ptr<Text>> texts;
    std::vector<std::shared_ptr<Code>> codes;
    PinBoard* board = nullptr;
};

} // namespace

// The code manager's entries: the pin button of the bar over a code's row, of the all-memos
// row's bar and of the AI impulses row's bar, the menu's "Comment" item, and the manager's own
// call; without the board the row bars' pin buttons are disabled, the special rows' bars (whose
// one button pins) do not come, and the menu item is hidden.
TEST_F(MainFramePinEntriesTest, TheCodeManagersEntriesPinTheirCodeOnTheBoard) {
    FeatureController* features = FeatureController::getInstance();
    const auto aiRowShown = [features] {
        return features->isFeatureEnabled(FeatureId::AI_IMPULSE_READ) ||
               features->isFeatureEnabled(FeatureId::AI_IMPULSE_CREATE);
    };
    // The AI impulses row shows with the impulse features; the override goes back at the end.
    const bool overridden = !aiRowShown();
    if (overridden)
        features->toggleTestOverride(FeatureId::AI_IMPULSE_READ);
    const std::shared_ptr<void> restore(nullptr, [features, overridden](void*) {
        if (overridden)
            features->toggleTestOverride(FeatureId::AI_IMPULSE_READ);
    });
    CodeManager* manager = codeManager();
    ASSERT_TRUE(manager && manager->IsShownOnScreen());
    ASSERT_TRUE(katest::waitFor([&] { return manager->getAIMemoCodeCanvas()->IsShownOnScreen(); }));
    katest::processEvents();

    const std::shared_ptr<Code> rowCode = codes[0];
    const std::shared_ptr<Code> menuCode = codes[1];
    const auto rowOf = [manager](const std::shared_ptr<Code>& code) {
        return mgrtest::scopeOf(manager->getCanvas(), code->getId(), Manager::FULL_ELEMENT_SCOPE);
    };
    ASSERT_TRUE(rowOf(rowCode) && rowOf(menuCode)) << "both codes have rows";
    const auto menuItemShown = [manager] {
        for (LayoutSupport* entry : manager->getCodeMenu()->getEntries())
            if (entry->getBusinessId() == CodeManager::ID_COMMENT)
                return entry->isDisplayed();
        return false;
    };
    // The menu opened by the pointer through the row bar's menu button.
    const auto openMenu = [&](const std::shared_ptr<Code>& code) {
        const auto button = mgrtest::hoverBarButton(manager->getCanvas(), *rowOf(code),
                                                    manager->getToolBar(), Manager::MENU_SCOPE);
        ASSERT_TRUE(button) << "no menu button";
        mgrtest::clickScope(manager->getCanvas(), *button);
        ASSERT_TRUE(katest::waitFor([manager] { return manager->getCodeMenu()->IsShown(); }));
        ASSERT_TRUE(katest::waitUntilDrawn(manager->getCodeMenu()->getOptionPanel()->getCanvas()));
    };
    const auto closeMenu = [manager] {
        if (manager->getCodeMenu()->IsShown())
            manager->getCodeMenu()->cancel();
        ASSERT_TRUE(katest::waitFor([manager] { return !manager->getCodeMenu()->IsShown(); }));
    };
    // A special row's bar: hovered, its pin button found and clicked.
    const auto pinSpecial = [](KaCanvas* canvas, const std::shared_ptr<Code>& code,
                               PaintedToolBar* bar) {
        const auto row = mgrtest::scopeOf(canvas, code->getId(), Manager::FULL_ELEMENT_SCOPE);
        ASSERT_TRUE(row) << "no special row";
        const auto pin = mgrtest::hoverBarButton(canvas, *row, bar, Manager::PIN_SCOPE);
        ASSERT_TRUE(pin) << "no pin button on the special row's bar";
        mgrtest::clickScope(canvas, *pin);
    };

    struct Case {
        const char* label;
        std::function<void()> pin;
        std::shared_ptr<Code> pinned;
    };
    const std::vector<Case> cases = {
        {"the row bar's pin button",
         [&] {
             const auto pin = mgrtest::hoverBarButton(manager->getCanvas(), *rowOf(rowCode),
                                                      manager->getToolBar(), Manager::PIN_SCOPE);
             ASSERT_TRUE(pin);
             EXPECT_TRUE(mgrtest::barButtonEnabled(manager->getToolBar(), Manager::PIN_SCOPE));
             mgrtest::clickScope(manager->getCanvas(), *pin);
         },
         rowCode},
        {"the all-memos row's pin button",
         [&] {
             pinSpecial(manager->getMemoCodeCanvas(), project->getMemoCode(),
                        manager->getMemoCodeToolBar());
         },
         project->getMemoCode()},
        {"the AI impulses row's pin button",
         [&] {
             pinSpecial(manager->getAIMemoCodeCanvas(), project->getAIMemoCode(),
                        manager->getAIMemoCodeToolBar());
         },
         project->getAIMemoCode()},
        {"the menu's comment item",
         [&] {
             openMenu(menuCode);
             ASSERT_TRUE(menuItemShown()) << "offered while the board is there";
             KaCanvas* menuCanvas = manager->getCodeMenu()->getOptionPanel()->getCanvas();
             const auto item = mgrtest::scopeOf(menuCanvas, CodeManager::ID_COMMENT, FULL_SCOPE_ID);
             ASSERT_TRUE(item) << "no row for the item";
             mgrtest::clickScope(menuCanvas, *item);
         },
         menuCode},
        {"the manager's own call", [&] { manager->addAsPin(rowCode); }, rowCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(c.pinned);
        closeBoard();
        WatchedBoard watch(board);
        c.pin();
        ASSERT_TRUE(katest::waitFor([&] { return !watch.seen.empty(); })) << "nothing pinned";
        katest::processEvents();
        expectPinnedAndHighlighted(watch, Pinable(c.pinned));
        const WatchedBoard::Seen& seen = watch.seen.front();
        EXPECT_TRUE(isNullDocument(seen.origin.getDocument().get())) << "no origin";
        EXPECT_TRUE(seen.search.empty());
        EXPECT_EQ(seen.mode, 0);
        EXPECT_TRUE(board->isOnBoard(Pinable(c.pinned)))
            << "a board with room shows the code in its row";
        closeMenu();
    }
    closeBoard();

    // Without the board.
    endTheBoard();
    ASSERT_TRUE(mgrtest::hoverBarButton(manager->getCanvas(), *rowOf(rowCode),
                                        manager->getToolBar(), Manager::MENU_SCOPE))
        << "the row bar still comes";
    EXPECT_FALSE(mgrtest::barButtonEnabled(manager->getToolBar(), Manager::PIN_SCOPE));
    openMenu(menuCode);
    EXPECT_FALSE(menuItemShown());
    closeMenu();
    struct Special {
        const char* label;
        KaCanvas* canvas;
        std::shared_ptr<Code> code;
        PaintedToolBar* bar;
    };
    for (const Special& s : {Special{"all memos", manager->getMemoCodeCanvas(),
                                     project->getMemoCode(), manager->getMemoCodeToolBar()},
                             Special{"AI impulses", manager->getAIMemoCodeCanvas(),
                                     project->getAIMemoCode(), manager->getAIMemoCodeToolBar()}}) {
        SCOPED_TRACE(s.label);
        const auto row = mgrtest::scopeOf(s.canvas, s.code->getId(), Manager::FULL_ELEMENT_SCOPE);
        ASSERT_TRUE(row);
        wxUIActionSimulator().MouseMove(s.canvas->GetScreenRect().GetBottomRight() +
                                        wxPoint(40, 40));
        katest::processEvents();
        struct Entered {
            SlotResult onEntered(KaCanvasActionSlotData) {
                ++count;
                return SlotResult::NEXT_SLOT;
            }
            int count = 0;
            ScopedConnections connections;
        } entered;
        entered.connections += s.canvas->connectKaCanvasAction(KaCanvasAction::PAINTED_ENTERED,
                                                               &Entered::onEntered, &entered);
        moveTo(mgrtest::screenCentre(s.canvas, row->getRect()));
        ASSERT_TRUE(katest::waitFor([&] { return entered.count > 0; }))
            << "the pointer entered the row";
        katest::processEvents();
        EXPECT_FALSE(s.bar->isEnabled()) << "no bar whose one button pins";
    }
}

// A click on the pin button of a row of the code assignment popup of the text view pins the
// row's code: a coding's code, for a comment the memo code, for an AI comment the AI memo code;
// without the board that button is disabled.
TEST_F(MainFramePinEntriesTest, TheCodeAssignmentPopupsPinButtonPinsTheRowsCode) {
    auto* view = dynamic_cast<TextViewArea*>(frame->getViewPanelArea()->getView(TEXT_VIEW_ID));
    ASSERT_NE(view, nullptr);
    Editor* editor = view->getEditor();
    ASSERT_TRUE(katest::waitFor([&] {
        frame->getViewSelector()->setSelectedView(TEXT_VIEW_ID);
        katest::processEvents();
        return editor->IsShownOnScreen() && editor->getModel().getStartBlock() != nullptr;
    }));
    const auto text =
        std::dynamic_pointer_cast<Text>(editor->getModel().getStartBlock()->getDocument());
    ASSERT_TRUE(text);
    ASSERT_GE(text->getContentLength(), 12);
    // A code of its own, a comment and an AI comment on one stretch of the shown text.
    const std::shared_ptr<Code> code = std::make_shared<Code>(u"Pinned from the popup", project);
    CodeRegistry::insert(code);
    const std::shared_ptr<Passage> coding =
        PassageCommand::executeNewCoding(text, Range(2, 6), code);
    const std::shared_ptr<Passage> comment = PassageCommand::executeNewComment(text, Range(2, 6));
    const std::shared_ptr<Passage> aiComment =
        PassageCommand::executeNewAIComment(text, Range(2, 4));
    ASSERT_TRUE(coding && comment && aiComment);
    ASSERT_TRUE(project->getMemoCode() && project->getAIMemoCode());
    CodeAssignmentDlg* popup = editor->getCodeAssignmentPopup();
    ASSERT_TRUE(popup);

    // The popup opened by a click into the underline lanes below the stretch, the pointer over
    // the passage's row; the row's rectangle, or none.
    const auto openAndHover =
        [&](const std::shared_ptr<Passage>& passage) -> std::optional<wxRect> {
        editor->Refresh(false);
        katest::processEvents();
        EditorModel& model = editor->getModel();
        model.clearSelections();
        const int position = 3;
        Block* block = Block::getBlockOnPos(position, text.get(), model.getStartBlock());
        if (!block)
            return std::nullopt;
        const CoreRect r = block->getCaretRectOn(position);
        const CorePoint origin = model.getBlockOrigin(block);
        const wxPoint band(origin.x + r.x + 3,
                           origin.y + r.y + r.height + 1 - model.getScrollPosition());
        wxUIActionSimulator sim;
        katest::clickAt(sim, editor->ClientToScreen(band));
        if (!katest::waitFor([&] { return popup->IsShown(); }) ||
            !katest::waitUntilDrawn(popup->getCanvas()))
            return std::nullopt;
        const auto row =
            scopeOfPainted(popup->getCanvas(), popup->findRow(passage.get()), FULL_SCOPE_ID);
        if (!row)
            return std::nullopt;
        moveTo(mgrtest::screenCentre(popup->getCanvas(), row->getRect()));
        if (!katest::waitFor([&] { return popup->getMouseOverSelection() == passage; }))
            return std::nullopt;
        katest::processEvents();
        return row->getRect();
    };

    struct Case {
        const char* label;
        std::shared_ptr<Passage> passage;
        std::shared_ptr<Code> pinned;
    };
    const std::vector<Case> cases = {
        {"coding", coding, code},
        {"comment", comment, project->getMemoCode()},
        {"AI comment", aiComment, project->getAIMemoCode()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WatchedBoard watch(board);
        const auto row = openAndHover(c.passage);
        ASSERT_TRUE(row) << "the popup with the passage's row under the pointer";
        const auto pin = clickScopeAlong(popup->getCanvas(), *row, CodeAssignmentDlg::PIN_SCOPE);
        ASSERT_TRUE(pin) << "the row's pin button";
        EXPECT_TRUE(mgrtest::barButtonEnabled(popup->getToolBar(), CodeAssignmentDlg::PIN_SCOPE));
        mgrtest::clickScope(popup->getCanvas(), *pin);
        ASSERT_TRUE(katest::waitFor([&] { return !watch.seen.empty(); })) << "nothing pinned";
        expectPinnedAndHighlighted(watch, Pinable(c.pinned));
        EXPECT_TRUE(isNullDocument(watch.seen.front().origin.getDocument().get()));
        EXPECT_TRUE(katest::waitFor([&] { return !popup->IsShown(); })) << "pinning closes it";
        closeBoard();
    }

    endTheBoard();
    const auto row = openAndHover(coding);
    ASSERT_TRUE(row) << "the popup and its row still come";
    EXPECT_TRUE(mgrtest::barButtonEnabled(popup->getToolBar(), CodeAssignmentDlg::DELETE_SCOPE))
        << "the bar came for its delete button";
    EXPECT_FALSE(mgrtest::barButtonEnabled(popup->getToolBar(), CodeAssignmentDlg::PIN_SCOPE));
    EXPECT_FALSE(clickScopeAlong(popup->getCanvas(), *row, CodeAssignmentDlg::PIN_SCOPE))
        << "nothing to click";
    popup->close();
}

// A click on a quote line in the selection view pins the quoted stretch of the source with the
// quote's origin and the term the editor marks; without the board the quote is a plain label
// that the pointer cannot click.
TEST_F(MainFramePinEntriesTest, AQuoteClickInTheSelectionViewPinsItsStretch) {
    auto* view =
        dynamic_cast<SelectiveViewArea*>(frame->getViewPanelArea()->getView(SELECTION_VIEW_ID));
    ASSERT_NE(view, nullptr);
    const std::shared_ptr<Text> text = texts.front();
    ASSERT_GE(text->getContentLength(), 12);
    PassageCommand::executeNewCoding(text, Range(0, 5), codes[0]);
    ViewSelector* selector = frame->getViewSelector();
    ASSERT_TRUE(katest::waitFor([&] {
        selector->setSelectedView(SELECTION_VIEW_ID);
        katest::processEvents();
        return selector->getSelectedView() == view;
    }));
    const std::vector<std::weak_ptr<Code>> shownCodes{codes[0]};
    CodeFilterData codeData(shownCodes.begin(), shownCodes.end());
    codeData.codeFilterOperator = CodeFilterOperator::OR;
    view->getFilterA()->setCodeFilterData(codeData);
    const std::vector<std::weak_ptr<Text>> shownTexts{text};
    view->getFilterA()->setTextFilterData(TextFilterData(shownTexts.begin(), shownTexts.end()));
    Editor* editor = view->getEditorA();
    ASSERT_TRUE(katest::waitFor([&] {
        return editor->IsShownOnScreen() && editor->getModel().getStartBlock() != nullptr;
    }));
    const kastr term = text->getContent().substr(1, 3);
    editor->getModel().setSearchString(term, 0);
    editor->Refresh();
    katest::processEvents();
    // The first block that shows a quote.
    const auto quoted = [&]() -> Block* {
        for (Block* b = editor->getModel().getStartBlock(); b; b = b->getNextBlock())
            if (b->getQouteRect() != NULL_RECT)
                return b;
        return nullptr;
    };
    ASSERT_TRUE(katest::waitFor([&] { return quoted() != nullptr; })) << "no quote line";
    const auto quoteOnScreen = [&](Block* block) {
        const EditorModel& model = editor->getModel();
        const CorePoint origin = model.getBlockOrigin(block);
        const CoreRect r = block->getQouteRect();
        return editor->ClientToScreen(
            wxPoint(origin.x + r.x + r.width / 2,
                    origin.y + r.y + r.height / 2 - model.getScrollPosition()));
    };

    {
        WatchedBoard watch(board);
        Block* block = quoted();
        ASSERT_TRUE(katest::waitFor([&] {
            return block->getQuoteLinkMode() == Block::LINKED_QUOTE;
        })) << "painted as a link";
        moveTo(quoteOnScreen(block));
        ASSERT_TRUE(katest::waitFor([&] { return editor->isHandCursorShown(); }));
        wxUIActionSimulator().MouseClick();
        ASSERT_TRUE(katest::waitFor([&] { return !watch.seen.empty(); })) << "nothing pinned";
        ASSERT_EQ(watch.seen.size(), 1u);
        const WatchedBoard::Seen& seen = watch.seen.front();
        ASSERT_TRUE(seen.item.handlesDocRange());
        EXPECT_EQ(seen.item.getDocRange().getDocument(), text) << "the source's stretch";
        const Range quotedRange = seen.item.getDocRange().getRange();
        EXPECT_TRUE(quotedRange.getStart() <= 0 && quotedRange.getEnd() >= 5)
            << "around the coded words";
        EXPECT_EQ(seen.origin.getDocument(), text) << "the quote's origin";
        EXPECT_EQ(seen.search, term) << "the term the editor marks";
        EXPECT_TRUE(seen.onBoard);
        EXPECT_TRUE(seen.highlighted);
        EXPECT_TRUE(seen.boardShown);
        Pin* pin = board->findPinOnBoard(seen.item);
        ASSERT_TRUE(pin);
        EXPECT_EQ(pin->getViewState().searchString, term) << "the pin marks it too";
        ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
        closeBoard();
        katest::processEvents();
        EXPECT_EQ(watch.seen.size(), 1u) << "one click, one request";
    }

    endTheBoard();
    editor->Refresh();
    katest::processEvents();
    Block* block = quoted();
    ASSERT_TRUE(block);
    EXPECT_TRUE(katest::waitFor([&] { return block->getQuoteLinkMode() == Block::PLAIN_QUOTE; }))
        << "painted as a plain label";
    const wxPoint local = editor->ScreenToClient(quoteOnScreen(block));
    EXPECT_FALSE(editor->getModel().isImmediateQuoteClickTarget({local.x, local.y}));
}

// A click on a value cell of the analysis table pins that cell; without the board a click
// there raises nothing.
TEST_F(MainFramePinEntriesTest, AValueCellOfTheTablePinsTheCell) {
    auto* view = dynamic_cast<TableViewArea*>(frame->getViewPanelArea()->getView(TABLE_VIEW_ID));
    ASSERT_NE(view, nullptr);
    PassageCommand::executeNewCoding(texts.front(), Range(0, 5), codes[0]);
    ViewSelector* selector = frame->getViewSelector();
    ASSERT_TRUE(katest::waitFor([&] {
        selector->setSelectedView(TABLE_VIEW_ID);
        katest::processEvents();
        return selector->getSelectedView() == view;
    }));
    view->getSelector()->setSelection(TableViewArea::FREQUENCIES_TAB);
    Table* table = view->getTable(TableViewArea::FREQUENCIES_TAB);
    TableFilterData all;
    all.setTexts(texts);
    all.setCodes(codes);
    table->setData(all);
    KaCanvas* cells = table->getCellCanvas();
    // The first value cell that names a cell of the table, in the canvas's view.
    struct Found {
        wxRect rect;
        int row = -1;
        int column = -1;
    };
    const auto valueCell = [&]() -> std::optional<Found> {
        const wxRect shown(cells->getScrollPos(), cells->GetClientSize());
        for (const PaintedScope& scope : cells->getPaintedPanel()->getTreeScopes()) {
            const auto* cell = dynamic_cast<const PaintedCell*>(scope.getReference().getPainted());
            if (cell && scope.getId() == FULL_SCOPE_ID &&
                cell->getCellType() == PaintedCell::Type::CELL && shown.Contains(scope.getRect()) &&
                table->cellAt(cell->getRow(), cell->getColumn()))
                return Found{scope.getRect(), cell->getRow(), cell->getColumn()};
        }
        return std::nullopt;
    };
    ASSERT_TRUE(katest::waitFor([&] { return cells->IsShownOnScreen() && valueCell(); }));
    ASSERT_TRUE(katest::waitUntilDrawn(cells));
    const Found found = *valueCell();
    const TableCell expected = *table->cellAt(found.row, found.column);
    struct Clicks {
        SlotResult onClicked(TableActionSlotData) {
            ++raised;
            return SlotResult::NEXT_SLOT;
        }
        int raised = 0;
        ScopedConnections connections;
    } clicks;
    clicks.connections +=
        table->connectTableAction(TableAction::CLICKED_ON_CELL, &Clicks::onClicked, &clicks);
    const auto clickCell = [&] {
        wxUIActionSimulator sim;
        katest::clickAt(sim, mgrtest::screenCentre(cells, found.rect));
    };

    {
        WatchedBoard watch(board);
        clickCell();
        ASSERT_TRUE(katest::waitFor([&] { return !watch.seen.empty(); })) << "nothing pinned";
        ASSERT_TRUE(watch.seen.front().item.handlesTableCell());
        EXPECT_EQ(watch.seen.front().item.getTableCell(), expected);
        expectPinnedAndHighlighted(watch, Pinable(expected));
        EXPECT_EQ(clicks.raised, 1);
    }
    closeBoard();

    endTheBoard();
    katest::ClickCounter canvasClicks(cells);
    clickCell();
    ASSERT_TRUE(katest::waitFor([&] { return canvasClicks.clicks > 0; }));
    katest::processEvents();
    EXPECT_EQ(clicks.raised, 1) << "without the board the cell pins nothing";
}

// The open-search key pressed in a pin's editor opens the board's search bar, not the bar of a
// view of the window; once the board is gone the key opens the text view's bar again.
TEST_F(MainFramePinEntriesTest, TheOpenSearchKeyInAPinsEditorOpensTheBoardsBar) {
    auto* textView = dynamic_cast<TextViewArea*>(frame->getViewPanelArea()->getView(TEXT_VIEW_ID));
    ASSERT_NE(textView, nullptr);
    ASSERT_TRUE(katest::waitFor([&] {
        frame->getViewSelector()->setSelectedView(TEXT_VIEW_ID);
        katest::processEvents();
        return textView->getEditor()->IsShownOnScreen();
    }));
    const std::shared_ptr<Text> text = texts.front();
    const Pinable stretch(DocRange(text, Range(0, text->getContentLength())));
    PinRequests::get().addPinable(stretch, DocRange(), kastr(), 0);
    ASSERT_TRUE(katest::waitFor([&] { return board->isOnBoard(stretch) && board->IsShown(); }));
    Pin* pin = board->findPinOnBoard(stretch);
    ASSERT_TRUE(pin);
    Editor* pinEditor = pin->getEditor();
    ASSERT_TRUE(katest::waitFor([&] { return pinEditor->IsShownOnScreen(); }));
    ASSERT_TRUE(katest::waitUntilDrawn(pinEditor));
    SearchBar* bar = board->getSearchBar();
    ASSERT_FALSE(bar->IsShown());

    wxUIActionSimulator sim;
    katest::clickAt(sim, katest::centreOf(pinEditor));
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == pinEditor; }))
        << "the click gives the pin's editor the keyboard";
    ASSERT_TRUE(katest::waitFor([&] {
        return SearchBarToolBarController::getInstance().getActiveBar() == bar;
    })) << "the active pin's editor makes the board's bar the active one";
    sim.Char('F', wxMOD_CONTROL);
    ASSERT_TRUE(katest::waitFor([&] { return bar->IsShownOnScreen(); }));
    EXPECT_FALSE(textView->getSearchBar()->IsShown()) << "the view's bar stays closed";
    // A term typed there marks the pin's editor.
    ASSERT_TRUE(
        katest::waitFor([&] { return wxWindow::FindFocus() == bar->getSearchField()->textCtrl; }));
    const kastr term = text->getContent().substr(0, 3);
    sim.Text(Converter::kastr2str(term).c_str());
    EXPECT_TRUE(katest::waitFor([&] { return pinEditor->getModel().getSearchString() == term; }));

    // The board gone: the key in the text view's editor opens the view's bar.
    endTheBoard();
    EXPECT_NE(SearchBarToolBarController::getInstance().getActiveBar(), bar)
        << "the board's bar left with it";
    Editor* editor = textView->getEditor();
    frame->Raise();
    katest::clickAt(sim, katest::centreOf(editor));
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == editor; }));
    ASSERT_TRUE(katest::waitFor([&] {
        return SearchBarToolBarController::getInstance().getActiveBar() == textView->getSearchBar();
    }));
    sim.Char('F', wxMOD_CONTROL);
    EXPECT_TRUE(katest::waitFor([&] { return textView->getSearchBar()->IsShownOnScreen(); }));
}

// The board's popup open when the preferences open (from the menu bar or a key, where no click
// outside reaches the popup): the popup closes before the dialog shows, and on the screen the
// dialog is not covered by it (read from the display; under a window manager the popup stays
// above every other window while it shows).
TEST_F(MainFramePinEntriesTest, ThePreferencesAreNotCoveredByTheBoardsPopup) {
    const Pinable code(codes.front());
    PinRequests::get().addPinable(code, DocRange(), kastr(), 0);
    ASSERT_TRUE(katest::waitFor([&] { return board->isOnBoard(code) && board->IsShown(); }));
    PinPopup* popup = board->getPopup();
    ASSERT_NE(popup, nullptr);
    // A row of one place: no later size of the board (a window manager's) takes the popup's
    // entry into the row, which would close the popup it empties.
    board->SetSize(wxSize(board->getPinWidth(), board->GetSize().y));
    ASSERT_TRUE(katest::waitFor([&] {
        return board->getLastSize() == board->GetSize() && board->calcMaxPins() == 1;
    })) << "the board is "
        << board->GetSize().x << " wide for pins of " << board->getPinWidth();
    popup->pushPin(Pinable(codes.at(1)), PinViewState{});
    // Where the preferences will stand: their top-left corner meets the text manager's.
    // The window manager has placed the window and the board (a move of either closes the
    // popup).
    const bool windowManager = std::getenv("KA_WINDOW_MANAGER") != nullptr;
    if (windowManager) {
        ASSERT_TRUE(katest::windowManagerRoundTrip());
    }
    katest::processEvents();
    const wxPoint where = frame->getTextManager()->GetScreenPosition() + wxPoint(40, 60);
    popup->open(where);
    ASSERT_TRUE(katest::waitFor([&] { return popup->IsShownOnScreen(); }));
    if (windowManager) {
        ASSERT_TRUE(katest::windowManagerRoundTrip());
    }
    // Where the test wants it, whatever the manager's placement of a first showing did.
    popup->move(where, false);
    if (windowManager) {
        ASSERT_TRUE(katest::windowManagerRoundTrip());
    }
    ASSERT_TRUE(katest::waitUntilDrawn(popup->getCanvas()));
    ASSERT_TRUE(popup->IsShown()) << "the popup closed before the preferences opened";
    // The colour most pixels of a picture have: the popup's background.
    const auto dominantColour = [](const wxImage& picture) {
        std::map<unsigned long, int> colours;
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x)
                ++colours[katest::pixelOf(picture, x, y).GetRGB()];
        return colours.empty() ? 0UL
                               : std::max_element(colours.begin(), colours.end(),
                                                  [](const auto& a, const auto& b) {
                                                      return a.second < b.second;
                                                  })
                                     ->first;
    };
    const auto ownPixelCount = [&](const wxImage& picture) {
        const unsigned long background = dominantColour(picture);
        int own = 0;
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x)
                own += katest::pixelOf(picture, x, y).GetRGB() != background;
        return own;
    };
    wxRect popupRect;
    wxImage popupPicture;
    // Drawn with its entry, not just its background: the picture is what the dialog must cover.
    ASSERT_TRUE(katest::waitFor([&] {
        popupRect = popup->GetScreenRect();
        popupPicture = katest::screenImage(popupRect);
        return ownPixelCount(popupPicture) > 20;
    })) << "the popup is not drawn at "
        << popupRect.x << ", " << popupRect.y << " (" << popupRect.width << " x "
        << popupRect.height << ")";

    // The menu bar's command, as its menu hands it on.
    wxCommandEvent command(wxEVT_MENU, MainMenu::ID_PREFERENCES);
    command.SetEventObject(frame);
    frame->ProcessWindowEvent(command);
    PreferenceDlg* preferences = frame->getPreferenceDlg();
    ASSERT_NE(preferences, nullptr);
    ASSERT_TRUE(katest::waitFor([&] { return preferences->IsShownOnScreen(); }));
    EXPECT_FALSE(popup->IsShown()) << "the popup stays open over the preferences";
    if (windowManager) {
        ASSERT_TRUE(katest::windowManagerRoundTrip());
    }
    const wxRect covered = popupRect.Intersect(preferences->GetScreenRect());
    ASSERT_FALSE(covered.IsEmpty()) << "the popup stood where the preferences show";
    const wxRect inPopup(covered.GetPosition() - popupRect.GetPosition(), covered.GetSize());
    const wxImage popupPart = popupPicture.GetSubImage(inPopup);
    // The popup's own pixels there: those not of its background (its entry's colour bar, name
    // and icons); the dialog's dark greys may well match its background.
    const unsigned long background = dominantColour(popupPart);
    const auto popupPixelsShown = [&] {
        const wxImage now = katest::screenImage(covered);
        int own = 0, shown = 0;
        for (int y = 0; y < popupPart.GetHeight(); ++y)
            for (int x = 0; x < popupPart.GetWidth(); ++x) {
                const wxColour c = katest::pixelOf(popupPart, x, y);
                if (c.GetRGB() == background)
                    continue;
                ++own;
                if (katest::pixelOf(now, x, y) == c)
                    ++shown;
            }
        return std::make_pair(own, shown);
    };
    ASSERT_GT(popupPixelsShown().first, 20) << "the popup showed its entry where the dialog is";
    EXPECT_TRUE(katest::waitFor([&] {
        const auto [own, shown] = popupPixelsShown();
        return shown * 10 < own;
    })) << "the popup's pixels show over the preferences: "
        << popupPixelsShown().second << " of " << popupPixelsShown().first;
    preferences->close();
    katest::processEvents();
}
