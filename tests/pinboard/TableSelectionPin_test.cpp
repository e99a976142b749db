// The pin of an analysis-table cell in real frames on projects made with commands: what its
// editor shows for the calculations and columns, how it follows the project (widened codings,
// renamed and recoloured items, deletions, command contexts) and how it goes.
#include "PinboardTestSupport.h"

#include "analysis/TableData.h"
#include "commands/ContextCommand.h"
#include "commands/PassageCommand.h"
#include "commands/UndoContexts.h"
#include "common/memo_commands.h"
#include "common/pointer_input.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/ProjectRegistry.h"
#include "editorcore/EditorModel.h"
#include "pinboard/TableSelectionPin.h"

#include <algorithm>
#include <functional>
#include <utility>

using namespace pintest;
using katest::processEvents;
using katest::waitFor;

namespace {

// Counts the paint events a window gets while the counter lives. The handler is bound to this
// object's address, so a counter must stay where it was made and must go before its window does.
// Making a new one for each change starts the count at zero.
struct PaintCounter {
    explicit PaintCounter(wxWindow* w) : window(w) {
        window->Bind(wxEVT_PAINT, &PaintCounter::on, this);
    }
    ~PaintCounter() { window->Unbind(wxEVT_PAINT, &PaintCounter::on, this); }
    void on(wxPaintEvent& event) {
        ++paints;
        // Passes the event on to the window's own paint handler. Without it the counter would
        // swallow the paint, the canvas would not draw, and the count would no longer describe
        // normal painting.
        event.Skip();
    }
    wxWindow* window;
    int paints = 0;
};

using Shown = std::vector<std::pair<const Document*, Range>>;

// A plain frame plays the board here: it holds the pins in a sizer and counts their close requests
// without acting on them. A pin that asked to go therefore stays alive until the test drops it,
// which lets a test look at its state after the request.
class TableSelectionPinTest : public PinboardFixture {
protected:
    void SetUp() override {
        PinboardFixture::SetUp();
        board = new wxFrame(nullptr, wxID_ANY, "board", wxPoint(0, 0), wxSize(600, 500));
        board->SetSizer(new wxBoxSizer(wxVERTICAL));
        // The request carries a fixed id, so other command events that reach the frame do not
        // change the count.
        board->Bind(
            PIN_CLOSE_REQUEST, [this](wxCommandEvent&) { ++requests; }, Pin::CLOSE_REQUEST_ID);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the frame may not exist
        // yet.
        if (board)
            board->Destroy();
        board = nullptr;
        // Destroying a frame only queues its deletion. Running the events here deletes the board,
        // and any pin a failed test left on it, before the base fixture takes the project down.
        processEvents();
        PinboardFixture::TearDown();
    }
    // Puts the pin on the board and returns once its canvas has been drawn, so that a test starts
    // from a settled pin. The checks are EXPECTs because an ASSERT cannot be used in a function
    // that returns a value.
    TableSelectionPin* show(TableSelectionPin* pin) {
        board->GetSizer()->Add(pin, 1, wxEXPAND);
        if (!board->IsShown()) {
            EXPECT_TRUE(katest::showAndWait(board));
        }
        // For a second pin the frame is already visible and gets no new size, so the sizer has to
        // be told to give the pin its place.
        board->Layout();
        EXPECT_TRUE(katest::waitUntilDrawn(pin->getCanvas()));
        return pin;
    }
    // Takes one pin off the board and runs the events left over from it, so that they do not leak
    // into the next case. The pointer must not be used afterwards.
    void drop(Pin* pin) {
        board->GetSizer()->Detach(pin);
        pin->Destroy();
        processEvents();
    }
    // The editor's entries in the order the model holds them. Documents are compared by address,
    // so two texts with the same content still count as different.
    static Shown shown(Pin* pin) {
        Shown result;
        for (const DocRange& entry : pin->getEditor()->getModel().getData())
            result.emplace_back(entry.getDocument().get(), entry.getRange());
        return result;
    }
    // The codes the editor marks as selected, in the model's order. A code that no longer exists
    // becomes a null entry, which makes a comparison fail instead of shortening the list.
    static std::vector<const Code*> selectedCodes(Pin* pin) {
        std::vector<const Code*> result;
        for (const std::weak_ptr<Code>& code :
             pin->getEditor()->getModel().getState().selectedCodes)
            result.push_back(code.lock().get());
        return result;
    }
    /// The filter the analysis table gives a cell: the row item and the column code, with the
    /// table's aggregation setting.
    static TableFilterData filterOf(const std::shared_ptr<Text>& text,
                                    const std::vector<std::shared_ptr<Code>>& codes,
                                    bool aggregation = false) {
        TableFilterData filter;
        // The text has to come through the filter because the row item is not necessarily a text:
        // in an intersection cell both row and column are codes, and this is where the cell learns
        // which text to look in.
        filter.setTexts(std::vector<std::shared_ptr<Text>>{text});
        filter.setCodes(codes);
        filter.withSubcodes = aggregation;
        filter.setConsiderMemosForComparison(true);
        return filter;
    }
    // Takes a start and a length, not an end: coding(text, 30, 5, code) covers the characters from
    // 30 up to, but not including, 35. Callers that go on to use the result check it for null
    // first.
    std::shared_ptr<Coding> coding(const std::shared_ptr<Text>& text, int start, int length,
                                   const std::shared_ptr<Code>& code) {
        return PassageCommand::executeNewCoding(text, Range(start, length), code);
    }
    /// A comment on the text whose first memo (an AI impulse for an AI comment) says the words.
    std::shared_ptr<Comment> comment(const std::shared_ptr<Text>& text, int start, bool ai,
                                     const kastr& words) {
        const std::shared_ptr<Comment> made =
            ai ? PassageCommand::executeNewAIComment(text, Range(start, 3))
               : PassageCommand::executeNewComment(text, Range(start, 3));
        // Records the failure and hands the null back; the caller's own ASSERT then stops the
        // test.
        EXPECT_TRUE(made);
        if (!made)
            return made;
        // Asks for both kinds, so the first entry is the memo of a plain comment or the impulse of
        // an AI comment, and one insert command serves both.
        const std::vector<std::shared_ptr<Memo>> memos =
            made->getMemos(Memoable::memosAndImpulses());
        EXPECT_FALSE(memos.empty());
        if (!memos.empty())
            Command::execute(DocumentCommand::createInsertTextCommand(memos.front(), 0, words, {}));
        return made;
    }
    // One entry per memo of exactly this type, from 0 to its length. The exact filter keeps memos
    // and AI impulses apart. Lengths are read at the call, so the words must have been inserted
    // before.
    static Shown wholeMemos(const std::shared_ptr<Comment>& owner, DataItemType type) {
        Shown result;
        for (const std::shared_ptr<Memo>& memo :
             owner->getMemos(TypeFilter<DataItemType>::exact(type)))
            result.emplace_back(memo.get(), Range(0, memo->getContentLength()));
        return result;
    }
    // The expected editor content for a set of codings, in document order whatever order they are
    // passed in. Ranges are read at the call. Sorting looks at the start alone, so codings that
    // begin at the same place would have no defined order among each other; the tests use distinct
    // starts.
    static Shown rangesOf(const std::vector<std::shared_ptr<Coding>>& codings) {
        Shown result;
        for (const auto& c : codings)
            result.emplace_back(c->getDocument().get(), c->getRange());
        std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
            return a.second.getStart() < b.second.getStart();
        });
        return result;
    }
    // Each start needs a matching endContext, since a pin holds back its rebuild until the
    // outermost context has ended.
    void startContext(int id) { Command::execute(ContextCommand::createStartCommand(id, project)); }
    void endContext(int id) { Command::execute(ContextCommand::createEndCommand(id, project)); }

    // Owned by wxWidgets and released with Destroy, not delete.
    wxFrame* board = nullptr;
    // Close requests received so far. Tests that provoke a request set it back to zero after each
    // case.
    int requests = 0;
};

} // namespace

