// The drag-and-drop state machine without a display: drop sources run a scripted drag loop
// that drives the drop targets' callbacks with chosen points, as the toolkit's loop would.

#include "common/scripted_drag_loop.h"
#include "data/Memoable.h"
#include "dnd/DnDController.h"
#include "dnd/DragImage.h"
#include "dnd/DropTarget.h"
#include "dnd/InternalDropDataValidator.h"
#include "pgf/PaintedArea.h"

#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using katest::ScriptedDragLoop;

/// The toolkit's drop source reads the widget of its window when it is made: a window object
/// that is never created has none, and needs no display.
wxWindow* uncreatedWindow() {
    // Static, so that the window outlives the sources that are given its address.
    static wxWindow window;
    return &window;
}

/// A drop source that carries the given data and, when asked, makes a drag image.
class TestSource : public DropSourceBase {
public:
    TestSource(DropSourceId id, std::any data = {}) : DropSourceBase(uncreatedWindow(), id) {
        // Without a second argument the source carries an empty value, which targets must refuse.
        setInternalData(data);
    }
    // Left empty for a drag without an image.
    std::function<LayoutSupport*()> makeImage;

protected:
    // Runs once the drag is certain to take place: without an event loop the image is not even
    // made, as a test below checks.
    void useBeforeDragging() override {
        if (makeImage)
            setDragElement(makeImage());
    }
};

/// Finds a position everywhere left of x = 100, nothing right of it.
class HalfFinder : public DropPositionFinder {
public:
    std::optional<DropPosition> findDropPosition(DropTarget*, int x, int y, wxDragResult) override {
        // Counted before the test of x, so a zero proves that the target never asked, not merely
        // that it got no place.
        ++calls;
        if (x >= 100)
            return std::nullopt;
        // The scope points to this finder's own element, so positions it hands out must not be
        // used after the finder is gone.
        PaintedScope area(&element, wxRect(0, 0, 100, 100), -10);
        return DropPosition(wxPoint(x, y), area, PaintedScope(), RelativePosition::NONE,
                            wxDefaultPosition);
    }
    PaintedArea element;
    int calls = 0;
};

/// Counts how it is shown and hidden.
class CountingIndicator : public DropIndicator {
public:
    explicit CountingIndicator(std::vector<std::string>* log) : log(log) {}
    void updateIndicator(const DropPosition& position, wxDragResult) override {
        // Only x is logged, which is enough to tell which drag-over caused the update.
        log->push_back("update " + std::to_string(position.getVirtualPos().x));
    }
    void stopIndicator() override { log->push_back("stop"); }
    std::vector<std::string>* log;
};

