// The manager base on a minimal manager: the line-count preference, the head tooltip and its
// hotkey, the edit dialog's placement, the hover head buttons, the hover tool bar and a drag
// start, and the registrations ending with the manager.

#include "ManagerTestSupport.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "dialogs/KaManagerDialog.h"
#include "dnd/DnDController.h"
#include "entityrows/PaintedText.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "pgf/PaintedToolBar.h"
#include "utils/HotkeyIds.h"

#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>

using namespace mgrtest;

namespace {

// The default key that make() hands to a manager. The lines test and the destruction test change
// this preference and then look at whether a manager reacts.
constexpr char LINES_KEY[] = "TEST_MANAGER_LINES";

/// Calls into managers of this file, counted across their lives.
int& callsAfterDeath() {
    // One count for the whole process, so it outlives each manager. A test has to set it back to 0
    // before it relies on it.
    static int calls = 0;
    return calls;
}

/// A manager of text rows with a hover tool bar and one hover head button.
class PlainManager : public Manager {
public:
    PlainManager(wxWindow* parent, const wxString& linesKey)
        : Manager(parent, wxID_ANY, 7, linesKey, wxDefaultPosition, wxDefaultSize, "Plain") {}

    // Building the parts here and not in the constructor lets virtual calls reach the overrides of
    // this class; from the base constructor they would not. The tool bar flag is set before
    // createManagerComponents(), because useCreateToolBars() reads it and returns early when it is
    // false.
    static PlainManager* create(wxWindow* parent, const wxString& linesKey, bool withToolBar) {
        auto* manager = new PlainManager(parent, linesKey);
        manager->withToolBar = withToolBar;
        manager->SetBackgroundColour(wxColour(71, 71, 71));
        manager->createManagerComponents();
        manager->setHeadHotkey(KEYID_NEW_TEXT);
        manager->setHeadHotkeyToolTip(uiText("NEW_TEXT"));
        manager->updatePPI();
        return manager;
    }
    // Clears the flag that the two notification overrides test before they count a call as late.
    ~PlainManager() override { alive = false; }

    void clear() override { canvas->clear(); }
    // Reads the texts of the active project anew and then builds the rows. layoutCanvas() alone
    // works from the texts kept by the last call of this method.
    void updateModelAndLayout() override {
        texts = DocumentRegistry::getAllTexts(Project::getActiveProject());
        layoutCanvas();
    }
    // Rebuilds every row from the kept texts. The canvas is cleared first, otherwise each call
    // would append the same rows again. Row objects from before a layout must not be used after
    // it.
    void layoutCanvas() override {
        canvas->clear();
        for (const auto& text : texts) {
            auto* row = new PaintedText(entityStyles, text, false);
            // The row carries the id of its text, and the tests find rows and scopes by that id.
            row->setBusinessId(text->getId());
            // The cast needs a maxLines that is not negative, since -4 would turn into a huge
            // unsigned count. The lines test expects such a preference to arrive here as 1.
            row->setMaxLines(static_cast<unsigned>(maxLines));
            addEntityLabel(row);
        }
        canvas->layout(false, LayoutMode::Force);
    }
    // Declaring this overload hides the others of the base class. The using line below makes them
    // visible again, so that a test can also call the one taking an id.
    bool updateSelectInLayout() override { return Manager::updateSelectInLayout(false); }
    using Manager::updateSelectInLayout;
    bool doDeselectAll() override { return false; }
    void onPreferenceEvent(wxString key, PreferenceEventType type) override {
        if (!alive)
            ++callsAfterDeath();
        // Counted before the base handles the event, so that a test can tell an event that never
        // came from one that came and changed nothing.
        ++preferenceEvents;
        Manager::onPreferenceEvent(key, type);
    }
    void beforeClearRegistries(Project* project) override {
        if (!alive)
            ++callsAfterDeath();
        Manager::beforeClearRegistries(project);
    }

