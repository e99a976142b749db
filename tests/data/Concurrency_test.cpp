#include "ModelFixture.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

class ConcurrencyTest : public ProjectTest {};

// The writer of a project reads the registries from a worker while the GUI thread changes
// them: getters must see whole lists (run under ThreadSanitizer to check the locking).
TEST_F(ConcurrencyTest, WorkerReadsWhileTheGuiThreadChangesRegistries) {
    auto doc = std::make_shared<Document>(project);
    doc->setContent(kastr(1000, u'x'), {0});
    DocumentRegistry::insert(doc, -1, project, false);
    auto code = CodeRegistry::create(project->getRootCode(), u"c", -1, false);
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::thread reader([&] {
        while (!stop) {
            ++reads; // counted first, so a failed check below cannot leave the wait spinning
            for (const auto& c : PassageRegistry::getCodings(doc.get()))
                ASSERT_TRUE(c);
            for (const auto& g : GroupRegistry::getAllGroups(project))
                ASSERT_TRUE(g);
            ASSERT_FALSE(CodeRegistry::getCodes(project).empty());
        }
    });
    // Let the reader get going first, so that its reads overlap the changes below.
    while (reads.load() == 0)
        std::this_thread::yield();
    for (int i = 0; i < 2000; ++i) {
        auto coding = PassageRegistry::create(doc, Range(i % 900, 5), code);
        PassageRegistry::insert(coding, false);
        auto group = GroupRegistry::create(kastr(u"g"), project, -1, false);
        if (i % 2)
            PassageRegistry::remove(coding);
        GroupRegistry::remove(group);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(PassageRegistry::getCodings(doc.get()).size(), 1000u);
}

TEST_F(ConcurrencyTest, AppendDocumentCopiesPassagesShifted) {
    auto code = CodeRegistry::create(project->getRootCode(), u"c", -1, false);
    auto target = std::make_shared<Document>(project);
    target->setContent(u"abc", {0});
    auto source = std::make_shared<Document>(project);
    source->setContent(u"de\u2029fg", {0, 3});
    auto coding = PassageRegistry::create(source, Range(3, 2), code);
    PassageRegistry::insert(coding, false);
    auto comment = PassageRegistry::create(source, Range(0, 2));
    auto memo =
        DocumentRegistry::createMemo(std::static_pointer_cast<Memoable>(comment), u"note", {0});
    comment->insertMemo(memo, -1);
    PassageRegistry::insert(comment, false);

    target->appendDocument(*source);
    EXPECT_EQ(target->getContent(), u"abc\u2029de\u2029fg");
    const auto codings = PassageRegistry::getCodings(target.get());
    ASSERT_EQ(codings.size(), 1u);
    EXPECT_EQ(codings[0]->getRange(), Range(7, 2));
    EXPECT_EQ(codings[0]->getCode(), code);
    EXPECT_NE(codings[0], coding);
    const auto comments = PassageRegistry::getComments(target.get());
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0]->getRange(), Range(4, 2));
    ASSERT_EQ(comments[0]->getMemos(Memoable::memosAndImpulses()).size(), 1u);
    EXPECT_EQ(comments[0]->getMemos(Memoable::memosAndImpulses())[0]->getContent(), u"note");
    EXPECT_NE(comments[0]->getMemos(Memoable::memosAndImpulses())[0], memo);
    // The source keeps its own passages.
    EXPECT_EQ(PassageRegistry::getCodings(source.get()).size(), 1u);

    Document scratch(project); // not held shared: takes the content only
    scratch.appendDocument(*source);
    EXPECT_EQ(scratch.getContent(), u"de\u2029fg"); // an empty document takes the paragraphs
    EXPECT_TRUE(PassageRegistry::getCodings(&scratch).empty());
    PassageRegistry::removeAll(target.get());
    PassageRegistry::removeAll(source.get());
}
