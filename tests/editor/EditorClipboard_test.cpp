// The editor's copies and cuts through the keys to the real X clipboard under the virtual display:
// what xclip (started here, ended by its pid) finds there, text another program put on the
// clipboard read back and pasted by the keys (bad bytes included), and the held content given up
// once another program took the clipboard.
#include "editor/Editor.h"

#include "EditorFixture.h"
#include "clipboard/ClipboardBackend.h"
#include "clipboard/KaClipboard.h"
#include "commands/CommandStack.h"
#include "common/english_texts.h"
#include "data/DocumentUtils.h"
#include "data/Selection.h"
#include "data/SelectionUtils.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "editor/WxClipboardBackend.h"
#include "editorcore/EditorModel.h"
#include "import/rtf/KaDocument.h"
#include "import/rtf/KaDocumentUtils.h"
#include "import/rtf/RtfGrammar.h"
#include "input/HotkeyManager.h"
#include "uihooks/UserMessages.h"
#include "utils/Converter.h"
#include "utils/Markers.h"
#include "utils/PrefIds.h"

#include <wx/process.h>
#include <wx/stream.h>
#include <wx/utils.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

/// Records the hints asked for; silenced after the first, as "never show again" does.
class OnceMessages : public UserMessages {
public:
    std::vector<wxString> asked;
    int ask(const UserMessage& message) override {
        asked.push_back(message.text);
        return wxID_OK;
    }
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return asked.empty() ? std::nullopt : std::optional<int>(wxID_OK);
    }
};

/// One xclip process on the clipboard selection, its output collected while it runs.
class Xclip : public wxProcess {
public:
    bool ended = false;
    std::string output;
    long pid = 0;

    explicit Xclip(const wxString& arguments) {
        Redirect();
        pid = wxExecute("xclip -selection clipboard " + arguments, wxEXEC_ASYNC, this);
    }
    void OnTerminate(int, int) override { ended = true; }
    void drain() {
        char buffer[4096];
        while (IsInputAvailable()) {
            GetInputStream()->Read(buffer, sizeof buffer);
            output.append(buffer, GetInputStream()->LastRead());
        }
    }
    /// Waits (serving the clipboard meanwhile) until it ended; true when it did.
    bool finish() {
        const bool done = katest::waitFor([this] {
            drain();
            return ended;
        });
        drain();
        return done;
    }
};

/// What xclip prints for the arguments (empty when it failed).
std::string xclipOutput(const wxString& arguments) {
    auto* xclip = new Xclip(arguments);
    if (xclip->pid == 0) {
        delete xclip;
        return {};
    }
    const bool done = xclip->finish();
    std::string out = xclip->output;
    if (!done)
        wxProcess::Kill(xclip->pid, wxSIGKILL);
    else
        delete xclip;
    return out;
}

class EditorClipboardTest : public katest::EditorFixture {
protected:
    static void SetUpTestSuite() {
        HotkeyManager::getInstance()->init(wxString(std::getenv("HOME")) + "/");
    }
    void SetUp() override {
        EditorFixture::SetUp();
        ASSERT_EQ(wxExecute("xclip -version", wxEXEC_SYNC), 0) << "xclip is installed";
        previousMessages = UserMessages::install(&messages);
        editor = makeEditor(0x434);
        ASSERT_TRUE(show());
        text = makeText(u"Interview", katest::paragraphs({u"one two", u"three four"}));
        fill(editor, text);
        editor->SetFocus();
        editor->activate(true);
    }
    void TearDown() override {
        UserMessages::install(previousMessages);
        EditorFixture::TearDown();
    }
    void press(int code, int modifiers) {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = code;
        down.SetControlDown(modifiers & wxMOD_CONTROL);
        down.SetShiftDown(modifiers & wxMOD_SHIFT);
        down.SetAltDown(modifiers & wxMOD_ALT);
        down.SetEventObject(editor);
        editor->onKeyDown(down);
    }
    std::string clipboardText() const {
        const std::optional<ClipboardBackendData> data = WxClipboardBackend().read();
        return data ? Converter::kastr2str(data->plainText) : std::string();
    }

    katest::EnglishTexts english;
    OnceMessages messages;
    UserMessages* previousMessages = nullptr;
    Editor* editor = nullptr;
    std::shared_ptr<Text> text;
};

