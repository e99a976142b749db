// The comment pins of texts, codes, groups and AI dialogs and the AI meta information pin in
// real frames: what their editors show, which changes of their item repaint the header, and the
// request to be removed when the item goes, only for the active project's items.
#include "PinboardTestSupport.h"

#include "commands/PassageCommand.h"
#include "common/memo_commands.h"
#include "common/pointer_input.h"
#include "common/screenshot.h"
#include "data/Memo.h"
#include "data/ProjectRegistry.h"
#include "editorcore/EditorModel.h"
#include "pinboard/AIDialogCommentPin.h"
#include "pinboard/AIMetaInfoPin.h"
#include "pinboard/CodeCommentPin.h"
#include "pinboard/DocRangePin.h"
#include "pinboard/GroupCommentPin.h"
#include "pinboard/TableSelectionPin.h"
#include "pinboard/TextCommentPin.h"

#include <algorithm>
#include <functional>

using namespace pintest;
using katest::processEvents;
using katest::waitFor;

namespace {

// Counts the paint events of one window for as long as the counter lives. The destructor unbinds
// the handler, so the window has to outlive the counter; tests therefore create it in an inner
// scope or destroy the pin later.
struct CommentPinsPaintCounter {
    explicit CommentPinsPaintCounter(wxWindow* w) : window(w) {
        window->Bind(wxEVT_PAINT, &CommentPinsPaintCounter::on, this);
    }
    ~CommentPinsPaintCounter() { window->Unbind(wxEVT_PAINT, &CommentPinsPaintCounter::on, this); }
    void on(wxPaintEvent& event) {
        ++paints;
        // A handler that doesn't skip ends the event's processing, and the window's own drawing
        // would then be left out while it is being counted.
        event.Skip();
    }
    wxWindow* window;
    int paints = 0;
};

// Holds the frame that pins are put on and the number of close requests that reached it. A typical
// test makes an item, passes its pin to show(), changes the item, runs the events and finally
// calls drop() before the next kind takes its turn.
class CommentPinsTest : public PinboardFixture {
protected:
    void SetUp() override {
        PinboardFixture::SetUp();
        board = new wxFrame(nullptr, wxID_ANY, "board", wxPoint(0, 0), wxSize(600, 500));
        board->SetSizer(new wxBoxSizer(wxVERTICAL));
        // The frame listens in place of the pin, filtered by event type and id. The handler does
        // nothing but count, so a pin that asks to be removed stays on the board until the test
        // drops it.
        board->Bind(
            PIN_CLOSE_REQUEST, [this](wxCommandEvent&) { ++requests; }, Pin::CLOSE_REQUEST_ID);
    }
    void TearDown() override {
        // Destroy() on a top level window merely queues the deletion. Events are run afterwards so
        // that the frame and its pins can go before the base fixture takes down what they refer
        // to.
        if (board)
            board->Destroy();
        board = nullptr;
        processEvents();
        PinboardFixture::TearDown();
    }
    // Adds a pin to the board and returns once its canvas has been drawn, so that a test starts
    // from a painted pin. The frame is shown with the first pin; later ones just need the new
    // layout. EXPECT is used because ASSERT can't be used in a function that returns a value.
    template <typename P> P* show(P* pin) {
        board->GetSizer()->Add(pin, 1, wxEXPAND);
        if (!board->IsShown()) {
            EXPECT_TRUE(katest::showAndWait(board));
        }
        board->Layout();
        EXPECT_TRUE(katest::waitUntilDrawn(pin->getCanvas()));
        return pin;
    }
    // Detach() takes the pin out of the layout but leaves the window alive, which is why Destroy()
    // follows. The pointer must not be used after this call.
    void drop(Pin* pin) {
        board->GetSizer()->Detach(pin);
        pin->Destroy();
        processEvents();
    }
    /// The documents of the editor's blocks in order, each once.
    static std::vector<const Document*> shownDocuments(Pin* pin) {
        std::vector<const Document*> documents;
        // A document can own several blocks, so an entry is compared with the last one collected:
        // blocks A A B give A B. Blocks A B A would give three entries, so a document torn apart
        // by another also fails an order check. The pointers serve for identity and are not owned.
        for (const DocRange& entry : pin->getEditor()->getModel().getData())
            if (documents.empty() || documents.back() != entry.getDocument().get())
                documents.push_back(entry.getDocument().get());
        return documents;
    }

