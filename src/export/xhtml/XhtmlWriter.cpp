/*
 * Renders a text with its codings, comments, memos and the project's code system as one XHTML page
 * held in a string. The constructor numbers the colours and gives each code a style, from which
 * the style sheet, the underlines, the links and the code list all draw, so that their class names
 * and ids agree. For each document buildPositionTagMap gathers the tags due at each position, and
 * buildDocument walks them with a stack of open spans to keep the elements nested. Memos on a
 * comment are written by calling buildDocument again from inside the walk.
 */
#include "export/xhtml/XhtmlWriter.h"

#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/Memoable.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/Paragraph.h"
#include "data/PassageComparator.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/StyledPassage.h"
#include "data/Text.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/AIColours.h"
#include "utils/Converter.h"
#include "utils/Markers.h"
#include "utils/PrefIds.h"
#include "utils/Timestamp.h"
#include "utils/Utf16.h"

#include <algorithm>
#include <stack>

using namespace corecolours;

namespace {

using PassagePtr = std::shared_ptr<Passage>;
/// An open span: its underline line (1 to 6, -1 for a coding without a free line, 0 for the
/// others) and its passage.
using SpanRecord = std::pair<int, PassagePtr>;

// The search goes on behind the inserted text, so a replacement that contains the pattern, such as
// an ampersand becoming its entity, is not replaced again. The pattern must not be empty: it would
// be found at each step and the loop would not end.
void replaceAll(std::string& text, const std::string& what, const std::string& by) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + by.size()))
        text.replace(at, what.size(), by);
}

// Selector and declarations go out unchanged, so each declaration brings its own semicolon. An
// empty list gives an empty rule.
std::string rule(const std::string& selector, std::initializer_list<std::string> declarations) {
    std::string out = selector + " {\n";
    for (const std::string& declaration : declarations)
        out += "   " + declaration + "\n";
    out += "}\n\n";
    return out;
}

/// A label for the script's single-quoted string inside a double-quoted attribute: the string's
/// own escapes first, then the attribute's.
std::string scriptArgument(const std::string& label) {
    // Two readers undo this in turn: the browser resolves the entities of the attribute, then the
    // script resolves the backslashes. An apostrophe therefore leaves here as backslash and
    // apostrophe, a double quote as its entity.
    std::string out;
    for (const char c : label) {
        if (c == '\\' || c == '\'')
            out += '\\';
        out += c;
    }
    // The ampersand has to go first; later it would also hit the ampersands of the entities
    // written by the other three replacements.
    replaceAll(out, "&", "&amp;");
    replaceAll(out, "<", "&lt;");
    replaceAll(out, ">", "&gt;");
    replaceAll(out, "\"", "&quot;");
    return out;
}

/// The UI text of the key with what XML forbids left out, unescaped.
std::string plainUiText(const char* key) {
    return Converter::kastr2str(
        XhtmlWriter::withoutForbiddenCharacters(Converter::wxstr2kastr(uiText(key))));
}

// The button starts with the hide label, because the page opens with the elements visible. The
// display argument is the value the script sets when it shows the elements again, so it has to
// suit their kind: inline for code links, block for memos.
std::string toggleButton(const char* id, const char* clazz, const char* display,
                         const char* showKey, const char* hideKey) {
    const std::string show = plainUiText(showKey);
    const std::string hide = plainUiText(hideKey);
    std::string hideContent = hide;
    replaceAll(hideContent, "&", "&amp;");
    replaceAll(hideContent, "<", "&lt;");
    replaceAll(hideContent, ">", "&gt;");
    return std::string("<a id=\"") + id + "\" href=\"#\" onclick=\"toggle_class_visibility('" +
           clazz + "', '" + display + "', '" + id + "', '" + scriptArgument(show) + "', '" +
           scriptArgument(hide) + "');\">" + hideContent + "</a>\n";
}

bool isCoding(const Passage& p) {
    return p.matchesType(typeBits(PassageType::Coding));
}
bool isComment(const Passage& p) {
    return p.matchesType(typeBits(PassageType::Comment));
}
bool isParagraph(const Passage& p) {
    return p.matchesType(typeBits(PassageType::Paragraph));
}

/// The owner of the memo as a document kind, when it still exists.
std::shared_ptr<Memoable> ownerOf(const Memo& memo) {
    return memo.getOwner().lock();
}

} // namespace

XhtmlWriter::XhtmlWriter(std::shared_ptr<Project> project) : project_(std::move(project)) {
    populateMaps();
}

void XhtmlWriter::populateMaps() {
    if (!project_)
        return;
    // Codes with the same colour string share a number, and numbers start at 1: codes coloured
    // red, blue, red get 1, 2, 1. The size is read before the new entry goes in, hence the plus
    // one.
    for (const std::shared_ptr<Code>& code : project_->getCodes()) {
        if (!code)
            continue;
        const kastr colour = Converter::str2kastr(code->getColourString());
        auto found = colourNumbers_.find(colour);
        if (found == colourNumbers_.end())
            found =
                colourNumbers_.emplace(colour, static_cast<int>(colourNumbers_.size()) + 1).first;
        const std::vector<int> coordinate = code->getCoordinate();
        // A code without a coordinate gets the default style, although its colour has been
        // numbered all the same.
        codeStyles_[code] = coordinate.empty() ? CodeStyle() : CodeStyle(found->second, coordinate);
    }
}

