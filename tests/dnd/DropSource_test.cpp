// Drop sources, their factories and the drag images, without a display: the drag loop is
// scripted and records the toolkit flags a drag would start with.

#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Memoable.h"
#include "data/Mnemonics.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "dnd/DnDController.h"
#include "dnd/DropSource.h"
#include "dnd/EntityDropSourceFactory.h"
#include "entityrows/PaintedCode.h"
#include "entityrows/PaintedMnemonic.h"
#include "gui/GuiSizes.h"
#include "gui/TextMeasurer.h"
#include "pgf/PaintedArea.h"
#include "pgf/PaintedBoxSizer.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"

#include <gtest/gtest.h>
#include <wx/dataobj.h>
#include <wx/window.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

/// A window object never created: the toolkit's drop source reads its (absent) widget, and no
/// display is needed.
wxWindow* dropSourceUncreatedWindow() {
    // Built on the first call and kept until the program ends, so the pointer stays valid for each
    // drop source the tests make.
    static wxWindow window;
    return &window;
}

/// Records the flags of every drag and runs the test's script inside the loop.
class RecordingLoop : public DragLoop {
public:
    // Registration goes through a static setter, not through a source, so a test only has to keep
    // one loop alive while it drags. Two loops at once would clash: whichever is destroyed first
    // passes nullptr while the other still lives.
    RecordingLoop() { DropSourceBase::setDragLoop(this); }
    ~RecordingLoop() override { DropSourceBase::setDragLoop(nullptr); }
    bool canRun() const override { return true; }
    wxDragResult run(DropSourceBase& source, int flags) override {
        // Noted before the script runs, so the list also counts the runs: an empty list after
        // dragAndDrop means the drag was refused before it reached the loop.
        flags_.push_back(flags);
        if (during)
            during(source);
        // The result is the same whatever the flags are, so even a default-move drag reports
        // wxDragCopy. In these tests that value proves only that the loop ran, as opposed to
        // wxDragNone.
        return wxDragCopy;
    }
    std::vector<int> flags_;
    // May stay empty, in which case run skips it. Anything a script captures by reference must
    // live until the last drag that runs it.
    std::function<void(DropSourceBase&)> during;
};

