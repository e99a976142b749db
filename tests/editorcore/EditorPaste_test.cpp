// The editor model's paste without a window, from a clipboard in memory: the program's own
// content with its styles and speakers, another program's plain text cleaned and broken into
// paragraphs, selections replaced, the caret placed, every paste one undo step.
#include "editorcore/EditorModel.h"

#include "EditorTestSupport.h"
#include "clipboard/ClipboardBackend.h"
#include "clipboard/KaClipboard.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "common/english_texts.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "editorcore/EditorInputPolicy.h"
#include "uihooks/UiHook.h"
#include "uihooks/UserMessages.h"
#include "utils/Converter.h"
#include "utils/Markers.h"
#include "utils/Timestamp.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

/// Test notation: '|' the paragraph sign, '@' the speaker marker, '%' the timestamp marker.
kastr k(const std::string& notation) {
    // Each notation character maps to one UTF-16 unit, so offsets in the tests can be counted
    // straight off the notation: in "one|@two" the speaker marker is at 4.
    kastr out;
    for (char16_t c : Converter::str2kastr(notation))
        out += c == u'|' ? PAR_CHAR : c == u'@' ? PERSON_CHAR : c == u'%' ? TS_CHAR : c;
    return out;
}

// The inverse of k, used to compare document content with notation strings. Units other than the
// three signs pass through unchanged, so a control character that survived a paste would show up
// as a mismatch.
std::string n(const kastr& text) {
    kastr out;
    for (char16_t c : text)
        out += c == PAR_CHAR ? u'|' : c == PERSON_CHAR ? u'@' : c == TS_CHAR ? u'%' : c;
    return Converter::kastr2str(out);
}

/// Answers yes to every question (the timestamp recognition asks once) and counts them.
class YesMessages : public UserMessages {
public:
    // Lets a test check that the question came up exactly as often as expected, not just that the
    // answer was followed.
    int asked = 0;
    int ask(const UserMessage&) override {
        ++asked;
        return wxID_YES;
    }
    // No remembered answer is reported, so a question cannot be settled from here without being
    // counted in ask.
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return std::nullopt;
    }
};

/// Refuses replacing a range that starts at `refusedStart`; cuts every other text to its first
/// `keep` units (whole when negative).
class RefusingPolicy : public EditorInputPolicy {
public:
    // Passing -1 for either argument switches that rule off: no range starts at -1, and a negative
    // keep leaves the text whole.
    RefusingPolicy(int refusedStart, int keep) : refusedStart(refusedStart), keep(keep) {}
    EditorInputLimitState evaluate(const Document*) const override { return {}; }
    EditorInputConstraint constrainInsertion(const Document*, const Range& range,
                                             const kastr& text) const override {
        EditorInputConstraint answer;
        // Only the start is compared, whatever the length. With refusedStart 0, replacing (0, 3)
        // is refused while (8, 5) in the same paste is allowed.
        answer.allowed = range.getStart() != refusedStart;
        // With keep 6, "Hi %there BOLD" is cut to "Hi %th". A refused text is handed back whole,
        // since the refusal is carried by `allowed`.
        answer.text = answer.allowed && keep >= 0 && static_cast<int>(text.size()) > keep
                          ? text.substr(0, static_cast<size_t>(keep))
                          : text;
        // Set for a cut as well as for a refusal, so a shortened paste also counts as blocked
        // input.
        answer.blocked = !answer.allowed || answer.text != text;
        return answer;
    }

private:
    int refusedStart;
    int keep;
};

class EditorPasteTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        // Null if the project has no stack. The tests dereference it without a check, so they rely
        // on the project having one from its creation.
        stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
        model = std::make_unique<EditorModel>(view);
        model->resetViewRect();
        // The clipboard takes ownership in the next statement. The raw pointer is kept so that
        // tests can set or clear the content behind it, and it is valid as long as the clipboard
        // lives.
        backend = new MemoryClipboardBackend();
        clipboard = std::make_unique<KaClipboard>(std::unique_ptr<ClipboardBackend>(backend));
    }
    void TearDown() override {
        // The model goes first, before the project whose documents it shows is deactivated and
        // removed.
        model.reset();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

public:
    // Public, so that the lambdas of the case table can call them through the fixture.
    std::shared_ptr<Text> makeText(const std::string& notation, const kastr& title) {
        // Paragraph starts are computed from the converted content, because the notation's '|' is
        // not yet a paragraph sign.
        const kastr content = k(notation);
        auto t = DocumentRegistry::createText(title, content, Document::computeParaStarts(content),
                                              project);
        DocumentRegistry::insert(t, -1, project, false);
        return t;
    }
    /// A person of the name speaking over the range.
    void speaker(const std::shared_ptr<Text>& t, const kastr& name, int start, int length) {
        // A person already in this text is reused by name, so a second passage for the same
        // speaker does not add a second person to the list.
        std::shared_ptr<Person> person;
        for (const auto& p : PersonRegistry::getPersons(t.get()))
            if (p->getName() == name)
                person = p;
        if (!person) {
            person = std::make_shared<Person>(name, t, project);
            PersonRegistry::insert(person, t, -1, false);
        }
        // The passage refers to the person through this meta info, hence the order: person, meta
        // info, then the range in the text.
        auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(t, Range(start, length), info),
                                false);
    }
    // The caret comes last because it is a position in the document that setData has just given to
    // the model.
    void show(const std::shared_ptr<Document>& document, int caret) {
        model->setData({DocRange(document, Range(0, 0))});
        model->renderAll(false, kastr());
        model->setCaretPosition(caret, document.get(), false);
    }
    // Each name is followed by a space, in registry order: "Cy Ann " for two persons, an empty
    // string for none.
    std::string personNames(const std::shared_ptr<Text>& t) const {
        std::string out;
        for (const auto& p : PersonRegistry::getPersons(t.get()))
            out += Converter::kastr2str(p->getName()) + " ";
        return out;
    }

    katest::EnglishTexts english;
    std::shared_ptr<Project> project;
    std::shared_ptr<CommandStack> stack;
    // Declared before the model, which is built on it, so that it is also destroyed after it.
    FakeView view;
    std::unique_ptr<EditorModel> model;
    // Not owned: the clipboard below deletes it.
    MemoryClipboardBackend* backend = nullptr;
    std::unique_ptr<KaClipboard> clipboard;
};

struct PasteCase {
    const char* name;
    const char* target;                          ///< the target text in the notation
    std::vector<std::pair<int, int>> selections; ///< start, length; the last is the current one
    // Set through show before the selections are added; with no selections it is where the paste
    // goes in.
    int caret;
    /// Puts the content on the clipboard (own content or another program's text).
    std::function<void(EditorPasteTest&, const std::shared_ptr<Text>&)> put;
    const char* result;
    int caretAfter;
    const char* bold; ///< the target's bold ranges as "start+length ", after the paste
};

} // namespace