// Indexing adds a default style for a code that populateMaps did not see, a null one included, so
// the lookup does not fail but may change the map. This is why the methods that reach it are not
// const.
const CodeStyle& XhtmlWriter::styleOf(const std::shared_ptr<Code>& code) {
    return codeStyles_[code];
}

// C++ does not fix the order in which these four calls run. That does no harm, since only the body
// changes members (the memo block count and perhaps codeStyles_) and the other three parts read
// neither.
std::string XhtmlWriter::write(const std::shared_ptr<Text>& text) {
    return buildHtmlIntro() + buildHtmlHead() + buildHtmlBody(text) + buildHtmlOuttro();
}

// --- frame ---------------------------------------------------------------------------------------

std::string XhtmlWriter::buildHtmlIntro() const {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
           "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n";
}

std::string XhtmlWriter::buildHtmlHead() const {
    // The text goes into a double-quoted attribute, so the quote is escaped along with the markup
    // characters.
    std::string description = plainUiText("EXPORT_XHTML_DESCRIPTION");
    replaceAll(description, "&", "&amp;");
    replaceAll(description, "<", "&lt;");
    replaceAll(description, ">", "&gt;");
    replaceAll(description, "\"", "&quot;");
    return "<head>\n"
           "<title>ka Text-Export</title>\n"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\n"
           "<meta name=\"description\" content=\"" +
           description + "\"/>\n" + buildScriptPart() + buildStylePart() + "</head>\n";
}

std::string XhtmlWriter::buildHtmlOuttro() const {
    return "</html>\n";
}

// The script looks at the inline display value, which is empty on a freshly loaded page and so
// counts as visible: the first click hides. If even one element of the class is visible, all are
// hidden; only when none is are all shown. The button then names the opposite action.
std::string XhtmlWriter::buildScriptPart() const {
    return "<script type=\"text/javascript\">\n"
           "<!--\n"
           "function toggle_class_visibility(clazz, style, buttonId, showText, hideText) {\n"
           "var nodes = document.getElementsByClassName(clazz);\n"
           "var visible = false;\n"
           "for (var i = 0; i < nodes.length; i++) {\n"
           "if(nodes[i].style.display != 'none') { visible = true; break; }\n"
           "}\n"
           "for (var i = 0; i < nodes.length; i++) {\n"
           "var mynode = nodes[i];\n"
           "if(visible)\n"
           "mynode.style.display = 'none';\n"
           "else\n"
           "mynode.style.display = style;\n"
           "}\n"
           "var button = document.getElementById(buttonId);\n"
           "if(button) { button.innerHTML = visible ? showText : hideText; }\n"
           "}\n"
           "-->\n"
           "</script>\n";
}