    KaButton* hoverButton = nullptr;
    bool withToolBar = false;
    bool alive = true;
    int preferenceEvents = 0;
    std::vector<std::shared_ptr<Text>> texts;

protected:
    // The button is placed by the head's sizer and is also registered as a hover button. The
    // second step ties its opacity to the pointer: the hover test finds 0 before the pointer
    // enters the head and more than 0 after.
    void useAddHeadButtons(wxBoxSizer* head) override {
        hoverButton = KaButton::createImageButton(
            headPanel, wxID_ANY, ImageResources::COLLAPSE_ALL_WHITE, MANAGER_PLUS_BUTTON_SIZE_BASE);
        head->Add(hoverButton, 0);
        addHoverHeadButton(hoverButton);
    }
    void useCreateToolBars() override {
        if (!withToolBar)
            return;
        // The bar is a child of the canvas's overlay panel and not of a row, so that rebuilding
        // the rows leaves it alone and isOverlayCanvasEmpty() shows whether it is up.
        toolBar = new PaintedToolBar(canvas->getOverlayPanel(), toolBarBackgroundStyles,
                                     toolBarButtonSizerStyles);
        toolBar->addToolBarButton(EDIT_SCOPE, ImageResources::PENCIL_WHITE, "edit",
                                  toolBarButtonStyles);
        addToolBarToOverlay(toolBar);
        canvas->updateOverlay();
    }
};

/// The placement test's edit dialog: 200 wide, offset 30.
class PlacementDialog : public KaManagerDialog {
public:
    explicit PlacementDialog(wxTopLevelWindow* parent) : KaManagerDialog(parent, wxID_ANY) {
        SetSize(200, 120);
    }
    // The distance from the dialog's top to the point that meets the middle of the head button.
    // For a button at y 100 with height 20 the dialog's top comes to 100 + 10 - 30 = 80.
    int getDefaultPositionOffset() const override { return 30; }
    void clear() override {}
};

/// Counts the canvas's re-layouts.
struct RelayoutCounter {
    explicit RelayoutCounter(KaCanvas* canvas) {
        connections += canvas->connectKaCanvasAction(KaCanvasAction::CANVAS_RELAYOUTED,
                                                     &RelayoutCounter::onRelayout, this);
    }
    SlotResult onRelayout(KaCanvasActionSlotData) {
        ++count;
        return SlotResult::NEXT_SLOT;
    }
    int count = 0;
    ScopedConnections connections;
};

class ManagerTest : public ManagerFixture {
protected:
    PlainManager* make(const wxString& linesKey = LINES_KEY, bool withToolBar = true) {
        // The frame is the parent and destroys the manager with itself, so tests do not delete it.
        manager = PlainManager::create(frame, linesKey, withToolBar);
        return manager;
    }
    PlainManager* manager = nullptr;
};

TEST_F(ManagerTest, LinesPreferenceGivesAtLeastOneLineAndLaysOutOnlyOnChange) {
    // Set before the manager exists, so the 2 expected below is the value it picks up when it is
    // created.
    mainPrefs->ChangePref(LINES_KEY, 2);
    make();
    newText(u"A");
    manager->initManager();
    show(manager);
    EXPECT_EQ(manager->getMaxLines(), 2);
    // Connected after the first layout and the showing, so the count starts at 0 for the table
    // below.
    RelayoutCounter relayouts(manager->getCanvas());
    struct Case {
        const char* value;
        int lines;
        int relayouts;
    };
    // The relayout numbers add up over the rows. From 2 lines, "3" lays out once and the same "3"
    // again does not. "0" is raised to 1 and lays out a second time; "-4" is also raised to 1,
    // which is no change, so the count stays 2. "5" makes it 3.
    const Case cases[] = {{"3", 3, 1}, {"3", 3, 1}, {"0", 1, 2}, {"-4", 1, 2}, {"5", 5, 3}};
    for (const Case& c : cases) {
        mainPrefs->ChangePref(LINES_KEY, c.value);
        EXPECT_EQ(manager->getMaxLines(), c.lines) << c.value;
        EXPECT_EQ(relayouts.count, c.relayouts) << c.value;
        // Fetched anew in each round because a layout replaces the row objects. With a single text
        // the last item is its row.
        auto* row = dynamic_cast<PaintedEntity*>(manager->getSizer()->back().getElement());
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->getMaxLines(), static_cast<unsigned>(c.lines)) << c.value;
    }

    // Without a key: one line, and the lines preference means nothing to it.
    PlainManager* keyless = PlainManager::create(frame, wxString(), false);
    EXPECT_EQ(keyless->getMaxLines(), 1);
    const int before = keyless->preferenceEvents;
    mainPrefs->ChangePref(LINES_KEY, 4);
    EXPECT_EQ(keyless->preferenceEvents, before);
    EXPECT_EQ(keyless->getMaxLines(), 1);
}

