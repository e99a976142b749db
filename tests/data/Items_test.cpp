/*
 * Checks identity and type matching of data items, the memo list of a code, and the registries for
 * AI dialogs and meta information. Type filters matter throughout, since a memo list can hold both
 * plain memos and impulses, and the filter decides which are returned. The dialog test connects
 * slots to the registry's action hub, runs a fixed sequence of calls and compares the log they
 * leave. The meta information tests cover reuse of registered entries, cloning, links to document
 * ranges and the label shown for a model.
 */
#include "ModelFixture.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/Comment.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/Text.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"

#include <gtest/gtest.h>

TEST(DataItemTest, IdsAreUniqueAndFoundWhileAlive) {
    auto a = std::make_shared<Code>(u"a", nullptr);
    auto b = std::make_shared<Code>(u"b", nullptr);
    EXPECT_NE(a->getId(), b->getId());
    EXPECT_EQ(DataItem::findById(a->getId()), a.get());
    // The id is saved first, because the object can no longer be asked once its only owner lets
    // go.
    const int id = a->getId();
    a.reset();
    EXPECT_EQ(DataItem::findById(id), nullptr);
    auto c = std::make_shared<Code>(u"c", nullptr);
    // The freed id of a is not handed out again; the new one lies above b's.
    EXPECT_GT(c->getId(), b->getId()); // never reused
}

