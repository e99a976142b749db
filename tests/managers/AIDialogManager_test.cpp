// The AI dialog manager on projects made with commands: the selection modes and their signals,
// the registry's notices, the head button with the feature and the AI dialog service's state
// (changes raised on a worker thread), creating, deleting and editing dialogs, the row menu,
// reordering by drag and drop, odd names and vanished dialogs, and the drawn rows.

#include "ManagerTestSupport.h"

#include "commands/AIDialogCommand.h"
#include "commands/CommandStack.h"
#include "commands/UndoContexts.h"
#include "common/recording_pins.h"
#include "common/window_pixels.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/ProjectMutator.h"
#include "dialogs/KaManagerDialog.h"
#include "dialogs/KaMenuPopup.h"
#include "dnd/DropPosition.h"
#include "dnd/ListDropPositionFinders.h"
#include "editorcore/OnlineServiceFacts.h"
#include "entityrows/PaintedAIDialog.h"
#include "gui/GuiColours.h"
#include "managers/AIDialogManager.h"
#include "prefs/FeatureController.h"
#include "uihooks/PinRequests.h"
#include "uihooks/UiHook.h"
#include "utils/Converter.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/tooltip.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

using namespace mgrtest;

namespace {

/// S(elect), C(lick), O(pen), N(ew).
struct Signals : ActionLog<AIDialogManagerActionSlotData> {
    // The log collects one letter for each signal in the order of arrival, so "OS" means that
    // opening was raised before the selection change. Tests compare the whole string, which also
    // catches a signal raised twice or one that should have stayed quiet.
    explicit Signals(AIDialogManager* m) {
        const std::pair<AIDialogManagerAction, const char*> actions[] = {
            {AIDialogManagerAction::SELECT_AIDIALOG, "S"},
            {AIDialogManagerAction::CLICK_AIDIALOG, "C"},
            {AIDialogManagerAction::OPEN_AIDIALOG, "O"},
            {AIDialogManagerAction::NEW_AIDIALOG, "N"}};
        for (const auto& [action, letter] : actions)
            add(
                [m, action = action](One* one) {
                    // The action comes from a structured binding, which C++17 does not let a
                    // lambda capture by its plain name; the init-capture above makes a copy that
                    // is the lambda's own.
                    return m->connectAIDialogManagerAction(action, &One::onAction, one);
                },
                letter);
    }
};

// Swaps the edit dialog for one that counts how often it is opened, so that tests can read the
// count instead of working a real dialog.
class TestAIDialogManager : public AIDialogManager {
public:
    // The constructor is private, so a panel can only come into being through initialise(). A
    // virtual call made while the base constructor runs would not reach useCreateEditDlg() below,
    // hence the separate step after construction. The cast relies on initialise() handing back the
    // object it was given.
    static TestAIDialogManager* make(wxWindow* parent) {
        return static_cast<TestAIDialogManager*>(initialise(new TestAIDialogManager(parent)));
    }
    // The cast is unchecked. It holds because useCreateEditDlg() puts nothing but a
    // CountingEditDialog into editDlg.
    CountingEditDialog* dialog() const { return static_cast<CountingEditDialog*>(editDlg); }

private:
    explicit TestAIDialogManager(wxWindow* parent)
        : AIDialogManager(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize) {}
    void useCreateEditDlg() override {
        editDlg = new CountingEditDialog(KaDialogBase::resolveDialogParent(this));
    }
};

/// Service facts whose AI dialog state the test sets.
struct FakeFacts : OnlineServiceFacts {
    ServiceAvailability getAIDialogStatus() const override { return status.load(); }
    // Atomic, because a change can be announced on a worker thread while the test thread sets the
    // value. It starts undetermined, a state for which the tool tip carries no suffix.
    std::atomic<ServiceAvailability> status{ServiceAvailability::UNDETERMINED};
};

// Each test gets a fresh panel in the fixture's frame and a signal log connected to it. The
// helpers read the dialogs from two sides, the registry through names() and the painted rows
// through rowLabels(), so that a test can show that both agree.
class AIDialogManagerTest : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        manager = TestAIDialogManager::make(frame);
        manager->getCanvas()->setClickInterval(150);
        signals = std::make_unique<Signals>(manager);
    }
    // The signal log is connected to the panel, so it goes before the base fixture takes its
    // windows down. The installed service facts are shared by the whole process and would
    // otherwise carry over into the next test. Tests that destroyed the panel have reset the log
    // already; a second reset does nothing.
    void TearDown() override {
        signals.reset();
        OnlineServiceFacts::install(nullptr);
        ManagerFixture::TearDown();
    }

    // Creation goes through the command, so undo() can take it back. The new dialog lands at the
    // end of the list and is fetched as the most recent one, which is why nothing else may be
    // created between the two lines.
    std::shared_ptr<AIDialog> dialog(const kastr& name) {
        AIDialogCommand::executeNewAIDialog(name, project, -1);
        return AIDialogRegistry::getRecent(project);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& d : AIDialogRegistry::registeredItems(project))
            out.push_back(Converter::kastr2str(d->getName()));
        return out;
    }
    // Reads the rows in layout order. Sizer items that are not entity rows fail the cast and are
    // left out.
    std::vector<std::string> rowLabels() const {
        std::vector<std::string> out;
        for (const PaintedSizerItem& item : *manager->getSizer())
            if (auto* row = dynamic_cast<PaintedEntity*>(item.getElement()))
                out.push_back(row->getLabel().ToStdString(wxConvUTF8));
        return out;
    }
    // Joins the names without a separator in the order of the selection, so "BA" means B was
    // selected before A. This stays readable only with one-letter names. Entries whose dialog has
    // expired are skipped.
    std::string selected() const {
        std::string out;
        for (const auto& entry : manager->getSelections())
            if (auto d = entry.lock())
                out += Converter::kastr2str(d->getName());
        return out;
    }
    // A failed ASSERT leaves only this helper, not the calling test; the test then goes on and
    // fails at its own checks too. A count of 2 is a double click.
    void click(const std::shared_ptr<AIDialog>& d, int count = 1) {
        const auto scope = scopeOf(manager->getCanvas(), d->getId(), Manager::ROW_SCOPE);
        ASSERT_TRUE(scope) << "no row for the dialog";
        clickScope(manager->getCanvas(), *scope, count);
    }
    wxString tip() const {
        wxToolTip* t = manager->getHeadButton()->GetToolTip();
        return t ? t->GetTip() : wxString();
    }
    // Builds a drop position by hand, without a finder or a pointer, so that a test can name any
    // target and side. EXPECT is used because ASSERT needs a function that returns void.
    DropPosition beside(int businessId, RelativePosition relation) const {
        const auto row = scopeOf(manager->getCanvas(), businessId, Manager::FULL_ELEMENT_SCOPE);
        EXPECT_TRUE(row);
        return DropPosition(row->getRect().GetPosition(), *row, *row, relation,
                            row->getRect().GetPosition());
    }
    // std::any gives its content back only under the exact type that was stored, so the dialog is
    // converted to a weak pointer to Memoable here; a pointer to AIDialog would count as foreign
    // data.
    static std::any drag(const std::shared_ptr<Memoable>& item) {
        return std::any(std::weak_ptr<Memoable>(item));
    }

    TestAIDialogManager* manager = nullptr;
    std::unique_ptr<Signals> signals;
};