/// Records the signals of a hub as text, with what the controller reported at that moment.
class Recorder {
public:
    SlotResult onStarted(DnDActionSlotData) {
        // The controller is asked while the signal is being raised, since the order in which it
        // changes its state and tells its subscribers is what the test checks.
        auto* c = DnDController::getInstance();
        log.push_back(
            "started source=" + std::string(c->getActiveInternalDropSource() ? "set" : "none") +
            " id=" + std::to_string(c->getActiveDropSourceId()) + targetIds());
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onStopped(DnDActionSlotData) {
        auto* c = DnDController::getInstance();
        log.push_back(
            "stopped source=" + std::string(c->getActiveInternalDropSource() ? "set" : "none") +
            " id=" + std::to_string(c->getActiveDropSourceId()) + targetIds());
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onTarget(DropTargetActionSlotData data) {
        auto* target = dynamic_cast<DropTarget*>(data.sender);
        // Position and data are read from the target, not from the signal, so the target has to
        // keep both until its slots have run. The cast to int throws if the source carried another
        // type.
        log.push_back("drop finished at " +
                      std::to_string(target->getDropPosition().getVirtualPos().x) +
                      " data=" + std::to_string(std::any_cast<int>(target->getInternalData())));
        return SlotResult::NEXT_SLOT;
    }
    // Lists the targets in the order of their registration. The expected texts hold one id per
    // target of the test, so a target left over from elsewhere would show up as an extra number.
    std::string targetIds() const {
        std::string ids;
        for (DropTarget* target : DnDController::getInstance()->getDropTargets())
            ids += " " + std::to_string(target->getActiveDropSource());
        return ids;
    }
    std::vector<std::string> log;
};

/// An element that counts its deletions (drag images are deleted by the controller).
class CountedArea : public PaintedArea {
public:
    // The counter must outlive the element. The controller holds an image beyond its drag, so the
    // image tests clean up before their counter goes out of scope.
    explicit CountedArea(int* deaths) : deaths(deaths) {}
    ~CountedArea() override { ++*deaths; }
    int* deaths;
};

/// A drag image window stand-in that records what the controller asks of it.
class RecordingImage : public DragImage {
public:
    explicit RecordingImage(std::vector<std::string>* log) : log(log) {}
    void setDragElement(LayoutSupport* element) override {
        shown = element;
        log->push_back("set");
    }
    // Fails if no element was set before, so the order is first the element, then the start.
    bool start() override {
        log->push_back("start");
        return shown != nullptr;
    }
    void update() override { log->push_back("update"); }
    void stop() override { log->push_back("stop"); }
    // The object deletes itself, so it has to be made with new and must not be touched after this
    // call. Deleting it directly instead leaves no entry in the log.
    void destroy() override {
        log->push_back("destroy");
        delete this;
    }
    LayoutSupport* shown = nullptr;
    std::vector<std::string>* log;
};

/// A new object for an owner to take, and the pointer by which the test watches it.
template <typename T> std::unique_ptr<T> watched(T*& watcher) {
    // The watching pointer is set before the owner receives the object, and is good only as long
    // as that owner keeps it.
    auto made = std::make_unique<T>();
    watcher = made.get();
    return made;
}

class DnDControllerTest : public ::testing::Test {
protected:
    // One controller serves the whole program, so its state carries over from test to test. A test
    // has to end its drags and drop its image, or the next one does not start from idle.
    DnDController* controller = DnDController::getInstance();
    ScriptedDragLoop loop;
};

TEST_F(DnDControllerTest, AnInternalDragPushesTheSourceIdAndSubscribersSeeTheStatesAround) {
    // Two targets, to show that the source id reaches all registered targets and not just one
    // under the pointer: neither is ever entered here.
    DropTarget first(nullptr);
    DropTarget second(nullptr);
    Recorder recorder;
    ScopedConnections connections;
    connections += controller->connectDnDAction(DnDAction::INTERNAL_DRAGGING_STARTED,
                                                &Recorder::onStarted, &recorder);
    connections += controller->connectDnDAction(DnDAction::INTERNAL_DRAGGING_STOPPED,
                                                &Recorder::onStopped, &recorder);
    TestSource source(2, 7);
    // Runs inside DoDragDrop, between the started and the stopped signal. What it returns becomes
    // the result of the drag.
    loop.script = [&](DropSourceBase&) {
        recorder.log.push_back("during id=" + std::to_string(controller->getActiveDropSourceId()) +
                               recorder.targetIds());
        EXPECT_EQ(controller->getActiveInternalDropSource().value_or(nullptr), &source);
        EXPECT_TRUE(controller->isInternalDragging());
        return wxDragMove;
    };
    EXPECT_EQ(source.DoDragDrop(wxDrag_AllowMove), wxDragMove);
    // Disconnected before the log is compared, so nothing can be added to it any more.
    controller->disconnectDnDAction(DnDAction::INTERNAL_DRAGGING_STARTED, &Recorder::onStarted,
                                    &recorder);
    controller->disconnectDnDAction(DnDAction::INTERNAL_DRAGGING_STOPPED, &Recorder::onStopped,
                                    &recorder);

    // Each entry has the controller's id first and then those of the two targets; -1000 means no
    // source. The started signal comes before the source is entered and the stopped signal after
    // it is cleared, so a subscriber sees idle values both times and must not ask the controller
    // for the source there.
    const std::vector<std::string> expected = {
        "started source=none id=-1000 -1000 -1000",
        "during id=2 2 2",
        "stopped source=none id=-1000 -1000 -1000",
    };
    EXPECT_EQ(recorder.log, expected);
    ASSERT_EQ(loop.drags.size(), 1u);
    EXPECT_EQ(loop.drags[0].id, 2);
    EXPECT_EQ(loop.drags[0].flags, wxDrag_AllowMove);
    EXPECT_FALSE(controller->isInternalDragging());
}

// An external drag has no source in this program: it begins when a target is entered while no
// internal drag runs, and ends when the target is left.
TEST_F(DnDControllerTest, AnExternalDragThatEntersAndLeavesReturnsEverythingToIdle) {
    // Targets as their owners make them: allowed ids, internal validators, a finder that finds
    // a place everywhere left of x = 100, but no external validator.
    HalfFinder* firstFinder = nullptr;
    HalfFinder* secondFinder = nullptr;
    DropTarget first(nullptr, watched(firstFinder));
    DropTarget second(nullptr, watched(secondFinder));
    first.addAllowedDropSource(2);
    second.addAllowedDropSource(EXTERNAL_DROP_SOURCE_ID); // even the external id admits nothing
    // Validators for both kinds of internal data are present, so the refusals show that they have
    // no say in an external drag.
    for (DropTarget* target : {&first, &second}) {
        target->addInternalValidator(
            std::make_shared<InternalDropDataValidator<std::weak_ptr<Memoable>>>());
        target->addInternalValidator(std::make_shared<InternalDropDataValidator<int>>());
    }
    // Refusing the data does not keep the drag from being noted: the result is none, yet the
    // controller now counts as dragging.
    EXPECT_EQ(first.OnEnter(10, 10, wxDragCopy), wxDragNone);
    EXPECT_TRUE(controller->isExternalDragging());
    // The second target was never entered, but it has learnt of the external drag through the
    // controller.
    EXPECT_EQ(second.OnDragOver(10, 10, wxDragCopy), wxDragNone);
    EXPECT_FALSE(second.OnDrop(10, 10));
    EXPECT_EQ(firstFinder->calls + secondFinder->calls, 0) << "no place is even looked for";
    EXPECT_EQ(controller->getActiveDropSourceId(), EXTERNAL_DROP_SOURCE_ID);
    EXPECT_EQ(second.getActiveDropSource(), EXTERNAL_DROP_SOURCE_ID);
    EXPECT_TRUE(first.isExternalDragging());
    EXPECT_FALSE(first.OnDrop(10, 10));
    first.OnLeave();
    EXPECT_FALSE(controller->isExternalDragging());
    EXPECT_EQ(controller->getActiveDropSourceId(), NO_DROP_SOURCE_ID);
    EXPECT_EQ(first.getActiveDropSource(), NO_DROP_SOURCE_ID);
    EXPECT_EQ(second.getActiveDropSource(), NO_DROP_SOURCE_ID);

    // A following internal drag starts from idle.
    TestSource source(4, 1);
    // The first target admits only id 2 and is still told of source 4: learning the active id and
    // admitting its drop are separate steps.
    loop.script = [&](DropSourceBase&) {
        EXPECT_EQ(first.getActiveDropSource(), 4);
        EXPECT_FALSE(controller->isExternalDragging());
        return wxDragNone;
    };
    source.DoDragDrop(wxDrag_CopyOnly);
    EXPECT_EQ(first.getActiveDropSource(), NO_DROP_SOURCE_ID);
}

TEST_F(DnDControllerTest, AnExternalDropEndsTheExternalDrag) {
    DropTarget target(nullptr);
    target.OnEnter(10, 10, wxDragCopy);
    ASSERT_TRUE(controller->isExternalDragging());
    // The drop has to end the drag itself, because no OnLeave follows it.
    EXPECT_EQ(target.OnData(10, 10, wxDragCopy), wxDragCopy);
    EXPECT_FALSE(controller->isExternalDragging());
    EXPECT_EQ(target.getActiveDropSource(), NO_DROP_SOURCE_ID);
    // With no drag active a drop is an error and raises nothing.
    EXPECT_EQ(target.OnData(10, 10, wxDragCopy), wxDragError);
}

TEST_F(DnDControllerTest, MovingBetweenTargetsDuringAnInternalDragKeepsTheSourceId) {
    DropTarget first(nullptr, std::make_unique<HalfFinder>());
    DropTarget second(nullptr, std::make_unique<HalfFinder>());
    first.addInternalValidator(std::make_shared<InternalDropDataValidator<int>>());
    second.addInternalValidator(std::make_shared<InternalDropDataValidator<int>>());
    TestSource source(3, 11);
    loop.script = [&](DropSourceBase&) {
        EXPECT_EQ(first.OnEnter(5, 5, wxDragMove), wxDragMove);
        // Leaving ends an external drag but not an internal one. If it reset the id here, the
        // second target would take the rest of the drag for an external one.
        first.OnLeave();
        EXPECT_EQ(controller->getActiveDropSourceId(), 3);
        EXPECT_EQ(second.OnEnter(5, 5, wxDragMove), wxDragMove);
        EXPECT_EQ(first.getActiveDropSource(), 3);
        EXPECT_EQ(second.getActiveDropSource(), 3);
        EXPECT_FALSE(controller->isExternalDragging());
        second.OnLeave();
        return wxDragNone;
    };
    source.DoDragDrop(wxDrag_DefaultMove);
    EXPECT_EQ(controller->getActiveDropSourceId(), NO_DROP_SOURCE_ID);
}

// Walks through a whole drop: a good place, then a bad one where the drop is refused, then a good
// one where it is carried out.
TEST_F(DnDControllerTest, ADropRaisesInternalDropFinishedWithPositionAndDataAndHidesTheIndicator) {
    std::vector<std::string> shown;
    DropTarget target(nullptr, std::make_unique<HalfFinder>());
    target.addAllowedDropSource(2);
    target.addInternalValidator(std::make_shared<InternalDropDataValidator<int>>());
    target.setDropIndicator(std::make_unique<CountingIndicator>(&shown));
    Recorder recorder;
    const ScopedHubConnection finished = target.connectDropTargetAction(
        DropTargetAction::INTERNAL_DROP_FINISHED, &Recorder::onTarget, &recorder);
    TestSource source(2, 42);
    loop.script = [&](DropSourceBase&) {
        EXPECT_EQ(target.OnEnter(20, 5, wxDragMove), wxDragMove);
        EXPECT_EQ(target.OnDragOver(150, 5, wxDragMove), wxDragNone); // no position there
        EXPECT_FALSE(target.OnDrop(150, 5));
        // The place found at 20 must not survive the move to 150, or a drop there would land at
        // the old place.
        EXPECT_FALSE(target.getDropPosition().isValid());
        EXPECT_EQ(target.OnDragOver(30, 5, wxDragMove), wxDragMove);
        EXPECT_TRUE(target.OnDrop(30, 5));
        // OnDrop only says whether the drop is welcome; the finished signal comes with OnData,
        // whose result is passed on as that of the drag.
        return target.OnData(30, 5, wxDragMove);
    };
    EXPECT_EQ(source.DoDragDrop(wxDrag_DefaultMove), wxDragMove);
    EXPECT_EQ(recorder.log, std::vector<std::string>{"drop finished at 30 data=42"});
    // Every drag-over hides the indicator first; after the drop the controller's -1000 hides
    // it (the toolkit calls no OnLeave after a drop).
    const std::vector<std::string> expected = {"stop", "update 20", "stop",
                                               "stop", "update 30", "stop"};
    // Entering at 20 gives the first stop and update, 150 gives a stop alone, 30 gives the next
    // stop and update, and the end of the drag gives the last stop. The refused and the accepted
    // OnDrop add nothing.
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(target.isEntered());
}

TEST_F(DnDControllerTest, TargetsRefuseWhatTheirIdsAndValidatorsDoNotAdmit) {
    struct Case {
        const char* name;
        DropSourceId sourceId;
        std::any data;
        std::vector<DropSourceId> allowed;
        bool withIntValidator;
        bool withMemoableValidator;
        wxDragResult expected;
    };
    // A drag must pass two checks: its id is in the allowed set, or that set is empty, and at
    // least one validator accepts its data. Without a validator nothing is accepted.
    const Case cases[] = {
        {"no ids admits every id", 9, 5, {}, true, false, wxDragCopy},
        {"an id outside the set", 9, 5, {2, 3}, true, false, wxDragNone},
        {"an id inside the set", 3, 5, {2, 3}, true, false, wxDragCopy},
        {"a source without data", 3, std::any(), {}, true, true, wxDragNone},
        {"no validator", 3, 5, {}, false, false, wxDragNone},
        {"an int against the memoable validator", 3, 5, {}, false, true, wxDragNone},
        {"a second validator accepts", 3, 5, {}, true, true, wxDragCopy},
    };
    for (const Case& c : cases) {
        HalfFinder* finder = nullptr;
        DropTarget target(nullptr, watched(finder));
        for (DropSourceId id : c.allowed)
            target.addAllowedDropSource(id);
        // Added before the one for int, so in the last case the first validator refuses and the
        // second has to be asked.
        if (c.withMemoableValidator)
            target.addInternalValidator(
                std::make_shared<InternalDropDataValidator<std::weak_ptr<Memoable>>>());
        if (c.withIntValidator)
            target.addInternalValidator(std::make_shared<InternalDropDataValidator<int>>());
        TestSource source(c.sourceId, c.data);
        // No case expects an error, so this value would show that the script never ran.
        wxDragResult result = wxDragError;
        loop.script = [&](DropSourceBase&) {
            result = target.OnEnter(10, 10, wxDragCopy);
            target.OnLeave();
            return wxDragNone;
        };
        source.DoDragDrop(wxDrag_CopyOnly);
        EXPECT_EQ(result, c.expected) << c.name;
        // The finder is asked only for drags the target admits.
        EXPECT_EQ(finder->calls, c.expected == wxDragNone ? 0 : 1) << c.name;
    }
}

TEST_F(DnDControllerTest, WithoutAnEventLoopNothingIsRaisedAndTheDragIsAnError) {
    DropTarget target(nullptr);
    Recorder recorder;
    const ScopedHubConnection started = controller->connectDnDAction(
        DnDAction::INTERNAL_DRAGGING_STARTED, &Recorder::onStarted, &recorder);
    loop.eventLoopRunning = false;
    TestSource source(2, 1);
    int images = 0;
    source.makeImage = [&]() -> LayoutSupport* {
        ++images;
        return new PaintedArea();
    };
    // Keeps wxWidgets log messages quiet until the end of the test, as this drag is meant to fail.
    wxLogNull quiet;
    EXPECT_EQ(source.DoDragDrop(wxDrag_CopyOnly), wxDragError);
    controller->disconnectDnDAction(DnDAction::INTERNAL_DRAGGING_STARTED, &Recorder::onStarted,
                                    &recorder);
    EXPECT_TRUE(recorder.log.empty());
    EXPECT_TRUE(loop.drags.empty());
    // The failure comes before any preparation: no signal, no drag loop and no image that would
    // have to be freed.
    EXPECT_EQ(images, 0);
}

TEST_F(DnDControllerTest, SourcesAndTargetsRegisterForTheirLifeOnly) {
    // Counted first and compared by difference, since the shared controller may already hold
    // others.
    const std::size_t sources = controller->getDropSources().size();
    const std::size_t targets = controller->getDropTargets().size();
    {
        TestSource source(1);
        DropTarget target(nullptr);
        EXPECT_EQ(controller->getDropSources().size(), sources + 1);
        // A new source is added at the end, and is also registered as the one that updates the
        // drag image. The cast gives the address of that base, which is what the list holds.
        EXPECT_EQ(controller->getDragElementUpdaters().back(),
                  static_cast<DragElementUpdater*>(&source));
        EXPECT_EQ(controller->getDropTargets().back(), &target);
        // The controller's slot is the first of each signal.
        EXPECT_EQ(static_cast<DropSourceActionObserveable&>(source).slotCount(
                      DropSourceAction::INTERNAL_DRAGGING_STARTED),
                  1u);
        EXPECT_EQ(
            static_cast<DropTargetActionObserveable&>(target).slotCount(DropTargetAction::ENTERED),
            1u);
    }
    EXPECT_EQ(controller->getDropSources().size(), sources);
    EXPECT_EQ(controller->getDropTargets().size(), targets);
}

// Removing takes out all equal entries at once, so one call is enough even for something that was
// added twice. Only the addresses matter here, not the values.
TEST(DecorableCollectionTest, AddKeepsDuplicatesAndRemoveErasesThemAll) {
    DecorableCollection<int*> collection;
    int a = 0;
    int b = 0;
    collection.add(&a);
    collection.add(&b);
    collection.add(&a);
    EXPECT_EQ(collection.items().size(), 3u);
    collection.remove(&a);
    EXPECT_EQ(collection.items(), std::vector<int*>{&b});
    EXPECT_FALSE(collection.contains(&a));
    EXPECT_TRUE(collection.contains(&b));
}

TEST_F(DnDControllerTest, TheDragImageIsShownFollowsTheMouseAndIsOwnedUntilReplacedOrCleanedUp) {
    controller->reopenAfterCleanUp(); // an earlier test may have ended the application
    std::vector<std::string> log;
    DnDController::setDragImageFactory([&log] { return new RecordingImage(&log); });
    ASSERT_NE(controller->getDragProvider(), nullptr);
    int deaths = 0;

    TestSource first(2, 1);
    first.makeImage = [&] { return new CountedArea(&deaths); };
    // The toolkit asks for feedback again and again during a drag; each call here moves the image
    // once.
    loop.script = [&](DropSourceBase& source) {
        source.GiveFeedback(wxDragMove);
        source.GiveFeedback(wxDragMove);
        return wxDragNone;
    };
    first.DoDragDrop(wxDrag_CopyOnly);
    EXPECT_EQ(log, (std::vector<std::string>{"set", "start", "update", "update", "stop"}));
    EXPECT_EQ(deaths, 0); // the window may still show it until the next drag
    EXPECT_NE(controller->getDragImageElement(), nullptr);
    // The source has handed its element to the controller, which is now the only one to delete it.
    // If both kept it, it would be deleted twice.
    EXPECT_EQ(first.getDragElement(), nullptr);

    log.clear();
    TestSource second(2, 1);
    second.makeImage = [&] { return new CountedArea(&deaths); };
    second.DoDragDrop(wxDrag_CopyOnly);
    EXPECT_EQ(deaths, 1); // the first image went when the second replaced it

    // A drag without an image does not show the window.
    log.clear();
    TestSource plain(2, 1);
    // The previous script gives feedback and would go on being used; this drag needs none.
    loop.script = nullptr;
    plain.DoDragDrop(wxDrag_CopyOnly);
    // The end of a drag stops the window whether or not it was started, so stopping has to be
    // harmless for a window that is not shown.
    EXPECT_EQ(log, std::vector<std::string>{"stop"});

    log.clear();
    controller->cleanUp();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(log, std::vector<std::string>{"destroy"});
    EXPECT_EQ(controller->getDragProvider(), nullptr);
    // Every later use of the window is skipped, and no window is made again.
    DnDController::setDragImageFactory([&log] { return new RecordingImage(&log); });
    EXPECT_EQ(controller->getDragProvider(), nullptr);
    TestSource late(2, 1);
    late.makeImage = [&] { return new CountedArea(&deaths); };
    late.DoDragDrop(wxDrag_CopyOnly);
    // The log was not cleared since the clean-up, so the single entry means that the late drag
    // added nothing.
    EXPECT_EQ(log, std::vector<std::string>{"destroy"});
    DnDController::cleanUpIfCreated();
    // The late image was still taken over although there is no window, so a second clean-up is
    // needed to free it.
    EXPECT_EQ(deaths, 3);
}

TEST_F(DnDControllerTest, ADragImageDestroyedWithItsParentIsForgotten) {
    // The clean-up at the end of the test above closed the controller for new windows; without
    // reopening it, the factory below would be ignored.
    controller->reopenAfterCleanUp();
    std::vector<std::string> log;
    DnDController::setDragImageFactory([&log] { return new RecordingImage(&log); });
    DragImage* image = controller->getDragProvider();
    ASSERT_NE(image, nullptr);
    // The window goes with the main window, not through the controller.
    delete image;
    // The controller must notice the deletion, or it would call a window that no longer exists
    // during the next drag.
    EXPECT_EQ(controller->getDragProvider(), nullptr);

    int deaths = 0;
    TestSource source(2, 1);
    source.makeImage = [&] { return new CountedArea(&deaths); };
    loop.script = [&](DropSourceBase& running) {
        running.GiveFeedback(wxDragMove);
        return wxDragNone;
    };
    source.DoDragDrop(wxDrag_CopyOnly);
    EXPECT_TRUE(log.empty()) << "nothing reaches the destroyed window";
    EXPECT_NE(controller->getDragImageElement(), nullptr) << "the image is still held";
    DnDController::cleanUpIfCreated();
    EXPECT_TRUE(log.empty());
    // The element is freed by the clean-up even though its window went long before.
    EXPECT_EQ(deaths, 1);
}

} // namespace

namespace {

// Only the stored type counts. A long is not taken for an int, nor a shared pointer for a weak
// one. An expired weak pointer passes, so whoever uses the data must still check that the object
// is there.
TEST(InternalDropDataValidatorTest, AcceptsExactlyItsOwnTypeEvenAnExpiredPointer) {
    InternalDropDataValidator<std::weak_ptr<Memoable>> memoables;
    InternalDropDataValidator<int> ints;
    std::weak_ptr<Memoable> expired;
    const struct {
        const char* name;
        std::any data;
        bool memoable;
        bool integer;
    } cases[] = {
        {"empty", std::any(), false, false},
        {"int", 5, false, true},
        {"expired weak pointer", expired, true, false},
        {"long", 5L, false, false},
        {"shared pointer", std::shared_ptr<Memoable>(), false, false},
        {"text", std::string("5"), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(memoables.validateDropData(c.data), c.memoable) << c.name;
        EXPECT_EQ(ints.validateDropData(c.data), c.integer) << c.name;
    }
}

TEST(DropPositionTest, ADefaultPositionIsInvalidWithoutTargetDataAndCopiesKeepData) {
    DropPosition none;
    EXPECT_FALSE(none.isValid());
    EXPECT_FALSE(none.hasTargetData());
    EXPECT_EQ(none.getIndicatorPos(), wxDefaultPosition);
    EXPECT_EQ(none.getRelativeToNeighbor(), RelativePosition::NONE);
    PaintedArea element;
    DropPosition some(wxPoint(1, 2), PaintedScope(&element, wxRect(0, 0, 5, 5), -10),
                      PaintedScope(), RelativePosition::AFTER, wxPoint(3, 4));
    // Set after construction, as the constructor takes no target data; the copy then holds its own
    // 7.
    some.targetData = 7;
    const DropPosition copy = some;
    EXPECT_TRUE(copy.isValid());
    EXPECT_EQ(std::any_cast<int>(copy.targetData), 7);
}

TEST(DropPositionTest, AreNeighborsFollowsTheListOrder) {
    PaintedArea a, b, c, other;
    a.setBusinessId(1);
    b.setBusinessId(2);
    c.setBusinessId(3);
    other.setBusinessId(9);
    auto scope = [](PaintedArea& e) { return PaintedScope(&e, wxRect(0, 0, 1, 1), -10); };
    // The list reads 1, an empty scope, 2, 3: entries without an element may occur in it. The
    // element with id 9 is left out on purpose.
    const std::vector<PaintedScope> list = {scope(a), PaintedScope(), scope(b), scope(c)};
    using R = RelativePosition;
    // With 2 directly ahead of 3, the pair 2, 3 holds for BEFORE and the pair 3, 2 for AFTER. NONE
    // gives the same answers as AFTER. 1 and 3 are too far apart, and an id that is not in the
    // list has no neighbours.
    const struct {
        int idA;
        int idB;
        R relation;
        bool expected;
    } cases[] = {
        {2, 3, R::BEFORE, true},  {2, 3, R::AFTER, false}, {3, 2, R::AFTER, true},
        {3, 2, R::BEFORE, false}, {2, 3, R::NONE, false},  {3, 2, R::NONE, true},
        {1, 3, R::BEFORE, false}, {1, 3, R::AFTER, false}, {1, 9, R::BEFORE, false},
        {9, 1, R::AFTER, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DropPositionUtil::areNeighbors(list, c.idA, c.idB, c.relation), c.expected)
            << c.idA << " " << c.idB << " " << static_cast<int>(c.relation);
    // An empty list gives false, with no need for the caller to check first.
    EXPECT_FALSE(DropPositionUtil::areNeighbors({}, 1, 2, R::BEFORE));
}

} // namespace