std::string XhtmlWriter::buildStylePart() const {
    // Without a preference manager the proportional font is used.
    const bool mono = mainPrefs && mainPrefs->GetPrefInt(PREFID_TEXT_AS_MONO) == 1;
    const std::string font = mono ? "font-family: \"Courier New\", DejaVu Sans Mono;"
                                  : "font-family: \"Helvetica\", \"Arial\", sans-serif;";
    // Puts an invisible block of 60px above a jump target and pulls it back by the same amount, so
    // that a code reached through its link is not covered by the fixed button bar.
    std::string out = "<style type=\"text/css\">\n"
                      ":target:before { content: \"\"; display:block; height: 60px; margin: "
                      "-60px 0 0; }\n\n";
    out += "@media print {\n";
    out += rule("body", {"color-adjust: exact;", "-webkit-print-color-adjust: exact;"});
    out += rule(".no-print, .no-print *", {"display: none !important;"});
    // The general rule for the same selector comes later in the sheet and would win with its 60px;
    // the important mark keeps the margin at zero in print.
    out += rule("#Text", {"margin-top: 0px !important;"});
    out += "}\n\n";
    out += rule("body",
                {font, "min-width: 700px;", "width: 700px;", "margin: auto;", "overflow-y: auto;"});
    out += rule("#ToggleButtons", {"position:fixed;", "top:10px;", "width:700px;", "color:white;"});
    out += rule("#ToggleButtons a",
                {"background-color:#5E5E5E;", "box-sizing:border-box;", "padding:12px 3px;",
                 "font-size:16px;", "width:335px;", "text-align:center;"});
    out += rule("#ToggleButtons a:hover", {"background-color:#2F3235;"});
    out += rule("#ToggleButtons a#tgl_code_refs", {"float:left;"});
    out += rule("#ToggleButtons a#tgl_memos", {"float:right;"});
    out += rule("#Text", {"background-color: #FFFFFF;", "margin-top: 60px;"});
    out += rule("#Text p",
                {"line-height: 235%;", "padding-bottom: 0.5em;", "margin: 0;", "font-size: 16px;"});
    out += rule("#Text > p", {"padding-left: 4em;", "white-space: pre-wrap;"});
    out += rule(".memo",
                {"font-size: 14px;", "line-height: 235%;", "padding: 0em 0.5em;",
                 "padding-bottom: 0.5em;", "margin: 0;", "background-color: rgb(255, 252, 206);",
                 "margin-top: 1em;", "margin-right: 1em;", "margin-left: 9%;", "display: block;",
                 "white-space: pre-wrap;"});
    out += rule(".memo.ai-memo", {"background-color: " + asCssRgb(AI_SHORT_IMPULS_BG_CLR) + ";"});
    out += rule(".memo-source",
                {"display: block;", "color: #777777;", "font-size: 13px;", "line-height: 160%;",
                 "text-align: right;", "margin-left: 9%;", "margin-right: 1em;"});
    // Every memo block of the text carries the class; the first also keeps the id.
    out += rule("#Comment, .text-comment",
                {"display: block;", "max-width: 800px;", "min-height: 100px;",
                 "background-color: rgb(255, 252, 206);", "margin-bottom: 1em;"});
    out += rule("#Comment p, .text-comment p",
                {"line-height: 235%;", "padding: 0.5em 1em 0;", "margin: 0;"});
    out += rule("#Codesystem", {"background-color: #DEE7EE;", "margin-bottom: 1em;"});
    out += rule("#Codesystem p", {"line-height: 150%;", "padding: 0.5em;", "margin: 0;"});
    out += rule(".code-item", {});
    out += rule(".code-item > p", {});
    out += rule(".code-id", {"float: left;", "text-align: right;"});
    out += rule(".code-name", {});
    out += rule(".color-box", {"vertical-align: top;", "float: left;", "width: 1em;",
                               "height: 1em;", "margin: 2px 0.5em 0 0.3em;", "border-width: 2px;",
                               "border-style: solid;", "border-color: #FFFFFF;"});
    out += rule(
        "h2", {"padding: 0.5em;", "padding-bottom: 0;", "margin-top: 0.2em;", "margin-bottom: 0;"});
    out += rule(".para-item",
                {"font-family: \"Source Code Pro\", \"Courier New\", Courier, monospace;",
                 "float: left;", "width: 3em;"});
    out += rule(".para-item > p", {"float: right;"});
    // The number column widens with depth to leave room for longer coordinates: level 0 gets 8em,
    // level 3 gets 14em and level 7, the last one with a rule, 22em.
    for (int level = 0; level < 8; ++level)
        out += rule(".indent-level" + std::to_string(level) + " .code-id",
                    {"min-width: " + std::to_string(8 + 2 * level) + "em;"});
    out += rule(".encoded", {"vertical-align: super;", "font-size: smaller;"});
    out += rule(".memorized", {"background-color: #EEEEEE;"});
    out +=
        rule(".memorized.ai-comment", {"background-color: " + asCssRgb(AI_COMMENT_BG_CLR) + ";"});
    out += "/* style definitions for border underlines */\n";
    out += rule(".bul1, .bul2, .bul3, .bul4, .bul5, .bul6",
                {"border-bottom-style: solid;", "border-bottom-width: 3px;"});
    for (int line = 1; line <= 6; ++line)
        out += rule(".bul" + std::to_string(line),
                    {"padding-bottom: " + std::to_string(3 * (line - 1)) + "px;"});
    out += "/* style definitions for border underlines in memos */\n";
    out += rule(".memo .bul1, .memo .bul2, .memo .bul3, .memo .bul4, .memo .bul5, .memo .bul6",
                {"border-bottom-style: solid;", "border-bottom-width: 2px;"});
    for (int line = 1; line <= 6; ++line)
        out += rule(".memo .bul" + std::to_string(line),
                    {"padding-bottom: " + std::to_string(2 * (line - 1)) + "px;"});
    out += rule(":link, :visited", {"color: inherit;", "text-decoration: none;"});
    out += buildColorStyles();
    // Comes after the other memo rules on purpose of order: rules of equal weight are settled by
    // position, and this part holds the reset of weight and slant for memos.
    out += buildStyleStyles();
    out += "</style>\n";
    return out;
}

std::string XhtmlWriter::buildColorStyles() const {
    std::string borders = "/* color definitions for border colors*/\n";
    std::string texts = "/* color definitions for text colors*/\n";
    std::string backgrounds = "/* color definitions for background colors*/\n";
    // One number yields three classes: a coding's underline uses the border one, its link the text
    // one and the box in the code list the background one. The map runs by colour, not by number,
    // which is harmless as no two rules share a selector.
    for (const auto& [colourText, number] : colourNumbers_) {
        const std::string colour = Converter::kastr2str(withoutForbiddenCharacters(colourText));
        const std::string n = std::to_string(number);
        borders += rule(".bc" + n, {"border-color: " + colour + ";"});
        texts += rule(".tc" + n, {"color: " + colour + ";"});
        backgrounds += rule(".bgc" + n, {"background-color: " + colour + ";"});
    }
    return borders + texts + backgrounds;
}

