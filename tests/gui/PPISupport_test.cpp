/*
 * Checks that a window's spacers, borders, minimum sizes, values and style sets follow screen
 * density and element style. A fake density source reads the fixture's screenFactor, so a test
 * assigns that field and then triggers a rescale through handlePPIChangedMSW, updatePPI, scale or
 * the style controller. Results are read back from sizer items, returned pointers and registry
 * counts. The density source, the main window's factor and the controller outlive a test, so the
 * fixture puts them back.
 */
#include "gui/ElementStyleAwarenessController.h"
#include "gui/PPISupport.h"

#include "common/gui_test_app.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

/// A scalable panel whose hook counts its calls and can run a test action while it is inside
/// a rescale.
class ScaledPanel : public wxPanel, public PPISupport {
public:
    // wxPanel is listed before PPISupport, so the window exists when the support takes its weak
    // reference. Destruction runs the other way: the support ends while the sizer and its items
    // still live.
    explicit ScaledPanel(wxWindow* parent, int id = wxID_ANY)
        : wxPanel(parent, id), PPISupport(wxWeakRef<wxWindow>(this)) {}
    void updateSizes() override {
        ++updates;
        // Calling an empty std::function throws, so tests without an action need this check.
        if (duringUpdate)
            duringUpdate();
    }
    void afterPPIChanged() override { ++ppiChanges; }
    int updates = 0;
    int ppiChanges = 0;
    std::function<void()> duringUpdate;
};

/// A style set that tells when it is deleted.
class WatchedStyles : public Styles {
public:
    explicit WatchedStyles(bool* deleted) : deleted(deleted) {}
    ~WatchedStyles() override { *deleted = true; }
    // The destructor writes here, so the flag has to outlive the set, even one that survives its
    // window.
    bool* deleted;
};

class PPISupportTest : public ::testing::Test {
protected:
    PPISupportTest() {
        PPISupport::resetMainFrameContentScaleFactor();
        // The lambda reads screenFactor at each call, so assigning the field is enough to change
        // the density. It holds the fixture's this pointer and must be replaced before the fixture
        // is gone.
        PPISupport::setDensitySource([this](const wxWindow*) { return screenFactor; });
        frame = new wxFrame(nullptr, wxID_ANY, "density", wxPoint(40, 40), wxSize(500, 400));
    }
    ~PPISupportTest() override {
        // wxWidgets deletes a top-level window later, from the event loop. Handling events here
        // lets the panels go while the density source can still read screenFactor.
        frame->Destroy();
        katest::processEvents();
        PPISupport::setDensitySource({});
        PPISupport::resetMainFrameContentScaleFactor();
        ElementStyleAwarenessController::getInstance().changeElementStyle(
            ElementStyle::normal, ElementStyleSource::PREFERENCE, false);
    }

    double screenFactor = 1.0;
    wxFrame* frame;
};

TEST_F(PPISupportTest, FactorIsClampedToOneToEight) {
    const struct {
        double screen;
        double expected;
    } cases[] = {{0.75, 1.0}, {9.0, 8.0},
                 {0.0, 1.0},  {std::numeric_limits<double>::quiet_NaN(), 1.0},
                 {1.5, 1.5},  {8.0, 8.0}};
    for (const auto& c : cases) {
        screenFactor = c.screen;
        auto* panel = new ScaledPanel(frame);
        EXPECT_EQ(panel->determineScale(), c.expected) << c.screen;
        EXPECT_EQ(panel->hasDpiScale(), c.expected > 1.0) << c.screen;
        panel->updatePPI();
        EXPECT_EQ(panel->getScaleFactor(), c.expected) << c.screen;
    }
}

