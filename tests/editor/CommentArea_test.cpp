/*
 * Runs the comment area, a selector of memos above a memo editor, in a real frame and checks
 * layout, preferences, loading, kept positions, focus and typing. A test creates the area, hands
 * the selector a list of memos and lets it select; the effect is then read from the editor's first
 * block, caret, scroll position and theme. The fixture puts its own preferences in place before an
 * area exists, because a new area takes its first values from them. Deleting a memo and offering
 * the new list are separate steps here, so the tests feed the selector by hand after each
 * deletion.
 */
#include "editor/CommentArea.h"

#include "EditorFixture.h"
#include "common/english_texts.h"
#include "common/memo_commands.h"
#include "common/pointer_input.h"
#include "common/window_pixels.h"

#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "data/Memo.h"
#include "editor/CommentSelector.h"
#include "editor/CommentSelectorEditorController.h"
#include "editor/PreferenceEditorController.h"
#include "editorcore/EditorModel.h"
#include "gui/Fonts.h"
#include "gui/Themeable.h"
#include "prefs/PreferenceManager.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include <wx/uiaction.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using MemoPtr = std::shared_ptr<Memo>;

/// A comment area filling a 700 x 500 frame, with preferences of its own as the main ones.
class CommentAreaTest : public katest::EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        prefs = std::make_unique<PreferenceManager>(wxString(std::getenv("HOME")) +
                                                    "/comment-prefs.txt");
        // Kept before the global pointer is replaced, so that TearDown can put back what was
        // there, even if it was null.
        previousMain = mainPrefs;
        mainPrefs = prefs.get();
        // The controller is a singleton with a preferences pointer of its own, so replacing
        // mainPrefs alone wouldn't reach it.
        PreferenceEditorController::getInstance().setPreferences(prefs.get());
        frame->SetSize(700, 500);
    }
    void TearDown() override {
        // The base goes first, so its tear-down still runs with these preferences in place. Then
        // both global pointers are taken off the object, which is destroyed with the fixture right
        // after.
        EditorFixture::TearDown();
        PreferenceEditorController::getInstance().setPreferences(nullptr);
        mainPrefs = previousMain;
    }
    CommentArea* makeArea() {
        area = CommentArea::create(frame, wxID_ANY);
        // Proportion 1 with wxEXPAND gives the area the whole frame, and Layout applies it at
        // once, so positions and sizes can be read without waiting for a resize.
        frame->GetSizer()->Add(area, 1, wxEXPAND);
        frame->Layout();
        return area;
    }
    std::shared_ptr<Text> text(const kastr& title) { return katest::newText(project, title); }
    MemoPtr memo(const std::shared_ptr<Memoable>& owner, const kastr& content) {
        return katest::newMemo(owner, content);
    }
    MemoPtr impulse(const std::shared_ptr<Memoable>& owner, const kastr& content) {
        return katest::newImpulse(owner, content);
    }
    // Replaces the selector's whole list; an empty one clears the selection and with it the
    // editor. After a fresh offer the tests find the first memo of the list shown.
    void offer(const std::vector<MemoPtr>& memos) {
        CommentSelectorData data;
        for (const MemoPtr& m : memos)
            data.memos.push_back(m);
        area->getCommentSelector()->setData(std::move(data));
    }
    /// The document of the editor's first block (null when empty).
    const Document* shownDocument() const {
        const Block* block = area->getCommentEditor()->getModel().getStartBlock();
        return block ? block->getDocument().get() : nullptr;
    }
    DocPos caret() const { return area->getCommentEditor()->getModel().getCaretPosition(); }
    int scrollTop() const { return area->getCommentEditor()->getModel().getScrollPosition(); }
    // The separator goes between paragraphs and not after the last: 3 gives "paragraph 0",
    // "paragraph 1" and "paragraph 2" with two separators, and 0 gives an empty string.
    static kastr longMemo(int paragraphs) {
        kastr out;
        for (int i = 0; i < paragraphs; ++i)
            out += (i ? u"\u2029" : u"") + kastr(u"paragraph ") + Converter::int2kastr(i);
        return out;
    }

    katest::EnglishTexts english;
    std::unique_ptr<PreferenceManager> prefs;
    PreferenceManager* previousMain = nullptr;
    // Owned by the frame as its child window. A test that destroys the area itself sets this to
    // null, so that no stale pointer is used before the next makeArea.
    CommentArea* area = nullptr;
};