TEST_F(TableSelectionPinTest, EachCellShowsWhatItCountsInTheRowsOrder) {
    // Each word takes five characters including its separator, so 60 words give 300 characters and
    // every position used below lies inside the text.
    const std::shared_ptr<Text> text = newText(u"Interview", words(60));
    const std::shared_ptr<Text> other = newText(u"Other", words(60));
    const std::shared_ptr<Code> code = newCode(u"Code");
    const std::shared_ptr<Code> child = newCode(u"Child", code);
    const std::shared_ptr<Code> crossing = newCode(u"Crossing");
    // Made out of document order: the pin shows them in it.
    const std::shared_ptr<Coding> later = coding(text, 30, 5, code);
    const std::shared_ptr<Coding> earlier = coding(text, 5, 4, code);
    // Lies apart from the parent code's codings and belongs to the subcode, so it tells the case
    // with aggregation from the one without.
    const std::shared_ptr<Coding> sub = coding(text, 60, 6, child);
    // Covers 32 to 38 and so overlaps the coding at 30 to 35 only in part, which makes the
    // intersection differ from both codings.
    const std::shared_ptr<Coding> cross = coding(text, 32, 6, crossing);
    // The same code in another text. It must not show up in any cell of the first text's row.
    coding(other, 0, 4, code);
    const std::shared_ptr<Comment> noted =
        comment(text, 100, false, u"the first memo of a comment");
    // With two memos on one comment, a pin that showed just the first memo would fail the memo
    // column case.
    katest::newMemo(noted, u"a second memo");
    const std::shared_ptr<Comment> asked = comment(text, 150, true, u"an impulse from the model");
    ASSERT_TRUE(later && earlier && sub && cross && noted && asked);
    const std::shared_ptr<Code> memoCode = project->getMemoCode();
    const std::shared_ptr<Code> aiMemoCode = project->getAIMemoCode();
    ASSERT_TRUE(memoCode && aiMemoCode);

    // The later of the two starts and the earlier of the two ends: max(30, 32) is 32 and min(35,
    // 38) is 35, so the overlap is a range starting at 32 with length 3.
    const Range both(std::max(later->getStart(), cross->getStart()),
                     std::min(later->getEnd(), cross->getEnd()) -
                         std::max(later->getStart(), cross->getStart()));
    // Expected values are computed while the cases are built, before a pin exists. That holds
    // because nothing in the loop changes the project.
    struct Case {
        const char* name;
        TableCell cell;
        Shown expected;
        // Order matters: the column's code comes first, followed in an intersection by the row's
        // code.
        std::vector<const Code*> selected;
        /// Memos of one comment: their order among each other is the passage order's.
        bool anyOrder = false;
    };
    const std::vector<Case> cases = {
        {"code column, text row",
         TableCell(Calculation::FREQUENCY_ABSOLUTE, text, code, filterOf(text, {code})),
         rangesOf({earlier, later}),
         {code.get()}},
        {"aggregation on: the subcodes' codings too",
         TableCell(Calculation::FREQUENCY_ABSOLUTE, text, code, filterOf(text, {code}, true)),
         rangesOf({earlier, later, sub}),
         {code.get()}},
        {"memo column: the whole memos of the counted comments",
         TableCell(Calculation::FREQUENCY_ABSOLUTE, text, memoCode, filterOf(text, {memoCode})),
         wholeMemos(noted, DataItemType::Memo),
         {memoCode.get()},
         true},
        {"AI impulse column: the impulses only",
         TableCell(Calculation::FREQUENCY_ABSOLUTE, text, aiMemoCode, filterOf(text, {aiMemoCode})),
         wholeMemos(asked, DataItemType::AIImpuls),
         {aiMemoCode.get()},
         true},
        {"intersection: where both codes are",
         TableCell(Calculation::INTERSECTIONS, crossing, code, filterOf(text, {code, crossing})),
         {{text.get(), both}},
         {code.get(), crossing.get()}},
    };
    // These two checks guard the table itself. With fewer memos or an empty overlap the cases
    // below could pass without proving anything.
    ASSERT_EQ(wholeMemos(noted, DataItemType::Memo).size(), 2U);
    ASSERT_GT(both.getLength(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableSelectionPin* pin = show(TableSelectionPin::create(board, c.cell));
        ASSERT_TRUE(pin->getTableData());
        Shown actual = shown(pin);
        Shown expected = c.expected;
        // Sorting both sides by document address and range drops the order from the comparison,
        // while a missing, extra or doubled memo still fails.
        if (c.anyOrder) {
            std::sort(actual.begin(), actual.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(actual, expected);
        EXPECT_EQ(selectedCodes(pin), c.selected);
        EXPECT_EQ(pin->getTheme(), Theme::RANGE_PIN);
        EXPECT_EQ(pin->getEditor()->getEditorStyle(),
                  TableSelectionPin::TABLE_SELECTION_EDITOR_STYLE | Pin::PIN_EDITOR_STYLE);
        drop(pin);
    }
    // Cells with a valid calculation and living items must not ask to be closed.
    EXPECT_EQ(requests, 0);
}

// Follows one pin through a change of an existing coding and the making of another. The expected
// content is awaited, not read at once, so the pin may refresh in a later event.
TEST_F(TableSelectionPinTest, AWidenedCodingAndANewOneReachTheText) {
    const std::shared_ptr<Text> text = newText(u"Interview", words(60));
    const std::shared_ptr<Code> code = newCode(u"Code");
    const std::shared_ptr<Coding> first = coding(text, 10, 5, code);
    TableSelectionPin* pin = show(TableSelectionPin::create(
        board, TableCell(Calculation::FREQUENCY_ABSOLUTE, text, code, filterOf(text, {code}))));
    ASSERT_EQ(shown(pin), rangesOf({first}));

    // Grows the coding from 10 to 15 into 8 to 28. The returned coding is the one used from here
    // on, as the command's result describes the state after the change.
    const std::shared_ptr<Coding> widened =
        PassageCommand::executeModifyCoding(first, Range(8, 20));
    ASSERT_TRUE(widened);
    // The range is written out instead of being read from the coding, so this fails too if the
    // command itself did not widen it.
    EXPECT_TRUE(waitFor([&] { return shown(pin) == Shown{{text.get(), Range(8, 20)}}; }));

    const std::shared_ptr<Coding> second = coding(text, 100, 7, code);
    EXPECT_TRUE(waitFor([&] { return shown(pin) == rangesOf({widened, second}); }));
    EXPECT_EQ(requests, 0);
}

// Each case pairs changes that must repaint the pin with changes that must not. The items are
// shared and the changes stay in force, so a later case sees a code that is already renamed.
TEST_F(TableSelectionPinTest, TheHeaderRepaintsOnShownNamesAndColoursOnly) {
    const std::shared_ptr<Text> text = newText(u"Interview");
    const std::shared_ptr<Code> code = newCode(u"Code");
    const std::shared_ptr<Code> unrelated = newCode(u"Unrelated");
    const std::shared_ptr<Group> group = newGroup(u"Group");
    const std::shared_ptr<AIDialog> dialog = newDialog();
    // A second project supplies a dialog that is no business of the pin: renaming it must not
    // cause a paint, although it is the same kind of change that repaints for the pin's own row.
    const std::shared_ptr<Project> elsewhere = ProjectRegistry::create();
    Command::execute(AIDialogCommand::createNewAIDialogCommand(elsewhere, -1));
    const std::shared_ptr<AIDialog> foreign = AIDialogRegistry::getRecent(elsewhere);
    ASSERT_TRUE(foreign);

    using Change = std::function<void()>;
    struct Case {
        const char* name;
        TableCell cell;
        std::vector<Change> repainting;
        std::vector<Change> quiet;
    };
    const std::vector<Case> cases = {
        {"text row",
         cellOf(text, code),
         {[&] { Command::execute(CodeCommand::createRenameCodeCommand(code, u"Renamed")); },
          [&] {
              // The recoloured code is neither the cell's row nor its column, yet the pin has to
              // repaint for it.
              Command::execute(CodeCommand::createChangeCodeColorCommand(
                  unrelated, CoreColour(10, 200, 30), false));
          },
          [&] { Command::execute(DocumentCommand::createSetTitleCommand(text, u"Retitled")); }},
         {[&] {
              // No coding is made in this test, so the editor shows no passage that the inserted
              // words could alter, and a paint here would be needless.
              Command::execute(DocumentCommand::createInsertTextCommand(text, 0, u"more ", {}));
          },
          [&] {
              // Changes the code's place among its siblings but no name or colour.
              Command::execute(
                  CodeCommand::createMoveCodeCommand(unrelated, project->getRootCode(), 0));
          }}},
        {"group row",
         cellOf(group, code),
         {[&] { Command::execute(GroupCommand::createRenameGroupCommand(group, u"Renamed")); }},
         {[&] { Command::execute(GroupCommand::createInsertToGroupCommand(group, text)); }}},
        {"AI dialog row",
         cellOf(dialog, code),
         {[&] { Command::execute(AIDialogCommand::createRenameAIDialogCommand(dialog, u"New")); }},
         {[&] {
             Command::execute(AIDialogCommand::createRenameAIDialogCommand(foreign, u"Foreign"));
         }}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableSelectionPin* pin = show(TableSelectionPin::create(board, c.cell));
        // Lets paints still pending from showing the pin happen before counting starts.
        processEvents();
        // Quiet changes go first. After a repainting change a late second paint could still be
        // under way and would be taken for one caused by a quiet change.
        for (const Change& change : c.quiet) {
            PaintCounter counter(pin->getCanvas());
            change();
            // Delivers whatever paint the change may have asked for; without this the count would
            // be zero simply because no event had run.
            processEvents();
            EXPECT_EQ(counter.paints, 0);
        }
        for (const Change& change : c.repainting) {
            PaintCounter counter(pin->getCanvas());
            change();
            EXPECT_TRUE(waitFor([&] { return counter.paints > 0; }));
        }
        drop(pin);
    }
    EXPECT_EQ(requests, 0);
}

// Runs one life cycle per kind of item: an unrelated deletion is ignored, the deletion of the
// pin's own item brings exactly one close request, and after that the pin's content stays as it is
// until it is dropped.
TEST_F(TableSelectionPinTest, DeletingTheRowItemOrColumnCodeAsksOnceThenNothingRebuilds) {
    const std::shared_ptr<Project> elsewhere = ProjectRegistry::create();
    using Make = std::function<TableCell()>;
    using Remove = std::function<void(const TableCell&)>;
    // The cell is made inside the loop, so that its items exist for their own case only. The
    // remover takes its target from the cell and thereby deletes exactly the item the pin refers
    // to.
    struct Case {
        const char* name;
        Make make;
        Remove remove;
    };
    const std::vector<Case> cases = {
        {"row text",
         [&] {
             const std::shared_ptr<Text> text = newText(u"Row");
             return TableCell(Calculation::FREQUENCY_ABSOLUTE, text, newCode(u"Column"),
                              filterOf(text, {CodeRegistry::getRecent()}));
         },
         [](const TableCell& cell) {
             Command::execute(
                 DocumentCommand::createDeleteDocumentCommand(cell.getRowItem()->getText()));
         }},
        {"row group", [&] { return cellOf(newGroup(u"Row"), newCode(u"Column")); },
         [](const TableCell& cell) {
             Command::execute(
                 GroupCommand::createDeleteGroupCommand(cell.getRowItem()->getGroup()));
         }},
        {"row AI dialog", [&] { return cellOf(newDialog(), newCode(u"Column")); },
         [](const TableCell& cell) {
             Command::execute(
                 AIDialogCommand::createDeleteAIDialogCommand(cell.getRowItem()->getDialog()));
         }},
        {"column code",
         [&] {
             const std::shared_ptr<Text> text = newText(u"Row");
             return TableCell(Calculation::FREQUENCY_ABSOLUTE, text, newCode(u"Column"),
                              filterOf(text, {CodeRegistry::getRecent()}));
         },
         [](const TableCell& cell) {
             Command::execute(CodeCommand::createDeleteCodeCommand(cell.getColItem()->getCode()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TableCell cell = c.make();
        // A text apart from the row, so that there is still something to code after the row text
        // has been deleted.
        const std::shared_ptr<Text> coded = newText(u"Coded", words(40));
        TableSelectionPin* pin = show(TableSelectionPin::create(board, cell));
        ASSERT_EQ(requests, 0);

        // The same kind of item deleted in another project is not the pin's.
        Command::execute(AIDialogCommand::createNewAIDialogCommand(elsewhere, -1));
        Command::execute(
            AIDialogCommand::createDeleteAIDialogCommand(AIDialogRegistry::getRecent(elsewhere)));
        processEvents();
        EXPECT_EQ(requests, 0);

        c.remove(cell);
        EXPECT_TRUE(waitFor([&] { return requests > 0; }));
        // The wait above ends at the first request. Running the events once more gives a second
        // one the chance to arrive and be caught by the exact count.
        processEvents();
        EXPECT_EQ(requests, 1);
        EXPECT_TRUE(pin->isClosing());

        // Neither a rebuild asked for, nor a command context's end, nor changes of the
        // project build the content again.
        const int builds = pin->getBuildCount();
        // Called directly, as a late rebuild would do. On a closing pin the call must return
        // without raising the build count.
        pin->buildContent();
        // A new code and a coding outside any context, followed by a coding inside one: the two
        // ways in which project changes reach a pin that is still open.
        coding(coded, 0, 4, newCode(u"Later"));
        startContext(UNDO_CONTEXT_PASSAGES_AS_CODINGS);
        coding(coded, 10, 4, CodeRegistry::getRecent());
        endContext(UNDO_CONTEXT_PASSAGES_AS_CODINGS);
        processEvents();
        EXPECT_EQ(pin->getBuildCount(), builds);
        EXPECT_EQ(requests, 1);
        drop(pin);
        // The next case asserts that it starts without requests.
        requests = 0;
    }
}

// While a command context is open the pin keeps its old content; the end of the outermost one
// triggers a single rebuild. Both cases use the same pin, so the second starts with the codings
// the first one added.
TEST_F(TableSelectionPinTest, AContextRebuildsOnceAtItsOutermostEndWithTheStateAfterIt) {
    const std::shared_ptr<Text> text = newText(u"Interview", words(80));
    const std::shared_ptr<Code> code = newCode(u"Code");
    const std::shared_ptr<Coding> first = coding(text, 10, 5, code);
    TableSelectionPin* pin = show(TableSelectionPin::create(
        board, TableCell(Calculation::FREQUENCY_ABSOLUTE, text, code, filterOf(text, {code}))));
    const Shown before = shown(pin);
    ASSERT_EQ(before, rangesOf({first}));

    struct Case {
        const char* name;
        std::vector<int> contexts; ///< opened in this order, closed in the reverse one
    };
    const std::vector<Case> cases = {
        {"one context", {UNDO_CONTEXT_PASSAGES_AS_CODINGS}},
        {"nested contexts",
         {UNDO_CONTEXT_PASSAGES_AS_CODINGS, UNDO_CONTEXT_AUTOCODE_SEARCH_RESULTS}},
    };
    // Moves on by 40 for each coding, so none touch. The first case uses 100; the nested case uses
    // 140 and 180 while opening and 220 between the two ends. The 80 words give 400 characters,
    // enough for all of them.
    int start = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew for each case, since the previous case has raised the count by one.
        const int builds = pin->getBuildCount();
        const Shown unchanged = shown(pin);
        std::vector<std::shared_ptr<Coding>> made;
        for (int context : c.contexts) {
            startContext(context);
            EXPECT_TRUE(pin->isInContext());
            made.push_back(coding(text, start, 4, code));
            start += 40;
        }
        for (auto it = c.contexts.rbegin(); it != c.contexts.rend(); ++it) {
            // Runs before every end, the inner one's included, so a rebuild that was merely
            // postponed to the event loop would be noticed while a context is still open.
            processEvents();
            EXPECT_EQ(shown(pin), unchanged) << "nothing changes inside a context";
            EXPECT_EQ(pin->getBuildCount(), builds);
            endContext(*it);
            // After an inner end the outer context is still open. A coding made at this point must
            // be held back too and has to appear in the final content.
            if (std::next(it) != c.contexts.rend()) {
                made.push_back(coding(text, start, 4, code));
                start += 40;
            }
        }
        EXPECT_FALSE(pin->isInContext());
        // Checked without running events first: the rebuild takes place during the end command
        // itself.
        EXPECT_EQ(pin->getBuildCount(), builds + 1);
        Shown expected = unchanged;
        for (const auto& coding : made)
            expected.emplace_back(text.get(), coding->getRange());
        std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
            return a.second.getStart() < b.second.getStart();
        });
        EXPECT_EQ(shown(pin), expected);
        // A rebuild queued in addition to the immediate one would show up as a second build here.
        processEvents();
        EXPECT_EQ(pin->getBuildCount(), builds + 1);
    }

    EXPECT_EQ(requests, 0);
}

// Covers cells that are unusable from the start, in contrast to items deleted while their pin is
// open. The pin is still created and drawn, but it stays empty and asks once to be closed.
TEST_F(TableSelectionPinTest, ACellWithoutCalculationOrWithItemsGoneShowsNothingAndAsksToGo) {
    const std::shared_ptr<Text> text = newText(u"Interview", words(40));
    const std::shared_ptr<Code> code = newCode(u"Code");
    // Gives the cell something to show, so an empty editor in the first two cases comes from the
    // calculation and not from a text without codings.
    coding(text, 0, 5, code);
    struct Case {
        const char* name;
        std::function<TableCell()> make;
    };
    // Cells are built by functions because the deletions have to happen in their own case, right
    // before the pin is created.
    const std::vector<Case> cases = {
        {"no calculation",
         [&] { return TableCell(Calculation::NONE, text, code, filterOf(text, {code})); }},
        {"a value outside the calculations",
         [&] {
             return TableCell(static_cast<Calculation>(42), text, code, filterOf(text, {code}));
         }},
        {"row text deleted before",
         [&] {
             const std::shared_ptr<Text> gone = newText(u"Gone", words(20));
             coding(gone, 0, 5, code);
             // The local pointer keeps the text object alive after the command, so the cell refers
             // to an item that exists in memory but is no longer part of the project.
             Command::execute(DocumentCommand::createDeleteDocumentCommand(gone));
             return TableCell(Calculation::FREQUENCY_ABSOLUTE, gone, code, filterOf(gone, {code}));
         }},
        {"column code deleted before",
         [&] {
             const std::shared_ptr<Code> gone = newCode(u"Gone");
             coding(text, 20, 5, gone);
             Command::execute(CodeCommand::createDeleteCodeCommand(gone));
             return TableCell(Calculation::FREQUENCY_ABSOLUTE, text, gone, filterOf(text, {gone}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableSelectionPin* pin = show(TableSelectionPin::create(board, c.make()));
        EXPECT_TRUE(shown(pin).empty());
        EXPECT_TRUE(waitFor([&] { return requests > 0; }));
        processEvents();
        EXPECT_EQ(requests, 1);
        drop(pin);
        requests = 0;
    }
}

// Three pins with different calculations follow the same text at once and are then removed
// together. The codings cover 10 to 15 and 12 to 20, so the intersection pin has 12 to 15 to show
// and none of the three starts empty.
TEST_F(TableSelectionPinTest, PinsRemovedTogetherLeaveNothingTheProjectCouldReach) {
    const std::shared_ptr<Text> text = newText(u"Interview", words(60));
    const std::shared_ptr<Code> code = newCode(u"Code");
    const std::shared_ptr<Code> other = newCode(u"Other");
    coding(text, 10, 5, code);
    coding(text, 12, 8, other);
    std::vector<TableSelectionPin*> pins = {
        show(TableSelectionPin::create(
            board, TableCell(Calculation::FREQUENCY_ABSOLUTE, text, code, filterOf(text, {code})))),
        show(TableSelectionPin::create(board, TableCell(Calculation::PERCENTAGES_PER_TEXT, text,
                                                        code, filterOf(text, {code})))),
        show(TableSelectionPin::create(board, TableCell(Calculation::INTERSECTIONS, other, code,
                                                        filterOf(text, {code, other})))),
    };
    for (TableSelectionPin* pin : pins)
        EXPECT_FALSE(shown(pin).empty());
    // All pins leave the sizer before the first is destroyed, and no events run until the last one
    // is gone.
    for (TableSelectionPin* pin : pins)
        board->GetSizer()->Detach(pin);
    for (TableSelectionPin* pin : pins)
        pin->Destroy();
    processEvents();

    // Every kind of change the pins followed; a calculation left behind would be reached here.
    const std::shared_ptr<Coding> widened = PassageCommand::executeModifyCoding(
        PassageRegistry::getCodings(text.get()).front(), Range(5, 30));
    EXPECT_TRUE(widened);
    startContext(UNDO_CONTEXT_PASSAGES_AS_CODINGS);
    coding(text, 100, 4, code);
    endContext(UNDO_CONTEXT_PASSAGES_AS_CODINGS);
    Command::execute(CodeCommand::createRenameCodeCommand(code, u"Renamed"));
    // The order of these deletions matters: the text goes last because the steps before it still
    // need it and its codings.
    Command::execute(CodeCommand::createDeleteCodeCommand(other));
    Command::execute(DocumentCommand::createDeleteDocumentCommand(text));
    processEvents();
    EXPECT_EQ(requests, 0);
}

// Typing must adjust the ranges of the entries already in the editor. The unchanged build count
// tells this apart from a rebuild, which would end with the same ranges.
TEST_F(TableSelectionPinTest, TypingMovesTheShownCodingsWithoutFillingTheEditorAnew) {
    const std::shared_ptr<Text> text = newText(u"Interview", words(60));
    const std::shared_ptr<Code> code = newCode(u"Code");
    coding(text, 10, 5, code);
    coding(text, 100, 7, code);
    TableSelectionPin* pin = show(TableSelectionPin::create(
        board, TableCell(Calculation::FREQUENCY_ABSOLUTE, text, code, filterOf(text, {code}))));
    // Reads the cell's codings from the registry on each call, so the expected ranges are those
    // after the latest insertion and no positions need to be worked out by hand.
    const auto codingsOfTheCell = [&] {
        std::vector<std::shared_ptr<Coding>> result;
        for (const auto& c : PassageRegistry::getCodings(text.get()))
            if (c->getCode() == code)
                result.push_back(c);
        return rangesOf(result);
    };
    ASSERT_EQ(shown(pin), codingsOfTheCell());
    const int builds = pin->getBuildCount();
    struct Case {
        const char* name;
        int position;
    };
    // The insertions add up. The codings start at 10 and 100; two characters at 2 move them to 12
    // and 102, and two more at 50 leave the first alone and move the second to 104.
    const std::vector<Case> cases = {
        {"before every coding", 2}, {"between the codings", 50}, {"inside a coding", 103}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown before = shown(pin);
        Command::execute(DocumentCommand::createInsertTextCommand(text, c.position, u"ab", {}));
        processEvents();
        // Makes sure the insertion had an effect at all; otherwise the next comparison could
        // succeed with both sides unchanged.
        EXPECT_NE(shown(pin), before);
        EXPECT_EQ(shown(pin), codingsOfTheCell());
        EXPECT_EQ(pin->getBuildCount(), builds);
    }
}