TEST_F(EditorClipboardTest, TheCopyKeysWriteTheXClipboard) {
    text->getStyles().addStyle(Range(0, 3), STYLE_BOLD);
    editor->getModel().addSelection(text, Range(0, 3));
    editor->getModel().addSelection(text, Range(8, 5));

    press('C', wxMOD_CONTROL);
    ASSERT_EQ(messages.asked.size(), 1u) << "the copy hint";
    EXPECT_NE(messages.asked.front().Find("[Ctrl+Shift+C]"), wxNOT_FOUND) << messages.asked.front();
    const std::string withReference = xclipOutput("-o");
    EXPECT_NE(withReference.find("one"), std::string::npos) << withReference;
    EXPECT_NE(withReference.find("(Interview, Paragraph 1)\r\n"), std::string::npos)
        << "with reference, CR LF between the quotations: " << withReference;

    const std::string targets = xclipOutput("-t TARGETS -o");
    for (const char* target :
         {"UTF8_STRING", "text/rtf", "Rich Text Format", "application/x-ka-editor-content"})
        EXPECT_NE(targets.find(target), std::string::npos) << target << " in " << targets;

    // The RTF is the writer's document byte for byte, as a copy to memory makes it.
    auto* memory = new MemoryClipboardBackend();
    KaClipboard inMemory{std::unique_ptr<ClipboardBackend>(memory)};
    ASSERT_TRUE(
        editor->getModel().copySelectionsToClipboard(inMemory, SelectionCopyType::WITH_REFERENCE));
    const std::string rtf = xclipOutput("-t text/rtf -o");
    EXPECT_EQ(rtf, memory->read()->rtf);
    // Read back by our RTF reader: the plain text's lines as paragraphs, "one" bold.
    ka::rtf::KaDocument parsed;
    ASSERT_TRUE(ka::rtf::parser::parseRtf(rtf, parsed));
    auto read = std::make_shared<Document>(project);
    KaDocumentUtils::kadocToDoc(parsed, read);
    kastr lines = Converter::str2kastr(withReference);
    DocumentUtils::convertNewlineToParaStart(lines);
    EXPECT_EQ(Converter::kastr2str(read->getContent()), Converter::kastr2str(lines));
    const std::vector<Range> bold = read->getStyles().getStyleRanges(STYLE_BOLD);
    ASSERT_EQ(bold.size(), 1u);
    EXPECT_EQ(read->getSubcontent(bold.front()), u"one");

    press('C', wxMOD_CONTROL);
    EXPECT_EQ(messages.asked.size(), 1u) << "the hint only once";
    press('C', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_EQ(xclipOutput("-o"), "one\r\nthree");
    press('C', wxMOD_ALT);
    EXPECT_EQ(xclipOutput("-o"), "(Interview, Paragraph 1)\r\n(Interview, Paragraph 2)");
    EXPECT_EQ(editor->getModel().getSelections().size(), 2u) << "copies keep the selections";
}

TEST_F(EditorClipboardTest, CutCopiesWithoutReferenceAndDeletesInOneUndoStep) {
    const kastr before = text->getContent();
    for (const auto& [code, modifiers] :
         {std::pair{int('X'), int(wxMOD_CONTROL)}, std::pair{int(WXK_DELETE), int(wxMOD_SHIFT)}}) {
        SCOPED_TRACE(code);
        editor->getModel().clearSelections();
        editor->getModel().addSelection(text, Range(0, 4));
        editor->getModel().addSelection(text, Range(8, 6));
        press(code, modifiers);
        EXPECT_EQ(xclipOutput("-o"), "one \r\nthree ") << "without reference";
        EXPECT_EQ(text->getContent(), katest::paragraphs({u"two", u"four"}));
        EXPECT_FALSE(editor->getModel().hasSelections());
        auto stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
        ASSERT_NE(stack, nullptr);
        stack->undo();
        EXPECT_EQ(text->getContent(), before) << "one undo step";
    }
    EXPECT_TRUE(messages.asked.empty()) << "no copy hint";
}

TEST_F(EditorClipboardTest, AnotherProgramsTextIsReadAndTheHeldContentGivenUp) {
    // Several rounds: each time xclip takes the clipboard from us while we keep reading it, so
    // that its taking falls between the requests of a read now and then (the read of what we
    // still hold must not wait on the display, where the notice of the loss would cut it short).
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        editor->getModel().clearSelections();
        editor->getModel().addSelection(text, Range(0, 3));
        press('C', wxMOD_CONTROL | wxMOD_SHIFT);
        ASSERT_TRUE(getEditorClipboard().read().content) << "our own copy is held";

        // xclip takes the clipboard with lines ended by CR LF, CR and LF, and serves it until
        // it is ended.
        auto* xclip = new Xclip("-quiet");
        ASSERT_NE(xclip->pid, 0);
        const std::string lines = "a\r\nb\rc\nd" + std::to_string(round);
        xclip->GetOutputStream()->Write(lines.data(), lines.size());
        xclip->CloseOutput();
        ASSERT_TRUE(katest::waitFor([&] { return clipboardText() == lines; })) << clipboardText();
        const ClipboardReadResult read = getEditorClipboard().read();
        EXPECT_EQ(Converter::kastr2str(read.text), lines);
        EXPECT_FALSE(read.content) << "never the held content once another program copied";
        wxProcess::Kill(xclip->pid, wxSIGTERM);
        ASSERT_TRUE(xclip->finish());
        delete xclip;
    }
}