// Underlining is drawn as a background image, which leaves the bottom border to the codings. The
// memo rule at the end stops a memo written inside a bold or italic span from inheriting that
// look.
std::string XhtmlWriter::buildStyleStyles() const {
    return rule("span.bold", {"font-weight: bold;"}) +
           rule("span.italic", {"font-style: italic;"}) +
           rule("span.underline", {"background-image: linear-gradient(#fff 50%, #000 50%);",
                                   "background-repeat: repeat-x;", "background-size: 1px 2px;",
                                   "background-position: left bottom"}) +
           rule("span.strikethrough", {"text-decoration: line-through;"}) +
           rule(".memo", {"font-weight: normal;", "font-style: normal;"});
}

std::string XhtmlWriter::buildStyleIntro(const std::shared_ptr<StyledPassage>& run) const {
    // The style is a set of bits, and the names are joined in table order: 5 is 1 plus 4 and gives
    // the classes bold and underline. A null run or a style of 0 still gives a span, with an empty
    // class, so that the closing tag written for it has a partner.
    static const std::pair<int, const char*> NAMES[] = {
        {1, "bold"}, {2, "italic"}, {4, "underline"}, {8, "strikethrough"}, {16, "emphase"}};
    std::string classes;
    const int style = run ? run->getStyle() : 0;
    for (const auto& [bit, name] : NAMES) {
        if ((style & bit) == 0)
            continue;
        if (!classes.empty())
            classes += ' ';
        classes += name;
    }
    return "<span class=\"" + classes + "\">";
}

kastr XhtmlWriter::withoutForbiddenCharacters(const kastr& text) {
    kastr out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        // A high surrogate is copied only together with the low one behind it, and the index then
        // steps over both. Before an ordinary letter it is dropped alone, and the letter is
        // examined in the next round.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                out += c;
                out += text[++i];
            }
            continue;
        }
        // A low half that belongs to a pair was consumed above, so one met here stands alone.
        if (c >= 0xDC00 && c <= 0xDFFF)
            continue;
        // Of the control characters below the space, XML 1.0 allows only tab, line feed and
        // carriage return.
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            continue;
        if (c == 0xFFFE || c == 0xFFFF)
            continue;
        out += c;
    }
    return out;
}

// Gives element content, not attribute values: double quotes pass unchanged, so a caller who
// writes into an attribute must escape them as buildSingleCodeLink does. Working on single bytes
// is fine because the three markup characters are ASCII and do not occur inside a longer UTF-8
// sequence.
std::string XhtmlWriter::asXhtmlString(const kastr& text) {
    const std::string utf8 = Converter::kastr2str(withoutForbiddenCharacters(text));
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 8);
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        // The paragraph separator U+2029: E2 80 A9.
        if (c == '\xE2' && i + 2 < utf8.size() && utf8[i + 1] == '\x80' && utf8[i + 2] == '\xA9') {
            // Together with the loop's own step this passes over all three bytes. The separator
            // needs no output, since paragraphs are expressed by elements.
            i += 2;
            continue;
        }
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

std::string XhtmlWriter::getPrefAsXhtml(const std::string& key) {
    return asXhtmlString(Converter::wxstr2kastr(uiText(wxString::FromUTF8(key))));
}

std::string asCssRgb(const CoreColour& colour) {
    return "rgb(" + std::to_string(colour.red()) + ", " + std::to_string(colour.green()) + ", " +
           std::to_string(colour.blue()) + ")";
}

// --- body ----------------------------------------------------------------------------------------

std::string XhtmlWriter::buildHtmlBody(const std::shared_ptr<Text>& text) {
    // The count belongs to one page; without the reset a second page from the same writer would
    // not begin with the id Comment.
    textMemoBlocks_ = 0;
    std::string out = "<body>\n<div class=\"no-print\" id=\"ToggleButtons\">\n";
    // The class names must be those that buildCodeLinks and buildCommentMemoIntro write. Memos on
    // the text itself carry another class and are not affected by the memo button.
    out += toggleButton("tgl_code_refs", "encoded", "inline", "EXPORT_XHTML_SHOW_CODE_LINKS",
                        "EXPORT_XHTML_HIDE_CODE_LINKS");
    out += toggleButton("tgl_memos", "memo", "block", "EXPORT_XHTML_SHOW_MEMOS",
                        "EXPORT_XHTML_HIDE_MEMOS");
    out += "</div>\n";
    // Without a text the page still gets its buttons and the code list. The memos fetched here are
    // those on the text as a whole; memos on comments are written inside the text, where the
    // comment ends.
    if (text) {
        out += buildDocument(text);
        for (const std::shared_ptr<Memo>& memo : text->getMemos(Memoable::memosAndImpulses()))
            out += buildDocument(memo);
    }
    out += buildCodeSystem();
    out += "</body>\n";
    return out;
}