TEST(DropSourceFlagsTest, StylesAndHandleDecideTheToolkitFlags) {
    RecordingLoop loop;
    // Marks the cases in which the loop must not run. It cannot be 0, because wxDrag_CopyOnly has
    // that value.
    constexpr int NONE = -1;
    using S = StylesDragHandleType;
    using H = ScopeDragHandleType;
    // Four style values crossed with three handle values. The styles limit what the handle asks
    // for: COPY_ONLY turns a move handle into a copy, ALLOW_MOVE follows the handle, and
    // DEFAULT_MOVE refuses a copy handle altogether.
    const struct {
        S styles;
        H handle;
        int flags;
    } cases[] = {
        {S::NO_DRAG, H::NO_HANDLE, NONE},
        {S::NO_DRAG, H::COPY_HANDLE, NONE},
        {S::NO_DRAG, H::MOVE_HANDLE, NONE},
        {S::COPY_ONLY, H::NO_HANDLE, NONE},
        {S::COPY_ONLY, H::COPY_HANDLE, wxDrag_CopyOnly},
        {S::COPY_ONLY, H::MOVE_HANDLE, wxDrag_CopyOnly},
        {S::ALLOW_MOVE, H::NO_HANDLE, NONE},
        {S::ALLOW_MOVE, H::COPY_HANDLE, wxDrag_CopyOnly},
        {S::ALLOW_MOVE, H::MOVE_HANDLE, wxDrag_AllowMove},
        {S::DEFAULT_MOVE, H::NO_HANDLE, NONE},
        {S::DEFAULT_MOVE, H::COPY_HANDLE, NONE},
        {S::DEFAULT_MOVE, H::MOVE_HANDLE, wxDrag_DefaultMove},
    };
    for (const auto& c : cases) {
        // The loop outlives the single case. Without clearing, a refused case that follows a
        // successful one would still see the earlier flags.
        loop.flags_.clear();
        PaintedArea element;
        element.getStyles()->setDragHandleType(c.styles);
        DropSource source(dropSourceUncreatedWindow(), 2);
        source.setDragHandle(&element);
        bool markedDuring = false;
        // The mark has to be sampled inside the loop, since it is expected to be gone once
        // dragAndDrop returns. The script refers to locals of this iteration, so it is replaced in
        // the next one and reset after the last, before another drag starts.
        loop.during = [&](DropSourceBase&) { markedDuring = element.isActiveDragElement(); };
        const wxDragResult result = source.dragAndDrop(c.handle);
        // Packs the case into one number for failure messages: a style of value 2 with a handle of
        // value 1 prints 21.
        const int label = static_cast<int>(c.styles) * 10 + static_cast<int>(c.handle);
        if (c.flags == NONE) {
            EXPECT_EQ(result, wxDragNone) << label;
            EXPECT_TRUE(loop.flags_.empty()) << label;
            // Nothing ran: the handle stays for a later drag.
            EXPECT_EQ(source.getDragHandle(), &element) << label;
        } else {
            EXPECT_EQ(result, wxDragCopy) << label;
            EXPECT_EQ(loop.flags_, std::vector<int>{c.flags}) << label;
            EXPECT_TRUE(markedDuring) << label;
            EXPECT_FALSE(element.isActiveDragElement()) << label;
            // A drag that ran uses up the handle, while a refused one keeps it.
            EXPECT_EQ(source.getDragHandle(), nullptr) << label;
        }
    }
    // Without a handle element no styles are read: copy handles copy, move handles move.
    loop.during = nullptr;
    // The move handle gives wxDrag_DefaultMove here, not the wxDrag_AllowMove it gives on an
    // ALLOW_MOVE element.
    const struct {
        H handle;
        int flags;
    } bare[] = {{H::NO_HANDLE, NONE},
                {H::COPY_HANDLE, wxDrag_CopyOnly},
                {H::MOVE_HANDLE, wxDrag_DefaultMove}};
    for (const auto& c : bare) {
        loop.flags_.clear();
        DropSource source(dropSourceUncreatedWindow(), 2);
        source.dragAndDrop(c.handle);
        // Comparing whole lists also checks the number of runs, so a loop entered twice would
        // fail.
        EXPECT_EQ(loop.flags_, c.flags == NONE ? std::vector<int>{} : std::vector<int>{c.flags});
    }
}

// A drag may remove only a mark it set itself. This element is marked before the source gets it,
// so the mark must survive; in the table test nothing marks the element beforehand, and the mark
// must be gone afterwards.
TEST(DropSourceFlagsTest, AMarkSetByTheCanvasStaysAfterTheDrag) {
    RecordingLoop loop;
    PaintedArea element;
    element.getStyles()->setDragHandleType(StylesDragHandleType::COPY_ONLY);
    element.setActiveDragElement(true);
    DropSource source(dropSourceUncreatedWindow(), 2);
    source.setDragHandle(&element);
    source.dragAndDrop(ScopeDragHandleType::COPY_HANDLE);
    EXPECT_TRUE(element.isActiveDragElement());
}

/// Records which creator made a prototype.
class TaggingCreator : public PrototypeCreator {
public:
    // The creator is handed over to the factory, so the test counts through a pointer to its own
    // variable. The pointer is used only while a prototype is being made, so the counter has to
    // live until the last such call.
    explicit TaggingCreator(int* used) : used(used) {}

protected:
    LayoutSupport* useCreatePrototype(LayoutSupport*, LayoutSupport* clone) override {
        ++*used;
        return clone;
    }

private:
    int* used;
};

