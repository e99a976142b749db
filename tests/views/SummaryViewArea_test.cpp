// The summary view in a real frame: its parts after creation, activation, reset, the splitter
// under the real pointer, the export record, the summary of a code with subcodes with its memos
// in the comment area and a search over both editors; a view destroyed first.
#include "views/SummaryViewArea.h"

#include "TextViewTestSupport.h"

#include "common/editor_pixels.h"
#include "common/english_texts.h"
#include "common/memo_commands.h"
#include "common/pointer_input.h"
#include "common/screenshot.h"

#include "analysis/FilterHubs.h"
#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "commands/PassageCommand.h"
#include "controllers/SummaryFilterEditorController.h"
#include "controls/KaButton.h"
#include "controls/KaInvisibleSplitter.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocRange.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "editor/CommentArea.h"
#include "editor/CommentSelector.h"
#include "editor/Editor.h"
#include "editor/SearchBar.h"
#include "editor/SearchBarEditorController.h"
#include "editor/ToolBarEditorController.h"
#include "editorcore/EditorModel.h"
#include "filters/SummaryFilter.h"
#include "gui/GuiSizes.h"
#include "mediagui/MediaPlayer.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"
#include "views/SummaryRTFExportData.h"

#include <wx/uiaction.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Hosts one SummaryViewArea in a visible frame large enough for the real pointer to reach its
// parts. The helpers build project items through commands and drive the view by filter calls or
// simulated input; each wait for the pointer or button state lets the system catch up before the
// next step.
class SummaryViewAreaTest : public katest::MediaProjectFixture {
protected:
    void SetUp() override {
        MediaProjectFixture::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "summary view", wxPoint(20, 20), wxSize(1400, 1000));
        view = SummaryViewArea::create(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, so no
        // test sends pointer input to a frame that did not appear.
        ASSERT_TRUE(katest::showAndWait(frame));
        frame->Layout();
        katest::processEvents();
    }
    // The view is a child of the frame and goes with it. A top-level window's Destroy merely
    // queues the deletion, so the events are processed before the base fixture takes its own state
    // down.
    void TearDown() override {
        if (frame)
            frame->Destroy();
        frame = nullptr;
        view = nullptr;
        katest::processEvents();
        MediaProjectFixture::TearDown();
    }

    // Without a parent the code goes under the project's root code. The result is whichever code
    // was created most recently, so it has to be read directly after the command.
    std::shared_ptr<Code> newCode(const kastr& name, const std::shared_ptr<Code>& parent = {}) {
        Command::execute(
            CodeCommand::createNewCodeCommand(name, parent ? parent : project->getRootCode(), -1));
        return CodeRegistry::getRecent();
    }
    // The new text is looked up by its title, so titles must be distinct within a test.
    std::shared_ptr<Text> textWith(const kastr& title, const kastr& content) {
        Command::execute(DocumentCommand::createNewTextCommand(
            title, content, Document::computeParaStarts(content), nullptr, project));
        return DocumentRegistry::getText(project, title);
    }
    void summarise(const std::shared_ptr<Code>& code) {
        view->getFilter()->setCodeFilterData(CodeFilterData{code});
    }
    /// Clicks the window's centre with the real pointer, entering it from outside first.
    void click(wxWindow* window) {
        // Three pixels up and left of the window's corner. Starting there guarantees a move into
        // the window, even if the pointer already stood over it from an earlier click.
        const wxPoint outside = window->GetScreenRect().GetTopLeft() - wxPoint(3, 3);
        sim.MouseMove(outside);
        // Simulated moves reach the system asynchronously. A failed assertion leaves this helper
        // but not the calling test, which goes on to its own checks.
        ASSERT_TRUE(katest::waitFor([outside] { return wxGetMousePosition() == outside; }));
        katest::processEvents();
        katest::clickAt(sim, katest::centreOf(window));
        katest::processEvents();
    }
    int lowerHeight() const { return view->getLowerPanel()->GetSize().y; }
    // The cast drops any fraction of the scaled size, so expected heights are whole pixels.
    int scaled(const BaseSize<int>& base) const {
        return static_cast<int>(base.get(ElementStyle::normal) * view->getScaleFactor());
    }
    /// Presses at the offset from the lower panel's top edge (negative: above it, on the upper
    /// panel), moves up by the distance in steps and releases.
    void drag(int offset, int distance) {
        // Screen y grows downwards, so a positive offset lands inside the lower panel. The 300
        // pixels to the right just pick a point along the border.
        const wxPoint start = view->getLowerPanel()->GetScreenPosition() + wxPoint(300, offset);
        sim.MouseMove(start);
        ASSERT_TRUE(katest::waitFor([start] { return wxGetMousePosition() == start; }));
        katest::processEvents();
        sim.MouseDown();
        ASSERT_TRUE(katest::waitFor([] { return wxGetMouseState().LeftIsDown(); }));
        katest::processEvents();
        // A distance of 100 gives ten moves of 10 pixels. A distance that is no multiple of 10
        // stops short: -362 ends 360 pixels below the start. Zero gives a press and release
        // without a move.
        const int step = distance > 0 ? 10 : -10;
        for (int moved = step; std::abs(moved) <= std::abs(distance); moved += step) {
            const wxPoint to = start - wxPoint(0, moved);
            sim.MouseMove(to);
            ASSERT_TRUE(katest::waitFor([to] { return wxGetMousePosition() == to; }));
            katest::processEvents();
        }
        sim.MouseUp();
        ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
        katest::processEvents();
    }
    // Lists the documents in display order, folding neighbouring blocks of one document into one
    // entry; a document that returns after another is listed again. The raw pointers serve for
    // identity comparison.
    std::vector<const Document*> shownDocuments() const {
        std::vector<const Document*> out;
        for (const DocRange& block : view->getEditor()->getData())
            if (out.empty() || out.back() != block.getDocument().get())
                out.push_back(block.getDocument().get());
        return out;
    }

