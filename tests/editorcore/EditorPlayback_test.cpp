// The editor model's side of playback without a window: the panel's play button over the
// handled passage, the player's state with the playing marks, the play buttons of block groups
// and the media records, as the playback controller sees them through PLAY_RANGE and
// STOP_PLAYBACK.
#include "editorcore/EditorModel.h"

#include "EditorTestSupport.h"
#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "data/DocumentRegistry.h"
#include "data/Media.h"
#include "data/Memo.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "editorcore/PassageHandles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

/// A document that allows playback without being a text.
class PlayableDocument : public Document {
public:
    bool allowsPlayback() const override { return true; }
};

constexpr int PLAYING = 1;

class EditorPlaybackTest : public EditorModelFixture {
protected:
    void SetUp() override {
        EditorModelFixture::SetUp();
        // Paragraphs [0,10) [11,22) [23,35).
        text = makeText(u"A", paragraphs({u"alpha beta", u"gamma delta", u"epsilon zeta"}));
        other = makeText(u"B", paragraphs({u"one", u"two"}));
        model->setEditorStyle(EDITOR_STYLE_ALLOW_PLAYBACK);
    }
    std::shared_ptr<Memo> makeMemo(const kastr& content) {
        return DocumentRegistry::createMemo(text, content, Document::computeParaStarts(content));
    }
    void show(const EditorData& data) {
        model->setData(data);
        model->renderAll(false, kastr());
        view.actions.clear();
    }
    /// The passage handles on a selection of the range.
    void handle(const std::shared_ptr<Document>& document, const Range& range) {
        handled = std::make_shared<Selection>(document, range);
        model->getPassageHandler()->setPassage(handled);
    }
    /// Per shown block: its document's letter where a document starts (a, b; ? for others),
    /// then P while it is marked playing, - while not.
    std::string marks() const {
        std::string out;
        const Document* last = nullptr;
        for (Block* b = model->getStartBlock(); b; b = b->getNextBlock()) {
            if (b->getDocument().get() != last) {
                last = b->getDocument().get();
                out += last == text.get() ? 'a' : last == other.get() ? 'b' : '?';
            }
            out += b->isPlaying() ? 'P' : '-';
        }
        return out;
    }
    /// The shown block of the document holding the position.
    Block* blockOn(const std::shared_ptr<Document>& document, int position) const {
        return Block::getBlockOnPos(position, document.get(), model->getStartBlock());
    }
    Block* block(int index) const {
        Block* b = model->getStartBlock();
        for (int i = 0; b && i < index; ++i)
            b = b->getNextBlock();
        return b;
    }

    std::shared_ptr<Text> text;
    std::shared_ptr<Text> other;
    std::shared_ptr<Selection> handled;
};

TEST_F(EditorPlaybackTest, ThePanelButtonPlaysAndStopsTheHandledPassage) {
    show({DocRange(text, Range(0, 0))});
    handle(text, Range(3, 12));
    model->onPlayButton();
    EXPECT_EQ(view.count(EditorAction::PLAY_RANGE), 1);
    EXPECT_EQ(model->getPlayRange().getDocument(), text);
    EXPECT_EQ(model->getPlayRange().getRange(), Range(3, 12));
    EXPECT_FALSE(model->isPlayButtonSelected()) << "the stop image waits for the player";

    const int repaints = view.repaints;
    model->setMediaState(PLAYING);
    EXPECT_TRUE(model->isPlayButtonSelected());
    EXPECT_EQ(view.playButtonSelected, std::optional<bool>(true));
    EXPECT_EQ(marks(), "a---") << "the button shows the passage, the text does not";
    EXPECT_GT(view.repaints, repaints);

    model->onPlayButton();
    EXPECT_EQ(view.count(EditorAction::STOP_PLAYBACK), 1);
    EXPECT_EQ(view.count(EditorAction::PLAY_RANGE), 1) << "stopping sets no range";
    EXPECT_FALSE(model->isPlayButtonSelected());
    EXPECT_EQ(view.playButtonSelected, std::optional<bool>(false)) << "the play image again";
    EXPECT_EQ(model->getPlayRange().getRange(), Range(3, 12)) << "stopping keeps the range";
}