TEST(PrototypeFactoryTest, TheFirstCreatorOfATypeStaysAndOtherTypesGetTheDefault) {
    PrototypeFactory factory;
    int first = 0;
    int second = 0;
    // Three registrations for one type, two by sample object and one by template argument, must
    // leave a single entry. Later ones are ignored without an error, which is why second stays 0
    // below.
    factory.add(std::make_unique<PaintedArea>(), std::make_unique<TaggingCreator>(&first));
    factory.add(std::make_unique<PaintedArea>(), std::make_unique<TaggingCreator>(&second));
    factory.add<PaintedArea>(std::make_unique<TaggingCreator>(&second));
    EXPECT_EQ(factory.size(), 1u);
    PaintedArea area;
    std::unique_ptr<LayoutSupport> copy(factory.createPrototype(&area));
    EXPECT_NE(copy.get(), nullptr);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    // Exactly the dynamic type counts.
    PaintedBoxSizer sizer(1, wxVERTICAL);
    // No creator was registered for the sizer, yet it gets a prototype of its own type, and the
    // unchanged counter shows that the area's creator had no part in it.
    std::unique_ptr<LayoutSupport> sizerCopy(factory.createPrototype(&sizer));
    EXPECT_NE(dynamic_cast<PaintedBoxSizer*>(sizerCopy.get()), nullptr);
    EXPECT_EQ(first, 1);
    // The type key is read from the sample object. A null sample has none, and std::bad_typeid is
    // what typeid throws for a dereferenced null pointer to a polymorphic type.
    EXPECT_THROW(factory.add(nullptr, std::make_unique<TaggingCreator>(&first)), std::bad_typeid);
}

TEST(PrototypeFactoryTest, TheDefaultImageHasTheOnScreenSizeSwappedWhenRotated) {
    for (const double rotate : {0.0, -90.0}) {
        PaintedBoxSizer sizer(2, wxVERTICAL);
        PaintedArea area(BaseSize<wxSize>(wxSize(80, 30)), *wxRED);
        area.getStyles()->setMargin(BaseSize<int>(3));
        area.getStyles()->setRotate(rotate);
        sizer.addPainted(&area);
        // The layout must come first, because the expected image size is taken from its result and
        // not from the 80 x 30 base size.
        sizer.layout(1.0, ElementStyle::normal, nullptr, Boundaries(0, 0, 300, -1), Boundaries(),
                     LayoutMode::Force);
        const Boundaries inner = sizer.findSizerItem(&area)->getLayoutResult().getInnerBoundaries();
        DefaultPrototypeCreator creator;
        std::unique_ptr<LayoutSupport> copy(creator.createPrototype(&area));
        const Styles* styles = copy->getStyles();
        if (rotate == 0.0) {
            EXPECT_EQ(styles->getAbsoluteWidth(), inner.width);
            EXPECT_EQ(styles->getAbsoluteHeight(), inner.height);
        } else {
            // The on-screen box is already turned while the image's styles describe the unturned
            // element. A box 30 wide and 80 high on screen therefore needs an image 80 wide and 30
            // high.
            EXPECT_EQ(styles->getAbsoluteWidth(), inner.height);
            EXPECT_EQ(styles->getAbsoluteHeight(), inner.width);
        }
        // Locals are destroyed in reverse order, so the area goes before the sizer that was given
        // its address. Clearing first leaves the sizer without that pointer.
        sizer.clear();
    }
}

