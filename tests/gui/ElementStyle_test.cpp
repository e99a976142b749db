/*
 * Checks how a style change travels from the process-wide controller to the objects registered
 * with it, and on to the fonts and the windows that track them. A change runs three passes over
 * the registered objects, before, on and after, and the recorders write them into one shared log
 * so that the order across objects can be compared. The controller derives the style from the
 * reported width, the display density and the space-saving preference. Since it outlives each
 * test, the fixture puts the style back to normal, which the tests take as their starting point.
 */
#include "gui/ElementStyleAwareness.h"
#include "gui/ElementStyleAwarenessController.h"
#include "gui/Fonts.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

#include "common/gui_test_app.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

namespace {

/// Records every hook call as "<name> <hook>".
class Recorder : public ElementStyleAwareness {
public:
    Recorder(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    void beforeElementStyleChange(const ElementStyleEvent& e) override { record("before", e); }
    void onElementStyleChange(const ElementStyleEvent& e) override { record("on", e); }
    void afterElementStyleChange(const ElementStyleEvent& e) override { record("after", e); }

    std::string name;
    // A reference, so several recorders can write to one list; the list has to be declared before
    // them to outlive them.
    std::vector<std::string>& log;
    // Turns false for good as soon as one hook runs outside a change or still sees the old style.
    // The new style has to be in place already in the before pass.
    bool sawNewStyleEverywhere = true;

private:
    void record(const char* hook, const ElementStyleEvent& e) {
        log.push_back(name + " " + hook);
        sawNewStyleEverywhere &=
            isStyleChangeInProgress() && getElementStyle() == e.getElementStyle();
    }
};

class ElementStyleTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Leave the process-wide controller at the style the other tests expect.
        ElementStyleAwarenessController::getInstance().changeElementStyle(
            ElementStyle::normal, ElementStyleSource::PREFERENCE, false);
    }
    ElementStyleAwarenessController& controller = ElementStyleAwarenessController::getInstance();
};

TEST_F(ElementStyleTest, PriorityObjectsGoFirstInEveryPass) {
    std::vector<std::string> log;
    Recorder a("A", log), b("B", log), c("C", log);
    // The argument true makes A a priority object. It is also the earliest registered, so among
    // ordinary objects it would be called last.
    a.enableElementStyleAutoUpdate(true);
    b.enableElementStyleAutoUpdate(false);
    c.enableElementStyleAutoUpdate(false); // ordinary objects: the latest first
    controller.changeElementStyle(ElementStyle::xsmall, ElementStyleSource::BREAKPOINT, false);
    // Each pass is finished for all the objects before the next one starts.
    EXPECT_EQ(log, (std::vector<std::string>{"A before", "C before", "B before", "A on", "C on",
                                             "B on", "A after", "C after", "B after"}));
    for (const Recorder* r : {&a, &b, &c}) {
        EXPECT_TRUE(r->sawNewStyleEverywhere) << r->name;
        EXPECT_FALSE(r->isStyleChangeInProgress()) << r->name;
        EXPECT_EQ(r->getPreviousElementStyle(), ElementStyle::normal);
        EXPECT_EQ(r->getElementStyle(), ElementStyle::xsmall);
    }
    EXPECT_EQ(controller.getElementStyle(), ElementStyle::xsmall);

    // The same style again, not forced: no hook at all; forced: every hook.
    log.clear();
    controller.changeElementStyle(ElementStyle::xsmall, ElementStyleSource::PREFERENCE, false);
    EXPECT_TRUE(log.empty());
    controller.changeElementStyle(ElementStyle::xsmall, ElementStyleSource::PREFERENCE, true);
    // Three recorders with three hooks each.
    EXPECT_EQ(log.size(), 9u);
}

