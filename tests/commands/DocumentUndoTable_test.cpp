// Every document, memo and meta-information command kind: undo gives back exactly the state
// before, redo exactly the state after, compared as a dump of the project.
#include "DocumentTestSupport.h"

#include "commands/DocumentCommand.h"
#include "commands/MemoOwnershipCommand.h"
#include "commands/MetaInfoCommand.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "utils/Converter.h"

#include <functional>
#include <ostream>
#include <sstream>

using namespace cmdtest;

namespace {

std::string utf8(const kastr& s) {
    return Converter::kastr2str(s);
}

// Builds a small project with the objects the cases act on, among them memos owned by a text, a
// code and a comment. Its dump is the sole measure of a case, so a command whose effect the dump
// leaves out would fail as changing nothing.
class DocumentUndoTableTest : public DocumentFixture {
protected:
    void SetUp() override {
        DocumentFixture::SetUp();
        a = listedText(u"A", u"alpha beta gamma");
        b = listedText(u"B", u"one two three");
        a->setMediaFile(u"/media/a.mp3");
        x = code(u"X");
        memoA1 = listedMemo(a, u"memo one");
        memoA2 = listedMemo(a, u"memo two");
        codeMemo = listedMemo(x, u"code memo");
        // Ranges are start and length: (0, 5) is "alpha", and the comment below at (6, 4) is
        // "beta". The text thus holds both kinds of passage when a case deletes it.
        auto coding = PassageRegistry::create(a, Range(0, 5), x);
        PassageRegistry::insert(coding, false);
        auto memoCoding = PassageRegistry::create(memoA1, Range(0, 4), x);
        PassageRegistry::insert(memoCoding, false);
        comment = PassageRegistry::create(a, Range(6, 4));
        PassageRegistry::insert(comment, false);
        commentMemo = listedMemo(comment, u"on beta");
        anchor = MetaInfoRegistry::createAnchor(u"A, 1", project);
        MetaInfoRegistry::insert(anchor, -1, false);
    }