    /// One comment pin kind: its item made in a project, its pin, its deletion and the changes
    /// of the item that repaint the header and those that do not.
    struct Kind {
        const char* name;
        // Has to return a new item on every call, because tests ask for a second one without notes
        // or for one in another project.
        std::function<std::shared_ptr<Memoable>(const std::shared_ptr<Project>&)> make;
        std::function<Pin*(wxWindow*, const std::shared_ptr<Memoable>&)> pin;
        std::function<void(const std::shared_ptr<Memoable>&)> remove;
        // Both lists are applied to the same item one after the other, the quiet changes first. An
        // empty list means that the kind has nothing to check there.
        std::vector<std::function<void(const std::shared_ptr<Memoable>&)>> repainting;
        std::vector<std::function<void(const std::shared_ptr<Memoable>&)>> quiet;
    };
    std::vector<Kind> kinds() {
        // The entries below capture these casts by value, since kinds() has already returned when
        // a test calls them. A cast gives null for an item of a different kind, so an entry may
        // only be used with items from its own make.
        const auto asText = [](const std::shared_ptr<Memoable>& item) {
            return std::dynamic_pointer_cast<Text>(item);
        };
        const auto asCode = [](const std::shared_ptr<Memoable>& item) {
            return std::dynamic_pointer_cast<Code>(item);
        };
        const auto asGroup = [](const std::shared_ptr<Memoable>& item) {
            return std::dynamic_pointer_cast<Group>(item);
        };
        const auto asDialog = [](const std::shared_ptr<Memoable>& item) {
            return std::dynamic_pointer_cast<AIDialog>(item);
        };
        return {
            {"text",
             [](const std::shared_ptr<Project>& in) -> std::shared_ptr<Memoable> {
                 Command::execute(DocumentCommand::createNewTextCommand(u"Pinned", u"some words",
                                                                        {0}, nullptr, in));
                 // The new text is taken from the end of the project's list, so no other text may
                 // be created between the command and this line.
                 return DocumentRegistry::getAllTexts(in).back();
             },
             [=](wxWindow* parent, const std::shared_ptr<Memoable>& item) -> Pin* {
                 return TextCommentPin::create(parent, asText(item));
             },
             [=](const std::shared_ptr<Memoable>& item) {
                 Command::execute(DocumentCommand::createDeleteDocumentCommand(asText(item)));
             },
             {[=](const std::shared_ptr<Memoable>& item) {
                 Command::execute(DocumentCommand::createSetTitleCommand(asText(item), u"New"));
             }},
             {[=](const std::shared_ptr<Memoable>& item) {
                 // Changes the content and leaves the title alone, so the header has nothing new
                 // to show.
                 Command::execute(
                     DocumentCommand::createInsertTextCommand(asText(item), 0, u"more ", {}));
             }}},
            {"code",
             [](const std::shared_ptr<Project>& in) -> std::shared_ptr<Memoable> {
                 Command::execute(CodeCommand::createNewCodeCommand(u"Pinned", in->getRootCode()));
                 // Read before the second code is created, because "Other" would be the recent one
                 // afterwards. That sibling means the move further down does not act on the root's
                 // only code.
                 std::shared_ptr<Code> pinned = CodeRegistry::getRecent();
                 Command::execute(CodeCommand::createNewCodeCommand(u"Other", in->getRootCode()));
                 return pinned;
             },
             [=](wxWindow* parent, const std::shared_ptr<Memoable>& item) -> Pin* {
                 return CodeCommentPin::create(parent, asCode(item));
             },
             [=](const std::shared_ptr<Memoable>& item) {
                 Command::execute(CodeCommand::createDeleteCodeCommand(asCode(item)));
             },
             {[=](const std::shared_ptr<Memoable>& item) {
                  Command::execute(CodeCommand::createRenameCodeCommand(asCode(item), u"New"));
              },
              [=](const std::shared_ptr<Memoable>& item) {
                  Command::execute(CodeCommand::createChangeCodeColorCommand(
                      asCode(item), CoreColour(10, 200, 30), false));
              }},
             {[=](const std::shared_ptr<Memoable>& item) {
                 const std::shared_ptr<Code> code = asCode(item);
                 // The code is moved under the root it was created in, which changes neither its
                 // name nor its colour.
                 Command::execute(CodeCommand::createMoveCodeCommand(
                     code, code->getProject()->getRootCode(), -1));
             }}},
            {"group",
             [this](const std::shared_ptr<Project>& in) -> std::shared_ptr<Memoable> {
                 Command::execute(GroupCommand::createNewGroupCommand(u"Pinned", in, -1));
                 std::shared_ptr<Group> group = GroupRegistry::getRecent(in);
                 // The quiet change reorders members, so the group needs at least two. Each text
                 // is inserted right after its creation, while it is still the last in the
                 // project's list.
                 for (const char16_t* title : {u"A", u"B"}) {
                     Command::execute(DocumentCommand::createNewTextCommand(title, in));
                     Command::execute(GroupCommand::createInsertToGroupCommand(
                         group, DocumentRegistry::getAllTexts(in).back()));
                 }
                 return group;
             },
             [=](wxWindow* parent, const std::shared_ptr<Memoable>& item) -> Pin* {
                 return GroupCommentPin::create(parent, asGroup(item));
             },
             [=](const std::shared_ptr<Memoable>& item) {
                 Command::execute(GroupCommand::createDeleteGroupCommand(asGroup(item)));
             },
             {[=](const std::shared_ptr<Memoable>& item) {
                 Command::execute(GroupCommand::createRenameGroupCommand(asGroup(item), u"New"));
             }},
             {[=](const std::shared_ptr<Memoable>& item) {
                 const std::shared_ptr<Group> group = asGroup(item);
                 const auto members = group->getMember();
                 // Guards front() and back(), which are undefined on an empty list. A failure
                 // leaves just this lambda, not the test that called it.
                 ASSERT_GE(members.size(), 2U);
                 Command::execute(GroupCommand::createMoveMemberCommand(
                     group, members.back().lock(), members.front().lock()));
             }}},
            {"AI dialog",
             [](const std::shared_ptr<Project>& in) -> std::shared_ptr<Memoable> {
                 Command::execute(AIDialogCommand::createNewAIDialogCommand(in, -1));
                 return AIDialogRegistry::getRecent(in);
             },
             [=](wxWindow* parent, const std::shared_ptr<Memoable>& item) -> Pin* {
                 return AIDialogCommentPin::create(parent, asDialog(item));
             },
             [=](const std::shared_ptr<Memoable>& item) {
                 // With both change lists empty, the header test merely opens and drops this
                 // kind's pin.
                 Command::execute(AIDialogCommand::createDeleteAIDialogCommand(asDialog(item)));
             },
             {},
             {}},
        };
    }