TEST_F(ElementStyleTest, RegistrationIsIdempotentAndEndsWithTheObject) {
    std::vector<std::string> log;
    // Counted relative to this value, because the controller is shared and may hold components
    // from elsewhere.
    const size_t before = controller.countComponents();
    {
        Recorder a("A", log);
        a.enableElementStyleAutoUpdate();
        a.enableElementStyleAutoUpdate();
        EXPECT_EQ(controller.countComponents(), before + 1);
        // Registrations are not counted per object: the second call finds nothing left to remove
        // and must not lower the count further.
        a.disableElementStyleAutoUpdate();
        a.disableElementStyleAutoUpdate();
        EXPECT_EQ(controller.countComponents(), before);
        // Registered once more so that the end of the scope has something to undo.
        a.enableElementStyleAutoUpdate();
    }
    EXPECT_EQ(controller.countComponents(), before);

    Recorder never("N", log); // never registered: keeps its style, no hooks
    controller.changeElementStyle(ElementStyle::small, ElementStyleSource::BREAKPOINT, false);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(never.getElementStyle(), ElementStyle::normal);
}

TEST_F(ElementStyleTest, StyleFromBreakpointDensityAndSpaceSaving) {
    using C = ElementStyleAwarenessController;
    // The arguments are width, density and space saving. A width of 1800 is normal at density 1.0
    // but only small at 1.25, and with space saving even 7200 gives xsmall.
    EXPECT_EQ(C::determineElementStyle(1200, 1.0, false), ElementStyle::xsmall);
    EXPECT_EQ(C::determineElementStyle(1500, 1.0, false), ElementStyle::small);
    EXPECT_EQ(C::determineElementStyle(1800, 1.0, false), ElementStyle::normal);
    EXPECT_EQ(C::determineElementStyle(1800, 1.25, false), ElementStyle::small);
    EXPECT_EQ(C::determineElementStyle(7200, 1.0, true), ElementStyle::xsmall);
}

TEST_F(ElementStyleTest, SpaceSavingPreferenceAndBreakpointDecideTheStyle) {
    katest::TempDir dir;
    PreferenceManager prefs(wxString::FromUTF8((dir / "prefs.pref").string()));
    // Set before the watcher and the controller are connected, so both start from a known value
    // and this change is not among the recorded events.
    prefs.ChangePref(PREFID_SPACE_SAVING_MODE, false);
    struct Watcher : PreferenceObserver {
        std::vector<PreferenceEventType> events;
        void onPreferenceEvent(wxString, PreferenceEventType type) override {
            events.push_back(type);
        }
    } watcher;
    prefs.registerObserver(&watcher, PREFID_SPACE_SAVING_MODE);
    controller.connectPreferences(&prefs);

    std::vector<std::string> log;
    Recorder r("R", log);
    r.enableElementStyleAutoUpdate();
    controller.onBreakpointChange(1800, false);
    EXPECT_EQ(controller.getElementStyle(), ElementStyle::normal);
    // At this width the preference makes a difference, so it is offered to the user.
    EXPECT_EQ(watcher.events.back(), PreferenceObserver::PREFERENCE_ENABLED);

    prefs.ChangePref(PREFID_SPACE_SAVING_MODE, true); // the user asks for the compact layout
    // The change reaches the controller and the recorder within ChangePref(), without any event
    // processing in between.
    EXPECT_EQ(controller.getElementStyle(), ElementStyle::xsmall);
    EXPECT_EQ(r.getElementStyle(), ElementStyle::xsmall);
    prefs.ChangePref(PREFID_SPACE_SAVING_MODE, false);
    // The style falls back to what the last reported width of 1800 gives; no new breakpoint is
    // needed.
    EXPECT_EQ(controller.getElementStyle(), ElementStyle::normal);

    controller.onBreakpointChange(1200, false); // the width alone gives xsmall
    EXPECT_EQ(controller.getElementStyle(), ElementStyle::xsmall);
    // The style is xsmall with or without space saving, so the preference is disabled.
    EXPECT_EQ(watcher.events.back(), PreferenceObserver::PREFERENCE_DISABLED);
    controller.onBreakpointChange(1500, false);
    EXPECT_EQ(controller.getElementStyle(), ElementStyle::small);

    // The controller lives longer than prefs, so it has to be disconnected before prefs is
    // destroyed at the end of the test.
    controller.connectPreferences(nullptr);
    prefs.deregisterObserver(&watcher);
}

