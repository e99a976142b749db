#include "ClipboardTestSupport.h"

#include "clipboard/KaClipboard.h"
#include "common/test_env.h"
#include "editorcore/EditorPaste.h"
#include "import/rtf/KaDocument.h"
#include "import/rtf/KaDocumentUtils.h"
#include "import/rtf/RtfGrammar.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace cliptest;

namespace {

/// The text "plain bold italic under struck emph", a tab, "after", a line feed, "next", a
/// paragraph break and "second ä € 😀 {braces} back\slash", each style on its word.
const kastr styledContent = u"plain bold italic under struck emph\tafter\nnext\u2029"
                            u"second \u00e4 \u20ac \U0001F600 {braces} back\\slash";

} // namespace

class ClipboardRoundTripTest : public ClipboardFixture {
protected:
    void SetUp() override {
        ClipboardFixture::SetUp();
        clipboard = std::make_unique<KaClipboard>(std::make_unique<MemoryClipboardBackend>());
    }

    /// The editor's paste of the clipboard's content at the position: the combined content
    /// inserted with its styles, timestamps and speakers (persons the target lacks created
    /// first), all one undo step.
    void paste(const std::shared_ptr<Document>& target, int position) {
        Command* head = nullptr;
        applyMaterializedClipboard(clipboard->materializeCombinedFor(target), target, position,
                                   head);
    }

    /// Everything a paste may change in a text: content, paragraph starts, styles, persons and
    /// their ranges, and the timestamps.
    static std::string state(const std::shared_ptr<Text>& text) {
        std::string out = dump(text);
        out += "\ntimestamps:";
        for (const auto& [pos, timestamp] : text->getTimestampsRef())
            out += " " + std::to_string(pos) + "=" + std::to_string(timestamp.getMillis());
        return out;
    }

    std::unique_ptr<KaClipboard> clipboard;
};

TEST_F(ClipboardRoundTripTest, CopyFromATextAndPasteIntoATextAndAMemo) {
    auto source = text("@Hi there¶@§Yes");
    speaker(source, u"Ann", 0, 10);
    speaker(source, u"Ben", 10, 5);
    source->getTimestampsRef() = {{11, Timestamp(5000)}};
    source->getStyles().addStyle(Range(4, 5), STYLE_BOLD);
    ASSERT_TRUE(clipboard->copy({sel(source, 0, 15)}, notation,
                                SelectionCopyType::WITHOUT_REFERENCE, u"\r\n"));

    auto target = text("@First words.", u"Target");
    speaker(target, u"Cy", 0, 13);
    const std::string before = state(target);
    paste(target, 13);
    // The first pasted turn begins a paragraph of its own; the timestamp follows its marker.
    EXPECT_EQ(n(target->getContent()), "@First words.¶@Hi there¶@§Yes");
    EXPECT_EQ(target->getParaStarts(), (std::vector<int>{0, 14, 24}));
    EXPECT_EQ(styles(target->getStyles()), "1@18+5");
    EXPECT_EQ(persons(target), "Cy Ann Ben ");
    EXPECT_EQ(ranges(target), "Cy[0,14]Ann[14,10]Ben[24,5]");
    EXPECT_EQ(target->getTimestampsRef(), (Text::TimestampList{{25, Timestamp(5000)}}));
    CommandRegistry::undo(project);
    EXPECT_EQ(state(target), before);

    // Into a memo every marker is text.
    auto memo = memoOf(target, "Note: ");
    paste(memo, 6);
    EXPECT_EQ(n(memo->getContent()), "Note: Ann: Hi there¶Ben: #00:00:05#Yes");
    EXPECT_EQ(memo->getParaStarts(), (std::vector<int>{0, 20}));
    EXPECT_EQ(styles(memo->getStyles()), "1@14+5");
    CommandRegistry::undo(project);
    EXPECT_EQ(n(memo->getContent()), "Note: ");
    EXPECT_TRUE(memo->getStyles().isEmpty());

    // The source went meanwhile: the snapshot still pastes.
    PassageRegistry::removeAll(source.get());
    PersonRegistry::removeAll(source.get());
    DocumentRegistry::remove(source);
    source.reset();
    paste(memo, 0);
    EXPECT_EQ(n(memo->getContent()), "Ann: Hi there¶Ben: #00:00:05#YesNote: ");
}