    // As a member it is constructed before SetUp creates the view, whose title AfterCreation
    // compares with the English word.
    katest::EnglishTexts english;
    wxUIActionSimulator sim;
    // Both windows belong to the toolkit, the frame through its own Destroy and the view through
    // its parent. A test that destroys one itself must null the pointer.
    wxFrame* frame = nullptr;
    SummaryViewArea* view = nullptr;
};

} // namespace

TEST_F(SummaryViewAreaTest, AfterCreation) {
    EXPECT_EQ(view->GetId(), 366);
    EXPECT_TRUE(view->isInitialized());
    EXPECT_EQ(view->getData().title, "Summary");
    Editor* editor = view->getEditor();
    EXPECT_EQ(editor->GetId(), 367);
    EXPECT_EQ(editor->getEditorStyle(), SummaryViewArea::EDITOR_STYLE);
    EXPECT_FALSE(view->getSplitter()->isEnabled());
    EXPECT_FALSE(view->getFilter()->isActive());
    EXPECT_FALSE(view->getSearchBar()->IsShown());
    EXPECT_EQ(view->getDefaultFocusWindow(), editor);
    EXPECT_EQ(view->getSearchBarEditorController()->getCurrentEditor(), editor);
    // The order counts: the summary editor comes first and is also the current one, the comment
    // editor second.
    EXPECT_EQ(view->getSearchBarEditorController()->getEditors(),
              (std::vector<Editor*>{editor, view->getCommentArea()->getCommentEditor()}));
    EXPECT_TRUE(ToolBarEditorController::getInstance().isRegistered(editor));
    // The player exists from the start but stands in no sizer, so laying out the view gives it no
    // room.
    EXPECT_EQ(view->getMediaPlayer()->GetContainingSizer(), nullptr);
}