    wxFrame* board = nullptr;
    // GoogleTest builds a new fixture for each test, so the count starts at 0 there. Within a test
    // it runs on across the kinds unless it is reset.
    int requests = 0;
};

} // namespace

TEST_F(CommentPinsTest, EachKindShowsItsMemosAndImpulsesInTheItemsOrder) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const std::shared_ptr<Memoable> item = kind.make(project);
        ASSERT_TRUE(item);
        // The impulse is created between two memos, so a pin that put impulses into a group of
        // their own could show a different order from the item's. The expected order is read from
        // the item and not assumed to be the order of creation.
        const std::shared_ptr<Memo> first = katest::newMemo(item, u"first note");
        const std::shared_ptr<Memo> impulse = katest::newImpulse(item, u"an impulse");
        const std::shared_ptr<Memo> last = katest::newMemo(item, u"last note");
        ASSERT_EQ(item->getMemos().size(), 2U) << "the plain list leaves the impulse out";
        std::vector<const Document*> listed;
        for (const auto& memo : item->getMemos(Memoable::memosAndImpulses()))
            listed.push_back(memo.get());
        ASSERT_EQ(listed.size(), 3U);
        // Without this check, an impulse missing from both the item's list and the editor would
        // still compare as equal.
        ASSERT_NE(std::find(listed.begin(), listed.end(), impulse.get()), listed.end());

        Pin* pin = show(kind.pin(board, item));
        EXPECT_EQ(shownDocuments(pin), listed);
        EXPECT_EQ(pin->getEditor()->getTheme(), Theme::COMMENT_PIN);
        // Compares the whole style value, so an additional flag fails the test just as a lost one
        // does.
        EXPECT_EQ(pin->getEditor()->getEditorStyle(), 0x434 | Pin::PIN_EDITOR_STYLE);

        // A memo deleted elsewhere leaves the pin's editor.
        Command::execute(DocumentCommand::createDeleteDocumentCommand(first));
        // first still holds the deleted memo, so its address can't have been reused and the search
        // finds the right entry. The editor may follow the deletion later, hence the wait.
        listed.erase(std::find(listed.begin(), listed.end(), first.get()));
        EXPECT_TRUE(waitFor([&] { return shownDocuments(pin) == listed; }));
        drop(pin);

        const std::shared_ptr<Memoable> bare = kind.make(project);
        Pin* empty = show(kind.pin(board, bare));
        EXPECT_TRUE(shownDocuments(empty).empty());
        drop(empty);
    }
    // Neither deleting a memo nor destroying a pin may count as a request to close it.
    EXPECT_EQ(requests, 0);
}