/// A registered project laid out with the fixed-width measurer (7 x 14), no display.
class EntityDragTest : public ::testing::Test {
protected:
    // The child hangs below a code that itself hangs below the root, which gives its row level 1
    // and so an indent that the width tests can measure.
    void SetUp() override {
        registerUiTextTables();
        Inits::setLanguage();
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        top = CodeRegistry::create(project->getRootCode(), u"Top", -1, false);
        child = CodeRegistry::create(top, u"Child", -1, false);
    }
    void TearDown() override {
        // Unset before the removal, so that the active project is at no time one that has already
        // been removed.
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    // The order of these members matters: the installer takes the measurer's address, so it must
    // be built after it and destroyed before it.
    FixedWidthTextMeasurer measurer{7, 14};
    ScopedTextMeasurer installed{&measurer};
    RecordingLoop loop;
    std::shared_ptr<Project> project;
    std::shared_ptr<Code> top;
    std::shared_ptr<Code> child;
};

// The row is given everything its image must lack: level indent, collapse toggle and colour bar
// scope.
TEST_F(EntityDragTest, ACodeRowCarriesItsCodeItsLabelAndABareImageAsWideAsTheRowLessIndent) {
    PaintedBoxSizer sizer(2, wxVERTICAL);
    PaintedCode row(child, true, Theme::ENTITY_DARK);
    row.updateLevel();
    row.setWithLevelIndent(true);
    row.setCollapsible(true);
    row.setWithCollapsible(true);
    row.setWithColorBar(true);
    row.setExposeColorBarScope(true);
    row.getStyles()->setDragHandleType(StylesDragHandleType::ALLOW_MOVE).setScaledIndent(16);
    sizer.addPainted(&row);
    sizer.layout(1.0, ElementStyle::normal, nullptr, Boundaries(0, 0, 300, -1), Boundaries(),
                 LayoutMode::Force);
    ASSERT_EQ(row.getLevel(), 1u);
    const int rowWidth = sizer.findSizerItem(&row)->getLayoutResult().getInnerBoundaries().width;
    // Guards the width check: with no indent, an image that failed to subtract it would pass
    // unnoticed.
    ASSERT_GT(row.getIndent(), 0);
    const InnerScope* toggle = row.findScope(5002);
    ASSERT_NE(toggle, nullptr);
    // With a row 300 wide, an indent of 16 and a toggle 14 wide, the image must be 270 wide.
    const int expectedWidth = rowWidth - row.getIndent() - toggle->getRect().width;

    EntityDropSourceFactory factory(2);
    // The handle must be set before the source is created, since the source's data and text are
    // derived from it.
    factory.setDragHandle(PaintedScope(&row, wxRect(0, 0, 1, 1), -1));
    std::unique_ptr<DropSourceBase> source(factory.createDropSource(dropSourceUncreatedWindow()));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getId(), 2);
    // The pointer form of any_cast yields null instead of throwing and matches the exact type
    // only, so a stored weak_ptr to Code would fail here. Whoever reads the data must ask for
    // Memoable as well.
    const auto* item = std::any_cast<std::weak_ptr<Memoable>>(&source->getInternalData());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->lock(), std::dynamic_pointer_cast<Memoable>(child));
    EXPECT_EQ(factory.getDataObject()->GetText(), "Child");

    PaintedCode* image = nullptr;
    // The script only notes the image and does not own it. The checks after the drag read through
    // this pointer, so no other drag may start before them.
    loop.during = [&](DropSourceBase& running) {
        image = dynamic_cast<PaintedCode*>(running.getDragElement());
        EXPECT_TRUE(row.isActiveDragElement());
    };
    EXPECT_EQ(source->dragAndDrop(ScopeDragHandleType::MOVE_HANDLE), wxDragCopy);
    EXPECT_EQ(loop.flags_, std::vector<int>{wxDrag_AllowMove});
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image, &row);
    // The controller owns the image until the next drag or its clean-up.
    EXPECT_EQ(DnDController::getInstance()->getDragImageElement(), image);
    EXPECT_EQ(image->getLabel(), "Child");
    EXPECT_FALSE(image->isWithClose());
    EXPECT_FALSE(image->isWithLevelIndent());
    EXPECT_FALSE(image->isWithCollapsible());
    EXPECT_FALSE(image->isExposeColorBarScope());
    EXPECT_EQ(image->getStyles()->getAbsoluteWidth(), expectedWidth);
    EXPECT_FALSE(row.isActiveDragElement());
    sizer.clear();
}

