// The editor's three popups (the speaker drop-down, the bar beside a selection and the code
// assignment popup) in a real window: none exists while the editor is only built, filled and
// painted; each appears the first time it is to be shown, in the state it would have had from
// the start, and all go with the editor.
#include "EditorFixture.h"
#include "common/speaker_turns.h"
#include "controls/KaButton.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/PassageRegistry.h"
#include "dropdowns/PersonsDropDownCtrl.h"
#include "editor/CodeAssignmentDlg.h"
#include "editor/SelectionOptionPanel.h"
#include "editorcore/PassageHandles.h"
#include "gui/DropDownOption.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/Markers.h"

#include <gtest/gtest.h>
#include <wx/window.h>

#include <functional>
#include <memory>

namespace {

constexpr int STYLE = 0x434 | EDITOR_STYLE_ALLOW_PLAYBACK;

// Markers at 0 and 14: "Anna: Hello there." "Ben: Hi."
const kastr CONTENT =
    kastr(PERSON_STRING) + u"Hello there." + PAR_CHAR + PERSON_STRING + u"Hi. And more words.";

/// The windows of type T among the window and its descendants, top-level ones left out (they
/// are counted as the roots they are).
template <class T> int countWindows(const wxWindow* window) {
    int count = dynamic_cast<const T*>(window) ? 1 : 0;
    for (const wxWindow* child : window->GetChildren())
        if (!child->IsTopLevel())
            count += countWindows<T>(child);
    return count;
}

/// The windows of type T anywhere in the program's window trees.
template <class T> int countEverywhere() {
    int count = 0;
    for (const wxWindow* top : wxTopLevelWindows)
        count += countWindows<T>(top);
    return count;
}

struct PopupCounts {
    int bars;
    int dropDowns;
    int assignments;
    bool operator==(const PopupCounts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PopupCounts& c) {
    return out << "bars " << c.bars << ", drop-downs " << c.dropDowns << ", assignment popups "
               << c.assignments;
}

class EditorPopupsTest : public katest::EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        registerUiTextTables();
        Inits::setLanguage();
        GlobalSwitch* modes = GlobalSwitch::getInstance();
        modes->enabledMode(TRANSCRIPTION);
        modes->enabledMode(ANALYSIS);
        modes->setMode(TRANSCRIPTION);
        before = counts();
        editor = makeEditor(STYLE);
        frame->SetClientSize(700, 400);
        ASSERT_TRUE(show());
        text = makeText(u"Interview", CONTENT);
        katest::addSpeakerTurns(text, project, {u"Anna", u"Ben"}, {0, 1});
        code = std::make_shared<Code>(u"First", project);
        code->setColour(CoreColour(20, 120, 200));
        CodeRegistry::insert(code);
        PassageRegistry::insert(std::make_shared<Coding>(text, Range(20, 6), code), false);
        fill(editor, text);
        repaint();
    }
    void TearDown() override {
        EditorFixture::TearDown();
        GlobalSwitch::getInstance()->setMode(ANALYSIS);
    }
    void repaint() {
        editor->Refresh(false);
        editor->Update();
        katest::processEvents();
    }
    /// The popups that exist, counted by type over every window (the assignment popup is a
    /// top-level window of its own), less those there before the editor.
    PopupCounts counts() const {
        const PopupCounts now{countEverywhere<SelectionOptionPanel>(),
                              countEverywhere<PersonsDropDownCtrl>() -
                                  countEverywhere<SelectionOptionPanel>(),
                              countEverywhere<CodeAssignmentDlg>()};
        return {now.bars - before.bars, now.dropDowns - before.dropDowns,
                now.assignments - before.assignments};
    }
    /// A window point in the underline band under the character at the position.
    wxPoint bandPoint(int position) {
        EditorModel& model = editor->getModel();
        Block* block = Block::getBlockOnPos(position, text.get(), model.getStartBlock());
        const CoreRect r = block->getCaretRectOn(position);
        const CorePoint origin = model.getBlockOrigin(block);
        return {origin.x + r.x + 3, origin.y + r.y + r.height + 1 - model.getScrollPosition()};
    }