TEST_F(CommentPinsTest, TheHeaderRepaintsOnNameAndColourOnly) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const std::shared_ptr<Memoable> item = kind.make(project);
        Pin* pin = show(kind.pin(board, item));
        // Paints left over from showing the pin are handled here; otherwise they would be charged
        // to the first change.
        processEvents();
        for (const auto& change : kind.quiet) {
            CommentPinsPaintCounter counter(pin->getCanvas());
            change(item);
            processEvents();
            // Quiet changes come before the repainting ones, so a late repaint of a rename can't
            // be counted here. The counter is bound to the canvas alone, and paint events of the
            // editor don't add to it.
            EXPECT_EQ(counter.paints, 0);
        }
        for (const auto& change : kind.repainting) {
            CommentPinsPaintCounter counter(pin->getCanvas());
            change(item);
            // Asks for at least one paint and not for an exact number, since the window system may
            // merge or split repaints.
            EXPECT_TRUE(waitFor([&] { return counter.paints > 0; }));
        }
        drop(pin);
    }
    EXPECT_EQ(requests, 0);
}

TEST_F(CommentPinsTest, DeletingTheItemAsksOnceAndAnotherProjectsDeletionNothing) {
    const std::shared_ptr<Project> other = ProjectRegistry::create();
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const std::shared_ptr<Memoable> item = kind.make(project);
        const std::shared_ptr<Memoable> foreign = kind.make(other);
        Pin* pin = show(kind.pin(board, item));
        // The foreign item goes first, while the pin's own still exists. In the reverse order a
        // request could not be told apart from the one that the pin's own deletion causes.
        kind.remove(foreign);
        processEvents();
        EXPECT_EQ(requests, 0);

        kind.remove(item);
        EXPECT_TRUE(waitFor([&] { return requests > 0; }));
        // The wait ends at the first request; running the events once more lets a second one
        // arrive before the count is compared with 1.
        processEvents();
        EXPECT_EQ(requests, 1);
        drop(pin);
        // The next kind expects 0 after its foreign deletion, so the count of this round must not
        // carry over.
        requests = 0;
    }
}

TEST_F(CommentPinsTest, AGroupNotificationWhoseGroupIsGoneIsIgnored) {
    const std::shared_ptr<Group> group = newGroup(u"Pinned");
    GroupCommentPin* pin = show(GroupCommentPin::create(board, group));
    processEvents();
    CommentPinsPaintCounter counter(pin->getCanvas());
    // The notifications are called directly, with an expired pointer and with null. NAME is passed
    // because a rename of a living group does repaint the header, so a count of 0 shows that the
    // missing group made the difference.
    pin->afterUpdateGroup(std::weak_ptr<Group>(), Group::NAME);
    pin->beforeDeleteGroup(nullptr);
    processEvents();
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(requests, 0);
}