TEST_F(ElementStyleTest, FontsFollowTheStyleAndTrackedWindowsGetThem) {
    Fonts& fonts = Fonts::getInstance();
    EXPECT_GE(Fonts::getFontCount(), 35);
    EXPECT_EQ(Fonts::getFont(FontName::BUTTON)->GetPointSize(), 11);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "fonts");
    auto* headline = new wxStaticText(frame, wxID_ANY, "Headline");
    auto* message = new wxStaticText(frame, wxID_ANY, "Message");
    auto* untracked = new wxStaticText(frame, wxID_ANY, "Untracked");
    fonts.addWindow(headline, FontName::BUTTON);
    fonts.addWindow(headline, FontName::HEADLINE); // twice: tracked once, with the later name
    fonts.addWindow(message, FontName::MESSAGE);   // not styled: never tracked
    // Looks like the headline, but the font is set directly, so nothing will update this window
    // later.
    untracked->SetFont(*Fonts::getFont(FontName::HEADLINE));
    EXPECT_TRUE(fonts.isTracked(headline));
    EXPECT_FALSE(fonts.isTracked(message));
    // 12 is the headline size; the button font given first has 11.
    EXPECT_EQ(headline->GetFont().GetPointSize(), 12);

    // The pointer is kept across the style changes to show that the font object stays the same and
    // only its size changes.
    wxFont* button = Fonts::getFont(FontName::BUTTON);
    controller.changeElementStyle(ElementStyle::xsmall, ElementStyleSource::PREFERENCE, false);
    EXPECT_EQ(button->GetPointSize(), 10); // resized in place
    EXPECT_EQ(Fonts::getFont(FontName::MESSAGE)->GetPointSize(), 12);
    EXPECT_EQ(Fonts::getFont(FontName::EDITOR)->GetPointSize(), 9);
    EXPECT_EQ(headline->GetFont().GetPointSize(), 10);
    EXPECT_EQ(message->GetFont().GetPointSize(), 12);
    // Still 12 although the headline font is now 10: a window holds its own font value, and
    // resizing the shared object does not reach it. That is why windows are tracked.
    EXPECT_EQ(untracked->GetFont().GetPointSize(), 12);

    controller.changeElementStyle(ElementStyle::normal, ElementStyleSource::PREFERENCE, false);
    EXPECT_EQ(button->GetPointSize(), 11);
    EXPECT_EQ(headline->GetFont().GetPointSize(), 12);
    EXPECT_EQ(fonts.getFontBase(FontName::PREFERENCE_CATEGORY).getBaseSize().getStandard(), 12);

    // The frame goes away only while events are processed, and its child windows with it, so the
    // check has to come after that.
    frame->Destroy();
    katest::processEvents();
    EXPECT_FALSE(fonts.isTracked(headline)); // forgotten when destroyed
}

TEST_F(ElementStyleTest, FaceChoiceAndMachineWithoutCandidates) {
    // Has to exist before the Fonts objects, whose constructors write the messages checked below.
    katest::LogCapture log;
    // A separate instance with its own candidates, tried in order: the first face is not
    // installed, so the second is taken. Its fonts are read through lookup() on the instance.
    Fonts chosen({"No Such Face Anywhere", "DejaVu Sans"});
    EXPECT_EQ(chosen.getChosenFace(), "DejaVu Sans");
    EXPECT_EQ(chosen.lookup(FontName::TEXT)->GetFaceName(), "DejaVu Sans");
    EXPECT_TRUE(log.contains("Selected UI font: DejaVu Sans", wxLOG_Message));
    EXPECT_TRUE(log.contains("Selected editor font: DejaVu Sans", wxLOG_Message));

    // Leaves only the messages of the second construction, so that exactly two can be expected:
    // one for the UI font, one for the editor font.
    log.clear();
    Fonts none({"No Such Face Anywhere"});
    EXPECT_TRUE(none.getChosenFace().empty());
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0].level, static_cast<wxLogLevel>(wxLOG_Warning));
    EXPECT_NE(log.entries()[0].text.find("No suitable font found"), std::string::npos);
    EXPECT_NE(log.entries()[1].text.find("Using default mono font"), std::string::npos);
    const wxFont* text = none.lookup(FontName::TEXT);
    ASSERT_TRUE(text->IsOk());
    EXPECT_EQ(text->GetPointSize(), 11);
    EXPECT_FALSE(text->GetFaceName().empty()); // the family's default face, usable
    // Even without a chosen face the mono font has to keep its fixed width.
    EXPECT_TRUE(none.lookup(FontName::EDITOR_MONO)->IsFixedWidth());
}

} // namespace