TEST_F(EditorPasteTest, PastesOwnContentAndPlainTextInOneUndoStep) {
    const auto external = [](const kastr& text) {
        // The text is captured by value because the returned function runs later, in the case
        // loop, when the argument of the outer call is gone.
        return [text](EditorPasteTest& test, const std::shared_ptr<Text>&) {
            test.backend->setExternalText(text);
        };
    };
    /// "plain BOLD end" with "BOLD" bold, copied from 0 with the length.
    const auto ownBold = [](int length) {
        return [length](EditorPasteTest& test, const std::shared_ptr<Text>&) {
            auto source = test.makeText("plain BOLD end", u"Source");
            // "plain " takes six units, so BOLD covers 6 to 9. Copying 5 units therefore leaves
            // the bold word out, copying 14 takes it all.
            source->getStyles().addStyle(Range(6, 4), STYLE_BOLD);
            ASSERT_TRUE(test.clipboard->copy(
                {std::make_shared<Selection>(source, Range(0, length))},
                Timestamp::getConfiguredFormat(), SelectionCopyType::WITHOUT_REFERENCE, u"\r\n"));
        };
    };
    // The expected carets are insertion point plus pasted length. "a|b|c|d" has 7 units, so 3
    // becomes 10; of the controls case "xy" and the tab remain, giving 6; the 14 units of own
    // content give 17, and their bold moves from 6 to 6 + 3 = 9. The `s` suffix on the literals
    // matters in the controls case: without it the string would end at the embedded null and the
    // units behind it would never be tested.
    const std::vector<PasteCase> cases = {
        {"CR LF, CR and LF become paragraphs",
         "one two",
         {},
         3,
         external(u"a\r\nb\rc\nd"s),
         "onea|b|c|d two",
         10,
         ""},
        {"outside text forges no marker and brings no controls",
         "one two",
         {},
         3,
         external(u"x\uF475\uF476\u0000\u001b\uFFFEy\t"s),
         "onexy\t two",
         6,
         ""},
        {"own bold content is bold exactly where the source was",
         "one two",
         {},
         3,
         ownBold(14),
         "oneplain BOLD end two",
         17,
         "9+4 "},
        {"inside a bold range the pasted plain part stays plain",
         "one two",
         {},
         3,
         [ownBold](EditorPasteTest& test, const std::shared_ptr<Text>& target) {
             // The whole target is bold, so the caret at 3 lies inside the range. The five plain
             // units must split it into 0+3 and, after the paste, 8+4.
             target->getStyles().addStyle(Range(0, 7), STYLE_BOLD);
             ownBold(5)(test, target);
         },
         "oneplain two",
         8,
         "0+3 8+4 "},
        {"two selections replaced, the caret after the current one's paste",
         "one two three",
         {{8, 5}, {0, 3}},
         0,
         external(u"XY"s),
         "XY two XY",
         2,
         ""},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model per case, so that no selection or caret is carried over. The project and its
        // command stack stay the same throughout the loop.
        model = std::make_unique<EditorModel>(view);
        model->resetViewRect();
        auto target = makeText(c.target, u"Target");
        // A marker is always a speaker's: Ann speaks from it to the end.
        if (const size_t marker = target->getContent().find(PERSON_CHAR); marker != kastr::npos)
            speaker(target, u"Ann", static_cast<int>(marker),
                    target->getContentLength() - static_cast<int>(marker));
        show(target, c.caret);
        backend->clear();
        // Runs after the target exists and is shown, because a case may also style the target here
        // and not just fill the clipboard.
        c.put(*this, target);
        // The table holds start and length, addSelection takes start and end.
        for (const auto& [start, length] : c.selections)
            model->addSelection(target, start, start + length);
        // Two replaced selections must also come back with a single undo, not one per selection.
        expectOneUndoStep(*stack, project, [&] { model->paste(*clipboard); });
        EXPECT_EQ(n(target->getContent()), c.result);
        EXPECT_EQ(model->getCaretPosition().getPos(), c.caretAfter);
        EXPECT_FALSE(model->hasSelections());
        // Built in the table's format, with a space after each range, so that one string
        // comparison covers the number of ranges, their order and their bounds.
        std::string bold;
        for (const Range& r : target->getStyles().getStyleRanges(STYLE_BOLD))
            bold += std::to_string(r.getStart()) + "+" + std::to_string(r.getLength()) + " ";
        EXPECT_EQ(bold, c.bold);
    }
}

TEST_F(EditorPasteTest, AMissingSpeakerIsCreatedAndUndoneWithThePaste) {
    auto source = makeText("@Hi there", u"Source");
    // Nine units: the marker and the eight of "Hi there".
    speaker(source, u"Ann", 0, 9);
    ASSERT_TRUE(clipboard->copy({std::make_shared<Selection>(source, Range(0, 9))},
                                Timestamp::getConfiguredFormat(),
                                SelectionCopyType::WITHOUT_REFERENCE, u"\r\n"));
    auto target = makeText("@First words.", u"Target");
    speaker(target, u"Cy", 0, 13);
    // The caret is at the end of the 13 units. Since the pasted content opens with a speaker
    // marker, a paragraph sign has to go in before it.
    show(target, 13);
    expectOneUndoStep(*stack, project, [&] { model->paste(*clipboard); });
    EXPECT_EQ(n(target->getContent()), "@First words.|@Hi there");
    // Persons belong to a text, so Ann in the source does not count for the target; she is added
    // behind Cy.
    EXPECT_EQ(personNames(target), "Cy Ann ");
    stack->undo();
    EXPECT_EQ(personNames(target), "Cy ");
}

TEST_F(EditorPasteTest, ATimestampNotationBecomesATimestampInATextOnly) {
    YesMessages messages;
    // Declared after the messages it points to, so the hook is released before they are destroyed.
    ScopedUiHook<UserMessages> hook(messages);
    backend->setExternalText(u"at #00:01:02# now");
    auto target = makeText("x", u"Target");
    show(target, 1);
    expectOneUndoStep(*stack, project, [&] { model->paste(*clipboard); });
    EXPECT_EQ(n(target->getContent()), "xat % now");
    // An assertion that stops the test, because front() below must not run on an empty list.
    ASSERT_EQ(target->getTimestampsRef().size(), 1u);
    // One minute and two seconds: 62 × 1000 ms.
    EXPECT_EQ(target->getTimestampsRef().front().second.getMillis(), 62000);
    EXPECT_EQ(messages.asked, 1);

    // The same clipboard content again, now into a memo: the notation must stay as literal text.
    auto memo = DocumentRegistry::createMemo(target, u"m", Document::computeParaStarts(u"m"));
    target->addMemo(memo);
    show(std::static_pointer_cast<Document>(memo), 1);
    model->paste(*clipboard);
    EXPECT_EQ(n(memo->getContent()), "mat #00:01:02# now");
}