TEST_F(SummaryViewAreaTest, ActivationResetAndTheExportRecord) {
    MediaPlayer* player = view->getMediaPlayer();
    view->setActive(true);
    EXPECT_TRUE(player->isActive());
    EXPECT_TRUE(view->getFilter()->isActive());
    EXPECT_TRUE(view->getSplitter()->isEnabled());
    EXPECT_TRUE(view->getEditor()->isActive());
    view->setActive(false);
    EXPECT_TRUE(player->isActive()) << "deactivation leaves the player";
    EXPECT_FALSE(view->getFilter()->isActive());
    EXPECT_FALSE(view->getEditor()->isActive());

    const auto a = newCode(u"A");
    const auto one = textWith(u"One", u"The cat sat on the mat.");
    PassageCommand::executeNewCoding(one, Range(0, 10), a);
    katest::newMemo(a, u"A's memo");
    view->setActive(true);
    summarise(a);
    ASSERT_EQ(shownDocuments(), std::vector<const Document*>{one.get()});
    // The toggles as they are at the call, whatever the editor shows.
    click(view->getFilter()->getMemosButton());
    const auto record = view->getRTFExportData();
    auto* summary = dynamic_cast<SummaryRTFExportData*>(record.get());
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->viewId, 366);
    EXPECT_EQ(summary->editor, view->getEditor());
    EXPECT_TRUE(summary->string.empty());
    ASSERT_EQ(summary->codes.size(), 1U);
    EXPECT_EQ(summary->codes.front().lock(), a);
    EXPECT_TRUE(summary->texts.empty());
    // The expected number of memos is read from the comment area's selector, so the record is
    // compared with what the view offers and not with a fixed count.
    const auto offered = view->getCommentArea()->getCommentSelector()->getData().memos;
    ASSERT_EQ(summary->memos.size(), offered.size());
    EXPECT_TRUE(summary->codingsShown);
    EXPECT_TRUE(summary->memosShown);
    EXPECT_FALSE(summary->commentsShown);

    player->setData(KaMediaPlayerData(text, 0, false, {}));
    // Loading takes time. Without this wait the last check could pass because nothing had been
    // loaded yet, and not because the reset unloaded it.
    ASSERT_TRUE(katest::waitFor([&] { return player->isMediaLoaded(); }));
    view->reset();
    EXPECT_TRUE(view->getFilter()->getData().empty());
    EXPECT_TRUE(view->getEditor()->getData().empty());
    EXPECT_TRUE(view->getCommentArea()->getCommentSelector()->getTabOrder().empty());
    EXPECT_TRUE(katest::waitFor([&] { return !player->isMediaLoaded(); })) << "media unloaded";
}

TEST_F(SummaryViewAreaTest, TheSplitterMovesOnlyFromTheLowerSideWhileActive) {
    view->setActive(true);
    frame->Layout();
    katest::processEvents();
    KaInvisibleSplitter* splitter = view->getSplitter();
    EXPECT_EQ(splitter->getBottomMinSize(), scaled(VIEW_AREA_SPLITTER_HEIGHT_BASE));
    // The lower panel may reach its default height only after further events, so the height is
    // polled.
    ASSERT_TRUE(katest::waitFor([this] {
        return lowerHeight() == scaled(COMMENT_AREA_DEFAULT_HEIGHTBASE);
    })) << lowerHeight();
    // Pins the constant itself; the check before it would follow any changed value.
    EXPECT_EQ(scaled(COMMENT_AREA_DEFAULT_HEIGHTBASE), 212 * view->getScaleFactor());
    EXPECT_EQ(COMMENT_AREA_DEFAULT_HEIGHTBASE.get(ElementStyle::xsmall), 156);

    // Above the border (the upper panel's side) nothing starts.
    const int start = lowerHeight();
    drag(-3, 100);
    EXPECT_EQ(lowerHeight(), start);
    drag(3, 100);
    // The drag covers 100 pixels and 90 are required, which leaves one step of tolerance for where
    // the drag takes hold.
    ASSERT_TRUE(katest::waitFor([&] { return lowerHeight() >= start + 90; })) << lowerHeight();
    const int grown = lowerHeight();
    // The negative distance moves the pointer down, 50 pixels further than the panel is high, so
    // the minimum height has to stop it.
    drag(3, -(grown + 50));
    EXPECT_GE(lowerHeight(), scaled(VIEW_AREA_SPLITTER_HEIGHT_BASE));

    view->setActive(false);
    // Read after the deactivation, so that the comparison covers the drag alone.
    const int inactive = lowerHeight();
    drag(3, 100);
    EXPECT_EQ(lowerHeight(), inactive);
}