TEST_F(EntityDragTest, ARowOfAGoneCodeCarriesNoDataButItsLabelAndOtherElementsNeither) {
    PaintedCode row(child, false, Theme::ENTITY_DARK);
    const wxString label = row.getLabel();
    // Both steps are needed: as long as the fixture's own shared_ptr held the code, the object
    // would live on after its removal.
    CodeRegistry::remove(child);
    child.reset();
    EntityDropSourceFactory factory(2);
    factory.setDragHandle(PaintedScope(&row, wxRect(0, 0, 1, 1), -1));
    std::unique_ptr<DropSourceBase> source(factory.createDropSource(dropSourceUncreatedWindow()));
    // The data is left empty instead of holding an expired weak pointer, so has_value alone tells
    // that there is nothing to drop.
    EXPECT_FALSE(source->getInternalData().has_value());
    EXPECT_EQ(factory.getDataObject()->GetText(), row.getLabel());

    // The next drag replaces the previous drag's text.
    PaintedArea area;
    factory.setDragHandle(PaintedScope(&area, wxRect(0, 0, 1, 1), -1));
    std::unique_ptr<DropSourceBase> other(factory.createDropSource(dropSourceUncreatedWindow()));
    EXPECT_FALSE(other->getInternalData().has_value());
    // An element that is not an entity row still gets a data object, only with empty text, so
    // nothing of the earlier row's label remains.
    EXPECT_EQ(factory.getDataObject()->GetText(), "");
}

TEST_F(EntityDragTest, ARowTurnedByMinusNinetyDegreesGetsItsSizeSwappedWithoutSubtraction) {
    PaintedBoxSizer sizer(2, wxHORIZONTAL);
    PaintedCode row(child, true, Theme::ENTITY_DARK);
    row.updateLevel();
    row.setWithLevelIndent(true);
    row.setCollapsible(true);
    row.setWithCollapsible(true);
    row.getStyles()->setScaledIndent(16).setRotate(-90.0);
    sizer.addPainted(&row);
    sizer.layout(1.0, ElementStyle::normal, nullptr, Boundaries(0, 0, 300, 300), Boundaries(),
                 LayoutMode::Force);
    ASSERT_GT(row.getIndent(), 0);
    const Boundaries inner = sizer.findSizerItem(&row)->getLayoutResult().getInnerBoundaries();
    // In a square box a missing swap would go unnoticed.
    ASSERT_NE(inner.width, inner.height);
    PrototypeFactory prototypes;
    prototypes.add<PaintedCode>(std::make_unique<PaintedEntityPrototypeCreator>());
    std::unique_ptr<LayoutSupport> image(prototypes.createPrototype(&row));
    auto* copy = dynamic_cast<PaintedCode*>(image.get());
    ASSERT_NE(copy, nullptr);
    // Indent and toggle are switched off in the copy, yet their widths are not taken off the size:
    // a box 20 wide and 100 high on screen gives an image exactly 100 wide and 20 high.
    EXPECT_EQ(copy->getStyles()->getAbsoluteWidth(), inner.height);
    EXPECT_EQ(copy->getStyles()->getAbsoluteHeight(), inner.width);
    EXPECT_FALSE(copy->isWithLevelIndent());
    EXPECT_FALSE(copy->isWithCollapsible());
    sizer.clear();
}

/// Notes, each time it makes a source, whether the previous drag's text was still there.
class NotingFactory : public EntityDropSourceFactory {
public:
    NotingFactory() : EntityDropSourceFactory(2) {}
    std::vector<bool> textBefore;

protected:
    DropSourceBase* doCreateDropSource(wxWindow* window) override {
        // Read before the base class makes the new text, since afterwards the pointer would be set
        // in any case.
        textBefore.push_back(getDataObject() != nullptr);
        return EntityDropSourceFactory::doCreateDropSource(window);
    }
};