// Before the main window exists, a panel takes its screen's factor. Afterwards a new one takes the
// factor recorded when the window with MAIN_FRAME_ID was constructed, whatever its own screen
// says.
TEST_F(PPISupportTest, WindowsAfterTheMainWindowStartWithItsFactor) {
    screenFactor = 1.5;
    auto* before = new ScaledPanel(frame);
    EXPECT_EQ(before->determineScale(), 1.5);

    screenFactor = 2.0;
    auto* main = new ScaledPanel(frame, MAIN_FRAME_ID);
    EXPECT_TRUE(PPISupport::isMainFrameContentScaleFactorDetected());
    EXPECT_EQ(main->determineScale(), 2.0);

    // A window on another screen starts with the main window's factor and takes its own only
    // when its DPI changes.
    screenFactor = 3.0;
    auto* later = new ScaledPanel(frame);
    EXPECT_EQ(later->determineScale(), 2.0);
    // No real screen change happens, so the event is sent by hand; 96 to 288 DPI matches the
    // factor 3 that the density source now reports.
    wxDPIChangedEvent event(wxSize(96, 96), wxSize(288, 288));
    event.SetEventObject(later);
    later->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(later->determineScale(), 3.0);
    EXPECT_EQ(later->ppiChanges, 1);
    EXPECT_EQ(PPISupport::getMainFrameContentScaleFactor(), 2.0);

    katest::LogCapture log;
    main->handlePPIChangedMSW();
    EXPECT_EQ(PPISupport::getMainFrameContentScaleFactor(), 3.0);
    EXPECT_TRUE(log.contains("MainFrame CSF changed from 2.000000 to 3.000000"));
    EXPECT_TRUE(log.contains("Open descriptors: "));
}

// Registers each kind of scalable thing at factor 1, then rescales them together to 1.5. Halves
// round away from zero: the spacer of 7 gives 10.5 and becomes 11, the border of 5 gives 7.5 and
// becomes 8.
TEST_F(PPISupportTest, SpacersBordersPanelsAndValuesRescale) {
    auto* panel = new ScaledPanel(frame);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* grid = new wxGridSizer(2);
    panel->SetSizer(column);
    column->Add(row);
    column->Add(grid);

    // The box sizer's orientation picks the axis: a vertical one gives the spacer a height, a
    // horizontal one a width, and the other axis stays 0.
    wxSizerItem* vertical = panel->addScalableSpacer(column, BaseSize<int>(10));
    wxSizerItem* horizontal = panel->addScalableSpacer(row, BaseSize<int>(7));
    wxSizerItem* hidden = panel->insertScalableSpacer(row, 0, BaseSize<int>(4));
    // The rescale still has to give this spacer its new size, 4 x 1.5 = 6, without making it
    // visible again.
    hidden->Show(false);
    wxSizerItem* existing = grid->AddSpacer(3);
    existing->SetUserData(new wxObject());
    EXPECT_EQ(panel->addScalableSpacer(grid, existing, BaseSize<int>(6)), existing);
    auto* child = new wxPanel(panel);
    wxSizerItem* bordered = column->Add(child, 0, wxALL);
    panel->addScalableBorderItem(bordered, BaseSize<int>(5));
    auto* fixed = new wxPanel(panel);
    panel->addScalablePanel(fixed, BaseSize<wxSize>(wxSize(40, -1)));
    EXPECT_EQ(fixed->GetMinSize(), wxSize(40, -1));
    panel->addScalablePanel(fixed, BaseSize<wxSize>(wxSize(99, 99))); // keeps the first base
    int* width = panel->addScalableSize(BaseSize<int>(11));
    int* unset = panel->addScalableSize(BaseSize<int>(-1));
    wxSize* box = panel->addScalableSize(BaseSize<wxSize>(wxSize(20, 30)));
    EXPECT_EQ(vertical->GetSize(), wxSize(0, 10));

    screenFactor = 1.5;
    panel->handlePPIChangedMSW();
    EXPECT_EQ(vertical->GetSize(), wxSize(0, 15));
    EXPECT_EQ(horizontal->GetSize(), wxSize(11, 0));
    EXPECT_EQ(hidden->GetSize(), wxSize(6, 0));
    EXPECT_FALSE(hidden->IsShown());
    EXPECT_EQ(existing->GetSize(), wxSize(9, 0)); // not a box sizer: horizontal
    EXPECT_EQ(bordered->GetBorder(), 8);
    EXPECT_EQ(fixed->GetMinSize(), wxSize(60, -1));
    EXPECT_EQ(*width, 17);
    EXPECT_EQ(*unset, -1);
    EXPECT_EQ(*box, wxSize(30, 45));
    EXPECT_EQ(panel->getScalableBaseSize(width).getStandard(), 11);
    EXPECT_EQ(panel->countScalableSpacers(), 4u);
    EXPECT_GE(panel->updates, 1);

    // Replacing a base applies the current factor at once, with no further rescale: 20 x 1.5 = 30,
    // and below 2 x 1.5 = 3.
    panel->updateScalableSpacer(horizontal, BaseSize<int>(20));
    EXPECT_EQ(horizontal->GetSize(), wxSize(30, 0));
    panel->updateScalableSize(width, BaseSize<int>(2));
    EXPECT_EQ(*width, 3);
}