bool XhtmlWriter::isRenderableRegistryPassage(const Passage& passage) {
    return isCoding(passage) || isComment(passage);
}

// Empty means no length at all, or a single paragraph mark. A one-character paragraph whose
// document is missing or whose start lies outside the content counts as not empty, which also
// keeps the index within bounds.
bool XhtmlWriter::isParaEmpty(const Paragraph& paragraph) {
    const int length = paragraph.getLength();
    if (length == 0)
        return true;
    if (length != 1)
        return false;
    const auto& document = paragraph.getDocument();
    const int start = paragraph.getStart();
    return document && start >= 0 && start < document->getContentLength() &&
           document->getContent()[static_cast<std::size_t>(start)] == PAR_CHAR;
}

// Collects, per position, the tags to write there in the order they must be written: closing ones
// first, innermost before outermost, then opening ones, outermost first. buildDocument relies on
// this order for its nesting. Codings and comments come from the registry, style runs and
// paragraphs are built from the document.
XhtmlWriter::PositionTagMap
XhtmlWriter::buildPositionTagMap(const std::shared_ptr<Document>& document) const {
    PositionTagMap map;
    if (!document)
        return map;
    std::vector<PassagePtr> passages = PassageRegistry::getPassages(
        document.get(), Range(0, document->getContentLength()),
        TypeFilter<PassageType>::of(typeBits(PassageType::Coding, PassageType::Comment)));
    std::erase_if(passages,
                  [](const PassagePtr& p) { return !p || !isRenderableRegistryPassage(*p); });
    for (const auto& run : StyledPassage::createStyledPassages(document))
        passages.push_back(run);
    std::stable_sort(passages.begin(), passages.end(), PassageComparator());
    // The page is cut into pieces at the passages' borders: a border inside a surrogate pair
    // moves to the pair's edge, so that the character is written whole (its two lone halves
    // would be left out). Passages whose borders moved are placed again by their new ranges;
    // with no border moved this keeps the order as it is.
    std::vector<std::pair<PassagePtr, Range>> placed;
    placed.reserve(passages.size());
    for (const auto& p : passages) {
        const auto [start, end] =
            Utf16::wholeCharacterBorders(document->getContent(), p->getStart(), p->getEnd());
        placed.emplace_back(p, Range(start, end - start));
    }
    // The longer of two passages with one start goes first and so becomes the outer span: 0 to 10
    // opens before 0 to 4. Passages with equal ranges keep the order of the first sort, which is
    // why the sort is stable.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        if (a.second.getStart() != b.second.getStart())
            return a.second.getStart() < b.second.getStart();
        return a.second.getLength() > b.second.getLength();
    });

    std::vector<std::pair<PassagePtr, Range>> all;
    const bool isText = std::dynamic_pointer_cast<Text>(document) != nullptr;
    // Paragraphs are put before all other passages, so they open first and close last at a shared
    // position. A text's empty paragraphs are left out and thus get no number; a memo keeps its
    // empty ones, because each counts towards its line breaks.
    for (const auto& paragraph : DocumentRegistry::buildParagraphList(document))
        if (paragraph && !(isText && isParaEmpty(*paragraph)))
            all.emplace_back(paragraph, paragraph->getRange());
    all.insert(all.end(), placed.begin(), placed.end());

    for (const auto& [p, range] : all) {
        // Closing entries go to the front of the list, so a passage without length would be closed
        // before it was opened and its span left over.
        if (range.getStart() >= range.getEnd())
            continue;
        map[range.getStart()].emplace_back(p, true);
        TagList& closing = map[range.getEnd()];
        // Inserting at the front reverses the opening order. With A from 0 to 10 and B from 5 to
        // 10, A's closing entry goes in first and B's in front of it, so B closes before A.
        closing.insert(closing.begin(), TagEntry(p, false));
    }
    return map;
}

// Gives the lowest free underline line; index 0 of the table is not used. A seventh coding open at
// once gets -1: it still has its span and its link, but no rule matches its line class, so it
// shows no underline.
int XhtmlWriter::getFreeLine(const LineTable& lines) {
    for (int line = 1; line <= 6; ++line)
        if (!lines[static_cast<std::size_t>(line)])
            return line;
    return -1;
}

// Searches from the back for the last closing entry of a coding and tells whether it is this one;
// openings and other kinds are passed over. If A and B close at one position in that order, only B
// gives true, so the links of both are written once, together.
bool XhtmlWriter::isLastCoding(const std::shared_ptr<Coding>& coding, const TagList& entries) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->first.get() == coding.get())
            return true;
        if (!it->second && it->first && isCoding(*it->first))
            return false;
    }
    return false;
}