TEST_F(EditorPasteTest, AHeldSelectionPastedMidParagraphAddsNoParagraphStart) {
    auto source = makeText("ab|cd", u"Source");
    // "cd" is the whole second paragraph of the source, so its start at 3 is a paragraph start
    // there.
    ASSERT_TRUE(clipboard->copy({std::make_shared<Selection>(source, Range(3, 2))},
                                Timestamp::getConfiguredFormat(),
                                SelectionCopyType::WITHOUT_REFERENCE, u"\r\n"));
    auto target = makeText("one two", u"Target");
    show(target, 3);
    model->paste(*clipboard);
    EXPECT_EQ(n(target->getContent()), "onecd two");
    // A start taken over from the source would show up here as a second entry at 3.
    EXPECT_EQ(target->getParaStarts(), (std::vector<int>{0}));
}

TEST_F(EditorPasteTest, AnEmptyClipboardAndAReadOnlyTargetPasteNothing) {
    auto target = makeText("one two", u"Target");
    show(target, 3);
    model->paste(*clipboard);
    EXPECT_EQ(n(target->getContent()), "one two");
    backend->setExternalText(u"zz");
    // From here the clipboard has content, so nothing but the write protection can hold the paste
    // back.
    target->setUserEditingAllowed(false);
    model->addSelection(target, 0, 3);
    model->paste(*clipboard);
    EXPECT_EQ(n(target->getContent()), "one two");
    // The read-only check is needed on both ways in: above with a selection to replace, now at the
    // bare caret.
    model->clearSelections();
    model->paste(*clipboard);
    EXPECT_EQ(n(target->getContent()), "one two");
    // The three pastes together have left no step, not even an empty one.
    EXPECT_FALSE(stack->canUndo());
}

TEST_F(EditorPasteTest, TabsBecomeSpacesInFixedWidthModeAsStepsOfTheirOwn) {
    backend->setExternalText(u"a\tb");
    auto target = makeText("xy", u"Target");
    model->setFixedWidth(62);
    show(target, 1);
    // Called directly instead of through expectOneUndoStep, because paste and tab conversion are
    // two steps here.
    model->paste(*clipboard);
    EXPECT_EQ(target->getContent().find(u'\t'), kastr::npos);
    // Only the beginning is compared, which leaves the number of spaces put in for the tab open.
    EXPECT_EQ(n(target->getContent()).substr(0, 2), "xa");
    stack->undo();
    EXPECT_EQ(n(target->getContent()), "xa\tby") << "the conversion is undone first";
    stack->undo();
    EXPECT_EQ(n(target->getContent()), "xy");
}
TEST_F(EditorPasteTest, TextBesideASpeakerMarkerEndsThePreviousParagraph) {
    // Ending before a marker mid-paragraph: a break goes in; pasted between a paragraph sign
    // and a marker: the text goes to the end of the previous paragraph.
    for (const auto& [content, caret] : {std::pair{"one@two", 3}, std::pair{"one|@two", 4}}) {
        SCOPED_TRACE(content);
        auto target = makeText(content, u"Target");
        // In both contents the caret stands right before the marker, so it serves as the start of
        // the passage; 4 covers the marker and "two".
        speaker(target, u"Ann", caret, 4);
        show(target, caret);
        backend->setExternalText(u"zz");
        // Taken once the speaker is in place, so the comparison after the undo covers the
        // project's saved state and not just the text.
        const std::string before = savedProject(project);
        model->paste(*clipboard);
        EXPECT_EQ(n(target->getContent()), "onezz|@two");
        // Both cases end at 3 + 2: in the second one the text moves from 4 to before the paragraph
        // sign at 3.
        EXPECT_EQ(model->getCaretPosition().getPos(), 5);
        stack->undo();
        EXPECT_EQ(savedProject(project), before);
    }
}