    /// Documents in order with their content, title, media, offset, owner and place there,
    /// memos of the fixture's owners, passages with ids, and the meta information.
    std::string dump() const {
        std::ostringstream out;
        for (const auto& d : documents()) {
            out << "doc " << d->getId() << " type " << d->getDocType() << " '"
                << utf8(d->getContent()) << "'";
            if (auto t = std::dynamic_pointer_cast<Text>(d))
                out << " title '" << utf8(t->getTitle()) << "' media '" << utf8(t->getMediaFile())
                    << "' offset " << t->getTimeOffset();
            if (auto m = std::dynamic_pointer_cast<Memo>(d)) {
                // The lock gives null for a memo without an owner, which then prints as "-" with
                // place -1.
                auto owner = m->getOwner().lock();
                out << " owner " << (owner ? utf8(owner->getName()) : "-") << " at "
                    << (owner ? owner->indexOfMemo(m.get()) : -1);
            }
            // Passage ids are printed too, so an undo that put a look-alike with a new id in place
            // would not pass.
            for (const auto& p : PassageRegistry::getPassages(d.get()))
                out << "\n  passage " << p->toString() << " id " << p->getId();
            out << "\n";
        }
        // These three owners are read through the fixture's own pointers, not through the project,
        // so their memo lists can still be printed after a case has taken the text or the comment
        // out of it.
        for (const Memoable* owner :
             {static_cast<const Memoable*>(a.get()), static_cast<const Memoable*>(x.get()),
              static_cast<const Memoable*>(comment.get())}) {
            out << "memos of " << utf8(owner->getName()) << ":";
            for (const auto& m : owner->getMemos(Memoable::memosAndImpulses()))
                out << " " << m->getId();
            out << "\n";
        }
        for (const auto& m : MetaInfoRegistry::registeredItems(project)) {
            out << "meta " << m->getId();
            if (auto an = std::dynamic_pointer_cast<AnchorMetaInfo>(m))
                out << " ref '" << utf8(an->getInitialRefString()) << "'";
            out << "\n";
        }
        return out.str();
    }

public:
    using DocumentFixture::project;
    // Public because the cases are lambdas outside the class. The shared pointers also keep
    // deleted objects alive for the next dump.
    std::shared_ptr<Text> a, b;
    std::shared_ptr<Code> x;
    std::shared_ptr<Memo> memoA1, memoA2, codeMemo, commentMemo;
    std::shared_ptr<Comment> comment;
    std::shared_ptr<AnchorMetaInfo> anchor;
};

struct DocumentUndoTableCase {
    const char* name;
    // Must carry out one command that alters the dump. The cases are generic lambdas; storing them
    // here fixes their parameter to DocumentUndoTableTest.
    std::function<void(DocumentUndoTableTest&)> run;
};

// Test output names the case instead of dumping its bytes (which hold addresses).
void PrintTo(const DocumentUndoTableCase& c, std::ostream* out) {
    *out << c.name;
}

// Adds the parameter in a derived class, so that the case type can refer to the fixture while the
// fixture knows nothing of cases.
class UndoTable : public DocumentUndoTableTest,
                  public ::testing::WithParamInterface<DocumentUndoTableCase> {};

TEST_P(UndoTable, UndoRestoresTheStateBeforeAndRedoTheStateAfter) {
    const std::string before = dump();
    GetParam().run(*this);
    const std::string after = dump();
    // Without this check a command that did nothing would pass the comparisons below.
    EXPECT_NE(after, before) << "the case changes nothing";
    // The second round undoes a redo instead of the first run, which catches a redo that leaves
    // the command with stale data.
    for (int round = 0; round < 2; ++round) {
        CommandRegistry::undo(project);
        EXPECT_EQ(dump(), before);
        CommandRegistry::redo(project);
        EXPECT_EQ(dump(), after);
    }
}

// Each case is one undo step.
const DocumentUndoTableCase documentUndoTableCases[] = {
    {"new text",
     [](auto& t) { Command::execute(DocumentCommand::createNewTextCommand(u"A", t.project)); }},
    {"new memo first",
     [](auto& t) { Command::execute(DocumentCommand::createNewMemoCommand(t.a, 0)); }},
    {"new impulse",
     [](auto& t) { Command::execute(DocumentCommand::createNewImpulsCommand(t.x)); }},
    {"insert a loose text",
     [](auto& t) {
         // The text is created outside the project's document list, so the insertion itself is the
         // step under test. {0} is the paragraph start of a text with a single paragraph.
         auto loose = DocumentRegistry::createText(u"L", u"loose", {0}, t.project);
         Command::execute(DocumentCommand::createInsertDocumentCommand(loose, 0, t.project));
     }},
    {"delete text with memos, coding and comment",
     [](auto& t) { Command::execute(DocumentCommand::createDeleteDocumentCommand(t.a)); }},
    {"delete a memo",
     [](auto& t) { Command::execute(DocumentCommand::createDeleteDocumentCommand(t.memoA1)); }},
    {"delete a comment's memo",
     [](auto& t) {
         Command::execute(DocumentCommand::createDeleteDocumentCommand(t.commentMemo));
     }},
    {"move", [](auto& t) { Command::execute(DocumentCommand::createMoveCommand(t.b, t.a)); }},
    {"title", [](auto& t) { Command::execute(DocumentCommand::createSetTitleCommand(t.a, u"Z")); }},
    {"media", [](auto& t) { Command::execute(DocumentCommand::createSetMediaCommand(t.a, u"")); }},
    {"offset",
     [](auto& t) { Command::execute(DocumentCommand::createSetTimeOffsetCommand(t.b, 900)); }},
    {"merge memos",
     [](auto& t) {
         Command::execute(DocumentCommand::createMergeMemoCommand(t.a, t.memoA1, t.memoA2));
     }},
    {"memo to another owner",
     [](auto& t) {
         // The move shows in three places of the dump: the memo's own line and the memo lists of
         // the old and the new owner.
         Command::execute(MemoOwnershipCommand::createMoveMemoCommand(t.memoA2, t.comment, 0));
     }},
    {"memo to no owner",
     [](auto& t) {
         Command::execute(MemoOwnershipCommand::createMoveMemoCommand(t.codeMemo, nullptr, 0));
     }},
    {"meta info out",
     [](auto& t) { Command::execute(MetaInfoCommand::createDeleteMetaInfoCmd(t.anchor)); }},
    {"anchor reference",
     [](auto& t) {
         Command::execute(MetaInfoCommand::createSetAnchorInitialRefCommand(t.anchor, u"moved"));
     }},
};

INSTANTIATE_TEST_SUITE_P(DocumentCommands, UndoTable, ::testing::ValuesIn(documentUndoTableCases),
                         [](const ::testing::TestParamInfo<DocumentUndoTableCase>& info) {
                             std::string name;
                             // GoogleTest takes just letters, digits and underscores in these
                             // names: "delete a comment's memo" becomes "delete_a_comment_s_memo".
                             // Two cases must not end up with the same name after this. The cast
                             // is needed because isalnum is undefined for negative char values.
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

} // namespace