// The positions are collected first, while an index in the piece plus start still equals the
// position in the document. Replacing from the back keeps the earlier indices right: with marks at
// 2 and 7, the longer text put in at 7 does not move the one at 2.
void XhtmlWriter::replaceTimestamps(kastr& piece, const Text& text, int start) {
    std::vector<std::pair<std::size_t, kastr>> replacements;
    for (std::size_t i = 0; i < piece.size(); ++i)
        if (piece[i] == TS_CHAR)
            replacements.emplace_back(
                i, text.toDisplayTimestamp(text.getTimeStampOn(start + static_cast<int>(i)))
                       .getKaString());
    for (auto it = replacements.rbegin(); it != replacements.rend(); ++it)
        piece.replace(it->first, 1, it->second);
}

std::string XhtmlWriter::buildDocument(const std::shared_ptr<Document>& document) {
    if (!document)
        return {};
    const PositionTagMap map = buildPositionTagMap(document);
    const auto memo = std::dynamic_pointer_cast<Memo>(document);
    const auto text = std::dynamic_pointer_cast<Text>(document);
    // Block mode means a div with paragraph elements, for the text and for memos on it. Other
    // memos stand inside a paragraph of the text, where XHTML allows no block elements, so they
    // are built from spans and line breaks.
    bool blockMode = true;
    bool resolveMarkers = true;
    // A memo whose owner is gone gets no intro, so nothing closes it either.
    bool framed = true;
    if (memo) {
        const auto owner = ownerOf(*memo);
        blockMode = owner && std::dynamic_pointer_cast<Text>(owner) != nullptr;
        // Time and person marks are resolved for the text only; a memo's characters go straight to
        // the escaping.
        resolveMarkers = false;
        framed = owner != nullptr;
    }

    std::string out = buildDocumentIntro(document);
    // The innermost open span is at the back of open. At a paragraph end the spans move to reopen,
    // which holds them in reverse, and return with the next paragraph. All of this is local, so a
    // memo written in the middle of the walk has its own stack and its own underline lines.
    std::vector<SpanRecord> open;
    std::vector<SpanRecord> reopen;
    LineTable lines{};
    int paragraphs = 0;
    int last = 0;

    auto startTag = [&](const SpanRecord& record) {
        const Passage& p = *record.second;
        if (isCoding(p)) {
            const auto& coding = static_cast<const Coding&>(p);
            return "<span class=\"bul" + std::to_string(record.first) + " " +
                   styleOf(coding.getCode()).getBorderStyle() + "\">";
        }
        if (isComment(p))
            return std::string(dynamic_cast<const AIComment*>(&p) != nullptr
                                   ? "<span class=\"memorized ai-comment\">"
                                   : "<span class=\"memorized\">");
        return buildStyleIntro(std::dynamic_pointer_cast<StyledPassage>(record.second));
    };
    // Opens the records again, the bottom of the stack (the outermost span) first.
    auto reopenStep = [&](std::vector<SpanRecord>& stack) {
        // If A, B, C were open, closing them stored C, B, A. Taking from the back opens A first
        // and leaves open as A, B, C again.
        while (!stack.empty()) {
            open.push_back(stack.back());
            out += startTag(stack.back());
            stack.pop_back();
        }
    };
    // Values of 0 and -1 stand for spans that hold no line, so there is nothing to release for
    // them.
    auto freeLine = [&](int line) {
        if (line >= 1 && line <= 6)
            lines[static_cast<std::size_t>(line)] = false;
    };

    std::vector<std::shared_ptr<Coding>> closedCodings;
    std::vector<std::shared_ptr<Comment>> pendingComments;
    // Memos are held back until the closing tags at a position are done, and written at the latest
    // before the paragraph closes, so that they stay within it. Emptying the list keeps the second
    // call at the same position from writing them twice.
    auto writePending = [&] {
        for (const auto& comment : pendingComments)
            out += buildCommentDocuments(comment);
        pendingComments.clear();
    };

    for (const auto& [position, entries] : map) {
        closedCodings.clear();
        pendingComments.clear();
        // The content up to this position goes out before the tags that belong to the position.
        // This needs the map to be walked by rising position, and each border falls between two
        // pieces: borders at 0, 4 and 10 give the pieces 0 to 4 and 4 to 10.
        if (position > last) {
            kastr piece = document->getSubcontent(last, position - last);
            if (resolveMarkers) {
                if (text && piece.find(TS_CHAR) != kastr::npos)
                    replaceTimestamps(piece, *text, last);
                if (piece.find(PERSON_CHAR) != kastr::npos)
                    Document::replacePersonChars(piece, *document, last);
            }
            out += asXhtmlString(piece);
            last = position;
        }
        for (const auto& [passage, opening] : entries) {
            if (opening) {
                // The paragraph element has to be open before the waiting spans return, as they
                // must lie inside it. The number counts the paragraphs that made it into the map.
                if (isParagraph(*passage)) {
                    ++paragraphs;
                    out += buildParaIntro(document, paragraphs);
                    reopenStep(reopen);
                } else if (isCoding(*passage)) {
                    // The line is chosen once, at the opening, and travels with the record through
                    // every closing and reopening. The underline therefore keeps its height across
                    // paragraphs, and the line stays taken until the coding really ends.
                    const int line = getFreeLine(lines);
                    if (line > 0)
                        lines[static_cast<std::size_t>(line)] = true;
                    open.emplace_back(line, passage);
                    out += startTag(open.back());
                } else {
                    open.emplace_back(0, passage);
                    out += startTag(open.back());
                }
                continue;
            }
            // A span may not reach across the end of a paragraph element, so all open ones are
            // closed here and kept for the next paragraph. Their underline lines are not released.
            if (isParagraph(*passage)) {
                writePending();
                while (!open.empty()) {
                    reopen.push_back(open.back());
                    open.pop_back();
                    out += "</span>";
                }
                // Has to agree with buildParaIntro, which opens a paragraph element under the same
                // condition and otherwise writes at most a line break.
                if (blockMode)
                    out += "</p>\n";
                continue;
            }
            // Close down to the passage, keeping what lay above it.
            std::vector<SpanRecord> above;
            bool met = false;
            // Overlapping passages need not nest, tags must. With A, B, C open and B ending, C and
            // B are closed, B's line is released and C is opened again further down, which leaves
            // A and C.
            while (!open.empty()) {
                SpanRecord record = open.back();
                open.pop_back();
                out += "</span>";
                if (record.second == passage) {
                    freeLine(record.first);
                    met = true;
                    break;
                }
                above.push_back(record);
            }
            // Happens for a passage that ends between two written paragraphs, for example within
            // an empty one that the map leaves out. Its closing tag was written at the paragraph
            // end, so only the record and the line have to go.
            if (!met) {
                // Closed at a paragraph end and waiting to be opened again: it just goes.
                const auto found =
                    std::find_if(reopen.rbegin(), reopen.rend(),
                                 [&](const SpanRecord& r) { return r.second == passage; });
                if (found != reopen.rend()) {
                    freeLine(found->first);
                    // A reverse iterator's base points one element behind the one it names, so the
                    // next one's base is the element to erase.
                    reopen.erase(std::next(found).base());
                }
            }
            bool lastCoding = false;
            if (isCoding(*passage)) {
                auto coding = std::static_pointer_cast<Coding>(passage);
                closedCodings.push_back(coding);
                lastCoding = isLastCoding(coding, entries);
            }
            if (isComment(*passage))
                pendingComments.push_back(std::dynamic_pointer_cast<Comment>(passage));
            // Comes before the links, so that these are placed within the spans that continue past
            // this position.
            reopenStep(above);
            if (reopen.empty() && lastCoding && !closedCodings.empty()) {
                // Codings close from the inside out, so turning the list round names the outer one
                // first: with A from 0 to 10 and B from 5 to 10 the links read A, B.
                std::reverse(closedCodings.begin(), closedCodings.end());
                out += buildCodeLinks(closedCodings);
                closedCodings.clear();
            }
        }
        writePending();
    }
    // Written before the frame is closed, so the label belongs to the memo's own element and is
    // hidden along with it.
    if (memo)
        out += buildAIImpulsSourceLabel(memo);
    if (framed)
        out += blockMode ? "</div>" : "</span>";
    return out;
}