    PopupCounts before{};
    Editor* editor = nullptr;
    std::shared_ptr<Text> text;
    std::shared_ptr<Code> code;
};

TEST_F(EditorPopupsTest, EachPopupIsBuiltTheFirstTimeItShows) {
    EXPECT_EQ(counts(), (PopupCounts{0, 0, 0})) << "built, filled and painted: no popup yet";

    // A caret placed by program, a click on the text line and a selection too short for the
    // bar build nothing.
    editor->setCaretPosition(14, text, false);
    repaint();
    editor->openCodeAssignmentPopupAt(wxPoint(bandPoint(22).x, bandPoint(22).y - 8));
    katest::processEvents();
    EXPECT_EQ(counts(), (PopupCounts{0, 0, 0})) << "nothing asked for a popup";

    const struct {
        const char* step;
        std::function<void()> act;
        std::function<bool()> shown;
        PopupCounts after;
    } steps[] = {
        {"the user's caret onto Ben's label",
         [&] { editor->setCaretPosition(14, text, true); },
         [&] {
             PersonsDropDownCtrl* dropDown = editor->getPersonDropDown();
             return dropDown->IsShown() && dropDown->getSelectedOption() &&
                    dropDown->getSelectedOption()->getTitle() == "Ben";
         },
         {0, 1, 0}},
        // The player plays the handled passage before any bar exists: the bar built then
        // shows it on its play button.
        {"a selection that plays",
         [&] {
             EditorModel& model = editor->getModel();
             model.addSelection(text, Range(2, 5));
             model.selectCurrentSelection();
             model.setPlayRange(
                 DocRange(text, model.getPassageHandler()->getPassage()->getRange()));
             model.setMediaState(1);
         },
         [&] {
             SelectionOptionPanel* bar = editor->getSelectionOptionPanel();
             return bar->IsShown() && bar->getPlayButton()->isSelected();
         },
         {1, 1, 0}},
        {"a click into the coding's lanes",
         [&] {
             editor->getModel().clearSelections();
             repaint();
             editor->openCodeAssignmentPopupAt(bandPoint(22));
         },
         [&] { return editor->getCodeAssignmentPopup()->IsShown(); },
         {1, 1, 1}},
    };
    for (const auto& s : steps) {
        s.act();
        repaint();
        EXPECT_EQ(counts(), s.after) << s.step << ": built when first shown";
        EXPECT_TRUE(s.shown()) << s.step;
    }
    editor->closeCodeAssignmentPopup();
    editor->Destroy();
    katest::processEvents();
    EXPECT_EQ(counts(), (PopupCounts{0, 0, 0})) << "all go with the editor";
}

TEST_F(EditorPopupsTest, TheGettersBuildWhatIsNotThereYet) {
    ASSERT_EQ(counts(), (PopupCounts{0, 0, 0}));
    CodeAssignmentDlg* popup = editor->getCodeAssignmentPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(editor->getCodeAssignmentPopup(), popup) << "built once";
    EXPECT_FALSE(popup->isOpen());
    ASSERT_TRUE(editor->getSelectionOptionPanel());
    EXPECT_FALSE(editor->getSelectionOptionPanel()->IsShown());
    ASSERT_TRUE(editor->getPersonDropDown());
    EXPECT_FALSE(editor->getPersonDropDown()->IsShown());
    EXPECT_EQ(counts(), (PopupCounts{1, 1, 1}));

    // The popup built by its getter opens on a click as the one built by the click does.
    editor->openCodeAssignmentPopupAt(bandPoint(22));
    katest::processEvents();
    EXPECT_TRUE(popup->IsShown());
    EXPECT_EQ(counts(), (PopupCounts{1, 1, 1}));
    editor->closeCodeAssignmentPopup();
}

} // namespace