TEST_F(CommentPinsTest, TheMetaInfoPinShowsThePromptAndGoesWithItsMetaInfo) {
    const std::shared_ptr<AIMetaInfo> info = newMetaInfo(7);
    // The prompt is filled before the pin is created, and the pin is then expected to show that
    // one document.
    info->getPromptText()->setContent(u"You are a careful assistant.", {0});
    const std::shared_ptr<AIMetaInfo> kept = newMetaInfo(8);
    AIMetaInfoPin* pin = show(AIMetaInfoPin::create(board, info));
    EXPECT_EQ(shownDocuments(pin), std::vector<const Document*>{info->getPromptText().get()});
    EXPECT_EQ(pin->getTheme(), Theme::AI_PIN);
    EXPECT_EQ(pin->getEditor()->getEditorStyle(),
              AIMetaInfoPin::META_INFO_EDITOR_STYLE | Pin::PIN_EDITOR_STYLE);

    // Deletes the meta info that is not pinned, which must leave the pin alone. Deleting the
    // pinned one below has to give exactly one request.
    Command::execute(MetaInfoCommand::createDeleteMetaInfoCmd(kept));
    processEvents();
    EXPECT_EQ(requests, 0);
    Command::execute(MetaInfoCommand::createDeleteMetaInfoCmd(info));
    EXPECT_TRUE(waitFor([&] { return requests > 0; }));
    processEvents();
    EXPECT_EQ(requests, 1);
}

// One pin of each kind side by side, for the artifact folder.
TEST_F(CommentPinsTest, ScreenshotOfOnePinOfEachKind) {
    board->SetSize(1590, 500);
    // SetSizer() deletes the vertical sizer from SetUp(). This is possible here because no pin has
    // been added to it yet; the pins are collected first and added together further down.
    board->SetSizer(new wxBoxSizer(wxHORIZONTAL));
    std::vector<Pin*> pins;
    for (const Kind& kind : kinds()) {
        const std::shared_ptr<Memoable> item = kind.make(project);
        katest::newMemo(item, u"A comment on the " + Converter::str2kastr(kind.name) + u".");
        pins.push_back(kind.pin(board, item));
    }
    const std::shared_ptr<AIMetaInfo> info = newMetaInfo(3);
    info->getPromptText()->setContent(u"You are a careful assistant.", {0});
    pins.push_back(AIMetaInfoPin::create(board, info));
    const kastr content = words(120);
    // The paragraph starts are computed from the same string that is passed as content, so the two
    // agree.
    Command::execute(DocumentCommand::createNewTextCommand(
        u"Interview", content, Document::computeParaStarts(content), nullptr, project));
    const std::shared_ptr<Text> interview = DocumentRegistry::getAllTexts(project).back();
    pins.push_back(DocRangePin::create(board, DocRange(interview, Range(120, 60))));
    Command::execute(CodeCommand::createNewCodeCommand(u"Coded", project->getRootCode()));
    const std::shared_ptr<Code> coded = CodeRegistry::getRecent();
    // The passages are coded before the table pin is created, so its cell for this text and code
    // has codings to present.
    for (int start : {30, 200, 400})
        PassageCommand::executeNewCoding(interview, Range(start, 25), coded);
    TableFilterData cellFilter;
    // The filter names the same text and code as the cell, so the cell lies within what the filter
    // lets through.
    cellFilter.setTexts(std::vector<std::shared_ptr<Text>>{interview});
    cellFilter.setCodes(std::vector<std::shared_ptr<Code>>{coded});
    pins.push_back(TableSelectionPin::create(
        board, TableCell(Calculation::FREQUENCY_ABSOLUTE, interview, coded, cellFilter)));
    // All seven pins have proportion 1 and share the width evenly: 1590 / 7 is about 227 pixels
    // each, including the border of 4 on both sides.
    for (Pin* pin : pins)
        board->GetSizer()->Add(pin, 1, wxEXPAND | wxALL, 4);
    ASSERT_TRUE(katest::showAndWait(board));
    board->Layout();
    for (Pin* pin : pins) {
        EXPECT_TRUE(katest::waitUntilDrawn(pin->getCanvas()));
        // The editor is waited for separately from the canvas, as a drawn header doesn't mean that
        // the text below is ready for the picture.
        EXPECT_TRUE(katest::waitUntilDrawn(pin->getEditor()));
    }
    // The picture is saved and not compared with anything here; the test fails when the frame
    // isn't shown or a pin isn't drawn.
    katest::saveScreenshot(board, "pinboard-pin-kinds");
}