TEST(TypeFilterTest, OfExactAndOr) {
    Text text(u"t", nullptr);
    Memo memo;
    AIImpuls impuls;
    AIDialogOriginal original(nullptr);
    Code code(u"c", nullptr);
    using F = TypeFilter<DataItemType>;
    // A filter made with of() accepts an item that carries one of the given type bits, including
    // items of derived types; exact() accepts the named type alone. An AIImpuls therefore passes
    // memos but not plainMemos, and an AIDialogOriginal passes texts. The default filter accepts
    // everything in the table.
    const F all;
    const F memos = F::of(typeBits(DataItemType::Memo));
    const F plainMemos = F::exact(DataItemType::Memo);
    const F texts = F::of(typeBits(DataItemType::Text));
    // The item is held by reference, so the objects above must outlive the table. Each flag is the
    // answer expected from the filter of the same name.
    struct Case {
        const char* name;
        const TypedObjectBase& item;
        bool all, memos, plainMemos, texts, textsOrPlainMemos;
    };
    const Case cases[] = {
        {"text", text, true, false, false, true, true},
        {"memo", memo, true, true, true, false, true},
        {"impuls", impuls, true, true, false, false, false},
        {"dialog original", original, true, false, false, true, true},
        {"code", code, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(all.accepts(c.item), c.all);
        EXPECT_EQ(memos.accepts(c.item), c.memos);
        EXPECT_EQ(plainMemos.accepts(c.item), c.plainMemos);
        EXPECT_EQ(texts.accepts(c.item), c.texts);
        // The combined filter accepts what either side accepts. The impulse fails both: it is no
        // text, and its exact type is not Memo.
        EXPECT_EQ((texts || plainMemos).accepts(c.item), c.textsOrPlainMemos);
    }
    EXPECT_TRUE(original.matchesType(typeBits(DataItemType::AIDialogReference)));
    // The document type follows the base kind: the dialog original counts as a text with 1, and
    // the impulse has 2.
    EXPECT_EQ(text.getDocType(), 1);
    EXPECT_EQ(impuls.getDocType(), 2);
    EXPECT_EQ(original.getDocType(), 1);
    // An object without an aspect of the enumeration passes only the default filter.
    EXPECT_FALSE(TypeFilter<PassageType>::of(~uint64_t{0}).accepts(code));
    // Even with all bits set, the filter before this rejected the code, as it has no passage type
    // to compare. The default filter does not need one.
    EXPECT_TRUE(TypeFilter<PassageType>().accepts(code));
    // A comment carries both kinds of tags.
    Comment comment(nullptr, Range(0, 1));
    EXPECT_TRUE(comment.matchesExactType(PassageType::Comment));
    EXPECT_TRUE(comment.matchesExactType(DataItemType::Comment));
    // The exact type is Comment, yet the Memoable bit is set too, so filters for a general kind
    // also find comments.
    EXPECT_TRUE(TypeFilter<DataItemType>::of(typeBits(DataItemType::Memoable)).accepts(comment));
}

TEST(MemoableTest, InsertRemoveAndFilters) {
    // The list develops as m1; m2, m1; m2, m1, imp. The null insertion leaves it unchanged, and
    // inserting m1 again at 0 moves it to give m1, m2, imp.
    auto code = std::make_shared<Code>(u"c", nullptr);
    auto m1 = std::make_shared<Memo>(code);
    auto m2 = std::make_shared<Memo>(code);
    auto imp = std::make_shared<AIImpuls>(code);
    code->addMemo(m1);
    code->addMemo(m1); // no duplicate
    code->insertMemo(m2, 0);
    code->insertMemo(imp, 99); // out of range: appended
    code->insertMemo(nullptr, 0);
    EXPECT_EQ(code->getMemos(Memoable::memosAndImpulses()),
              (std::vector<std::shared_ptr<Memo>>{m2, m1, imp}));
    code->insertMemo(m1, 0); // present: moved
    EXPECT_EQ(code->indexOfMemo(m1.get()), 0);
    EXPECT_EQ(code->getMemos(TypeFilter<DataItemType>::exact(DataItemType::Memo)).size(), 2u);
    // Without a filter: plain memos only; the default-constructed filter passes both kinds.
    EXPECT_EQ(code->getMemos(), (std::vector<std::shared_ptr<Memo>>{m1, m2}));
    EXPECT_EQ(code->getMemos(TypeFilter<DataItemType>()),
              (std::vector<std::shared_ptr<Memo>>{m1, m2, imp}));
    EXPECT_EQ(code->getMemos(Memoable::memosAndImpulses()),
              code->getMemos(TypeFilter<DataItemType>()));
    EXPECT_TRUE(code->hasMemos(TypeFilter<DataItemType>::exact(DataItemType::AIImpuls)));
    // Asking for a particular memo needs no filter: the impulse is found although getMemos()
    // without an argument leaves it out.
    EXPECT_TRUE(code->hasMemo(imp.get()));
    code->removeMemo(imp);
    // An absent memo gives -1, which differs from each index in the list.
    EXPECT_EQ(code->indexOfMemo(imp.get()), -1);
    EXPECT_EQ(m1->getOwner().lock(), code);
}

// A memo's index is its place in the list for lists of odd and even lengths, at both ends and
// in the middle, after insertions at the front and removals.
TEST(MemoableTest, EveryMemoIsFoundAtItsPlace) {
    for (const int count : {1, 2, 5, 8}) {
        SCOPED_TRACE(count);
        auto code = std::make_shared<Code>(u"c", nullptr);
        std::vector<std::shared_ptr<Memo>> memos;
        for (int i = 0; i < count; ++i) {
            memos.push_back(std::make_shared<Memo>(code));
            // Even rounds append and odd rounds insert at the front, so creation order and list
            // order differ. For five memos, numbered from 0, the list is 3, 1, 0, 2, 4.
            if (i % 2 == 0)
                code->addMemo(memos.back());
            else
                code->insertMemo(memos.back(), 0);
        }
        auto listed = code->getMemos(Memoable::memosAndImpulses());
        for (std::size_t i = 0; i < listed.size(); ++i)
            EXPECT_EQ(code->indexOfMemo(listed[i].get()), static_cast<int>(i));
        // Removes the middle entry, after which those behind it must move down by one. With a
        // count of 1 this empties the list, and the loop below has nothing to check.
        code->removeMemo(listed[listed.size() / 2]);
        listed = code->getMemos(Memoable::memosAndImpulses());
        for (std::size_t i = 0; i < listed.size(); ++i)
            EXPECT_EQ(code->indexOfMemo(listed[i].get()), static_cast<int>(i));
        EXPECT_EQ(code->getMemoCount(), count - 1);
        // Has the same owner as the others but was never added, so ownership alone must not make
        // it found.
        const auto stranger = std::make_shared<Memo>(code);
        EXPECT_EQ(code->indexOfMemo(stranger.get()), -1);
    }
}

namespace {
// Records the dialog actions as words in one log, so their order across different actions can be
// compared too.
struct DialogEvents {
    std::vector<std::string> log;
    SlotResult onCreated(AIDialogActionData) { return add("created"); }
    SlotResult onModified(AIDialogActionData d) {
        // Each 16-bit unit is narrowed to one char, which suits the plain ASCII names used here
        // but not names with other letters.
        const kastr n = d.item->getName();
        return add("modified " + std::string(n.begin(), n.end()));
    }
    SlotResult onMoved(AIDialogActionData) { return add("moved"); }
    SlotResult onBefore(AIDialogActionData d) {
        // Asks the registry during the notice, so the log shows that a dialog is still listed when
        // its deletion is announced.
        return add(AIDialogRegistry::getItem(d.item.get()) ? "before listed" : "before gone");
    }
    SlotResult onDeleted(AIDialogActionData) { return add("deleted"); }
    SlotResult add(const std::string& s) {
        log.push_back(s);
        return SlotResult::NEXT_SLOT;
    }
};
} // namespace

class AIDialogTest : public ProjectTest {};

TEST_F(AIDialogTest, RegistryRulesAndActions) {
    DialogEvents events;
    auto& hub = AIDialogRegistry::actions();
    // Declared after events and so destroyed before it, which matters because the connections
    // refer to that object.
    ScopedConnections held;
    held += hub.connect(AIDialogAction::CREATED, &DialogEvents::onCreated, &events);
    held += hub.connect(AIDialogAction::MODIFIED, &DialogEvents::onModified, &events);
    held += hub.connect(AIDialogAction::MOVED, &DialogEvents::onMoved, &events);
    held += hub.connect(AIDialogAction::BEFORE_DELETE, &DialogEvents::onBefore, &events);
    held += hub.connect(AIDialogAction::DELETED, &DialogEvents::onDeleted, &events);

    Text source(u"src", project);
    source.setContent(u"hello world", {0});
    auto d1 = AIDialogRegistry::create(u"D", project);
    // Range(6, 5) cuts "world" out of "hello world" for the dialog's original. Index 0 puts d2 in
    // front of d1, although it was created later.
    auto d2 = AIDialogRegistry::create(u"D", source, Range(6, 5), project, 0);
    EXPECT_EQ(AIDialogRegistry::registeredItems(project),
              (std::vector<std::shared_ptr<AIDialog>>{d2, d1}));
    EXPECT_EQ(d2->getOriginal()->getContent(), u"world");
    // Each internal document leads back to its dialog, and the lookup by id covers only the
    // dialog's own documents: the id of d1's text gives null.
    EXPECT_EQ(d2->getOriginal()->getDialog(), d2);
    EXPECT_EQ(d2->getDialogText()->getDialog(), d2);
    EXPECT_EQ(d2->getUserPrompt()->getDialog(), d2);
    EXPECT_EQ(d2->findInternalDocumentById(d2->getDialogText()->getId()), d2->getDialogText());
    EXPECT_EQ(d2->findInternalDocumentById(d1->getDialogText()->getId()), nullptr);
    EXPECT_EQ(AIDialogRegistry::testTitle(u"D", project), u"D_1");
    // Recency follows creation, not list position: d2 stands first in the list and is still the
    // most recent.
    EXPECT_EQ(AIDialogRegistry::getRecent(project), d2);

    AIDialogRegistry::insert(d1, 0); // listed: nothing
    d1->setName(u"D");               // same name: nothing
    // The slot reads the name from the dialog and logs "modified E", so the new name is already
    // set when the action is sent.
    d1->setName(u"E");
    AIDialogRegistry::moveBefore(d1, d2);
    AIDialogRegistry::remove(d2);
    AIDialogRegistry::remove(d2); // unlisted: nothing
    {
        LogCapture capture;
        // d2 was removed above, so this logs an error and sends no MOVED action.
        AIDialogRegistry::moveBefore(d2, d1);
        ASSERT_EQ(capture.lines.size(), 1u);
        EXPECT_EQ(capture.lines[0], "Registry::moveBefore: Item not in registry");
    }
    for (auto a : {AIDialogAction::CREATED, AIDialogAction::MOVED, AIDialogAction::DELETED})
        hub.disconnect(a, &DialogEvents::onCreated, &events); // wrong member: nothing
    hub.disconnect(AIDialogAction::CREATED, &DialogEvents::onCreated, &events);
    // The CREATED slot is disconnected by now, so this dialog adds no third "created" to the log.
    AIDialogRegistry::create(u"F", project, -1, true);
    hub.disconnect(AIDialogAction::MODIFIED, &DialogEvents::onModified, &events);
    hub.disconnect(AIDialogAction::MOVED, &DialogEvents::onMoved, &events);
    hub.disconnect(AIDialogAction::BEFORE_DELETE, &DialogEvents::onBefore, &events);
    hub.disconnect(AIDialogAction::DELETED, &DialogEvents::onDeleted, &events);
    EXPECT_EQ(events.log, (std::vector<std::string>{"created", "created", "modified E", "moved",
                                                    "before listed", "deleted"}));
    d1->setSpeakerName(u"Du");
    EXPECT_EQ(d1->getUserName(), u"Du");
}

TEST_F(AIDialogTest, MetaInformationKindsAndRegistry) {
    auto llm = std::make_shared<LLM>(LLM{7, "name", "model-x", "2", "0.5"});
    auto ai = MetaInfoRegistry::createAndInsertAIMetaInfo(llm, project);
    // A second request for the same model returns the registered entry instead of adding another.
    EXPECT_EQ(MetaInfoRegistry::createAndInsertAIMetaInfo(llm, project), ai);
    EXPECT_EQ(ai->getPromptText()->getAIMetaInfo(), ai);
    ai->getPromptText()->setContent(u"be brief", {0});
    // The clone gets a prompt document of its own, and that starts empty. Equality includes the
    // prompt's content, so the two differ until the same text is set in the copy.
    auto copy = std::dynamic_pointer_cast<AIMetaInfo>(ai->clone());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->getPromptText(), ai->getPromptText());
    EXPECT_TRUE(copy->getPromptText()->isEmpty());
    EXPECT_FALSE(copy->equals(*ai)); // prompt contents differ
    copy->getPromptText()->setContent(u"be brief", {0});
    EXPECT_TRUE(copy->equals(*ai));

    auto thinking = MetaInfoRegistry::createAndInsertAIStatusMetaInfo(AIStatus::THINKING, project);
    EXPECT_EQ(MetaInfoRegistry::createAndInsertAIStatusMetaInfo(AIStatus::THINKING, project),
              thinking);
    EXPECT_FALSE(thinking->equals(*ai));
    // Only the model entry and the status entry count: the repeated requests added nothing, and
    // the clone was not registered.
    EXPECT_EQ(MetaInfoRegistry::registeredItems(project).size(), 2u);

    auto anchor = MetaInfoRegistry::createAnchor(u"ref", project);
    // Unlike the createAndInsert calls, createAnchor leaves the new entry out of the registry.
    EXPECT_EQ(MetaInfoRegistry::getItem(anchor.get()), nullptr); // not registered
    auto doc = std::make_shared<Document>(project);
    auto src = std::make_shared<MetaInfoRange>(doc, Range(1, 2), anchor);
    anchor->setSrcMetaInfoRange(src);
    // The document and the exact range must both match: a length of 3 instead of 2 fails. Source
    // and destination are kept apart, and no destination has been set.
    EXPECT_TRUE(anchor->isFromSrc(doc.get(), Range(1, 2)));
    EXPECT_FALSE(anchor->isFromSrc(doc.get(), Range(1, 3)));
    EXPECT_FALSE(anchor->isFromDst(doc.get(), Range(1, 2)));
    // The anchor does not keep its source range alive. Once the last owner lets go, it answers
    // false even for the matching position.
    src.reset();
    EXPECT_FALSE(anchor->isFromSrc(doc.get(), Range(1, 2))); // the range is gone
}

// The source label: the model identifier, else the model's name, with the UI text for the
// system prompt; that text alone without either.
TEST_F(AIDialogTest, SourceLabelOfAIMetaInformation) {
    // The labels contain a UI text, so the tables are registered and the language is set before
    // the first label is requested.
    registerUiTextTables();
    Inits::setLanguage();
    struct Case {
        const char* name;
        const char* model;
        kastr label;
    } cases[] = {
        {"name", "model-x", u"model-x System prompt"},
        {"name", "", u"name System prompt"},
        {"", "", u"System prompt"},
    };
    int id = 100;
    for (const auto& c : cases) {
        // The ids run from 101 to 103, so no two rows describe the same model, and a registered
        // entry is not reused for the next row.
        auto llm = std::make_shared<LLM>(LLM{++id, c.name, c.model, "", ""});
        EXPECT_EQ(MetaInfoRegistry::createAndInsertAIMetaInfo(llm, project)->getSourceLabel(),
                  c.label)
            << c.model;
    }
}