// A code with subcodes: its own codings in display order, with the subcodes' comments the
// subcode's memo; the comment area offers the code's memo; a term is found in both editors.
TEST_F(SummaryViewAreaTest, TheSummaryOfACodeWithSubcodes) {
    view->setActive(true);
    const auto one = textWith(u"One", u"The cat sat on the mat. Then it slept in the sun.");
    const auto two = textWith(u"Two", u"A dog barked at the cat all day long.");
    const auto a = newCode(u"Animals");
    const auto a1 = newCode(u"Cats", a);
    // Range takes a start and a length: the first 23 characters of One are its first sentence, the
    // first 12 of Two are "A dog barked", and 14 from 24 are "Then it slept " with its trailing
    // space.
    PassageCommand::executeNewCoding(one, Range(0, 23), a);
    PassageCommand::executeNewCoding(two, Range(0, 12), a);
    PassageCommand::executeNewCoding(one, Range(24, 14), a1);
    const auto codeMemo = katest::newMemo(a, u"Animals seen: a cat and a dog.");
    const auto subMemo = katest::newMemo(a1, u"The cat again.");
    summarise(a);
    click(view->getFilter()->getCommentsButton());
    ASSERT_TRUE(view->getFilter()->getData().includeComments);
    EXPECT_EQ(shownDocuments(),
              (std::vector<const Document*>{one.get(), two.get(), subMemo.get()}));
    EXPECT_EQ(view->getCommentArea()->getCommentSelector()->getSelection().lock(), codeMemo);

    SearchBar* bar = view->getSearchBar();
    bar->Show();
    view->Layout();
    bar->setData(SearchBarData{u"cat", 0});
    katest::processEvents();
    // The coded part of One and the subcode's memo hold one "cat" each. Two's "cat" lies behind
    // its coded 12 characters and is not counted. The code's memo holds the single hit in the
    // comment editor.
    EXPECT_EQ(view->getEditor()->getModel().getSearchResults(), 2) << "One's and the memo's";
    EXPECT_EQ(view->getCommentArea()->getCommentEditor()->getModel().getSearchResults(), 1);
    // Clearing the term and hiding the bar returns the view to its plain state before the picture
    // is taken.
    bar->setData(SearchBarData{});
    bar->Show(false);
    view->Layout();
    katest::processEvents();
    katest::saveScreenshot(frame, "summary-view-code-with-subcodes");
}

// Destroyed first: preference changes, the memo switch, passages and commands reach nothing
// of it (clean under AddressSanitizer).
TEST_F(SummaryViewAreaTest, ADestroyedViewIsNeverCalled) {
    const auto a = newCode(u"A");
    view->setActive(true);
    summarise(a);
    // Kept as an address to look up in the controller; the test does not use the editor through it
    // after the view is gone.
    Editor* editor = view->getEditor();
    view->Destroy();
    view = nullptr;
    katest::processEvents();
    EXPECT_FALSE(ToolBarEditorController::getInstance().isRegistered(editor));
    // Changed there and back, which gives two changes and leaves the preference off.
    mainPrefs->ChangePref(PREFID_TEXT_AS_MONO, true);
    mainPrefs->ChangePref(PREFID_TEXT_AS_MONO, false);
    ToolBarEditorController::getInstance().updateMemosInComponents(false);
    ToolBarEditorController::getInstance().updateMemosInComponents(true);
    // A new coding and a memo on the very code the view was summarising, changes that would have
    // concerned its summary while it lived.
    const auto one = textWith(u"One", u"The cat sat on the mat.");
    PassageCommand::executeNewCoding(one, Range(0, 5), a);
    katest::newMemo(a, u"later");
    katest::processEvents();
}