TEST_F(CommentAreaTest, TheSelectorSitsAboveTheMemoEditorWithTheScaledGap) {
    makeArea();
    ASSERT_TRUE(show());
    Editor* editor = area->getCommentEditor();
    CommentSelector* selector = area->getCommentSelector();
    EXPECT_EQ(editor->GetId(), 148);
    EXPECT_EQ(selector->GetId(), 150);
    EXPECT_EQ(editor->getTheme(), Theme::COMMENT_EDITOR);
    EXPECT_EQ(editor->getEditorStyle(), 1076);
    EXPECT_EQ(selector->GetPosition().y, 0);
    // GetBottom is the last pixel row inside the rectangle, hence the extra 1: a selector 40 high
    // at y 0 has its bottom at 39, and an editor at y 72 leaves 72 - 39 - 1 = 32. The cast cuts
    // off fractions of the scaled gap.
    EXPECT_EQ(editor->GetPosition().y - selector->GetRect().GetBottom() - 1,
              static_cast<int>(32 * area->getScaleFactor()));
    EXPECT_EQ(editor->GetSize().x, area->GetClientSize().x);
    EXPECT_EQ(editor->GetRect().GetBottom(), area->GetClientSize().y - 1);
}

TEST_F(CommentAreaTest, ThePreferencesReachTheMemoEditorUntilTheAreaIsGone) {
    // Only "1" turns the mono font on; "0", "2", "abc" and the empty string all leave it off. The
    // number of underlines is the value read as a number, and text that isn't one, like "x" or an
    // empty string, counts as 0.
    const struct {
        const char* mono;
        bool monoFont;
        const char* codings;
        int underlines;
    } cases[] = {
        {"1", true, "0", 0},    {"0", false, "3", 3}, {"2", false, "x", 0},
        {"abc", false, "2", 2}, {"", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mono) + "/" + c.codings);
        prefs->ChangePref(PREFID_COMMENT_AS_MONO, c.mono);
        prefs->ChangePref(PREFID_VISIBLE_CODINGS_IN_COMMENTS, c.codings);
        // A new area for each pair, made after the preferences are set, so these cases check the
        // values read on creation; changes to a living editor follow after the loop.
        makeArea();
        Editor* editor = area->getCommentEditor();
        EXPECT_EQ(editor->isMonoEnabled(), c.monoFont);
        EXPECT_EQ(editor->getModel().getMaxUnderlines(), c.underlines);
        area->Destroy();
        area = nullptr;
        katest::processEvents();
    }
    makeArea();
    Editor* editor = area->getCommentEditor();
    prefs->ChangePref(PREFID_COMMENT_AS_MONO, "1");
    prefs->ChangePref(PREFID_VISIBLE_CODINGS_IN_COMMENTS, "3");
    EXPECT_TRUE(editor->isMonoEnabled()) << "a later change reaches the memo editor";
    EXPECT_EQ(editor->getModel().getMaxUnderlines(), 3);
    PreferenceEditorController& controller = PreferenceEditorController::getInstance();
    EXPECT_TRUE(controller.isRegisteredFor(editor, PREFID_VISIBLE_CODINGS_IN_COMMENTS));
    EXPECT_TRUE(controller.isRegisteredFor(editor, PREFID_COMMENT_AS_MONO));
    area->Destroy();
    area = nullptr;
    katest::processEvents();
    // The destroyed editor's address merely serves as a key here; an entry left under it would
    // have the controller call into freed memory on the next change.
    EXPECT_FALSE(controller.isRegisteredFor(editor, PREFID_COMMENT_AS_MONO));
    EXPECT_FALSE(controller.isRegisteredFor(editor, PREFID_VISIBLE_CODINGS_IN_COMMENTS));
    // Nothing of the destroyed editor is called (clean under AddressSanitizer).
    prefs->ChangePref(PREFID_COMMENT_AS_MONO, "0");
    prefs->ChangePref(PREFID_VISIBLE_CODINGS_IN_COMMENTS, "1");
}