// The intro leaves its element open and buildDocument closes it at the end. The choice made from
// the memo's owner must match the block mode there, or a div would be closed as a span.
std::string XhtmlWriter::buildDocumentIntro(const std::shared_ptr<Document>& document) {
    if (const auto text = std::dynamic_pointer_cast<Text>(document))
        return buildTextIntro(*text);
    if (const auto memo = std::dynamic_pointer_cast<Memo>(document))
        return buildMemoIntro(memo);
    return {};
}

std::string XhtmlWriter::buildTextIntro(const Text& text) const {
    return "<div id=\"Text\">\n<h2>" + asXhtmlString(text.getTitle()) + "</h2>\n";
}

std::string XhtmlWriter::buildMemoIntro(const std::shared_ptr<Memo>& memo) {
    const auto owner = ownerOf(*memo);
    if (!owner)
        return {};
    if (std::dynamic_pointer_cast<Text>(owner))
        return buildTextMemoIntro();
    return buildCommentMemoIntro(*memo);
}

std::string XhtmlWriter::buildTextMemoIntro() {
    // One id per block: the first keeps "Comment", later ones are numbered.
    ++textMemoBlocks_;
    const std::string id =
        textMemoBlocks_ == 1 ? "Comment" : "Comment-" + std::to_string(textMemoBlocks_);
    return "<div id=\"" + id + "\" class=\"text-comment\">\n<h2>" + getPrefAsXhtml("TEXT_COMMENT") +
           "</h2>\n";
}