using Names = std::vector<std::string>;

// The steps form one continuous story: each starts with the mode and the selection that the step
// before it left behind. Moving or removing a step changes what the later ones expect.
TEST_F(AIDialogManagerTest, SelectionFollowsTheModesOfTheViews) {
    const auto a = dialog(u"A");
    const auto b = dialog(u"B");
    manager->initManager();
    show(manager);
    // Clears the selection before the mode changes, so that a step does not inherit selected
    // dialogs from the former mode. The inner lambda copies f because it runs long after setMode
    // has returned.
    auto setMode = [this](std::function<void()> f) {
        return [this, f] {
            manager->doDeselectAll();
            f();
        };
    };
    struct Step {
        const char* label;
        std::function<void()> setUp;
        std::shared_ptr<AIDialog> dialog;
        int count;
        std::string selection;
        std::string signalLog;
    };
    // The multi steps as an example: clicking B gives "B", then A gives "BA". B again changes
    // nothing while deselecting is not allowed; once it is, the same click leaves "A". The double
    // click on B then raises "O" and makes B the only selection, hence "OS". A double click on a
    // dialog already selected raises "O" alone.
    const std::vector<Step> steps = {
        {"fresh panel: nothing selected, nothing raised", [] {}, a, 1, "", ""},
        {"fresh panel only clears",
         [this, a] {
             AIDialogManagerData d;
             d.selection = {a};
             manager->setData(d);
         },
         b, 1, "", "S"},
        {"dialog view selects one", setMode([this] {
             manager->enableSingleSelection();
             manager->setDeselectAllowed(false);
         }),
         a, 1, "A", "S"},
        {"dialog view keeps the selected one", [] {}, a, 1, "A", ""},
        {"dialog view replaces", [] {}, b, 1, "B", "S"},
        {"double click opens first, also on a selected one", [] {}, b, 2, "B", "O"},
        {"text view: a click clears", [this] { manager->disableSelection(); }, a, 1, "", "S"},
        {"multi adds in click order", setMode([this] { manager->enableMutliSelection(); }), b, 1,
         "B", "S"},
        {"multi adds a second", [] {}, a, 1, "BA", "S"},
        {"multi keeps without deselect", [] {}, b, 1, "BA", ""},
        {"multi removes with deselect", [this] { manager->setDeselectAllowed(true); }, b, 1, "A",
         "S"},
        {"double click on another opens, then it alone", [] {}, b, 2, "B", "OS"},
    };
    for (const Step& step : steps) {
        step.setUp();
        // Empties the log after the set-up, so that signals raised by clearing or by setData() are
        // not counted as an effect of the click.
        signals->take();
        click(step.dialog, step.count);
        EXPECT_EQ(selected(), step.selection) << step.label;
        EXPECT_EQ(signals->take(), step.signalLog) << step.label;
    }

    // setData: reordered silent, one other dialog replacing raises once.
    AIDialogManagerData both;
    both.selection = {a, b};
    manager->setData(both);
    // Drops whatever the first setData() raised. The selection is now A and B, the starting point
    // for both checks that follow.
    signals->take();
    AIDialogManagerData reordered;
    reordered.selection = {b, a};
    manager->setData(reordered);
    EXPECT_EQ(signals->take(), "");
    const auto c = dialog(u"C");
    AIDialogManagerData other;
    // B leaves and C enters in the same call. That is two changes to the selection but one signal,
    // and the result follows the order of the data passed in: "AC".
    other.selection = {a, c};
    manager->setData(other);
    EXPECT_EQ(signals->take(), "S");
    EXPECT_EQ(selected(), "AC");

    // Deleting a selected dialog raises SELECT_AIDIALOG once, the scroll position kept.
    const wxPoint scroll = manager->getCanvasPanel()->getScrollPos();
    manager->deleteDialog(c);
    EXPECT_EQ(signals->take(), "S");
    EXPECT_EQ(selected(), "A");
    EXPECT_EQ(manager->getCanvasPanel()->getScrollPos(), scroll);
}