TEST_F(PPISupportTest, SameFactorAndStyleTouchNothing) {
    auto* panel = new ScaledPanel(frame);
    auto* column = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(column);
    screenFactor = 2.0;
    panel->handlePPIChangedMSW();
    wxSizerItem* spacer = panel->addScalableSpacer(column, BaseSize<int>(10));
    int* value = panel->addScalableSize(BaseSize<int>(10));
    bool deleted = false;
    Styles* shared = panel->addStyles(std::make_unique<WatchedStyles>(&deleted));
    ASSERT_EQ(*value, 20);

    // Anything that a rescale would rewrite is changed behind the support's back.
    spacer->AssignSpacer(wxSize(1, 1));
    *value = 1;
    // The set is put at 1 while its panel stays at 2. If the next call passed the scale on, the
    // set would read 2 again.
    shared->scale(1.0, ElementStyle::normal);
    const int updatesBefore = panel->updates;
    panel->scale(2.0, ElementStyle::normal);
    EXPECT_EQ(spacer->GetSize(), wxSize(1, 1));
    EXPECT_EQ(*value, 1);
    EXPECT_EQ(shared->getScaleFactor(), 1.0);

    panel->updatePPI(); // the hook still runs, the values are left alone
    EXPECT_EQ(panel->updates, updatesBefore + 1);
    EXPECT_EQ(*value, 1);

    // The value was overwritten with 1 and still becomes 30: a rescale starts from the base of 10,
    // not from the current value, so rounding does not add up.
    panel->scale(3.0, ElementStyle::normal);
    EXPECT_EQ(*value, 30);
    EXPECT_EQ(shared->getScaleFactor(), 3.0);
    std::unique_ptr<Styles> removed = panel->removeStyles(shared);
    ASSERT_EQ(removed.get(), shared);
    removed.reset();
    EXPECT_TRUE(deleted);
}

// Registered objects can die before the window that scales them. Their entries have to go too, or
// a later rescale would write through dangling pointers.
TEST_F(PPISupportTest, DestroyedPanelsAndSpacersLeaveTheRegistries) {
    auto* panel = new ScaledPanel(frame);
    auto* column = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(column);
    auto* gone = new wxPanel(panel);
    auto* kept = new wxPanel(panel);
    panel->addScalablePanel(gone, BaseSize<wxSize>(wxSize(10, 10)));
    panel->addScalablePanel(kept, BaseSize<wxSize>(wxSize(10, 10)));
    panel->addScalableSpacer(column, BaseSize<int>(5));
    wxSizerItem* border = column->Add(new wxPanel(panel), 0, wxALL);
    panel->addScalableBorderItem(border, BaseSize<int>(2));
    ASSERT_EQ(panel->countScalablePanels(), 2u);

    delete gone;
    screenFactor = 2.0;
    panel->handlePPIChangedMSW();
    EXPECT_EQ(panel->countScalablePanels(), 1u);
    EXPECT_EQ(kept->GetMinSize(), wxSize(20, 20));

    // Clear(true) deletes the items and their windows. The counts are read before another rescale,
    // so the entries must leave as soon as the items are deleted.
    column->Clear(true);
    EXPECT_EQ(panel->countScalableSpacers(), 0u);
    EXPECT_EQ(panel->countScalableBorderItems(), 0u);
    panel->handlePPIChangedMSW(); // nothing dangling is rescaled
}

