// The AI rules of a selection without a window: the text an impulse and a dialog would send,
// its server words against the limit, which action is offered and runnable, and the caches that
// spare the recount of an unchanged selection and forget it when its text could have changed.
#include "editorcore/AISelection.h"

#include "EditorTestSupport.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/DocRange.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/PassageEvent.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "editorcore/EditorModel.h"
#include "editorcore/OnlineServiceFacts.h"
#include "editorcore/PassageHandles.h"
#include "prefs/FeatureController.h"
#include "prefs/GlobalSwitch.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

/// Facts a test sets as it needs them.
struct FakeFacts : OnlineServiceFacts {
    // The defaults let an ordinary short selection run both actions, so a test changes just the
    // fact it is about. The getters read the fields at each call, which makes a change count from
    // the next evaluation on.
    bool loggedIn = true;
    ServiceAvailability query = ServiceAvailability::AVAILABLE;
    ServiceAvailability dialog = ServiceAvailability::AVAILABLE;
    int impulseLimit = 600;
    int dialogLimit = 600;
    bool isLoggedIn() const override { return loggedIn; }
    ServiceAvailability getAIQueryStatus() const override { return query; }
    ServiceAvailability getAIDialogStatus() const override { return dialog; }
    int getImpulseMaxSourceWords() const override { return impulseLimit; }
    int getDialogMaxSourceWords() const override { return dialogLimit; }
};

/// A memo that takes AI impulses (the rules ask the document; memos of this program's own
/// kinds may allow impulses and never dialogs).
struct ImpulseMemo : Memo {
    using Memo::Memo;
    bool allowsUserAIImpulseCreation() const override { return true; }
    // Allowed here on purpose: when a dialog on this memo is still not offered, the refusal comes
    // from the selection rules and not from the memo's own answer.
    bool allowsUserAIDialogCreation() const override { return true; }
};

std::string narrow(const kastr& s) {
    return Converter::kastr2str(s);
}

/// n words "w" joined by blanks.
kastr words(int n) {
    // No blank leads or trails, so n words take 2n - 1 characters: words(3) is "w w w" with 5. The
    // limit test computes its range from this. For n = 0 the result is empty.
    kastr out;
    for (int i = 0; i < n; ++i) {
        if (i)
            out += u' ';
        out += u'w';
    }
    return out;
}

class AISelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        facts = std::make_shared<FakeFacts>();
        // The fixture keeps its own pointer to the installed object, so tests change the facts
        // through it without installing them again.
        OnlineServiceFacts::install(facts);
        GlobalSwitch* modes = GlobalSwitch::getInstance();
        // Both modes are enabled so that a test can switch to transcription and back; analysis is
        // the mode the other cases assume.
        modes->enabledMode(TRANSCRIPTION);
        modes->enabledMode(ANALYSIS);
        modes->setMode(ANALYSIS);
        FeatureController::getInstance()->enableFeature(FeatureId::AI_IMPULSE_CREATE);
        FeatureController::getInstance()->enableFeature(FeatureId::AI_DIALOG_CREATE);
        model = std::make_unique<EditorModel>(view);
    }
    void TearDown() override {
        // The model goes first, while the facts, the features and the active project it was built
        // under are still in place. The rest undoes changes to process-wide singletons that would
        // otherwise reach later tests.
        model.reset();
        OnlineServiceFacts::install(nullptr);
        FeatureController::getInstance()->disableFeature(FeatureId::AI_IMPULSE_CREATE);
        FeatureController::getInstance()->disableFeature(FeatureId::AI_DIALOG_CREATE);
        // The project stops being the active one before it leaves the registry, so no removed
        // project is active in between.
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    std::shared_ptr<Text> makeText(const kastr& content) {
        // The paragraph starts are computed from the very string that becomes the content. If the
        // two came apart, the paragraph numbers in the expected texts would be wrong.
        auto text = DocumentRegistry::createText(u"T", content,
                                                 Document::computeParaStarts(content), project);
        DocumentRegistry::insert(text, -1, project, false);
        return text;
    }
    // Without a cache the evaluation is computed afresh, which the cache test uses as the
    // reference for its cached answers.
    AISelectionAvailability eval(const std::shared_ptr<Document>& doc, const Range& range,
                                 AISelectionAction action, AISelectionLimitCache* cache = nullptr) {
        return AISelectionActions::evaluate(*model, DocRange(doc, range), action, cache);
    }

    std::shared_ptr<Project> project;
    std::shared_ptr<FakeFacts> facts;
    // Declared before the model, which is constructed with it: members are destroyed in reverse
    // order, so the view outlives the model.
    FakeView view;
    std::unique_ptr<EditorModel> model;
};