TEST_F(AIDialogManagerTest, NoticesOfOtherOrLoadingProjectsChangeNothing) {
    dialog(u"A");
    manager->initManager();
    EXPECT_EQ(rowLabels(), (Names{"A"}));
    const auto otherProject = ProjectRegistry::create();
    // The same command as for the panel's own project, run on another one. The notice reaches
    // everyone who listens to the registry, so the panel has to compare the project itself.
    AIDialogCommand::executeNewAIDialog(u"Elsewhere", otherProject, -1);
    EXPECT_EQ(rowLabels(), (Names{"A"}));
    ProjectMutator::getInstance().setProjectState(project, ProjectState::LOADING);
    // Goes straight to the registry instead of through a command, as this dialog is meant to
    // appear while the project is still loading. No row may be added in that state.
    AIDialogRegistry::create(u"While loading", project);
    EXPECT_EQ(rowLabels(), (Names{"A"}));
    ProjectMutator::getInstance().setProjectState(project, ProjectState::ACTIVE_READY);
    // The registry of projects outlives the test, so the second project is taken out again.
    ProjectRegistry::remove(otherProject);
}

TEST_F(AIDialogManagerTest, HeadButtonFollowsTheFeatureAndTheServiceState) {
    FeatureController* features = FeatureController::getInstance();
    KaButton* head = manager->getHeadButton();
    features->enableFeature(FeatureId::AI_DIALOG_CREATE);
    // IsShown() tells the button's own flag, whatever its parents do, so this test works without
    // putting the panel on the screen. Being shown depends on the feature; being enabled is a
    // separate matter, checked further down.
    EXPECT_TRUE(head->IsShown());
    features->disableFeature(FeatureId::AI_DIALOG_CREATE);
    EXPECT_FALSE(head->IsShown());
    features->enableFeature(FeatureId::AI_COMMENT_IMPULSE);
    EXPECT_FALSE(head->IsShown()) << "another feature";
    features->disableFeature(FeatureId::AI_COMMENT_IMPULSE);
    features->enableFeature(FeatureId::AI_DIALOG_CREATE);
    EXPECT_TRUE(head->IsShown());
    EXPECT_FALSE(head->IsEnabled()) << "no editor selection qualifies yet";

    const wxString plain = uiText("AI_DIALOG_FROM_SELECTION");
    const wxString suffix = " (" + uiText("AI_SERVICE_TEMPORARILY_UNAVAILABLE") + ")";
    EXPECT_EQ(tip(), plain) << "untested: no suffix";
    auto facts = std::make_shared<FakeFacts>();
    OnlineServiceFacts::install(facts);
    // Installing facts may queue an update, so the loop runs before the tip is read. The fake
    // still reports the undetermined state here.
    katest::processEvents();
    EXPECT_EQ(tip(), plain);

    // A change raised on a worker thread reaches the tool tip only through the event loop.
    facts->status = ServiceAvailability::UNAVAILABLE;
    std::thread worker([] { OnlineServiceFacts::notifyChanged(); });
    // After the join the notice has surely been given. The tip is still the old one at this point,
    // which proves that the worker did not touch the window itself.
    worker.join();
    EXPECT_EQ(tip(), plain);
    katest::processEvents();
    EXPECT_EQ(tip(), plain + suffix);
    // Two more updates in the same state. If the suffix were appended to the current tip instead
    // of to the plain text, it would now appear several times.
    manager->updateDialogFromSelectionButtonState();
    manager->updateDialogFromSelectionButtonState();
    EXPECT_EQ(tip(), plain + suffix) << "never twice";
    facts->status = ServiceAvailability::AVAILABLE;
    manager->onServiceStatusChanged();
    katest::processEvents();
    EXPECT_EQ(tip(), plain);

    // A change queued for a panel that is gone is dropped.
    facts->status = ServiceAvailability::UNAVAILABLE;
    std::thread late([] { OnlineServiceFacts::notifyChanged(); });
    late.join();
    signals.reset();
    // A child window is deleted at once by Destroy(), while the notice of the worker is still
    // waiting in the queue. Running the loop afterwards would crash or misbehave if that notice
    // still led to the panel. The last notice below checks that the panel no longer listens at
    // all.
    manager->Destroy();
    katest::processEvents();
    manager = nullptr;
    OnlineServiceFacts::notifyChanged();
    katest::processEvents();
}

