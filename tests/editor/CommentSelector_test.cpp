/*
 * Drives the comment selector in a real frame: memos go in through offer(), and the tests read
 * back the painted tabs, the popup's entries, the raised signals and the pixels on the display.
 * The fixture makes the project's items with commands, and show() has to run before anything is
 * clicked or measured. A recorder counts selections, clearings and tab layouts, so a test can also
 * prove that nothing happened. Clicks go through the scopes that the painted entries expose,
 * translated from scene to screen coordinates. Entry pointers belong to the current scene and are
 * fetched again after a rebuild.
 */
#include "editor/CommentSelector.h"

#include "common/english_texts.h"
#include "common/gui_test_app.h"
#include "common/memo_commands.h"
#include "common/pointer_input.h"
#include "common/window_pixels.h"

#include "commands/AIDialogCommand.h"
#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "controls/KaButton.h"
#include "controls/KaButtonActionObserveable.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "dialogs/CommentPopup.h"
#include "entityrows/PaintedComment.h"
#include "gui/GuiColours.h"
#include "pgf/KaCanvas.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/PaintedPanel.h"
#include "pgf/PaintedScope.h"
#include "pgf/PaintedSizer.h"
#include "prefs/FeatureController.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

/// What the display shows of the window, read from the X server, into the artifact folder.
void saveShown(const wxWindow* window, const std::string& name) {
    const wxImage shown = katest::screenImage(window);
    EXPECT_TRUE(
        shown.SaveFile((katest::artifactDir() / (name + ".png")).string(), wxBITMAP_TYPE_PNG));
}

using CommentSelectorMemoPtr = std::shared_ptr<Memo>;