TEST_F(PPISupportTest, SizerItemsOutliveTheSupportAfterItsEnd) {
    auto* outer = new wxPanel(frame);
    auto* column = new wxBoxSizer(wxVERTICAL);
    outer->SetSizer(column);
    {
        PPISupport support(wxWeakRef<wxWindow>(outer), nullptr);
        support.addScalableSpacer(column, BaseSize<int>(5));
        support.addScalableBorderItem(column->Add(new wxPanel(outer), 0, wxALL), BaseSize<int>(3));
    }
    // The items' infos were detached: deleting them touches no freed list.
    column->Clear(true);
    EXPECT_EQ(column->GetItemCount(), 0u);
}

// Neither the unknown item nor the second removal may drop the entry of b. A removed item keeps
// its last border: at factor 3, a stays at 2 while b becomes 2 x 3 = 6.
TEST_F(PPISupportTest, RemovingBorderItemsTwiceOrUnknownChangesNothing) {
    auto* panel = new ScaledPanel(frame);
    auto* column = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(column);
    wxSizerItem* a = column->Add(new wxPanel(panel), 0, wxALL);
    wxSizerItem* b = column->Add(new wxPanel(panel), 0, wxALL);
    wxSizerItem* stranger = column->Add(new wxPanel(panel), 0, wxALL);
    panel->addScalableBorderItem(a, BaseSize<int>(2));
    panel->addScalableBorderItem(b, BaseSize<int>(2));
    panel->removeScalableBorderItem(stranger);
    EXPECT_EQ(panel->countScalableBorderItems(), 2u);
    panel->removeScalableBorderItem(a);
    panel->removeScalableBorderItem(a);
    EXPECT_EQ(panel->countScalableBorderItems(), 1u);
    screenFactor = 3.0;
    panel->handlePPIChangedMSW();
    EXPECT_EQ(a->GetBorder(), 2);
    EXPECT_EQ(b->GetBorder(), 6);
}

TEST_F(PPISupportTest, ElementStyleChangesRescaleUnlessTheGuardIsHeld) {
    auto* panel = new ScaledPanel(frame);
    int* gap = panel->addScalableSize(BaseSize<int>(20).xsmall(12));
    EXPECT_TRUE(panel->isAutoUpdateEnabled());
    panel->updatePPI();
    auto& controller = ElementStyleAwarenessController::getInstance();

    controller.changeElementStyle(ElementStyle::xsmall, ElementStyleSource::PREFERENCE, false);
    EXPECT_EQ(*gap, 12);

    // A change arriving while the panel is inside its own rescale leaves the sizes alone and
    // the guard with the rescale, which releases it.
    panel->duringUpdate = [&controller] {
        controller.changeElementStyle(ElementStyle::normal, ElementStyleSource::PREFERENCE, false);
    };
    // The hook runs while this call holds the guard, so the nested change is recorded as the
    // panel's style but not applied: getElementStyle gives normal while the gap is still xsmall's
    // 12.
    panel->updatePPI();
    panel->duringUpdate = nullptr;
    EXPECT_EQ(*gap, 12);
    EXPECT_EQ(panel->getElementStyle(), ElementStyle::normal);

    panel->updatePPI(); // the guard is free again: the pending style is applied
    EXPECT_EQ(*gap, 20);
}

TEST_F(PPISupportTest, StyleChangeLaysAWindowInASizerOutOnce) {
    // With and without an ancestor's layout that gives the window its new size before the
    // pending events are handled: either way the window is laid out exactly once.
    for (const bool ancestorLaysOut : {false, true}) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        frame->SetSizer(sizer);
        auto* panel = new ScaledPanel(frame);
        int* edge = panel->addScalableSize(BaseSize<int>(60).xsmall(30));
        panel->duringUpdate = [panel, edge] { panel->SetMinSize(wxSize(*edge, *edge)); };
        panel->updatePPI();
        sizer->Add(panel, 0);
        ASSERT_TRUE(katest::showAndWait(frame));
        frame->Layout();
        katest::processEvents();
        ASSERT_EQ(panel->GetSize(), wxSize(60, 60)) << ancestorLaysOut;

        int sizeEvents = 0;
        // Bound after the first layout has settled, so the count starts with the style change.
        panel->Bind(wxEVT_SIZE, [&sizeEvents](wxSizeEvent& event) {
            ++sizeEvents;
            event.Skip();
        });
        ElementStyleAwarenessController::getInstance().changeElementStyle(
            ElementStyle::xsmall, ElementStyleSource::PREFERENCE, false);
        // With the ancestor's layout the panel shrinks to its new minimum of 30, and that resize
        // is the one event. Without it the panel keeps its 60 pixels and still receives one size
        // event.
        if (ancestorLaysOut)
            frame->Layout();
        katest::processEvents();
        EXPECT_EQ(sizeEvents, 1) << ancestorLaysOut;
        EXPECT_EQ(panel->GetSize(), ancestorLaysOut ? wxSize(30, 30) : wxSize(60, 60))
            << ancestorLaysOut;

        ElementStyleAwarenessController::getInstance().changeElementStyle(
            ElementStyle::normal, ElementStyleSource::PREFERENCE, false);
        // SetSizer(nullptr) deletes the old sizer. The panel must go within the round as well,
        // because its size handler refers to the round's own counter.
        frame->SetSizer(nullptr);
        panel->Destroy();
        katest::processEvents();
    }
}