TEST_F(AIDialogManagerTest, TheHeadButtonAsksForADialog) {
    FeatureController::getInstance()->enableFeature(FeatureId::AI_DIALOG_CREATE);
    manager->initManager();
    show(manager);
    KaButtonActionSlotData press;
    // Calls the handler directly. The expected "N" shows that the button merely asks: the panel
    // creates no dialog and selects nothing on its own.
    manager->onClickOnNewDialog(press);
    EXPECT_EQ(signals->take(), "N");
}

TEST_F(AIDialogManagerTest, CreatingDeletingAndTheMenu) {
    manager->initManager();
    show(manager);
    ContextRecorder contexts;
    // An empty name is replaced by the default one, and the second dialog gets "_1" because that
    // name is taken by then. The last argument makes the creation quiet: no signal and no edit
    // dialog.
    const auto first = manager->newDialog(kastr(), nullptr, Range(), true);
    EXPECT_EQ(contexts.opened, (std::vector<int>{UNDO_CONTEXT_AI_DIALOG_CREATE}));
    const auto second = manager->newDialog(kastr(), nullptr, Range(), true);
    EXPECT_EQ(names(), (Names{"New AI Dialogue", "New AI Dialogue_1"}));
    EXPECT_EQ(rowLabels(), names());
    EXPECT_EQ(first->getMemos().size(), 1u);
    EXPECT_EQ(signals->take(), "") << "quiet: no click";
    EXPECT_EQ(manager->dialog()->opened, 0);
    undo();
    EXPECT_EQ(names(), (Names{"New AI Dialogue"})) << "the dialog and its memo in one step";
    // The test's own pointer keeps the undone dialog alive, so its memo list can still be read. It
    // is empty because the memo was taken back in the same undo step.
    EXPECT_EQ(second->getMemos().size(), 0u);
    // Not quiet this time: the new dialog is treated as clicked, opens in the edit dialog and
    // becomes the last clicked one, which the menu events below act on.
    const auto loud = manager->newDialog(u"Loud", nullptr, Range(), false);
    EXPECT_EQ(signals->take(), "C");
    EXPECT_EQ(manager->dialog()->opened, 1);
    EXPECT_EQ(manager->getLastClickedDialog(), loud);

    // The menu acts on the last clicked dialog; Export posts 110 to the top window.
    int exported = 0;
    wxTheApp->SetTopWindow(frame);
    // Button events that nobody handles travel up to the frame, so the handler filters by id. The
    // count of exactly 1 also shows that the menu event does not arrive here in addition to the
    // posted one.
    frame->Bind(wxEVT_BUTTON, [&exported](wxCommandEvent& e) {
        if (e.GetId() == AIDialogManager::ID_EXPORT)
            ++exported;
    });
    wxCommandEvent exportEvent(wxEVT_BUTTON, AIDialogManager::ID_EXPORT);
    manager->ProcessWindowEvent(exportEvent);
    katest::processEvents();
    EXPECT_EQ(exported, 1);
    // Delete without a question; undo brings it back; then the menu does nothing.
    wxCommandEvent deleteEvent(wxEVT_BUTTON, AIDialogManager::ID_DELETE);
    // Forgets the contexts of the creations, so that the comparison below sees the deletion alone.
    contexts.opened.clear();
    manager->ProcessWindowEvent(deleteEvent);
    EXPECT_EQ(contexts.opened, (std::vector<int>{UNDO_CONTEXT_AI_DIALOG_DELETE}));
    EXPECT_EQ(names(), (Names{"New AI Dialogue"}));
    EXPECT_EQ(rowLabels(), names());
    EXPECT_FALSE(manager->getLastClickedDialog());
    // With the last clicked dialog gone, all three entries have nothing to act on. The open count
    // is remembered here; it, the export count and the names must be the same after the loop.
    const int opened = manager->dialog()->opened;
    for (int id :
         {AIDialogManager::ID_EDIT, AIDialogManager::ID_EXPORT, AIDialogManager::ID_DELETE}) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        manager->ProcessWindowEvent(event);
    }
    katest::processEvents();
    EXPECT_EQ(exported, 1);
    EXPECT_EQ(manager->dialog()->opened, opened);
    EXPECT_EQ(names(), (Names{"New AI Dialogue"}));
    // "Loud" comes back in its old place at the end, in the registry and in the rows.
    undo();
    EXPECT_EQ(names(), (Names{"New AI Dialogue", "Loud"}));
    EXPECT_EQ(rowLabels(), names());
}