TEST_F(EditorPlaybackTest, TheStateMarksTheBlocksOfAnotherPlayRange) {
    show({DocRange(text, Range(0, 0)), DocRange(other, Range(0, 0))});
    ASSERT_EQ(marks(), "b--a---");
    handle(text, Range(0, 5));
    // Started elsewhere (a block's play button): from inside the first paragraph into the
    // second; the third paragraph and the other text stay unmarked.
    model->setPlayRange(DocRange(text, Range(4, 10)));

    struct Case {
        int state;
        const char* marks;
    };
    const Case cases[] = {{PLAYING, "b--aPP-"}, {2, "b--a---"}, {PLAYING, "b--aPP-"},
                          {3, "b--a---"},       {5, "b--a---"}, {6, "b--a---"},
                          {7, "b--a---"}};
    for (const Case& c : cases) {
        model->setMediaState(c.state);
        EXPECT_EQ(marks(), c.marks) << "state " << c.state;
        EXPECT_FALSE(model->isPlayButtonSelected()) << "state " << c.state;
        EXPECT_EQ(model->getMediaState(), c.state);
    }

    // The handled passage of another document with an equal range is not the one playing.
    handle(other, Range(4, 10));
    model->setMediaState(PLAYING);
    EXPECT_FALSE(model->isPlayButtonSelected());
    EXPECT_EQ(marks(), "b--aPP-");
    // Without handles the range is marked too; a group with a marked block plays.
    model->getPassageHandler()->setPassage(std::weak_ptr<Passage>());
    model->setMediaState(PLAYING);
    EXPECT_EQ(marks(), "b--aPP-");
    EXPECT_TRUE(blockOn(text, 30)->isGroupPlaying()) << "its leader's block is marked";
    EXPECT_FALSE(blockOn(other, 0)->isGroupPlaying()) << "the other document's group";
}

TEST_F(EditorPlaybackTest, ThePanelButtonAsksForPlaybackAndAText) {
    auto memo = makeMemo(u"a memo");
    auto playable = std::make_shared<PlayableDocument>();
    playable->setContent(u"sound", {0});
    struct Case {
        const char* name;
        int style;
        std::shared_ptr<Document> document;
    };
    const Case cases[] = {
        {"no playback style", EDITOR_STYLE_ALLOW_CODING, text},
        {"a memo allows no playback", EDITOR_STYLE_ALLOW_PLAYBACK, memo},
        {"not a text", EDITOR_STYLE_ALLOW_PLAYBACK, playable},
    };
    for (const Case& c : cases) {
        model->setEditorStyle(c.style);
        show({DocRange(c.document, Range(0, 0))});
        handle(c.document, Range(0, 3));
        model->onPlayButton();
        model->setMediaState(PLAYING);
        model->onPlayButton();
        EXPECT_TRUE(view.actions.empty()) << c.name;
        EXPECT_EQ(model->getPlayRange().getRange(), Range::NULL_RANGE) << c.name;
    }
    // No handled passage at all.
    model->setEditorStyle(EDITOR_STYLE_ALLOW_PLAYBACK);
    show({DocRange(text, Range(0, 0))});
    model->onPlayButton();
    EXPECT_TRUE(view.actions.empty());
}