namespace {

/// The words of an HTML page with the formatting in force on each: the elements b, i, u,
/// strike (or s, del) and the colour of the innermost font element. Entities are decoded; a
/// line break element counts as the word "<br>", a paragraph start as "<p>".
struct HtmlWord {
    std::string text;
    std::set<std::string> formats;
};

std::vector<HtmlWord> htmlWords(const std::string& html) {
    std::vector<HtmlWord> words;
    std::vector<std::pair<std::string, std::string>> open; // element, its format ("" none)
    std::string word;
    const auto formats = [&] {
        std::set<std::string> active;
        std::string colour;
        for (const auto& [element, format] : open) {
            if (format.rfind("color=", 0) == 0)
                colour = format;
            else if (!format.empty())
                active.insert(format);
        }
        if (!colour.empty())
            active.insert(colour);
        return active;
    };
    const auto flush = [&] {
        if (!word.empty())
            words.push_back({word, formats()});
        word.clear();
    };
    const std::size_t body = html.find("<body");
    for (std::size_t i = body == std::string::npos ? 0 : body; i < html.size();) {
        if (html[i] == '<') {
            flush();
            const std::size_t end = html.find('>', i);
            std::string tag = html.substr(i + 1, end - i - 1);
            i = end + 1;
            const bool closing = !tag.empty() && tag[0] == '/';
            std::string name =
                tag.substr(closing ? 1 : 0, tag.find_first_of(" /", 1) - (closing ? 1 : 0));
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (name == "br") {
                words.push_back({"<br>", {}});
                continue;
            }
            if (name == "p" && !closing)
                words.push_back({"<p>", {}});
            if (closing) {
                for (auto it = open.rbegin(); it != open.rend(); ++it)
                    if (it->first == name) {
                        open.erase(std::next(it).base());
                        break;
                    }
                continue;
            }
            std::string format;
            if (name == "b" || name == "i" || name == "u")
                format = name;
            else if (name == "strike" || name == "s" || name == "del")
                format = "strike";
            else if (name == "font") {
                const std::size_t colour = tag.find("color=\"");
                if (colour != std::string::npos)
                    format = "color=" + tag.substr(colour + 7, 7);
            }
            open.emplace_back(name, format);
            continue;
        }
        if (html[i] == '&') {
            const std::size_t end = html.find(';', i);
            const std::string entity = html.substr(i + 1, end - i - 1);
            static const std::map<std::string, std::string> named = {
                {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"nbsp", " "}};
            if (named.count(entity))
                word += named.at(entity);
            else if (entity.size() > 1 && entity[0] == '#') {
                const bool hex = entity[1] == 'x' || entity[1] == 'X';
                const auto code = static_cast<char32_t>(
                    std::stoul(entity.substr(hex ? 2 : 1), nullptr, hex ? 16 : 10));
                word += Converter::wstr2str(std::wstring(1, static_cast<wchar_t>(code)));
            }
            i = end + 1;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(html[i])))
            flush();
        else
            word += html[i];
        ++i;
    }
    flush();
    return words;
}

} // namespace

// A word processor pastes the copied RTF with its styles: LibreOffice reads it (converted to
// HTML here); the program's own RTF reader gives back the text and the styles it knows.
TEST_F(ClipboardRoundTripTest, WordProcessorsAndOurReaderReadTheRtf) {
    auto t = DocumentRegistry::createText(u"Styled", styledContent,
                                          Document::computeParaStarts(styledContent), project);
    DocumentRegistry::insert(t, -1, project, false);
    const std::vector<std::pair<std::u16string, int>> styled = {{u"bold", STYLE_BOLD},
                                                                {u"italic", STYLE_ITALIC},
                                                                {u"under", STYLE_UNDERLINE},
                                                                {u"struck", STYLE_STRIKETHROUGH},
                                                                {u"emph", STYLE_EMPHASIS}};
    for (const auto& [word, style] : styled)
        t->getStyles().addStyle(
            Range(static_cast<int>(styledContent.find(word)), static_cast<int>(word.size())),
            style);
    auto memory = std::make_unique<MemoryClipboardBackend>();
    MemoryClipboardBackend* backend = memory.get();
    KaClipboard copier(std::move(memory));
    ASSERT_TRUE(copier.copy({sel(t, 0, t->getContentLength())}, notation,
                            SelectionCopyType::WITHOUT_REFERENCE, u"\r\n"));
    const std::string rtf = backend->read()->rtf;
    for (char c : rtf)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80u) << "RTF is 7-bit";

    // Our reader: the same text (it reads a line break as a paragraph break) and the styles
    // it knows (it reads no colours, so emphasis is not among them).
    ka::rtf::KaDocument model;
    ASSERT_TRUE(ka::rtf::parser::parseRtf(rtf, model));
    auto read = std::make_shared<Document>(project);
    KaDocumentUtils::kadocToDoc(model, read);
    kastr expected = styledContent;
    expected[expected.find(u'\n')] = PAR_CHAR;
    EXPECT_EQ(read->getContent(), expected);
    StyleList withoutEmphasis = t->getStyles();
    withoutEmphasis.setStyleRanges(STYLE_EMPHASIS, {});
    EXPECT_EQ(styles(read->getStyles()), styles(withoutEmphasis));

    katest::TempDir dir;
    katest::writeFile(dir / "copy.rtf", rtf);
    ASSERT_EQ(katest::runCommand("command -v soffice").status, 0) << "LibreOffice is needed";
    const auto convert =
        katest::runCommand("cd " + katest::shellQuote(dir.path().string()) +
                           " && soffice -env:UserInstallation=file://" + dir.path().string() +
                           "/profile --headless --convert-to html --outdir . copy.rtf");
    ASSERT_EQ(convert.status, 0) << convert.output;
    const std::string html = katest::readFile(dir / "copy.html");
    ASSERT_FALSE(html.empty()) << convert.output;

    std::string text;
    std::map<std::string, std::set<std::string>> formatOf;
    for (const HtmlWord& w : htmlWords(html)) {
        text += (text.empty() ? "" : " ") + w.text;
        formatOf[w.text] = w.formats;
    }
    EXPECT_NE(text.find("<p> plain bold italic under struck emph after <br> next <p> second \u00e4 "
                        "\u20ac \U0001F600 {braces} back\\slash"),
              std::string::npos)
        << text;
    EXPECT_NE(html.find("\tafter"), std::string::npos) << "the tab stands before \"after\"";
    const std::map<std::string, std::set<std::string>> expectedFormats = {
        {"plain", {}},
        {"bold", {"b"}},
        {"italic", {"i"}},
        {"under", {"u"}},
        {"struck", {"strike"}},
        {"emph", {"color=#0080c0"}},
        {"second", {"color=#000000"}}};
    for (const auto& [word, formats] : expectedFormats) {
        SCOPED_TRACE(word);
        EXPECT_EQ(formatOf[word], formats);
    }
}