TEST_F(AIDialogManagerTest, DropsReorderTheDialogs) {
    const auto a = dialog(u"A");
    const auto b = dialog(u"B");
    const auto c = dialog(u"C");
    manager->initManager();
    show(manager);
    AIDialogManagerDropPositionFinder finder(manager->getCanvas());
    const auto last = scopeOf(manager->getCanvas(), c->getId(), Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(last);
    const wxRect r = last->getRect();
    // Four fifths down the last row lies in its lower half, so the finder answers with a position
    // after C. Dropping A there turns A, B, C into B, C, A.
    const auto found =
        finder.findDropPositionFor(drag(a), r.x + 10, r.y + r.height * 4 / 5, wxDragMove);
    ASSERT_TRUE(found);
    EXPECT_TRUE(manager->handleDrop(drag(a), *found));
    EXPECT_EQ(names(), (Names{"B", "C", "A"}));
    EXPECT_EQ(rowLabels(), names());
    // Onto itself and right after the dialog before it: no command.
    EXPECT_FALSE(manager->handleDrop(drag(a), beside(a->getId(), RelativePosition::BEFORE)));
    // The order is B, C, A, so A already stands right after C. A drop that would change nothing is
    // refused and leaves no undo step.
    EXPECT_FALSE(manager->handleDrop(drag(a), beside(c->getId(), RelativePosition::AFTER)));
    // Between others: before the target.
    EXPECT_TRUE(manager->handleDrop(drag(a), beside(c->getId(), RelativePosition::BEFORE)));
    EXPECT_EQ(names(), (Names{"B", "A", "C"}));
    // Foreign data and a dialog deleted during the drag do nothing.
    EXPECT_FALSE(manager->handleDrop(std::any(std::string("x")), *found));
    // Taken before C is deleted, so that the position itself is valid and only the dragged dialog
    // is gone.
    const DropPosition besideB = beside(b->getId(), RelativePosition::BEFORE);
    manager->deleteDialog(c);
    // The test still holds C, so the weak pointer in the drag data can be locked. The refusal
    // therefore cannot rest on an expired pointer; the dialog has to be recognised as deleted.
    EXPECT_FALSE(manager->handleDrop(drag(c), besideB));
    EXPECT_EQ(names(), (Names{"B", "A"}));

    // The whole drag through the scripted loop: B after A.
    const auto from = scopeOf(manager->getCanvas(), b->getId(), Manager::ROW_SCOPE);
    const auto onto = scopeOf(manager->getCanvas(), a->getId(), Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(from && onto);
    const wxRect o = onto->getRect();
    EXPECT_TRUE(dragRowTo(manager->getCanvas(), manager->getDropTarget(), *from,
                          wxPoint(o.x + 20, o.y + o.height * 3 / 4)));
    EXPECT_EQ(names(), (Names{"A", "B"}));
}

TEST_F(AIDialogManagerTest, ADragThroughTheToolkitsLoopReordersTwoDialogs) {
    const auto a = dialog(u"A");
    dialog(u"B");
    const auto b = AIDialogRegistry::getRecent(project);
    manager->initManager();
    show(manager);
    const auto from = scopeOf(manager->getCanvas(), a->getId(), Manager::ROW_SCOPE);
    const auto onto = scopeOf(manager->getCanvas(), b->getId(), Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(from && onto);
    const wxRect r = onto->getRect();
    const RealDrag seen = realDragRowTo(manager->getCanvas(), manager->getDropTarget(), *from,
                                        wxPoint(r.x + 20, r.y + r.height * 3 / 4));
    MGR_SKIP_UNLESS_CARRIED(seen);
    // One drop in the lower half of B's row puts A behind it.
    EXPECT_EQ(seen.dropped, 1);
    EXPECT_EQ(names(), (Names{"B", "A"}));
}

TEST_F(AIDialogManagerTest, OddNamesAndVanishedDialogsDoNothingWrong) {
    const kastr odd[] = {u"tab\there", u"line\nfeed", u"para\u2029graph", u"emoji \U0001F600",
                         kastr(10000, u'x')};
    for (const kastr& name : odd)
        dialog(name);
    manager->initManager();
    show(manager);
    for (const PaintedSizerItem& item : *manager->getSizer()) {
        auto* row = dynamic_cast<PaintedEntity*>(item.getElement());
        ASSERT_TRUE(row);
        // Tabs, line breaks and the paragraph separator must not make a row taller than one line,
        // and the name of 10000 characters must not make it wider than the canvas.
        EXPECT_LE(row->getLines(), 1);
        EXPECT_LE(item.getLayoutResult().getOuterBoundaries().width,
                  manager->getCanvas()->GetClientSize().x);
    }
    // A click on a row whose dialog was deleted (undo of its creation) after the layout.
    manager->enableSingleSelection();
    // The most recent dialog is the one with the 10000 characters. Its row is looked up first to
    // show that it was laid out before the undo removes the dialog; four of the five names remain
    // after the forced layout.
    const auto last = AIDialogRegistry::getRecent(project);
    const auto scope = scopeOf(manager->getCanvas(), last->getId(), Manager::ROW_SCOPE);
    ASSERT_TRUE(scope);
    undo();
    signals->take();
    manager->getCanvas()->layout(false, LayoutMode::Force);
    katest::processEvents();
    EXPECT_EQ(names().size(), 4u);
    EXPECT_EQ(selected(), "");
}

TEST_F(AIDialogManagerTest, RowsAreDrawnForTheScreenshot) {
    FeatureController::getInstance()->enableFeature(FeatureId::AI_DIALOG_CREATE);
    const auto a = dialog(u"Interview summary");
    const auto b = dialog(u"Themes of the second interview");
    dialog(u"Open questions");
    manager->initManager();
    manager->enableSingleSelection();
    manager->selectDialogByMode(b, false);
    show(manager);
    const auto hovered = scopeOf(manager->getCanvas(), a->getId(), Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(hovered);
    // Puts the tool bar on the row of A directly, so that the picture shows a hovered row without
    // a real pointer.
    manager->enableToolBar(*hovered, manager->getToolBar(), nullptr);
    katest::processEvents();
    const wxImage canvasImage = katest::drawToImage(manager->getCanvas());
    const wxImage headImage = katest::drawToImage(manager->getHeadLabel());
    canvasImage.SaveFile((katest::artifactDir() / "ai_dialog_manager.png").string(),
                         wxBITMAP_TYPE_PNG);
    headImage.SaveFile((katest::artifactDir() / "ai_dialog_manager_head.png").string(),
                       wxBITMAP_TYPE_PNG);
    const auto row = scopeOf(manager->getCanvas(), b->getId(), Manager::ROW_SCOPE);
    ASSERT_TRUE(row);
    const wxRect rr = row->getRect();
    const wxPoint scroll = manager->getCanvas()->getScrollPos();
    // Scopes are in the coordinates of the scrolled content while the image shows only the visible
    // part, so the scroll position is subtracted. With a row at y 100 and a scroll of 30, the
    // pixel is read 70 plus half the row height down.
    EXPECT_EQ(katest::pixelOf(canvasImage, rr.x + 3 - scroll.x, rr.y + rr.height / 2 - scroll.y),
              GROUP_MANAGER_GROUPLABEL_SELECTED_BG_CLR);
    // The emphasised word of the head title in its colour.
    bool emphasised = false;
    // Searches the left half for a single pixel of exactly this colour. Smoothed edges are blends
    // and do not match, so the hit must come from the inside of a letter.
    for (int y = 0; y < headImage.GetHeight() && !emphasised; ++y)
        for (int x = 0; x < headImage.GetWidth() / 2 && !emphasised; ++x)
            emphasised = katest::pixelOf(headImage, x, y) == AI_WORD_ON_DARK_CLR;
    EXPECT_TRUE(emphasised);
}

// The heading "AI Dialogues", its emphasised "AI" too, reads at 4.5:1 on the panel.
TEST_F(AIDialogManagerTest, TheHeadingReadsOnThePanel) {
    KaExtendedLabel* heading = manager->getHeadLabel();
    ASSERT_TRUE(heading->getLabelText().Contains("<em>"));
    const wxColour back = heading->determineBackgroundColor();
    // The contrast is only worth measuring against the ground that is really drawn, so a different
    // background ends the test here.
    ASSERT_EQ(back, AIDIALOG_MANAGER_BG_CLR);
    const wxColour plain = heading->determineTextColor();
    const wxColour emphasis = heading->getEmphasisStyles()->getForegroundColor();
    ASSERT_TRUE(plain.IsOk() && emphasis.IsOk());
    EXPECT_GE(contrast(plain, back), 4.5) << plain.GetAsString().utf8_string();
    EXPECT_GE(contrast(emphasis, back), 4.5) << emphasis.GetAsString().utf8_string();
    // The word stands out from the rest of the heading.
    EXPECT_NE(emphasis, plain);
}

TEST_F(AIDialogManagerTest, AfterThePanelIsGoneModelChangesReachNothingOfIt) {
    const auto a = dialog(u"A");
    manager->initManager();
    // The log is connected to the panel and has to go first. Each call after the panel's end uses
    // a different source it may have listened to: creation, move and deletion in the registry, the
    // feature switch and the service state. A listener left behind would be called on a deleted
    // object.
    signals.reset();
    manager->Destroy();
    manager = nullptr;
    katest::processEvents();
    dialog(u"B");
    AIDialogRegistry::moveBefore(AIDialogRegistry::getRecent(project), a);
    Command::execute(AIDialogCommand::createDeleteAIDialogCommand(a));
    FeatureController::getInstance()->enableFeature(FeatureId::AI_DIALOG_CREATE);
    FeatureController::getInstance()->disableFeature(FeatureId::AI_DIALOG_CREATE);
    OnlineServiceFacts::notifyChanged();
    katest::processEvents();
    EXPECT_EQ(names(), (Names{"B"}));
}

TEST_F(AIDialogManagerTest, PinEntriesPinTheDialogOnlyWhileAPinBoardIsThere) {
    const auto a = dialog(u"A");
    const auto b = dialog(u"B");
    manager->initManager();
    show(manager);
    KaCanvas* canvas = manager->getCanvas();
    const auto rowOfDialog = [canvas](const std::shared_ptr<AIDialog>& d) {
        const auto row = scopeOf(canvas, d->getId(), Manager::FULL_ELEMENT_SCOPE);
        EXPECT_TRUE(row) << "no row for the dialog";
        // An empty scope stands in for a missing row, so that the lambda can return after the
        // failed EXPECT.
        return row.value_or(PaintedScope());
    };
    // Reads the entry as the last opening of the menu left it, which is why openMenu() runs before
    // each use. An absent entry counts as hidden.
    const auto menuItemShown = [this] {
        for (LayoutSupport* entry : manager->getDialogMenu()->getEntries())
            if (entry->getBusinessId() == AIDialogManager::ID_COMMENT)
                return entry->isDisplayed();
        return false;
    };
    const auto openMenu = [&](const std::shared_ptr<AIDialog>& d) {
        const auto button =
            hoverBarButton(canvas, rowOfDialog(d), manager->getToolBar(), Manager::MENU_SCOPE);
        ASSERT_TRUE(button) << "no menu button";
        clickScope(canvas, *button);
        ASSERT_TRUE(katest::waitFor([this] { return manager->getDialogMenu()->IsShown(); }));
        // The menu is closed again and waited for, so that no open popup catches the clicks that
        // follow. What was decided at opening can still be read from the entries.
        manager->getDialogMenu()->cancel();
        ASSERT_TRUE(katest::waitFor([this] { return !manager->getDialogMenu()->IsShown(); }));
    };

    // The hook is shared by the process; one left over from another test would make the checks
    // without a board meaningless.
    ASSERT_FALSE(PinRequests::isInstalled());
    // Hovering comes first because the tool bar is shared by all rows: only then does the state of
    // its pin button belong to the row of A.
    ASSERT_TRUE(hoverBarButton(canvas, rowOfDialog(a), manager->getToolBar(), Manager::MENU_SCOPE));
    EXPECT_FALSE(barButtonEnabled(manager->getToolBar(), Manager::PIN_SCOPE));
    openMenu(a);
    EXPECT_FALSE(menuItemShown());

    katest::RecordingPins pins;
    // Declared after the recorder and so destroyed before it; the hook never points to a recorder
    // that is gone.
    ScopedUiHook<PinRequests> installed(pins);
    struct Case {
        const char* label;
        std::function<void()> pin;
        std::shared_ptr<AIDialog> pinned;
    };
    const std::vector<Case> cases = {
        {"pin button",
         [&] {
             const auto button =
                 hoverBarButton(canvas, rowOfDialog(b), manager->getToolBar(), Manager::PIN_SCOPE);
             ASSERT_TRUE(button);
             EXPECT_TRUE(barButtonEnabled(manager->getToolBar(), Manager::PIN_SCOPE));
             clickScope(canvas, *button);
         },
         b},
        {"menu item 113",
         [&] {
             openMenu(a);
             EXPECT_TRUE(menuItemShown()) << "decided when the menu opens";
             // The menu is closed by now, so the entry's event is sent by hand. It pins A because
             // openMenu(a) made A the dialog the menu belongs to, although the case before it
             // pinned B.
             wxCommandEvent item(wxEVT_BUTTON, AIDialogManager::ID_COMMENT);
             manager->ProcessWindowEvent(item);
         },
         a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Emptied for each case, so that a size of 1 proves one request per action.
        pins.pins.clear();
        c.pin();
        ASSERT_EQ(pins.pins.size(), 1u);
        EXPECT_EQ(pins.pins.front().item, Pinable(c.pinned));
        EXPECT_TRUE(isNullDocument(pins.pins.front().origin.getDocument().get())) << "no origin";
        EXPECT_TRUE(pins.pins.front().search.empty());
        EXPECT_EQ(pins.pins.front().mode, 0);
    }
}

} // namespace