// Deleting the panel leaves its set alive until the static cleanUp. The first call clears what
// earlier tests may have left; the last one is needed because the set writes to a local flag when
// it dies.
TEST_F(PPISupportTest, SharedStyleSetOutlivesItsWindowUntilCleanUp) {
    PPISupport::cleanUp();
    bool deleted = false;
    auto* panel = new ScaledPanel(frame);
    Styles* set = panel->addStyles(std::make_unique<WatchedStyles>(&deleted));
    EXPECT_TRUE(set->isShared());
    Styles* created = panel->createStyles();
    EXPECT_NE(panel->removeStyles(created), nullptr);
    // The set died with the unique_ptr returned by the line above, so the pointer is a mere search
    // key here, and an unknown key gives null.
    EXPECT_EQ(panel->removeStyles(created), nullptr);

    delete panel;
    EXPECT_FALSE(deleted);
    PPISupport::cleanUp();
    EXPECT_TRUE(deleted);
}

TEST_F(PPISupportTest, SilentDcIsMadeOnceAndCounted) {
    const int before = PPISupport::getSilentDCCount();
    auto* panel = new ScaledPanel(frame);
    ASSERT_TRUE(katest::showAndWait(frame));
    wxDC* dc = panel->getSilentDc();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(panel->getSilentDc(), dc);
    EXPECT_EQ(PPISupport::getSilentDCCount(), before + 1);
    // The density is still 1 here, yet the cached DC is dropped and the count falls; the next
    // request makes a new one.
    panel->handlePPIChangedMSW(); // the DC belongs to the old density
    EXPECT_EQ(PPISupport::getSilentDCCount(), before);
    panel->getSilentDc();
    delete panel;
    EXPECT_EQ(PPISupport::getSilentDCCount(), before);

    PPISupport windowless;
    EXPECT_EQ(windowless.getSilentDc(), nullptr);
    EXPECT_EQ(windowless.determineScale(), 1.0);
}

TEST_F(PPISupportTest, ResourceCensusCountsDescriptorsAndMemory) {
    const auto before = PPISupport::getGUIResourceInfo();
    EXPECT_GT(before.openDescriptors, 2);
    EXPECT_GT(before.residentKiB, 0);
    std::FILE* file = std::fopen("/proc/self/status", "r");
    ASSERT_NE(file, nullptr);
    // The open stream holds one descriptor, so a fresh census must show exactly one more.
    EXPECT_EQ(PPISupport::getGUIResourceInfo().openDescriptors, before.openDescriptors + 1);
    std::fclose(file);

    katest::LogCapture log;
    PPISupport::logGUIResourceInfo();
    // Order matters: entry i has to begin with text i, and the figures after it may vary.
    const char* lines[] = {
        "Open descriptors: ", "Resident memory: ", "Silent DCs: ",    "Cached bitmaps: ",
        "Cached brushes: ",   "Cached pens: ",     "wxFont Objects: "};
    ASSERT_EQ(log.entries().size(), std::size(lines));
    for (std::size_t i = 0; i < std::size(lines); ++i)
        EXPECT_EQ(log.entries()[i].text.rfind(lines[i], 0), 0u) << log.entries()[i].text;
}

} // namespace