TEST_F(EntityDragTest, EachDragDeletesThePreviousDragsTextBeforeMakingItsSourceAndCarriesItsOwn) {
    PaintedCode first(top, false, Theme::ENTITY_DARK);
    PaintedCode second(child, false, Theme::ENTITY_DARK);
    NotingFactory factory;
    factory.setDragHandle(PaintedScope(&first, wxRect(0, 0, 1, 1), -1));
    std::unique_ptr<DropSourceBase> one(factory.createDropSource(dropSourceUncreatedWindow()));
    // Both point to the same object. The factory deletes it at the next drag, so a source must not
    // be used beyond that point.
    EXPECT_EQ(one->GetDataObject(), factory.getDataObject()) << "the toolkit carries the text";
    EXPECT_EQ(factory.getDataObject()->GetText(), "Top");
    one.reset(); // the canvas deletes the source when its drag ends

    factory.setDragHandle(PaintedScope(&second, wxRect(0, 0, 1, 1), -1));
    std::unique_ptr<DropSourceBase> two(factory.createDropSource(dropSourceUncreatedWindow()));
    // The first false is only the state before any drag; the second is the one under test.
    // Deleting the old text too late would give false, true.
    EXPECT_EQ(factory.textBefore, (std::vector<bool>{false, false}))
        << "the first drag's text is gone before the second source is made";
    EXPECT_EQ(two->GetDataObject(), factory.getDataObject());
    EXPECT_EQ(factory.getDataObject()->GetText(), "Child");
}

TEST(MnemonicDragTest, AMnemonicRowCarriesItsIdAndReplacement) {
    RecordingLoop loop;
    // The mnemonics are one instance shared with other tests in the process, so the whole list is
    // copied here and put back at the end.
    const std::vector<Mnemonic> saved = Mnemonics::getInstance().getMnemonics();
    const Mnemonic mnemonic(u"mfg", u"mit freundlichen Grüßen");
    // The row below receives only the id, so the mnemonic has to be known before its replacement
    // text can be asked for.
    ASSERT_TRUE(Mnemonics::getInstance().addNewMnemonic(mnemonic));
    Styles styles;
    styles.setShared(true).setScaledHeight(MNEMONIC_BASE_HEIGHT);
    styles.setDragHandleType(StylesDragHandleType::DEFAULT_MOVE);
    // The row is given the address of a local Styles, which is declared earlier and therefore
    // outlives it.
    PaintedMnemonic row(&styles, mnemonic.getId());
    MnemonicDropSourceFactory factory(4);
    factory.setDragHandle(PaintedScope(&row, wxRect(0, 0, 1, 1), -1));
    std::unique_ptr<DropSourceBase> source(factory.createDropSource(dropSourceUncreatedWindow()));
    // Unlike a code row, which carries a weak pointer, a mnemonic carries its plain id as an int.
    // Any other stored type would give null here.
    const int* id = std::any_cast<int>(&source->getInternalData());
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(*id, mnemonic.getId());
    // Decoded explicitly as UTF-8, because building a wxString straight from the narrow literal
    // would depend on the current locale for ü and ß.
    EXPECT_EQ(factory.getDataObject()->GetText(), wxString::FromUTF8("mit freundlichen Grüßen"));

    PaintedMnemonic* image = nullptr;
    loop.during = [&](DropSourceBase& running) {
        image = dynamic_cast<PaintedMnemonic*>(running.getDragElement());
    };
    source->dragAndDrop(ScopeDragHandleType::MOVE_HANDLE);
    EXPECT_EQ(loop.flags_, std::vector<int>{wxDrag_DefaultMove});
    ASSERT_NE(image, nullptr);
    // The image must stand for the same mnemonic as the row, not merely be of the same type.
    EXPECT_EQ(image->getMnemonicId(), mnemonic.getId());
    Mnemonics::getInstance().setMnemonics(saved);
}

} // namespace