TEST_F(AISelectionTest, InputTextAndItsServerWords) {
    struct Case {
        const char* name;
        kastr content;
        Range range;
        std::string text;
        int words;
    };
    // The "[n]" markers count as words, so "[1] a" and "[2] b" make 4. Range(6, 12) in "one", "two
    // three", "four" begins at the "o" of "two", since that paragraph starts at 4, and runs to the
    // end of "four": [2], o, three, [3], four are 5 words.
    const std::vector<Case> cases = {
        {"two one-word paragraphs", paragraphs({u"a", u"b"}), Range(0, 3), "[1] a\n\n[2] b", 4},
        {"a hyphenated word is one", u"well-known x", Range(0, 12), "[1] well-known x", 3},
        {"a lone hyphen is a word", u"a - b", Range(0, 5), "[1] a - b", 4},
        {"a start mid-paragraph keeps its paragraph's number",
         paragraphs({u"one", u"two three", u"four"}), Range(6, 12), "[2] o three\n\n[3] four", 5},
        {"empty paragraphs collapse and do not count", paragraphs({u"x", u"", u"", u"y z"}),
         Range(0, 8), "[1] x\n\n[2] y z", 5},
        {"trailing white space goes", paragraphs({u"end  ", u""}), Range(0, 6), "[1] end", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = makeText(c.content);
        const kastr input = AISelectionLimit::buildInputText(text, c.range);
        EXPECT_EQ(narrow(input), c.text);
        EXPECT_EQ(AISelectionLimit::evaluate(text, c.range, 600).words, c.words);
    }
}

TEST_F(AISelectionTest, InputTextOfUnusableRangesIsEmpty) {
    const auto text = makeText(u"abc def");
    struct Case {
        const char* name;
        std::shared_ptr<Document> doc;
        Range range;
    };
    // Each of these gives an empty text and 0 words, not even a marker. The content has 7
    // characters, so a start at 20 lies well behind it.
    const std::vector<Case> cases = {
        {"null document", nullptr, Range(0, 3)},
        {"length 0", text, Range(1, 0)},
        {"start beyond the content", text, Range(20, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(AISelectionLimit::buildInputText(c.doc, c.range).empty());
        EXPECT_TRUE(AISelectionLimit::buildDialogSourceInputText(c.doc, c.range).empty());
        EXPECT_EQ(AISelectionLimit::evaluate(c.doc, c.range, 600).words, 0);
    }
    // A negative length or start never reaches the rules as such: the range is normalised to
    // the characters before its start, clipped at 0.
    EXPECT_EQ(narrow(AISelectionLimit::buildInputText(text, Range(3, -2))), "[1] bc");
    // Of the four positions from -2 to 1 only 0 and 1 exist, which leaves "ab". In the line above,
    // two characters back from 3 are positions 1 and 2, "bc".
    EXPECT_EQ(narrow(AISelectionLimit::buildInputText(text, Range(-2, 4))), "[1] ab");
}

TEST_F(AISelectionTest, DialogSourceNumbersFromOneAndFallsBackForOtherDocuments) {
    const auto text = makeText(paragraphs({u"alpha", u"beta gamma"}));
    // Numbering of a dialog source starts at 1 even in the second paragraph.
    EXPECT_EQ(narrow(AISelectionLimit::buildDialogSourceInputText(text, Range(6, 4))), "[1] beta");
    // The same four characters, 6 to 9, carry number 2 here, because an impulse counts from the
    // start of the document and a dialog source from its own start.
    EXPECT_EQ(narrow(AISelectionLimit::buildInputText(text, Range(6, 4))), "[2] beta");
    auto memo = std::make_shared<ImpulseMemo>(std::weak_ptr<Memoable>(), project);
    // "first", a paragraph sign and "second" make 12 characters, so Range(0, 12) takes in the
    // whole memo.
    memo->setContent(std::vector<kastr>{u"first", u"second"});
    EXPECT_EQ(AISelectionLimit::buildDialogSourceInputText(memo, Range(0, 12)),
              AISelectionLimit::buildInputText(memo, Range(0, 12)));
}

TEST_F(AISelectionTest, LimitStates) {
    struct Case {
        const char* name;
        int words, limit;
        bool limited, reached, exceeded;
        int remaining;
    };
    // A limit is reached from words equal to limit on and exceeded only above it. The remainder
    // stops at 0, so 601 of 600 gives 0 and not -1. It is also 0 when there is no limit, so
    // hasLimit has to be read before remaining means anything.
    const std::vector<Case> cases = {
        {"below", 10, 600, true, false, false, 590},
        {"exactly the limit is reached, not exceeded", 600, 600, true, true, false, 0},
        {"one word over", 601, 600, true, true, true, 0},
        {"limit 0 is none", 5000, 0, false, false, false, 0},
        {"a negative limit is none", 5000, -1, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EditorInputLimitState s = AISelectionLimit::buildState(c.words, c.limit);
        EXPECT_EQ(s.words, c.words);
        EXPECT_EQ(s.limit, c.limit);
        EXPECT_EQ(s.hasLimit, c.limited);
        EXPECT_EQ(s.reached, c.reached);
        EXPECT_EQ(s.exceeded, c.exceeded);
        EXPECT_EQ(s.remaining, c.remaining);
    }
    // Counted on a real selection: "[1]" and 599 words are 600, one more exceeds.
    const auto text = makeText(words(600));
    const Range all(0, text->getContentLength());
    // 599 words of one letter with 598 blanks between them are 1197 characters. With the marker
    // that is exactly 600 words, the last count that still runs.
    EXPECT_FALSE(eval(text, Range(0, 599 * 2 - 1), AISelectionAction::IMPULSE).limitState.exceeded);
    EXPECT_EQ(eval(text, Range(0, 599 * 2 - 1), AISelectionAction::IMPULSE).limitState.words, 600);
    const auto over = eval(text, all, AISelectionAction::IMPULSE);
    EXPECT_EQ(over.limitState.words, 601);
    EXPECT_TRUE(over.limitState.exceeded);
    EXPECT_FALSE(over.isRunnable());
    // The selection stays the same 601 words that were just refused; only the limit changes, so
    // the limit alone decides here.
    facts->impulseLimit = 0;
    EXPECT_TRUE(eval(text, all, AISelectionAction::IMPULSE).isRunnable()) << "no limit";
    facts->impulseLimit = -1;
    EXPECT_TRUE(eval(text, all, AISelectionAction::IMPULSE).isRunnable()) << "no limit";
}

TEST_F(AISelectionTest, WhatIsOffered) {
    const auto text = makeText(paragraphs({u"alpha beta", u"   ", u"gamma"}));
    auto memo = std::make_shared<ImpulseMemo>(std::weak_ptr<Memoable>(), project);
    memo->setContent(std::vector<kastr>{u"memo text"});
    using A = AISelectionAction;
    struct Case {
        const char* name;
        // Changes one condition before the case is evaluated. It may touch only the mode, the
        // model's two flags and the two features, because the loop restores nothing else for the
        // cases that follow.
        std::function<void()> arrange;
        std::shared_ptr<Document> doc;
        Range range;
        bool impulse, dialog; // offered
    };
    const auto none = [] {};
    // "alpha beta" takes 0 to 9 and its paragraph sign 10, so Range(11, 3) is exactly the three
    // blanks of the second paragraph. Range(0, 100) is refused as a whole, although it starts on
    // good text. The feature and editor switches each take away one action and leave the other.
    const std::vector<Case> cases = {
        {"a plain selection in a text", none, text, Range(0, 5), true, true},
        {"white space only", none, text, Range(11, 3), false, false},
        {"an end beyond the content", none, text, Range(0, 100), false, false},
        {"a range of the null document", none, DocRange().getDocument(), Range(0, 3), false, false},
        {"a null document", none, nullptr, Range(0, 3), false, false},
        {"transcription mode", [] { GlobalSwitch::getInstance()->setMode(TRANSCRIPTION); }, text,
         Range(0, 5), false, false},
        {"a dialog on a memo is not offered, the impulse is", none, memo, Range(0, 4), true, false},
        {"the editor switched impulses off", [&] { model->setAiImpulseCreationEnabled(false); },
         text, Range(0, 5), false, true},
        {"the editor switched dialogs off", [&] { model->setAiDialogCreationEnabled(false); }, text,
         Range(0, 5), true, false},
        {"the impulse feature off",
         [] { FeatureController::getInstance()->disableFeature(FeatureId::AI_IMPULSE_CREATE); },
         text, Range(0, 5), false, true},
        {"the dialog feature off",
         [] { FeatureController::getInstance()->disableFeature(FeatureId::AI_DIALOG_CREATE); },
         text, Range(0, 5), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Both actions are evaluated under the same arranged state, so a case also shows that a
        // switch for one action does not reach the other.
        const auto i = eval(c.doc, c.range, A::IMPULSE);
        const auto d = eval(c.doc, c.range, A::DIALOG);
        EXPECT_EQ(i.offered, c.impulse);
        EXPECT_EQ(d.offered, c.dialog);
        // A refused action stops before counting. With the impulse feature off, "alpha" would be 2
        // words with its marker, yet 0 is reported.
        if (!i.offered) {
            EXPECT_EQ(i.limitState.words, 0) << "no count when not offered";
        }
        if (!d.offered) {
            EXPECT_EQ(d.limitState.words, 0);
        }
        // Login and service state are filled in also when nothing is offered.
        EXPECT_TRUE(i.loggedIn);
        EXPECT_TRUE(d.loggedIn);
        // Back to the fixture's state.
        GlobalSwitch::getInstance()->setMode(ANALYSIS);
        model->setAiImpulseCreationEnabled(true);
        model->setAiDialogCreationEnabled(true);
        FeatureController::getInstance()->enableFeature(FeatureId::AI_IMPULSE_CREATE);
        FeatureController::getInstance()->enableFeature(FeatureId::AI_DIALOG_CREATE);
    }
}

TEST_F(AISelectionTest, ServiceStateLoginAndTheUsabilityRule) {
    const auto text = makeText(u"alpha beta gamma");
    const Range r(0, 5);
    using A = AISelectionAction;
    using S = ServiceAvailability;
    // The unavailable flags and the runnable ones are separate, because an action can be blocked
    // without any maintenance: when nobody is logged in, both services are up and neither action
    // runs.
    struct Case {
        const char* name;
        bool loggedIn;
        S query, dialog;
        bool impulseUnavailable, dialogUnavailable, impulseRunnable, dialogRunnable;
    };
    // Only UNAVAILABLE counts as maintenance; an UNDETERMINED state lets the action run. Each
    // action looks at its own service, so one being down leaves the other runnable.
    const std::vector<Case> cases = {
        {"all available", true, S::AVAILABLE, S::AVAILABLE, false, false, true, true},
        {"undetermined is no maintenance", true, S::UNDETERMINED, S::UNDETERMINED, false, false,
         true, true},
        {"the dialog service alone down", true, S::AVAILABLE, S::UNAVAILABLE, false, true, true,
         false},
        {"the query service alone down", true, S::UNAVAILABLE, S::AVAILABLE, true, false, false,
         true},
        {"not logged in: offered, not runnable", false, S::AVAILABLE, S::AVAILABLE, false, false,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        facts->loggedIn = c.loggedIn;
        facts->query = c.query;
        facts->dialog = c.dialog;
        const auto i = eval(text, r, A::IMPULSE);
        const auto d = eval(text, r, A::DIALOG);
        // Login and service state never withdraw the offer; they decide only whether the offered
        // action can run.
        EXPECT_TRUE(i.offered);
        EXPECT_TRUE(d.offered);
        EXPECT_EQ(i.loggedIn, c.loggedIn);
        EXPECT_EQ(i.serviceUnavailable, c.impulseUnavailable);
        EXPECT_EQ(d.serviceUnavailable, c.dialogUnavailable);
        EXPECT_EQ(i.isRunnable(), c.impulseRunnable);
        EXPECT_EQ(d.isRunnable(), c.dialogRunnable);
    }
    // Filled in also when the action is not offered.
    facts->loggedIn = true;
    facts->dialog = S::UNAVAILABLE;
    // Position 5 is the blank between "alpha" and "beta", so there is nothing to offer, while the
    // login and service fields must still be right.
    const auto blank = eval(text, Range(5, 1), A::DIALOG);
    EXPECT_FALSE(blank.offered);
    EXPECT_TRUE(blank.loggedIn);
    EXPECT_TRUE(blank.serviceUnavailable);
}

TEST_F(AISelectionTest, AnAICommentTouchingByOneCharacterBlocksTheImpulseOnly) {
    const auto text = makeText(u"alpha beta gamma");
    PassageRegistry::insert(std::make_shared<Comment>(text, Range(0, 4)));
    const Range selection(4, 6); // "a beta", its first character inside the plain comment
    EXPECT_FALSE(eval(text, selection, AISelectionAction::IMPULSE).overlapsAIComment)
        << "a plain comment has no effect";
    // Handed over as a Comment pointer, so what sets it apart from the plain comment above is the
    // object's own type.
    PassageRegistry::insert(
        std::shared_ptr<Comment>(std::make_shared<AIComment>(text, Range(9, 4)))); // "a ga"
    // The selection covers 4 to 9 and the AI comment 9 to 12, so they share just the character at
    // 9. That one is enough to block the impulse.
    const auto i = eval(text, selection, AISelectionAction::IMPULSE);
    EXPECT_TRUE(i.overlapsAIComment);
    EXPECT_FALSE(i.isRunnable());
    // The overlap is not even reported for a dialog, so its flag stays false over the very same
    // range.
    const auto d = eval(text, selection, AISelectionAction::DIALOG);
    EXPECT_FALSE(d.overlapsAIComment);
    EXPECT_TRUE(d.isRunnable());
    // The comment meets the untrimmed range only: the trimmed one does not overlap it.
    EXPECT_FALSE(eval(text, Range(0, 6), AISelectionAction::IMPULSE).overlapsAIComment);
}

TEST_F(AISelectionTest, MarkersOnlyAndMemoRules) {
    const auto text = makeText(u"alpha beta");
    // The memo rule: style, a visible handled passage, a document that takes memos, no lock.
    model->setEditorStyle(EDITOR_STYLE_ALLOW_MEMOS);
    EXPECT_FALSE(model->canCreateMemo()) << "no handled passage";
    auto selection = std::make_shared<Selection>(text, Range(0, 5));
    // The handler and the test share this selection object. The setRange() calls below therefore
    // change what canCreateMemo() sees without setting the passage again.
    model->getPassageHandler()->setPassage(selection);
    EXPECT_TRUE(model->canCreateMemo());
    selection->setRange(Range(5, 1));
    EXPECT_FALSE(model->canCreateMemo()) << "an invisible selection";
    selection->setRange(Range(0, 5));
    {
        // The lock starts at 2, inside the selected 0 to 4, so a partial overlap is enough to
        // refuse the memo.
        CommentRangeLock lock(text->getId(), Range(2, 10));
        const DataLock* locks[] = {&lock};
        DataLockRegistry::getInstance().addLocks({locks[0]});
        EXPECT_FALSE(model->canCreateMemo()) << "an AI answer streams into the range";
        // The lock registry is a singleton, so the lock is released here; the next check expects
        // memos to be possible again with everything else unchanged.
        DataLockRegistry::getInstance().releaseLocksInConflict(lock);
    }
    EXPECT_TRUE(model->canCreateMemo());
    // Passage and document stay as they were, so the refusal comes from the style alone.
    model->setEditorStyle(0);
    EXPECT_FALSE(model->canCreateMemo()) << "memos not allowed by the style";
}

TEST_F(AISelectionTest, CacheSparesTheRecountAndForgetsOnChanges) {
    const auto text = makeText(paragraphs({u"alpha beta", u"gamma delta"}));
    const auto other = makeText(u"other words");
    auto code = std::make_shared<Code>(u"C", project);
    CodeRegistry::insert(code);
    // One change made between two evaluations with the same arguments, and whether the second of
    // them must count again.
    struct Case {
        const char* name;
        std::function<void()> change;
        bool recount;
    };
    const Range r(0, 10);
    // The order matters: the deletion case removes the coding that the case before it put into the
    // other document, and would find none to remove if it ran earlier. The changes also pile up in
    // both documents over the two passes of the loop.
    const std::vector<Case> cases = {
        {"same arguments", [] {}, false},
        {"a typed character",
         [&] {
             // With the x, the range reads "alpxha bet", which is 3 words with the marker, just
             // like "alpha beta". The word count would not reveal a stale cache, so the test
             // compares the number of computations.
             Command::execute(DocumentCommand::createInsertPlainTextCommand(text, 3, u"x", {}));
         },
         true},
        {"a character typed in another document",
         [&] {
             Command::execute(DocumentCommand::createInsertPlainTextCommand(other, 0, u"x", {}));
         },
         false},
        {"a passage inserted in the document",
         [&] { PassageRegistry::insert(std::make_shared<Coding>(text, Range(12, 3), code)); },
         true},
        {"a passage inserted in another document",
         [&] { PassageRegistry::insert(std::make_shared<Coding>(other, Range(0, 3), code)); },
         false},
        {"any deletion",
         [&] { PassageRegistry::remove(PassageRegistry::getCodings(other.get()).front()); }, true},
        {"property 2 of a passage elsewhere",
         [&] {
             // This coding is never inserted; only the event about it is sent out. The case shows
             // that the notification itself makes the cache forget, even for a passage of another
             // document.
             const auto p = std::make_shared<Coding>(other, Range(0, 2), code);
             PassageRegistry::updateNotification(PassageEvent(p, EditMode::CHANGE, 2));
         },
         true},
        {"another property of a passage elsewhere",
         [&] {
             const auto p = std::make_shared<Coding>(other, Range(0, 2), code);
             PassageRegistry::updateNotification(PassageEvent(p, EditMode::CHANGE, 4));
         },
         false},
    };
    for (const auto action : {AISelectionAction::IMPULSE, AISelectionAction::DIALOG}) {
        std::unique_ptr<AISelectionLimitCache> cache;
        // The kind of cache has to fit the action, since one of the other kind is passed over, as
        // the end of this test shows.
        if (action == AISelectionAction::DIALOG)
            cache = std::make_unique<AIDialogSelectionCache>();
        else
            cache = std::make_unique<AIImpulseSelectionCache>();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (action == AISelectionAction::DIALOG ? " (dialog)" : " (impulse)"));
            // Fills the cache before the counter is read, so the difference taken below holds only
            // what the change caused.
            const auto first = eval(text, r, action, cache.get());
            const int before = cache->getComputationCount();
            c.change();
            const auto second = eval(text, r, action, cache.get());
            // Exactly one computation for a recount: a cache that counted twice would fail here as
            // well as one that missed the change.
            EXPECT_EQ(cache->getComputationCount() - before, c.recount ? 1 : 0);
            // The cached answer is the uncached one.
            const auto fresh = eval(text, r, action);
            EXPECT_EQ(second.limitState.words, fresh.limitState.words);
            EXPECT_EQ(first.offered, second.offered);
        }
        // A changed limit or range recounts.
        eval(text, r, action, cache.get());
        int before = cache->getComputationCount();
        // Both limits are set together so that the same lines serve whichever action the loop is
        // at.
        facts->impulseLimit = facts->dialogLimit = 5;
        const auto limited = eval(text, r, action, cache.get());
        EXPECT_EQ(cache->getComputationCount() - before, 1);
        EXPECT_EQ(limited.limitState.limit, 5);
        before = cache->getComputationCount();
        // Text and limit are those of the call before, so the shorter range alone causes this
        // recount.
        eval(text, Range(0, 5), action, cache.get());
        EXPECT_EQ(cache->getComputationCount() - before, 1);
        // The second pass of the loop and the check after it start from the fixture's limit again.
        facts->impulseLimit = facts->dialogLimit = 600;
    }
    // A cache of the other kind is not used.
    AIImpulseSelectionCache impulseCache;
    // The evaluation still goes through, but leaves the foreign cache untouched, so its counter
    // stays at 0.
    eval(text, r, AISelectionAction::DIALOG, &impulseCache);
    EXPECT_EQ(impulseCache.getComputationCount(), 0);
}

TEST_F(AISelectionTest, CacheNeverAnswersForADocumentThatIsGone) {
    AIDialogSelectionCache cache;
    // Built directly and not with makeText(), which would also put the text into the
    // DocumentRegistry. This variable is meant to be the only owner, so that the reset below
    // really destroys the text.
    auto text = std::make_shared<Text>(u"T", project);
    text->setContent(std::vector<kastr>{u"one two"});
    cache.evaluate(text, Range(0, 3), 600);
    EXPECT_TRUE(cache.isValid());
    std::weak_ptr<Text> weak = text;
    text.reset();
    EXPECT_TRUE(weak.expired()) << "the cache keeps no document alive";
    // The new text may land at the address of the destroyed one, and title, range and limit are
    // the same. A cache that compared bare addresses could take it for the old document. The range
    // reads "one" in both, so only the computation counter can show the difference.
    auto again = std::make_shared<Text>(u"T", project);
    again->setContent(std::vector<kastr>{u"one two three"});
    const int before = cache.getComputationCount();
    cache.evaluate(again, Range(0, 3), 600);
    EXPECT_EQ(cache.getComputationCount() - before, 1);
    // The cache held a valid answer for the text until now, so a null document also drops what was
    // stored.
    cache.evaluate(nullptr, Range(0, 3), 600);
    EXPECT_FALSE(cache.isValid()) << "a null document is never cached";
}

} // namespace