TEST_F(ManagerTest, HeadTooltipFollowsTheHotkeyAndAnEmptyTextLeavesItAlone) {
    make();
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    // The hotkey manager is a singleton shared with other tests, so the old hotkey is kept and put
    // back at the end.
    const wxString before = hotkeys->getHotkey(KEYID_NEW_TEXT);
    auto tip = [this] {
        wxToolTip* t = manager->getHeadButton()->GetToolTip();
        return t ? t->GetTip() : wxString();
    };
    EXPECT_EQ(tip(), hotkeys->addLabelWithBrackets(uiText("NEW_TEXT"), KEYID_NEW_TEXT));
    EXPECT_TRUE(tip().StartsWith(uiText("NEW_TEXT") + " ("));
    const wxString labelBefore = hotkeys->getLabel(KEYID_NEW_TEXT);
    hotkeys->setHotkey(KEYID_NEW_TEXT, "CTRL+SHIFT+90");
    // Without a new label the next check would also pass on a tooltip that was never refreshed.
    ASSERT_NE(hotkeys->getLabel(KEYID_NEW_TEXT), labelBefore);
    EXPECT_EQ(tip(), uiText("NEW_TEXT") + " (" + hotkeys->getLabel(KEYID_NEW_TEXT) + ")");

    // A tooltip set by someone else stands in the button. With an empty text the manager must not
    // write its own over it at the next hotkey change.
    manager->getHeadButton()->SetToolTip("kept");
    manager->setHeadHotkeyToolTip(wxString());
    hotkeys->setHotkey(KEYID_NEW_TEXT, "CTRL+SHIFT+89");
    EXPECT_EQ(tip(), "kept");
    hotkeys->setHotkey(KEYID_NEW_TEXT, before);
}

TEST_F(ManagerTest, EditDialogOpensBesideTheManagerAndAMissingCoordinateMeansTheDefault) {
    make();
    show(manager);
    const wxRect screen = manager->GetScreenRect();
    auto* dialog = new PlacementDialog(frame);
    manager->setDlgAlignment(0);
    // On the left the dialog overlaps the manager by 10 pixels. With the manager at x 500 and the
    // dialog 200 wide, x is 310 and the right edge 510.
    EXPECT_EQ(manager->getEditDialogX(dialog) + dialog->GetSize().x, screen.x + 10);
    manager->setDlgAlignment(wxALIGN_RIGHT);
    // On the right the overlap counts from the last pixel column: a manager at x 500 with width
    // 300 gives 500 + 300 - 11 = 789.
    EXPECT_EQ(manager->getEditDialogX(dialog), screen.x + screen.width - 11);

    const wxRect head = manager->getHeadButton()->GetScreenRect();
    const wxPoint expected(screen.x + screen.width - 11, head.y + head.height / 2 - 30);
    EXPECT_EQ(manager->defaultEditDialogPosition(dialog), expected);
    const wxRect display = wxDisplay(wxDisplay::GetFromWindow(frame)).GetClientArea();
    // One coordinate of -1 is enough to drop both: (-1, 5) does not keep the 5.
    for (const wxPoint& asked : {wxPoint(-1, 5), wxPoint(5, -1), wxPoint(-1, -1)}) {
        manager->showEditDlg(dialog, asked);
        ASSERT_TRUE(katest::waitFor([dialog] { return dialog->IsShown(); }));
        wxPoint want = expected;
        // The dialog is pushed left when it would leave the display. GetRight() is the last column
        // inside, hence the + 1: on a display from 0 to 1919 a dialog 200 wide starts at 1720 at
        // most.
        want.x = std::min(want.x, display.GetRight() + 1 - dialog->GetSize().x);
        EXPECT_EQ(dialog->GetPosition(), want) << asked.x << "," << asked.y;
        dialog->Hide();
    }
    manager->showEditDlg(dialog, wxPoint(50, 60));
    EXPECT_EQ(dialog->GetPosition(), wxPoint(50, 60));
    dialog->Hide();
    dialog->Destroy();
}

TEST_F(ManagerTest, HoverHeadButtonsShowOverTheHeadAndHideOnLeaving) {
    make();
    newText(u"A");
    manager->initManager();
    wxUIActionSimulator sim;
    // The simulated move arrives some time later, so the lambda waits until the system reports the
    // pointer there and then lets the events run. A failed assertion leaves only the lambda, not
    // the test.
    auto moveTo = [&sim](const wxPoint& p) {
        sim.MouseMove(p);
        ASSERT_TRUE(katest::waitFor([p] { return wxGetMousePosition() == p; }));
        katest::processEvents();
    };
    // The pointer away from the frame: a test before may have left it where the head appears.
    moveTo(frame->GetScreenRect().GetBottomRight() + wxPoint(100, 100));
    show(manager);
    EXPECT_FALSE(manager->areHeadButtonsVisible());
    EXPECT_EQ(manager->hoverButton->getStyles()->getOpacity(), 0);
    moveTo(katest::centreOf(manager->getHeadLabel()));
    EXPECT_TRUE(katest::waitFor([this] { return manager->areHeadButtonsVisible(); }));
    EXPECT_GT(manager->hoverButton->getStyles()->getOpacity(), 0);
    // Going from the label to the button leaves the label's window but stays within the head,
    // which must not hide the buttons.
    moveTo(katest::centreOf(manager->hoverButton));
    katest::processEvents();
    EXPECT_TRUE(manager->areHeadButtonsVisible());
    moveTo(katest::centreOf(manager->getCanvas()));
    EXPECT_TRUE(katest::waitFor([this] { return !manager->areHeadButtonsVisible(); }));
}