TEST_F(CommentAreaTest, ASelectedMemoIsLoadedInTheColoursOfItsKind) {
    makeArea();
    const auto t = text(u"T");
    const MemoPtr m = memo(t, u"plain memo"), ai = impulse(t, u"impulse text");
    ASSERT_TRUE(show());
    area->getCommentSelector()->setMode(CommentSelectorMode::SINGLE_OWNER);
    offer({m, ai});
    EXPECT_EQ(shownDocument(), m.get());
    // The owner of the shown memo, here the text, and not the memo itself.
    EXPECT_EQ(area->getActualMemo(), t);
    const wxColour plain(255, 255, 206), blue(203, 222, 243);
    // Reads one pixel from the gap between selector and editor, 10 to the right and 4 below the
    // selector's lower left corner, where the area's own background shows. It comes from the
    // screen, so callers wait until the repaint has arrived.
    const auto areaColour = [this] {
        const wxImage shown = katest::screenImage(area);
        const wxRect gap(area->getCommentSelector()->GetRect().GetBottomLeft() + wxPoint(10, 4),
                         wxSize(4, 4));
        return katest::pixelOf(shown, gap.GetPosition());
    };
    ASSERT_TRUE(katest::waitFor([&] { return areaColour() == plain; }));
    area->getCommentSelector()->select(ai, false);
    EXPECT_EQ(shownDocument(), ai.get());
    EXPECT_EQ(area->getCommentEditor()->getTheme(), Theme::COMMENT_AI_EDITOR);
    // The margin is checked after the switch to the impulse's theme, since applying a theme could
    // otherwise reset it.
    EXPECT_EQ(area->getCommentEditor()->getModel().getMargins().top,
              static_cast<int>(20 * area->getScaleFactor()))
        << "the memo editor's top margin outlasts the theme change";
    ASSERT_TRUE(katest::waitFor([&] { return areaColour() == blue; }));
    area->getCommentSelector()->select(m, false);
    EXPECT_EQ(area->getCommentEditor()->getTheme(), Theme::COMMENT_EDITOR);
    ASSERT_TRUE(katest::waitFor([&] { return areaColour() == plain; }));

    // Deleting the shown impulse selects the text's memo; deleting that empties everything.
    area->getCommentSelector()->select(ai, false);
    Command::execute(DocumentCommand::createDeleteDocumentCommand(ai));
    offer({m});
    EXPECT_EQ(shownDocument(), m.get());
    EXPECT_EQ(area->getCommentEditor()->getTheme(), Theme::COMMENT_EDITOR);
    Command::execute(DocumentCommand::createDeleteDocumentCommand(m));
    offer({});
    EXPECT_EQ(shownDocument(), nullptr);
    EXPECT_TRUE(area->getCommentSelector()->getTabOrder().empty());
}

