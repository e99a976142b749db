/*
 * Sends preference changes through a real PreferenceManager and checks what reaches the editors.
 * The controller is a singleton that outlives each test, so the fixture lends it a manager in
 * SetUp and takes it back before that manager is destroyed. A change made with ChangePref goes to
 * the editors registered for its key, and a value outside the limits is corrected in the
 * preference as well as in the editor. The tests also cover registration at construction, double
 * registration, destroyed editors and the one-time request for zoom consolidation.
 */
#include "editor/PreferenceEditorController.h"

#include "EditorFixture.h"
#include "gui/Fonts.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

class PreferenceEditorControllerTest : public katest::EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        prefs = std::make_unique<PreferenceManager>(wxString(std::getenv("HOME")) +
                                                    "/editor-prefs.txt");
        // Has to come before an editor is made, because editors register for the global zoom in
        // their constructor and get the stored value at once.
        controller().setPreferences(prefs.get());
    }
    void TearDown() override {
        // The controller keeps living while prefs dies with the fixture, so the pointer is
        // withdrawn first.
        controller().setPreferences(nullptr);
        EditorFixture::TearDown();
    }
    static PreferenceEditorController& controller() {
        return PreferenceEditorController::getInstance();
    }
    static wxString monoFace() { return Fonts::getFont(FontName::EDITOR_MONO)->GetFaceName(); }

    std::unique_ptr<PreferenceManager> prefs;
};

TEST_F(PreferenceEditorControllerTest, EachKeyTakesEffectOnTheRegisteredEditors) {
    Editor* editor = makeEditor(0x434);
    ASSERT_TRUE(show());
    fill(editor, makeText(u"T", katest::paragraphs({u"one two three", u"four"})));
    // These two keys need an explicit registration; the global zoom does not, as the editor
    // follows it from construction.
    controller().registerFor(editor, PREFID_TEXT_AS_MONO);
    controller().registerFor(editor, PREFID_TEXT_IN_FIXED_WIDTH);

    const struct {
        const char* key;
        const char* value;
        const char* stored; // the preference afterwards
        double globalZoom;  // -1: not checked
        bool mono;
        int fixedWidth;
    } cases[] = {
        {PREFID_EDITOR_GLOBAL_ZOOM_PERCENT, "250", "180", 1.8, false, -1},
        {PREFID_EDITOR_GLOBAL_ZOOM_PERCENT, "50", "80", 0.8, false, -1},
        {PREFID_EDITOR_GLOBAL_ZOOM_PERCENT, "abc", "80", 0.8, false, -1},
        {PREFID_EDITOR_GLOBAL_ZOOM_PERCENT, "120", "120", 1.2, false, -1},
        {PREFID_TEXT_AS_MONO, "1", "1", -1, true, -1},
        {PREFID_TEXT_AS_MONO, "0", "0", -1, false, -1},
        {PREFID_TEXT_IN_FIXED_WIDTH, "1", "1", -1, true, 62},
        // Mono alone leaves the width free; the fixed width keeps the monospace font.
        {PREFID_TEXT_AS_MONO, "1", "1", -1, true, 62},
        {PREFID_TEXT_IN_FIXED_WIDTH, "0", "0", -1, true, -1},
        {PREFID_TEXT_AS_MONO, "0", "0", -1, false, -1},
    };
    for (const auto& c : cases) {
        prefs->ChangePref(c.key, c.value);
        const std::string label = std::string(c.key) + "=" + c.value;
        EXPECT_EQ(prefs->GetPref(c.key), c.stored) << label;
        if (c.globalZoom >= 0) {
            EXPECT_DOUBLE_EQ(editor->getModel().getGlobalZoomFactor(), c.globalZoom) << label;
        }
        EXPECT_EQ(editor->isMonoEnabled(), c.mono) << label;
        // Compares the face name as well as the flag, so the font has to change and not just the
        // setting. This needs the normal editor font to have another face than the monospace one.
        EXPECT_EQ(editor->getEditorFont().GetFaceName() == monoFace(), c.mono) << label;
        EXPECT_EQ(editor->getFixedWidth(), c.fixedWidth) << label;
    }
    // The monospace font is the table's entry 9, the normal one entry 8.
    prefs->ChangePref(PREFID_TEXT_AS_MONO, "1");
    EXPECT_EQ(editor->getEditorFont().GetPointSize(),
              Fonts::getFont(FontName::EDITOR_MONO)->GetPointSize());
}