// The summary editor shows what it holds after every choice: codes, texts and a group, each
// chosen right after another item (within the render timer's delay), and the three toggles;
// after each step the editor holds the chosen item's passages and, once the event loop has gone
// idle, the display shows of the editor what a forced whole repaint shows.
TEST_F(SummaryViewAreaTest, TheEditorShowsTheChosenItemsPassagesAfterEveryChoice) {
    view->setActive(true);
    std::vector<std::shared_ptr<Text>> texts;
    for (int t = 1; t <= 3; ++t) {
        kastr content;
        // The paragraph separator goes before every paragraph but the first, so the text has
        // exactly six paragraphs and no empty one at the end.
        for (int p = 0; p < 6; ++p)
            content += kastr(p ? u"\u2029" : u"") + u"Interview " +
                       kastr(1, static_cast<char16_t>(u'0' + t)) +
                       u" paragraph with enough words to be seen in the summary editor";
        texts.push_back(
            textWith(u"Interview " + kastr(1, static_cast<char16_t>(u'0' + t)), content));
    }
    std::vector<std::shared_ptr<Code>> codes;
    for (int c = 1; c <= 3; ++c)
        codes.push_back(newCode(u"Code " + kastr(1, static_cast<char16_t>(u'0' + c))));
    // Code c codes paragraph (c + t) % 6 of every text and paragraph c of the first text.
    for (int c = 0; c < 3; ++c) {
        for (int t = 0; t < 3; ++t) {
            // With indexes from zero, the first code takes paragraphs 1, 2 and 3 of the three
            // texts and the third code 3, 4 and 5, so no two codes share a paragraph.
            const int start = texts[t]->getParaStartPosition((c + t + 1) % 6);
            PassageCommand::executeNewCoding(texts[t], Range(start, 30), codes[c]);
        }
        katest::newMemo(codes[c], u"What this code stands for.");
    }
    Command::execute(GroupCommand::createNewGroupCommand(u"Team", project, -1));
    const auto group = GroupRegistry::getRecent(project);
    // The third text goes in before the first, and the group step below expects the summary to
    // begin with it.
    Command::execute(GroupCommand::createInsertToGroupCommand(group, texts[2]));
    Command::execute(GroupCommand::createInsertToGroupCommand(group, texts[0]));

    SummaryFilter* filter = view->getFilter();
    // Each choice comes right after another one (the third text's summary), within the render
    // timer's delay, as choices in quick succession do.
    const auto chooseText = [&](const std::shared_ptr<Text>& chosen) {
        // When the third text is itself the choice, the first one precedes it, so the second call
        // is a real change in every case.
        filter->setTextFilterData(TextFilterData{texts[2] == chosen ? texts[0] : texts[2]});
        filter->setTextFilterData(TextFilterData{chosen});
    };
    // Three filter changes in a row: the first text, the third, then the code. As each code's
    // summary begins with the first text, having the third in front beforehand makes the step's
    // condition meaningful.
    const auto chooseCode = [&](const std::shared_ptr<Code>& chosen) {
        chooseText(texts[2]);
        summarise(chosen);
    };
    // The returned check runs after this call has ended, so it holds its own copy of the pointer.
    const auto startsWith = [&](const Document* first) {
        return [this, first] {
            const std::vector<const Document*> shown = shownDocuments();
            return !shown.empty() && shown.front() == first;
        };
    };
    const auto toggled = [&](bool SummaryFilterData::*flag, bool on) {
        return [filter, flag, on] { return filter->getData().*flag == on; };
    };
    // The steps build on one another: a click flips whatever state the earlier steps left, so
    // reordering or removing one changes what the later ones meet.
    const struct {
        const char* name;
        std::function<void()> act;
        /// What the step has done once it holds.
        std::function<bool()> done;
    } steps[] = {
        {"summary-code-1", [&] { chooseCode(codes[0]); }, startsWith(texts[0].get())},
        {"summary-code-3", [&] { chooseCode(codes[2]); }, startsWith(texts[0].get())},
        {"summary-code-2", [&] { chooseCode(codes[1]); }, startsWith(texts[0].get())},
        {"summary-text-2", [&] { chooseText(texts[1]); }, startsWith(texts[1].get())},
        {"summary-text-3", [&] { chooseText(texts[2]); }, startsWith(texts[2].get())},
        {"summary-group",
         [&] {
             // Leaves the second text in front. Had the third been there, the condition that the
             // group's summary starts with it would hold before the group was chosen.
             chooseText(texts[1]);
             filter->setGroupFilterData(GroupFilterData{group});
         },
         startsWith(texts[2].get())},
        // The comments of a group's members (a code without subcodes offers no comments).
        {"summary-group-comments-on", [&] { click(filter->getCommentsButton()); },
         toggled(&SummaryFilterData::includeComments, true)},
        {"summary-code-1-again", [&] { chooseCode(codes[0]); }, startsWith(texts[0].get())},
        {"summary-codings-off", [&] { click(filter->getCodingsButton()); },
         toggled(&SummaryFilterData::includeCodings, false)},
        {"summary-memos-on", [&] { click(filter->getMemosButton()); },
         toggled(&SummaryFilterData::includeMemos, true)},
        {"summary-codings-on", [&] { click(filter->getCodingsButton()); },
         startsWith(texts[0].get())},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // A step that does not take effect ends the test, since the later ones depend on its
        // state; a mismatch in the display is recorded and the loop goes on.
        ASSERT_TRUE(katest::waitFor(step.done));
        EXPECT_TRUE(katest::editorShowsWhatItHolds(view->getEditor(), step.name));
    }
}