TEST_F(EditorPasteTest, RefusedAndShortenedPastes) {
    // The source for the program's own content: a speaker, a timestamp and a bold word.
    auto source = makeText("@Hi %there BOLD", u"Source");
    speaker(source, u"Ann", 0, 15);
    // The timestamp sits on the '%' at 4; the bold word starts at 11 and ends with the text at 15.
    source->getTimestampsRef() = {{4, Timestamp(5000)}};
    source->getStyles().addStyle(Range(11, 4), STYLE_BOLD);
    struct Case {
        const char* name;
        bool own; ///< the program's own content, else another program's "XY"
        std::vector<std::pair<int, int>> selections;
        int refusedStart, keep;
        const char* result;
        int caretAfter;
        std::vector<std::pair<int, int>> selectionsAfter;
    };
    // Positions follow the replacements that took place. When (0, 3) becomes "XY" the text shrinks
    // by one, so the refused selection at 8 moves to 7. When (8, 5) is replaced instead, the caret
    // ends at 8 + 2 = 10 and the selection at 0 stays put. The shortened own content goes in with
    // 5 units, so the caret ends at 3 + 5 = 8, or at 4 + 5 = 9 over the selection.
    const std::vector<Case> cases = {
        {"refused at the caret", false, {}, 3, -1, "one two three", 3, {}},
        {"refused over the selection", false, {{0, 3}}, 0, -1, "one two three", 3, {{0, 3}}},
        {"one of two refused: the current one replaced, the refused one stays selected",
         false,
         {{8, 5}, {0, 3}},
         0,
         -1,
         "one two XY",
         10,
         {{0, 3}}},
        {"the current one refused stays selected and follows the text",
         false,
         {{0, 3}, {8, 5}},
         8,
         -1,
         "XY two three",
         2,
         {{7, 5}}},
        // The speaker's marker comes with its turn, not in the text: "Hi %th" allowed, pasted
        // as "Hi th".
        {"own content shortened: plain, without markers",
         true,
         {},
         -1,
         6,
         "oneHi th two three",
         8,
         {}},
        {"own content shortened over a selection", true, {{4, 3}}, -1, 6, "one Hi th three", 9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model = std::make_unique<EditorModel>(view);
        model->resetViewRect();
        // The target starts without speakers, styles or timestamps, so whatever the checks at the
        // end find can only come from the paste.
        auto target = makeText("one two three", u"Target");
        show(target, 3);
        backend->clear();
        if (c.own)
            ASSERT_TRUE(clipboard->copy({std::make_shared<Selection>(source, Range(0, 15))},
                                        Timestamp::getConfiguredFormat(),
                                        SelectionCopyType::WITHOUT_REFERENCE, u"\r\n"));
        else
            backend->setExternalText(u"XY");
        for (const auto& [start, length] : c.selections)
            model->addSelection(target, start, start + length);
        model->setInputPolicy(std::make_shared<RefusingPolicy>(c.refusedStart, c.keep));
        // Dropped so that the counts below cover the paste alone and not the setup.
        view.actions.clear();
        const bool changes = std::string(c.result) != "one two three";
        // Earlier cases may have left steps on the shared stack, so a refused paste is checked
        // against this value and not against false.
        const bool couldUndo = stack->canUndo();
        if (changes)
            expectOneUndoStep(*stack, project, [&] { model->paste(*clipboard); });
        else
            model->paste(*clipboard);
        EXPECT_EQ(n(target->getContent()), c.result);
        if (!changes) {
            EXPECT_EQ(stack->canUndo(), couldUndo) << "a refused paste leaves no undo step";
        }
        EXPECT_EQ(model->getCaretPosition().getPos(), c.caretAfter);
        std::vector<std::pair<int, int>> after;
        for (const auto& selection : model->getSelections())
            after.emplace_back(selection->getStart(), selection->getLength());
        EXPECT_EQ(after, c.selectionsAfter);
        // One notification per paste, whether it changed nothing, one selection or several places.
        EXPECT_EQ(view.count(EditorAction::EDITOR_TYPING), 1);
        EXPECT_GE(view.count(EditorAction::INPUT_BLOCKED), 1);
        // Shortened own content goes in as bare text: bold, timestamp, markers and the speaker Ann
        // all stay behind.
        EXPECT_TRUE(target->getStyles().getStyleRanges(STYLE_BOLD).empty());
        EXPECT_TRUE(target->getTimestampsRef().empty());
        EXPECT_EQ(target->getContent().find_first_of(kastr{PERSON_CHAR, TS_CHAR}), kastr::npos);
        EXPECT_EQ(personNames(target), "");
    }
}