/// The content in a notation: paragraph signs as "|".
std::string notation(const kastr& text) {
    kastr out;
    for (char16_t c : text)
        out += c == PAR_CHAR ? u'|' : c;
    return Converter::kastr2str(out);
}

/// xclip holding the clipboard with the bytes under one target until it is ended. The bytes go
/// through a file: the pipe to a child takes only what fits into its buffer at once.
struct OfferedClipboard {
    Xclip* xclip = nullptr;
    OfferedClipboard(const std::string& target, const std::string& bytes) {
        const std::string file = std::string(std::getenv("HOME")) + "/offered-clipboard";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        xclip = new Xclip("-quiet -t " + target + " " + file);
    }
    ~OfferedClipboard() {
        if (!xclip || xclip->pid == 0) {
            delete xclip;
            return;
        }
        wxProcess::Kill(xclip->pid, wxSIGTERM);
        if (xclip->finish())
            delete xclip;
    }
    /// Whether the X clipboard announces the target (xclip serves it by then).
    static bool announced(const std::string& target) {
        return xclipOutput("-t TARGETS -o").find(target) != std::string::npos;
    }
};

TEST_F(EditorClipboardTest, AnotherProgramsBytesArePastedCleanedByTheKeys) {
    using namespace std::string_literals;
    const std::string longLine(10 * 1024 * 1024, 'w');
    struct Case {
        const char* name;
        std::string target;
        std::string bytes;
        int keyCode;
        int modifiers;
        std::string result; ///< the text afterwards; the paste went in at 3
    };
    const std::vector<Case> cases{
        {"CR LF, CR and LF become paragraphs", "UTF8_STRING", "a\r\nb\rc\nd", 'V', wxMOD_CONTROL,
         "onea|b|c|d two|three four"},
        {"Shift+Insert pastes too", "UTF8_STRING", "s", WXK_INSERT, wxMOD_SHIFT,
         "ones two|three four"},
        {"controls, noncharacters and the editor's own marker characters are dropped",
         "UTF8_STRING", "x\0\x1b\xEF\xBF\xBE\xEF\x91\xB5\xEF\x91\xB6y"s, 'V', wxMOD_CONTROL,
         "onexy two|three four"},
        {"invalid UTF-8 forges nothing", "UTF8_STRING",
         "a\xC3(\xFF\xFE"
         "b",
         'V', wxMOD_CONTROL, ""},
        {"an image pastes nothing", "image/png", "\x89PNG\r\n\x1a\n", 'V', wxMOD_CONTROL,
         "one two|three four"},
        {"another program's own-format bytes alone paste nothing", WxClipboardBackend::OWN_FORMAT,
         "not-our-token-of-another-length", 'V', wxMOD_CONTROL, "one two|three four"},
        {"ten megabytes without a line break", "UTF8_STRING", longLine, 'V', wxMOD_CONTROL,
         "one" + longLine + " two|three four"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(editor, text);
        editor->getModel().setCaretPosition(3, text.get(), false);
        const std::string before = notation(text->getContent());
        auto stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
        ASSERT_NE(stack, nullptr);
        const bool couldUndo = stack->canUndo();
        {
            OfferedClipboard offered(c.target, c.bytes);
            ASSERT_NE(offered.xclip->pid, 0);
            ASSERT_TRUE(katest::waitFor([&] { return OfferedClipboard::announced(c.target); }));
            press(c.keyCode, c.modifiers);
        }
        const std::string after = notation(text->getContent());
        if (c.result.empty()) {
            // Undecodable bytes: whatever the toolkit makes of them, no marker or control gets
            // in and the rest of the text is untouched.
            EXPECT_EQ(after.substr(0, 3), "one");
            EXPECT_EQ(after.substr(after.size() - 15), " two|three four");
            for (char ch : after.substr(3, after.size() - 18))
                EXPECT_TRUE(ch == 'a' || ch == '(' || ch == 'b' ||
                            static_cast<unsigned char>(ch) >= 0x80)
                    << static_cast<int>(static_cast<unsigned char>(ch));
        } else {
            EXPECT_EQ(after.size(), c.result.size());
            EXPECT_TRUE(after == c.result) << after.substr(0, 80);
        }
        if (after != before) {
            // One paste, one undo step.
            stack->undo();
            EXPECT_EQ(notation(text->getContent()), before);
        } else {
            EXPECT_EQ(stack->canUndo(), couldUndo);
        }
    }
}

} // namespace