TEST_F(EditorPlaybackTest, ABlockPlayButtonPlaysItsGroupUpToTheClickedBlock) {
    // Two groups of one text: paragraphs 1 and 2, then the end of paragraph 3 shown apart.
    show({DocRange(text, Range(0, 22)), DocRange(text, Range(27, 8))});
    Block* first = blockOn(text, 0);
    Block* second = blockOn(text, 15);
    Block* apart = blockOn(text, 30);
    ASSERT_EQ(second->getGroupLeader(), first);
    ASSERT_EQ(apart->getGroupLeader(), apart);

    model->onBlockPlayButton(second);
    EXPECT_EQ(view.count(EditorAction::PLAY_RANGE), 1);
    EXPECT_EQ(model->getPlayRange().getDocument(), text);
    EXPECT_EQ(model->getPlayRange().getRange(), Range(0, 22)) << "leader start to clicked end";
    model->onBlockPlayButton(first);
    EXPECT_EQ(model->getPlayRange().getRange(), Range(0, 10));
    model->onBlockPlayButton(apart);
    EXPECT_EQ(model->getPlayRange().getRange(), Range(27, 8));

    // While its group plays, the button stops it and keeps the range.
    model->setPlayRange(DocRange(text, Range(0, 22)));
    model->setMediaState(PLAYING);
    ASSERT_TRUE(second->isGroupPlaying());
    view.actions.clear();
    model->onBlockPlayButton(first);
    EXPECT_EQ(view.actions, std::vector<EditorAction>{EditorAction::STOP_PLAYBACK});
    EXPECT_EQ(model->getPlayRange().getRange(), Range(0, 22));
    // The other group does not play: its button starts it.
    ASSERT_FALSE(apart->isGroupPlaying());
    model->onBlockPlayButton(apart);
    EXPECT_EQ(view.count(EditorAction::PLAY_RANGE), 1);
    EXPECT_EQ(model->getPlayRange().getRange(), Range(27, 8));
}

TEST_F(EditorPlaybackTest, ABlockPlayButtonWalksBackOverOtherDocumentsOfItsGroup) {
    // A memo shown inside the group of the text: its button plays the text up to the block
    // before it.
    show({DocRange(text, Range(0, 22))});
    auto memo = makeMemo(u"note");
    model->addText(memo, 0, 0, false, block(0));
    Block* memoBlock = block(1);
    ASSERT_EQ(memoBlock->getDocument(), memo);
    memoBlock->setGroupLeader(block(0));
    model->onBlockPlayButton(memoBlock);
    EXPECT_EQ(model->getPlayRange().getRange(), Range(0, 10));
}

TEST_F(EditorPlaybackTest, BadInputPlaysNothing) {
    // A group led by a memo or by no document plays nothing.
    auto memo = makeMemo(u"a memo");
    show({DocRange(memo, Range(0, 0))});
    model->onBlockPlayButton(block(0));
    model->onBlockPlayButton(nullptr);
    EXPECT_TRUE(view.actions.empty());

    // The document of a group's leader deleted: the group left leads itself.
    show({DocRange(other, Range(0, 3)), DocRange(text, Range(0, 10))});
    Block* survivor = block(1);
    survivor->setGroupLeader(block(0));
    DocumentRegistry::remove(other);
    ASSERT_EQ(model->getStartBlock()->getDocument(), text);
    view.actions.clear();
    model->onBlockPlayButton(model->getStartBlock());
    EXPECT_EQ(model->getPlayRange().getDocument(), text);
    EXPECT_EQ(model->getPlayRange().getRange(), Range(0, 10));

    // A play range whose document was deleted marks nothing.
    auto third = makeText(u"C", paragraphs({u"three"}));
    show({DocRange(third, Range(0, 0)), DocRange(text, Range(0, 0))});
    model->setPlayRange(DocRange(third, Range(0, 3)));
    DocumentRegistry::remove(third);
    model->setMediaState(PLAYING);
    EXPECT_EQ(marks(), "a---");

    // Expired media providers read as empty.
    {
        auto gone = makeText(u"D", u"d");
        model->setLastPlayerMediaProvider(gone);
        model->setLastEditorMediaProvider(gone);
        DocumentRegistry::remove(gone);
    }
    EXPECT_TRUE(model->getLastPlayerMediaProvider().expired());
    EXPECT_TRUE(model->getLastEditorMediaProvider().expired());
    model->setLastPlayerMediaProvider(nullptr);
    EXPECT_EQ(model->getMediaTime(), 0);
}

} // namespace