TEST_F(ManagerTest, HoverToolBarSitsAtTheRowsRightEndAndADragStartHidesIt) {
    make();
    newText(u"A");
    newText(u"B");
    manager->initManager();
    show(manager);
    KaCanvas* canvas = manager->getCanvas();
    // The second row is used, so the bar's place is compared with a row that is not the first.
    const auto row = scopeOf(canvas, manager->texts[1]->getId(), Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(row);
    ASSERT_TRUE(manager->enableToolBar(*row, manager->getToolBar(), nullptr));
    PaintedToolBar* bar = manager->getToolBar();
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_EQ(bar->getBusinessId(), manager->texts[1]->getId());
    EXPECT_FALSE(canvas->isOverlayCanvasEmpty());
    const wxPoint at(bar->getStyles()->getAbsoluteLeft(), bar->getStyles()->getAbsoluteTop());
    EXPECT_GT(at.x, row->getRect().x);
    EXPECT_GE(at.y, row->getRect().y);
    EXPECT_LT(at.y, row->getRect().GetBottom());

    // A tool bar outside any sizer and a row that is no entity show nothing.
    PaintedToolBar loose(nullptr, new Styles(), new Styles());
    EXPECT_FALSE(manager->enableToolBar(*row, &loose, nullptr));
    EXPECT_FALSE(manager->enableToolBar(PaintedScope(), bar, nullptr));

    // Sends the notice of a drag start directly, without a pointer, to see the manager's own
    // reaction to it.
    DnDController::getInstance()->notifyDnDAction(DnDAction::INTERNAL_DRAGGING_STARTED);
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_TRUE(canvas->isOverlayCanvasEmpty());
}

TEST_F(ManagerTest, RowHelpersFindRowsAndReportChanges) {
    make(LINES_KEY, false);
    const auto a = newText(u"A");
    const auto b = newText(u"B");
    manager->initManager();
    EXPECT_EQ(manager->findIndexInLayout(a->getId()), 0);
    EXPECT_EQ(manager->findIndexInLayout(b->getId()), 1);
    EXPECT_EQ(manager->findIndexInLayout(-77), -1);
    // Without a tool bar an existing row reports a change every time.
    EXPECT_TRUE(manager->updateSelectInLayout(b->getId(), true));
    EXPECT_TRUE(manager->updateSelectInLayout(b->getId(), true));
    EXPECT_FALSE(manager->updateSelectInLayout(-77, true));
    // After the row calls the first call for the whole layout still finds something to change, the
    // second finds nothing left.
    EXPECT_TRUE(manager->updateSelectInLayout(false));
    EXPECT_FALSE(manager->updateSelectInLayout(false));
}

TEST_F(ManagerTest, NothingIsCalledAfterTheManagerIsGone) {
    make();
    newText(u"A");
    manager->initManager();
    // The count is shared by the whole file and may hold calls from an earlier test.
    callsAfterDeath() = 0;
    manager->Destroy();
    manager = nullptr;
    katest::processEvents();
    // From here each step triggers one kind of notice that the manager had registered for:
    // preference, hotkey, clearing of the registries and drag start. The counter is raised by the
    // preference and registry overrides.
    mainPrefs->ChangePref(LINES_KEY, 7);
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    const wxString before = hotkeys->getHotkey(KEYID_NEW_TEXT);
    hotkeys->setHotkey(KEYID_NEW_TEXT, "CTRL+SHIFT+88");
    hotkeys->setHotkey(KEYID_NEW_TEXT, before);
    auto other = ProjectRegistry::create();
    Project::setActiveProject(other);
    ProjectRegistry::clearRegistries(other);
    // The fixture's project becomes active again before the other one is removed, so the active
    // project is never a removed one.
    Project::setActiveProject(project);
    ProjectRegistry::remove(other);
    DnDController::getInstance()->notifyDnDAction(DnDAction::INTERNAL_DRAGGING_STARTED);
    EXPECT_EQ(callsAfterDeath(), 0);
}

} // namespace