std::string XhtmlWriter::buildCommentMemoIntro(const Memo& memo) const {
    return dynamic_cast<const AIImpuls*>(&memo) != nullptr ? "<span class=\"memo ai-memo\">"
                                                           : "<span class=\"memo\">";
}

std::string XhtmlWriter::buildParaIntro(const std::shared_ptr<Document>& document,
                                        int number) const {
    if (std::dynamic_pointer_cast<Text>(document))
        return "<div class=\"para-item\"><p>" + std::to_string(number) + "</p></div>\n<p>";
    if (const auto memo = std::dynamic_pointer_cast<Memo>(document)) {
        const auto owner = ownerOf(*memo);
        if (!owner)
            return {};
        if (std::dynamic_pointer_cast<Text>(owner))
            return "<p>";
        // The break stands between paragraphs, not before the first: a memo of three paragraphs
        // gets two breaks.
        return number > 1 ? "<br/>" : "";
    }
    return {};
}

// Each memo runs through buildDocument again, so a memo that carries comments itself has their
// memos nested inside it in the same way.
std::string XhtmlWriter::buildCommentDocuments(const std::shared_ptr<Comment>& comment) {
    std::string out;
    if (!comment)
        return out;
    for (const std::shared_ptr<Memo>& memo : comment->getMemos(Memoable::memosAndImpulses()))
        out += buildDocument(memo);
    return out;
}

std::string XhtmlWriter::buildAIImpulsSourceLabel(const std::shared_ptr<Memo>& memo) const {
    // Only an AI impulse attached to an AI comment gets a label; any other memo, or one whose
    // owner has gone, gives an empty string.
    if (!memo || dynamic_cast<const AIImpuls*>(memo.get()) == nullptr)
        return {};
    const auto owner = ownerOf(*memo);
    if (!owner || dynamic_cast<const AIComment*>(owner.get()) == nullptr)
        return {};
    for (const auto& range : PassageRegistry::getMetaInfoRanges(memo.get())) {
        if (!range)
            continue;
        const auto info = std::dynamic_pointer_cast<AIMetaInfo>(range->getMetaInfo());
        if (!info)
            continue;
        // The name with the model in brackets, or whichever of the two is there: name N and model
        // M give N (M), an empty name gives M alone. If both are empty the next range is tried, so
        // the first range with something to say decides.
        std::string label = info->getName();
        if (!info->getModel().empty())
            label = label.empty() ? info->getModel() : label + " (" + info->getModel() + ")";
        if (!label.empty())
            return "<span class=\"memo-source\">" + asXhtmlString(Converter::str2kastr(label)) +
                   "</span>";
    }
    return {};
}

std::string XhtmlWriter::buildCodeLinks(const std::vector<std::shared_ptr<Coding>>& codings) {
    std::string out = "<span class=\"encoded\">";
    for (std::size_t i = 0; i < codings.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += buildSingleCodeLink(codings[i]);
    }
    out += "</span>";
    return out;
}

std::string XhtmlWriter::buildSingleCodeLink(const std::shared_ptr<Coding>& coding) {
    const std::shared_ptr<Code> code = coding ? coding->getCode() : nullptr;
    // A coding without a code falls back to the default style and an empty title. The link target
    // comes from the same style that buildCodeEntry uses for the id, which is what makes the jump
    // work.
    const CodeStyle style = styleOf(code);
    std::string title = code ? asXhtmlString(code->getName()) : std::string();
    // asXhtmlString leaves double quotes alone, and one in a code's name would end the title
    // attribute early.
    replaceAll(title, "\"", "&quot;");
    return "<span class=\"" + style.getTextStyle() + "\"><a href=\"#" + style.getCodeId() +
           "\" title=\"" + title + "\">" + style.getCoordinate() + "</a></span>";
}

std::string XhtmlWriter::buildCodeSystem() {
    std::string out = "<div id=\"Codesystem\">\n<h2>" + getPrefAsXhtml("CODESYSTEM") + "</h2>\n";
    // Lists each code of the project in the project's order, whether or not the text uses it, so a
    // link to one of these codes finds its entry.
    if (project_)
        for (const std::shared_ptr<Code>& code : project_->getCodes())
            if (code)
                out += buildCodeEntry(code);
    out += "</div>\n";
    return out;
}

std::string XhtmlWriter::buildCodeEntry(const std::shared_ptr<Code>& code) {
    const CodeStyle style = styleOf(code);
    std::string dotted = style.getCoordinate();
    // Only the visible number is changed, 1-2-3 showing as 1.2.3; the id keeps the form the links
    // refer to.
    std::replace(dotted.begin(), dotted.end(), '-', '.');
    return "<div id=\"" + style.getCodeId() + "\" class=\"code-item " + style.getIndentStyle() +
           "\"><p>\n<span class=\"code-id\">" + dotted + "</span>\n<span class=\"color-box " +
           style.getBackgroundStyle() + "\"></span>\n<span class=\"code-name\">" +
           asXhtmlString(code->getName()) + "</span>\n</p>\n</div>\n";
}