TEST_F(PreferenceEditorControllerTest, RegistrationAppliesAtOnceAndTheFormatReRenders) {
    // Set before the editor exists, so nothing but the registration in the constructor can bring
    // the value into it.
    prefs->ChangePref(PREFID_EDITOR_GLOBAL_ZOOM_PERCENT, "300");
    Editor* editor = makeEditor(0x434);
    // The editor registered for the global zoom at construction: applied and corrected.
    EXPECT_DOUBLE_EQ(editor->getModel().getGlobalZoomFactor(), 1.8);
    EXPECT_EQ(prefs->GetPref(PREFID_EDITOR_GLOBAL_ZOOM_PERCENT), "180");
    ASSERT_TRUE(show());
    fill(editor, makeText(u"T", u"text"));

    // Taken after filling, so that the one extra render counted below comes from the format change
    // alone.
    const int renders = editor->getRenderCount();
    prefs->ChangePref(PREFID_TIMESTAMP_FORMAT, "#H:MM:SS#");
    EXPECT_EQ(editor->getRenderCount(), renders + 1);

    // A change of a key the editor does not follow reaches it not.
    prefs->ChangePref(PREFID_COMMENT_AS_MONO, "1");
    EXPECT_FALSE(editor->isMonoEnabled());

    // Two registrations: every change twice; one deregistration removes one.
    controller().registerFor(editor, PREFID_VISIBLE_CODINGS_IN_EDITOR);
    controller().registerFor(editor, PREFID_VISIBLE_CODINGS_IN_EDITOR);
    EXPECT_EQ(controller().countRegistrations(editor, PREFID_VISIBLE_CODINGS_IN_EDITOR), 2);
    controller().deregisterFor(editor, PREFID_VISIBLE_CODINGS_IN_EDITOR);
    EXPECT_EQ(controller().countRegistrations(editor, PREFID_VISIBLE_CODINGS_IN_EDITOR), 1);
    // One registration is left after the removal, and it is enough to deliver the change.
    prefs->ChangePref(PREFID_VISIBLE_CODINGS_IN_EDITOR, "2");
    EXPECT_EQ(editor->getModel().getMaxUnderlines(), 2);
}

TEST_F(PreferenceEditorControllerTest, AnEditorDestroyedWithoutDeregisteringIsNeverCalled) {
    Editor* editor = makeEditor(0x434);
    controller().registerFor(editor, PREFID_TEXT_AS_MONO);
    controller().registerFor(editor, PREFID_COMMENT_AS_MONO);
    Editor* other = makeEditor(0x434);
    controller().registerFor(other, PREFID_TEXT_AS_MONO);
    // Destroying a child window deletes it at once. From here on the pointer serves just as the
    // key for the two lookups.
    editor->Destroy();
    EXPECT_FALSE(controller().isRegisteredFor(editor, PREFID_TEXT_AS_MONO));
    EXPECT_FALSE(controller().isRegisteredFor(editor, PREFID_COMMENT_AS_MONO));
    prefs->ChangePref(PREFID_TEXT_AS_MONO, "1");
    prefs->ChangePref(PREFID_COMMENT_AS_MONO, "1");
    // The global zoom covers the registration both editors got at construction, besides those made
    // above.
    prefs->ChangePref(PREFID_EDITOR_GLOBAL_ZOOM_PERCENT, "150");
    EXPECT_TRUE(other->isMonoEnabled());
    EXPECT_DOUBLE_EQ(other->getModel().getGlobalZoomFactor(), 1.5);
}

TEST_F(PreferenceEditorControllerTest, ConsolidationAppliesToTheNextZoomChangeOnly) {
    Editor* editor = makeEditor(0x434);
    editor->setZoom(2.0);
    // Kept to show at the end that the local part was not 0.4 already, which would make the check
    // of the reset meaningless.
    const double local = editor->getModel().getLocalZoom();
    controller().requestGlobalZoomConsolidation();
    prefs->ChangePref(PREFID_TIMESTAMP_FORMAT, "#HH:MM#"); // another key keeps the request
    prefs->ChangePref(PREFID_EDITOR_GLOBAL_ZOOM_PERCENT, "110");
    // Consolidation resets the local part.
    EXPECT_NEAR(editor->getModel().getLocalZoom(), 0.4, 1e-9);
    // The request was used up by the change to 110. The local part set here therefore survives the
    // change to 120.
    editor->setZoom(2.0);
    const double again = editor->getModel().getLocalZoom();
    prefs->ChangePref(PREFID_EDITOR_GLOBAL_ZOOM_PERCENT, "120");
    EXPECT_NEAR(editor->getModel().getLocalZoom(), again, 1e-9);
    EXPECT_NE(local, 0.4);
}

} // namespace