/// Counts what the selector's hub raised and how often its tab canvas was laid out.
struct CommentSelectorRecorder {
    // Connects three counters to two sources: selections and clearings come from the selector,
    // layouts from its tab canvas. The slots receive a raw this, so the recorder must stay where
    // it is while connected.
    explicit CommentSelectorRecorder(CommentSelector* selector) {
        connections += selector->connectCommentSelectorAction(
            CommentSelectorAction::COMMENT_SELECTED, &CommentSelectorRecorder::onSelected, this);
        connections += selector->connectCommentSelectorAction(
            CommentSelectorAction::CLEARED, &CommentSelectorRecorder::onCleared, this);
        connections += selector->getTabCanvas()->connectKaCanvasAction(
            KaCanvasAction::CANVAS_LAYOUTED, &CommentSelectorRecorder::onLayouted, this);
    }
    SlotResult onSelected(CommentSelectorActionSlotData) {
        ++selected;
        // Passing on to the next slot keeps the recorder a mere listener: the selector's own
        // receivers still get the signal.
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onCleared(CommentSelectorActionSlotData) {
        ++cleared;
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onLayouted(KaCanvasActionSlotData) {
        ++layouts;
        return SlotResult::NEXT_SLOT;
    }
    // Clears the counters but keeps the connections, so a test calls it right before the step it
    // wants to measure.
    void reset() { selected = cleared = layouts = 0; }
    int selected = 0;
    int cleared = 0;
    int layouts = 0;
    // Declared last and so destroyed first, which ends the connections before the counters they
    // write to.
    ScopedConnections connections;
};

/// A selector across an 800-pixel frame over an active project; texts, codes, groups, dialogs
/// and memos are made with commands.
class CommentSelectorTest : public ::testing::Test {
protected:
    // The project is made active because the selector follows changes in the active project only.
    // The frame stays hidden here; a test creates its memos first and then calls show().
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        frame = new wxFrame(nullptr, wxID_ANY, "comments", wxPoint(30, 30), wxSize(800, 160));
        frame->SetBackgroundColour(*wxBLACK);
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        selector = CommentSelector::create(frame, 150);
        frame->GetSizer()->Add(selector, 0, wxEXPAND);
        recorder = std::make_unique<CommentSelectorRecorder>(selector);
        selector->getTabCanvas()->setClickInterval(150);
        selector->getPopup()->getCanvas()->setClickInterval(150);
    }
    // Undoes the setup backwards. The recorder lets go of the selector first, then the frame is
    // destroyed and the events carry that out, and the project goes last, when no window refers to
    // its items any more. A test that has already dropped the recorder and the selector passes
    // through here unharmed.
    void TearDown() override {
        recorder.reset();
        frame->Destroy();
        katest::processEvents();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    void show() {
        frame->Layout();
        ASSERT_TRUE(katest::showAndWait(frame));
        // The window manager sizes the frame asynchronously. Over 700 of the frame's 800 pixels
        // means that the strip has its real width.
        ASSERT_TRUE(katest::waitFor([this] { return selector->GetSize().x > 700; }));
        // Lays the tabs out for that width, and the events that follow settle what is pending, so
        // that a later reset() starts from a quiet strip.
        selector->reLayout();
        katest::processEvents();
    }

    std::shared_ptr<Text> text(const kastr& title) { return katest::newText(project, title); }
    // Without a parent the code is at the top level; with one it becomes its child, which is what
    // gives a tab label a path.
    std::shared_ptr<Code> code(const kastr& name, std::shared_ptr<Code> parent = nullptr) {
        return katest::newCode(project, name, parent);
    }
    std::shared_ptr<Group> group(const kastr& name) {
        Command::execute(GroupCommand::createNewGroupCommand(name, project, -1));
        // The command returns nothing, so the new group is read as the most recent one, directly
        // after it was made.
        return GroupRegistry::getRecent(project);
    }
    CommentSelectorMemoPtr memo(const std::shared_ptr<Memoable>& owner) {
        return katest::newMemo(owner);
    }
    CommentSelectorMemoPtr impulse(const std::shared_ptr<Memoable>& owner) {
        return katest::newImpulse(owner);
    }
    /// Opens the popup by a click on the more button, from a pointer that entered the button.
    void openPopup() {
        // Inside the frame but off the button, so the pointer enters the button on its way to the
        // click.
        const wxPoint away = frame->GetScreenRect().GetTopLeft() + wxPoint(5, 150);
        sim.MouseMove(away);
        ASSERT_TRUE(katest::waitFor([away] { return wxGetMousePosition() == away; }));
        katest::processEvents();
        katest::clickAt(sim, katest::centreOf(selector->getMoreButton()));
        // The popup opens some time after the click; its entries can be clicked once it is shown
        // and the events are processed.
        ASSERT_TRUE(katest::waitFor([this] { return selector->getPopup()->IsShown(); }));
        katest::processEvents();
    }
    // The order given is the order shown: the first three memos become tabs and the rest go to the
    // popup. The data refers to the memos weakly, so the tests keep them in variables.
    void offer(const std::vector<CommentSelectorMemoPtr>& memos) {
        CommentSelectorData data;
        for (const CommentSelectorMemoPtr& m : memos)
            data.memos.push_back(m);
        selector->setData(std::move(data));
    }

    // Collects the painted comments in sizer order and passes over spacers and other elements. A
    // canvas without a sizer gives an empty list. The pointers belong to the canvas, so a list
    // must not be kept across an offer that rebuilds the strip.
    std::vector<PaintedComment*> entriesOf(KaCanvas* canvas) const {
        std::vector<PaintedComment*> out;
        if (PaintedSizer* sizer = canvas->getSizer())
            for (const PaintedSizerItem& item : *sizer)
                if (auto* entry = dynamic_cast<PaintedComment*>(item.getElement()))
                    out.push_back(entry);
        return out;
    }
    std::vector<PaintedComment*> tabs() const { return entriesOf(selector->getTabCanvas()); }
    std::vector<PaintedComment*> popupEntries() const {
        return entriesOf(selector->getPopup()->getCanvas());
    }
    std::vector<std::string> labels(const std::vector<PaintedComment*>& entries) const {
        std::vector<std::string> out;
        for (PaintedComment* entry : entries)
            out.push_back(entry->getLabel().ToStdString(wxConvUTF8));
        return out;
    }
    // Tells three states apart: the label when the selected memo is a tab, "(not a tab)" when it
    // is selected but not on the strip, and an empty string without a selection.
    std::string selectedLabel() const {
        const CommentSelectorMemoPtr memo = selector->getSelection().lock();
        for (PaintedComment* entry : tabs())
            if (memo && entry->getComment().lock() == memo)
                return entry->getLabel().ToStdString(wxConvUTF8);
        return memo ? "(not a tab)" : "";
    }
    /// The scene rectangle of the entry's scope, if exposed.
    std::optional<wxRect> scopeRect(KaCanvas* canvas, const PaintedComment* entry,
                                    ScopeId id) const {
        // Looks for the scope by the entry's address and its id, so it finds only entries of the
        // scene as it is now. The rectangle is in scene coordinates; click() and shownColourOf()
        // each convert it.
        for (const PaintedScope& scope : canvas->getPaintedPanel()->getTreeScopes())
            if (scope.getReference().getPainted() == entry && scope.getId() == id)
                return scope.getRect();
        return std::nullopt;
    }
    void click(KaCanvas* canvas, const PaintedComment* entry, ScopeId id) {
        const std::optional<wxRect> rect = scopeRect(canvas, entry, id);
        // A missing scope ends this helper but not the test that called it, which then fails at
        // its next wait.
        ASSERT_TRUE(rect.has_value());
        // The middle of the scope, in scene coordinates until virtualToScreenPos() takes the
        // canvas's scrolling and position into account.
        const wxPoint inside = rect->GetPosition() + wxPoint(rect->width / 2, rect->height / 2);
        katest::clickAt(sim, canvas->virtualToScreenPos(inside));
    }
    /// The colour the display shows a few pixels inside the tab's top-left corner.
    wxColour shownColourOf(const PaintedComment* entry) const {
        KaCanvas* canvas = selector->getTabCanvas();
        const std::optional<wxRect> rect = scopeRect(canvas, entry, PaintedEntity::BODY_SCOPE);
        // Without a scope the result is an invalid colour, which equals none of the expected ones,
        // so a test that waits for a colour goes on polling.
        if (!rect)
            return wxColour();
        const wxImage image = katest::screenImage(canvas);
        // The picture shows just the visible part, so the scroll offset is subtracted: a tab at x
        // 300 in a canvas scrolled by 100 is read at 300 - 100 + 4 = 204.
        const wxPoint inside = rect->GetPosition() - canvas->getScrollPos() + wxPoint(4, 4);
        return katest::pixelOf(image, inside);
    }

    katest::EnglishTexts english;
    std::shared_ptr<Project> project;
    wxFrame* frame = nullptr;
    CommentSelector* selector = nullptr;
    // Held by pointer so that it can be dropped before the selector it is connected to.
    std::unique_ptr<CommentSelectorRecorder> recorder;
    wxUIActionSimulator sim;
};

// Setting data compares the memos as a set: the same ones in another order are no change. The
// layout counter proves it, because the labels alone would look alike after a needless rebuild.
TEST_F(CommentSelectorTest, TheSameMemosReorderedChangeNothingAndAnEmptyListClearsOnce) {
    const auto a = text(u"A");
    const auto b = text(u"B");
    const CommentSelectorMemoPtr a1 = memo(a), b1 = memo(b), b2 = memo(b);
    show();
    recorder->reset();
    offer({a1, b1, b2});
    // One signal for the whole offer, for the first memo, and not one for each tab.
    EXPECT_EQ(recorder->selected, 1);
    // A tab is named after its owner, so two memos of one text give the same label twice.
    EXPECT_EQ(labels(tabs()), (std::vector<std::string>{"A", "B", "B"}));
    EXPECT_EQ(selector->getSelection().lock(), a1);
    EXPECT_GT(recorder->layouts, 0);

    recorder->reset();
    // The three memos from above, now starting with b2. Had the new order been taken over, the
    // first entry would no longer be a1.
    offer({b2, a1, b1});
    EXPECT_EQ(recorder->selected, 0);
    EXPECT_EQ(recorder->layouts, 0) << "nothing laid out again";
    EXPECT_EQ(selector->getData().memos.size(), 3u);
    EXPECT_EQ(selector->getData().memos.front().lock(), a1) << "the data kept as it was";

    recorder->reset();
    // An empty list takes the other way out: it raises CLEARED and no selection, and leaves
    // neither tabs nor buttons nor a selected memo.
    offer({});
    EXPECT_EQ(recorder->cleared, 1);
    EXPECT_EQ(recorder->selected, 0);
    EXPECT_TRUE(tabs().empty());
    EXPECT_TRUE(selector->getSelection().expired());
    EXPECT_FALSE(selector->getMoreButton()->IsShown());
    EXPECT_FALSE(selector->getImpulseButton()->IsShown());
    EXPECT_TRUE(selector->getData().memos.empty());
}

TEST_F(CommentSelectorTest, FourMemosGiveThreeTabsAndTheFourthInThePopup) {
    // The code needs a parent so that its short label, the name, can be told from the full one,
    // the path.
    const auto parent = code(u"Parent");
    const auto child = code(u"Child", parent);
    const auto a = text(u"A");
    const CommentSelectorMemoPtr a1 = memo(a), a2 = memo(a), a3 = memo(a), k = memo(child);
    show();
    // The code's memo is offered last and is therefore the one that does not fit among the three
    // tabs.
    offer({a1, a2, a3, k});
    EXPECT_EQ(tabs().size(), 3u);
    ASSERT_TRUE(katest::waitFor([this] { return selector->getMoreButton()->IsShown(); }));
    ASSERT_EQ(popupEntries().size(), 1u);
    EXPECT_EQ(labels(popupEntries()).front(), "Child") << "the short label: the code's name";
    EXPECT_TRUE(popupEntries().front()->isShortLabel());

    openPopup();
    saveShown(selector->getPopup(), "comment_selector_popup");
    recorder->reset();
    click(selector->getPopup()->getCanvas(), popupEntries().front(), PaintedEntity::BODY_SCOPE);
    ASSERT_TRUE(katest::waitFor([&] { return selector->getSelection().lock() == k; }));
    EXPECT_EQ(recorder->selected, 1);
    // The chosen memo moves to the front and pushes the others back by one: a1, a2, a3 | k becomes
    // k, a1, a2 | a3. The number of tabs stays at three.
    ASSERT_EQ(tabs().size(), 3u);
    EXPECT_EQ(tabs().front()->getComment().lock(), k) << "the chosen memo is the first tab";
    EXPECT_FALSE(tabs().front()->isShortLabel());
    EXPECT_NE(labels(tabs()).front().find("Parent"), std::string::npos)
        << "a tab names the code by its path: " << labels(tabs()).front();
    ASSERT_EQ(popupEntries().size(), 1u);
    EXPECT_EQ(popupEntries().front()->getComment().lock(), a3);
    // An open popup could cover the strip or take the next click, so it is closed if the choice
    // has not done so.
    if (selector->getPopup()->IsShown())
        selector->getPopup()->close();

    // A click on a tab body selects without moving the tab.
    recorder->reset();
    // After the move above the third tab is a2. Being a tab already, it keeps its place when
    // selected, unlike an entry from the popup.
    PaintedComment* third = tabs()[2];
    ASSERT_EQ(third->getComment().lock(), a2);
    click(selector->getTabCanvas(), third, PaintedEntity::BODY_SCOPE);
    ASSERT_TRUE(katest::waitFor([&] { return selector->getSelection().lock() == a2; }));
    EXPECT_EQ(recorder->selected, 1);
    EXPECT_EQ(tabs()[2]->getComment().lock(), a2);
    EXPECT_EQ(recorder->layouts, 0) << "a selection in place recolours, it rebuilds nothing";
}

TEST_F(CommentSelectorTest, OneMemoTakesItsWidthSeveralShareIt) {
    const auto a = text(u"A");
    const auto b = text(u"B");
    const CommentSelectorMemoPtr a1 = memo(a), b1 = memo(b);
    show();
    offer({a1});
    // Proportion 0 leaves a lone tab at the width of its content; from two tabs on it is 1 and
    // they divide the strip.
    EXPECT_EQ(selector->getTabProportion(), 0);
    const std::optional<wxRect> single =
        scopeRect(selector->getTabCanvas(), tabs().front(), PaintedEntity::BODY_SCOPE);
    ASSERT_TRUE(single.has_value());
    // The strip is over 700 pixels wide, so a stretched tab would be far beyond 300.
    EXPECT_LT(single->width, 300) << "its content width, not the strip's";
    offer({a1, b1});
    EXPECT_EQ(selector->getTabProportion(), 1);
    ASSERT_EQ(tabs().size(), 2u);
    const auto first = scopeRect(selector->getTabCanvas(), tabs()[0], PaintedEntity::BODY_SCOPE);
    const auto second = scopeRect(selector->getTabCanvas(), tabs()[1], PaintedEntity::BODY_SCOPE);
    ASSERT_TRUE(first && second);
    // The 40 pixels leave room for borders and gaps; beyond those the two tabs have to fill the
    // canvas.
    EXPECT_GT(first->width + second->width, selector->getTabCanvas()->GetClientSize().x - 40);
    // An odd width cannot be halved: 701 pixels give 350 and 351, hence the small tolerance.
    EXPECT_NEAR(first->width, second->width, 2);
}

// Checks the colours on the display and not in the painted objects, so a selection that is stored
// but never repainted fails here.
TEST_F(CommentSelectorTest, TabsShowTheSelectionInTheirColoursOnTheScreen) {
    const auto a = text(u"A");
    const CommentSelectorMemoPtr a1 = memo(a), ai = impulse(a);
    const auto b = text(u"B");
    const CommentSelectorMemoPtr b1 = memo(b);
    show();
    offer({a1, ai, b1});
    ASSERT_EQ(tabs().size(), 3u);
    EXPECT_EQ(labels(tabs())[1], "Impulse to A");
    // Only the impulse carries a close icon, though both memos belong to the same text.
    EXPECT_TRUE(tabs()[1]->isWithClose());
    EXPECT_FALSE(tabs()[0]->isWithClose());
    // A selected tab is coloured by its kind, plain memo or impulse; an unselected one has the
    // third colour whatever its kind.
    const wxColour plain(255, 255, 206), impulseBlue(203, 222, 243), other(230, 228, 221);
    // Waits for the first painting; the other two tabs are in the same canvas and can then be read
    // directly.
    ASSERT_TRUE(katest::waitFor([&] { return shownColourOf(tabs()[0]) == plain; }));
    EXPECT_EQ(shownColourOf(tabs()[1]), other);
    EXPECT_EQ(shownColourOf(tabs()[2]), other);

    click(selector->getTabCanvas(), tabs()[1], PaintedEntity::BODY_SCOPE);
    ASSERT_TRUE(katest::waitFor([&] { return shownColourOf(tabs()[1]) == impulseBlue; }));
    EXPECT_EQ(shownColourOf(tabs()[0]), other);
    EXPECT_EQ(shownColourOf(tabs()[2]), other);
    saveShown(selector, "comment_selector_impulse_selected");
    // The recoloured strip looks as the rebuilt one.
    const wxImage recoloured = katest::screenImage(selector->getTabCanvas());
    selector->reLayout();
    katest::processEvents();
    // Refresh() marks the window as dirty and Update() paints it at once, so the second picture
    // shows the rebuilt strip and not the old pixels.
    selector->Refresh();
    selector->Update();
    katest::processEvents();
    const wxImage rebuilt = katest::screenImage(selector->getTabCanvas());
    // The comparison below reads both buffers with the size of the rebuilt picture, so a
    // difference in size has to stop the test first.
    ASSERT_EQ(recoloured.GetSize(), rebuilt.GetSize());
    // A wxImage holds three bytes per pixel, row after row: 700 by 30 pixels would compare 63000
    // bytes.
    EXPECT_EQ(0, memcmp(recoloured.GetData(), rebuilt.GetData(),
                        static_cast<std::size_t>(rebuilt.GetWidth()) * rebuilt.GetHeight() * 3));
}

TEST_F(CommentSelectorTest, TheCloseIconDeletesTheImpulseAsOneUndoStep) {
    const auto a = text(u"A");
    const CommentSelectorMemoPtr a1 = memo(a), ai = impulse(a);
    show();
    selector->setMode(CommentSelectorMode::SINGLE_OWNER);
    offer({a1, ai});
    ASSERT_EQ(tabs().size(), 2u);
    std::weak_ptr<Memo> gone = ai;
    // The close icon has a scope of its own within the tab, so this click deletes where one on the
    // body would select.
    click(selector->getTabCanvas(), tabs()[1], PaintedEntity::CLOSE_SCOPE);
    ASSERT_TRUE(katest::waitFor([&] { return !a->hasMemo(ai.get()); }));
    // The plain memo is left; only the impulse whose icon was clicked has gone.
    EXPECT_EQ(a->getMemoCount(), 1);
    // The test offers the remaining memos itself, as the selector's user would after a change.
    offer({a1});
    EXPECT_EQ(tabs().size(), 1u);
    // A single undo has to suffice. The variable ai still holds the object, so the address
    // compared next stays valid while the memo is off its owner.
    CommandRegistry::undo(project);
    EXPECT_TRUE(a->hasMemo(ai.get())) << "undo brings the impulse back";
    offer({a1, ai});
    EXPECT_EQ(labels(tabs()), (std::vector<std::string>{"A", "Impulse to A"}));
    // A click on a plain memo's body never deletes anything.
    click(selector->getTabCanvas(), tabs()[0], PaintedEntity::BODY_SCOPE);
    katest::processEvents();
    EXPECT_EQ(a->getMemoCount(), 2);
}

// Renames an owner of each of the four kinds by command and expects the strip to lay itself out
// again within the command, without a new offer.
TEST_F(CommentSelectorTest, TabsFollowRenamesOfTheirOwnersInTheActiveProjectOnly) {
    const auto k = code(u"K");
    const auto t = text(u"T");
    const auto g = group(u"G");
    AIDialogCommand::executeNewAIDialog(u"D", project, -1);
    const auto d = AIDialogRegistry::getRecent(project);
    ASSERT_TRUE(d);
    const CommentSelectorMemoPtr km = memo(k), tm = memo(t), gm = memo(g), dm = memo(d);
    show();
    // Four memos, so the dialog's one lands in the popup. The search for a label below therefore
    // looks through the tabs and the popup.
    offer({km, tm, gm, dm});
    struct Case {
        const char* name;
        std::function<void()> change;
        // Points to the test's own variable, so a row names the entry that it expects to be
        // relabelled.
        const CommentSelectorMemoPtr* memo;
        const char* label; ///< expected full label afterwards, or null
    };
    // The recolouring has no label because the name stays the same; for that row the layout count
    // is the whole check.
    const Case cases[] = {
        {"code renamed", [&] { Command::execute(CodeCommand::createRenameCodeCommand(k, u"K2")); },
         &km, "K2"},
        {"code recoloured",
         [&] {
             Command::execute(
                 CodeCommand::createChangeCodeColorCommand(k, CoreColour(1, 2, 3), false));
         },
         &km, nullptr},
        {"text retitled",
         [&] { Command::execute(DocumentCommand::createSetTitleCommand(t, u"T2")); }, &tm, "T2"},
        {"group renamed",
         [&] { Command::execute(GroupCommand::createRenameGroupCommand(g, u"G2")); }, &gm, "G2"},
        {"AI dialog modified",
         [&] { Command::execute(AIDialogCommand::createRenameAIDialogCommand(d, u"D2")); }, &dm,
         "D2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each row, so a layout from the previous change cannot stand in for a missing
        // one.
        recorder->reset();
        c.change();
        EXPECT_GE(recorder->layouts, 1);
        if (c.label) {
            bool found = false;
            for (PaintedComment* e : tabs())
                if (e->getComment().lock() == *c.memo)
                    found = e->getLabel() == c.label;
            for (PaintedComment* e : popupEntries())
                if (e->getComment().lock() == *c.memo)
                    found = e->getLabel() == c.label;
            EXPECT_TRUE(found);
        }
    }
    // The same changes in a project that is not active do nothing.
    auto other = ProjectRegistry::create();
    // The strip and its memos stay as they are; switching the active project alone has to silence
    // it.
    Project::setActiveProject(other);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("inactive: ") + c.name);
        recorder->reset();
        c.change();
        EXPECT_EQ(recorder->layouts, 0);
    }
    // The project shown is made active again before the other one is removed, so the active
    // project is never one that has left the registry.
    Project::setActiveProject(project);
    ProjectRegistry::remove(other);
}

TEST_F(CommentSelectorTest, BadInputIsSkippedWithoutCrash) {
    // A 50-level code path with long names, owners named with markup characters.
    std::shared_ptr<Code> deep;
    // Each code becomes the child of the one before, so deep ends as the innermost of 50 levels,
    // with names of 40 letters. The letters repeat after 26 levels.
    for (int level = 0; level < 50; ++level)
        deep = code(kastr(40, u'a' + level % 26), deep);
    const auto markup = text(u"<em>");
    const auto lone = text(u"a < b");
    const CommentSelectorMemoPtr dm = memo(deep), mm = memo(markup), lm = memo(lone);
    const auto doomed = text(u"Doomed");
    const CommentSelectorMemoPtr orphan = memo(doomed);
    show();
    // The same memo stands at the second and the fourth place. It is not merged: three entries
    // become tabs and the repeated one goes to the popup.
    offer({dm, mm, lm, mm});
    // The title comes out literally, neither read as markup nor escaped.
    EXPECT_EQ(labels(tabs())[1], "<em>");
    EXPECT_EQ(labels(tabs())[2], "a < b");
    EXPECT_EQ(popupEntries().size(), 1u) << "the memo offered twice has two entries";

    // The owner of an offered memo is deleted: its entry is skipped but keeps its index.
    offer({orphan, dm, mm, lm});
    Command::execute(DocumentCommand::createDeleteDocumentCommand(doomed));
    selector->reLayout();
    EXPECT_EQ(tabs().size(), 3u);
    EXPECT_EQ(popupEntries().size(), 1u);

    // A memo deleted between the offer and a click (kept alive by its undo step, but no longer
    // its owner's): the click does nothing.
    offer({dm, mm, lm});
    // Fetched before the deletion, as click() finds the scope by this address. No offer or layout
    // follows, so the tab still stands there and can be clicked although its memo is off the text.
    PaintedComment* last = tabs()[2];
    Command::execute(DocumentCommand::createDeleteDocumentCommand(lm));
    // The offer above has itself selected a memo, so the counter is cleared before the click.
    recorder->reset();
    click(selector->getTabCanvas(), last, PaintedEntity::BODY_SCOPE);
    katest::processEvents();
    EXPECT_EQ(recorder->selected, 0);

    // Feature events of unrelated features change nothing.
    FeatureController* features = FeatureController::getInstance();
    // The flag is process-wide, so it is switched off again only if it was off before.
    const bool wasEnabled = features->isFeatureEnabled(FeatureId::AI_IMPULSE_CREATE);
    features->enableFeature(FeatureId::AI_IMPULSE_CREATE);
    if (!wasEnabled)
        features->disableFeature(FeatureId::AI_IMPULSE_CREATE);
    EXPECT_FALSE(selector->getImpulseButton()->IsShown());
    EXPECT_EQ(katest::assertCount(), 0);
}

// The selector listens to project items, dialogs and features that outlive it. Each of them is
// changed after its destruction; a connection left behind would call into a deleted object.
TEST_F(CommentSelectorTest, ADestroyedSelectorHearsNothingAndTakesItsPopupAlong) {
    const auto k = code(u"K");
    const auto t = text(u"T");
    AIDialogCommand::executeNewAIDialog(u"D", project, -1);
    const auto d = AIDialogRegistry::getRecent(project);
    const CommentSelectorMemoPtr km = memo(k), tm = memo(t), dm = memo(d), t2 = memo(t);
    show();
    offer({km, tm, dm, t2});
    // Being shown is not enough for a click; the button also needs a size from the layout, or its
    // centre would not lie on it.
    ASSERT_TRUE(katest::waitFor([this] {
        return selector->getMoreButton()->IsShown() && selector->getMoreButton()->GetSize().x > 0;
    }));
    openPopup();
    // Noted while the popup exists, since the last click goes to this spot after the popup has
    // gone.
    const wxPoint popupCentre = katest::centreOf(selector->getPopup());
    // A weak reference turns null when the window is deleted, so it can be tested without touching
    // the popup.
    wxWeakRef<wxWindow> popup(selector->getPopup());
    // The recorder's connections point to the selector and its canvas and are released before both
    // are destroyed.
    recorder.reset();
    selector->Destroy();
    selector = nullptr;
    katest::processEvents();
    EXPECT_FALSE(popup) << "the popup went with the selector";
    Command::execute(CodeCommand::createRenameCodeCommand(k, u"K2"));
    Command::execute(DocumentCommand::createSetTitleCommand(t, u"T2"));
    Command::execute(AIDialogCommand::createRenameAIDialogCommand(d, u"D2"));
    FeatureController* features = FeatureController::getInstance();
    const bool wasEnabled = features->isFeatureEnabled(FeatureId::AI_COMMENT_IMPULSE);
    // Switching on and then off makes sure of a real change whatever the state before: if the
    // feature was on, the second call is the change, if it was off, the first.
    features->enableFeature(FeatureId::AI_COMMENT_IMPULSE);
    features->disableFeature(FeatureId::AI_COMMENT_IMPULSE);
    if (wasEnabled)
        features->enableFeature(FeatureId::AI_COMMENT_IMPULSE);
    // Nothing of the popup may be left on the screen to take this click.
    katest::clickAt(sim, popupCentre);
    katest::processEvents();
    EXPECT_EQ(katest::assertCount(), 0);
}

TEST_F(CommentSelectorTest, ScreenshotOfTheStrip) {
    const auto a = text(u"Interview A");
    const CommentSelectorMemoPtr a1 = memo(a), ai = impulse(a);
    const auto c = code(u"Topic");
    const CommentSelectorMemoPtr c1 = memo(c), c2 = memo(c);
    show();
    // The fourth memo goes to the popup, which brings the more button into the picture.
    offer({a1, ai, c1, c2});
    // Selected by a call and not by a click. The impulse is still expected at tabs()[1] below, so
    // the tab keeps its place.
    selector->select(ai, false);
    ASSERT_TRUE(katest::waitFor([this] { return selector->getMoreButton()->IsShown(); }));
    EXPECT_EQ(selectedLabel(), "Impulse to Interview A");
    // Waits until the selection colour is on the display, because the picture is read from there.
    ASSERT_TRUE(
        katest::waitFor([this] { return shownColourOf(tabs()[1]) == wxColour(203, 222, 243); }));
    saveShown(selector, "comment_selector_strip");
}

} // namespace