// Positions are stored per owner when a selection moves away and are looked up when one comes
// back. Each stored position also names its memo, so it is applied only if that same memo is
// loaded again.
TEST_F(CommentAreaTest, PositionsAreKeptPerOwnerAndNameTheMemoTheyWereTakenIn) {
    makeArea();
    const auto a = text(u"A");
    const auto b = text(u"B");
    const MemoPtr am = memo(a, longMemo(200)), bm = memo(b, longMemo(200));
    const MemoPtr ai = impulse(a, u"impulse");
    ASSERT_TRUE(show());
    Editor* editor = area->getCommentEditor();
    CommentSelector* selector = area->getCommentSelector();
    offer({am, bm, ai});
    ASSERT_EQ(shownDocument(), am.get());
    EXPECT_EQ(caret().getPos(), 0) << "a first memo opens at the start";
    EXPECT_EQ(scrollTop(), 0);
    // Somewhere deep in A's memo.
    editor->setCaretPositionAndScroll(1500, am, 2);
    // Position 1500 is the start of "paragraph 115": ten paragraphs of 12 characters with their
    // separator, ninety of 13 and fifteen of 14 make 120 + 1170 + 210 = 1500. The view must really
    // have scrolled, or restoring it couldn't be told from opening at the top.
    const int aTop = scrollTop();
    ASSERT_GT(aTop, 0);
    selector->select(bm, false);
    EXPECT_EQ(shownDocument(), bm.get());
    EXPECT_EQ(scrollTop(), 0);
    EXPECT_EQ(caret().getPos(), 0);
    selector->select(am, false);
    EXPECT_EQ(shownDocument(), am.get());
    EXPECT_EQ(caret().getPos(), 1500) << "A's caret restored";
    EXPECT_EQ(scrollTop(), aTop) << "and its view";

    // A's impulse is another memo of the same owner: A's positions name the memo, so the
    // impulse opens at the start; the memo again restores them.
    selector->select(ai, false);
    EXPECT_EQ(shownDocument(), ai.get());
    EXPECT_EQ(caret().getPos(), 0);
    EXPECT_EQ(caret().getDocument(), ai);
    EXPECT_EQ(scrollTop(), 0);
    EXPECT_EQ(area->getCaretPos(a).getDocument(), am) << "stored under the one owner";

    // After CLEARED the next selection stores the empty editor's anchor: A opens at the top.
    offer({});
    EXPECT_EQ(shownDocument(), nullptr);
    offer({am, bm});
    selector->select(bm, false);
    selector->select(am, false);
    EXPECT_EQ(scrollTop(), 0);

    // After clear every owner opens at the top.
    editor->setCaretPositionAndScroll(1500, am, 2);
    // Moving to B stores A's deep position, so clear has something to forget.
    selector->select(bm, false);
    area->clear();
    EXPECT_EQ(area->getActualMemo(), nullptr);
    // An owner without a stored position yields the null position and a scroll position without a
    // document, not an error.
    EXPECT_EQ(area->getCaretPos(a), DocPos::NULL_POS);
    EXPECT_EQ(area->getScrollPosition(a).document, nullptr);
    offer({am, bm});
    EXPECT_EQ(shownDocument(), am.get());
    EXPECT_EQ(caret().getPos(), 0);
    EXPECT_EQ(scrollTop(), 0);
}

TEST_F(CommentAreaTest, AStoredCaretBeyondAShortenedMemoAndClicksAndTyping) {
    makeArea();
    const auto a = text(u"A");
    const auto b = text(u"B");
    const MemoPtr am = memo(a, u"a long first memo"), bm = memo(b, u"b");
    ASSERT_TRUE(show());
    CommentSelector* selector = area->getCommentSelector();
    Editor* editor = area->getCommentEditor();
    offer({am, bm});
    // The memo has 17 characters, so 15 is a valid caret place at this point; it is stored when
    // B's memo is selected.
    editor->setCaretPosition(15, am, false);
    selector->select(bm, false);
    // Shortened while the other memo is shown, so the stored caret isn't moved along. Taking out
    // 14 of 17 characters from position 2 leaves "a o", and 15 now lies far beyond its end of 3.
    Command::execute(DocumentCommand::createDeleteContentCommand(am, Range(2, 14)));
    selector->select(am, false);
    EXPECT_EQ(shownDocument(), am.get());
    // Only the upper bound is asked for: the caret must land somewhere within the 3 remaining
    // characters.
    EXPECT_LE(caret().getPos(), static_cast<int>(am->getContent().size()));

    // CLICK, raised through the hub, focuses the memo editor.
    frame->SetFocus();
    selector->notifyCommentSelectorAction(CommentSelectorAction::CLICK);
    // The frame took the focus just before, so the editor can have it only through the click.
    // Focus changes may arrive late, hence the wait.
    ASSERT_TRUE(katest::waitFor([editor] { return editor->hasEditorFocus(); }));
    // Typing changes the memo; its tab stays selected.
    editor->setCaretPosition(0, am, false);
    ASSERT_TRUE(editor->typeText(u"X"));
    // Typed text is held in a buffer first; writing it out makes sure the memo's content can be
    // compared.
    editor->writeBuffer();
    EXPECT_EQ(am->getContent().substr(0, 1), u"X");
    EXPECT_EQ(selector->getSelection().lock(), am);
}

} // namespace
