#pragma once

#include "files/CodeStyle.h"
#include "utils/CoreColour.h"
#include "utils/kastr.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Code;
class Coding;
class Comment;
class Document;
class Memo;
class Paragraph;
class Passage;
class Project;
class StyledPassage;
class Text;

/// The print view page of one text: a self-contained XHTML 1.0 Strict document in UTF-8 with its
/// style sheet and a small script in the head. The body shows the text's title and numbered
/// paragraphs, in which codings are underlined in their codes' colours (six underline lines, so
/// that overlapping codings stay apart) and followed by links into the code list, commented
/// passages are shaded and followed by their comments' memos, style runs keep their styles; then
/// the memos of the text and the list of the project's codes. Two buttons hide and show the code
/// links and the memos; they are not printed.
///
/// Characters that XML 1.0 forbids (control characters other than tab, line feed and carriage
/// return, lone surrogates, U+FFFE and U+FFFF) are left out wherever model text is written. The
/// page has line feeds only. Made for one page and dropped after it; one thread.
class XhtmlWriter {
public:
    /// An event of the position tag map: the passage starts (true) or ends (false) there.
    using TagEntry = std::pair<std::shared_ptr<Passage>, bool>;
    using TagList = std::vector<TagEntry>;
    using PositionTagMap = std::map<int, TagList>;
    /// Flags of the underline lines 1 to 6 (index 0 unused).
    using LineTable = std::array<bool, 7>;

    explicit XhtmlWriter(std::shared_ptr<Project> project);

    /// The whole page of the text.
    std::string write(const std::shared_ptr<Text>& text);

    std::string buildHtmlIntro() const;
    std::string buildHtmlHead() const;
    std::string buildScriptPart() const;
    std::string buildStylePart() const;
    std::string buildColorStyles() const;
    std::string buildStyleStyles() const;
    std::string buildHtmlOuttro() const;
    /// The start tag of a style run: its style bits as class names.
    std::string buildStyleIntro(const std::shared_ptr<StyledPassage>& run) const;

    std::string buildHtmlBody(const std::shared_ptr<Text>& text);
    /// The markup of a text or a memo.
    std::string buildDocument(const std::shared_ptr<Document>& document);
    PositionTagMap buildPositionTagMap(const std::shared_ptr<Document>& document) const;
    std::string buildCodeSystem();
    std::string buildCodeEntry(const std::shared_ptr<Code>& code);
    std::string buildCodeLinks(const std::vector<std::shared_ptr<Coding>>& codings);
    std::string buildSingleCodeLink(const std::shared_ptr<Coding>& coding);
    std::string buildCommentDocuments(const std::shared_ptr<Comment>& comment);
    std::string buildAIImpulsSourceLabel(const std::shared_ptr<Memo>& memo) const;

    /// Codings and comments of any kind.
    static bool isRenderableRegistryPassage(const Passage& passage);
    /// Nothing but the paragraph sign (or nothing at all).
    static bool isParaEmpty(const Paragraph& paragraph);
    /// The lowest free underline line 1 to 6, or -1.
    static int getFreeLine(const LineTable& lines);
    /// Whether the coding is the one that closes last among the codings closing in the list.
    static bool isLastCoding(const std::shared_ptr<Coding>& coding, const TagList& entries);
    /// Replaces the timestamp markers of the piece, which starts at `start` in the text, by
    /// the displayed timestamps in the configured notation.
    static void replaceTimestamps(kastr& piece, const Text& text, int start);

    /// UTF-8 for element content: paragraph signs and what XML forbids left out; &, <, > as
    /// entities.
    static std::string asXhtmlString(const kastr& text);
    /// The UI text of the key in the active language, escaped as `asXhtmlString`.
    static std::string getPrefAsXhtml(const std::string& key);
    /// The text without the code units XML 1.0 forbids.
    static kastr withoutForbiddenCharacters(const kastr& text);

    /// The names of the code on the page; a code the project did not have when the writer was
    /// made gets (and keeps) the default names.
    const CodeStyle& styleOf(const std::shared_ptr<Code>& code);

private:
    void populateMaps();
    std::string buildDocumentIntro(const std::shared_ptr<Document>& document);
    std::string buildTextIntro(const Text& text) const;
    std::string buildMemoIntro(const std::shared_ptr<Memo>& memo);
    std::string buildTextMemoIntro();
    std::string buildCommentMemoIntro(const Memo& memo) const;
    std::string buildParaIntro(const std::shared_ptr<Document>& document, int number) const;

    std::shared_ptr<Project> project_;
    std::map<std::shared_ptr<Code>, CodeStyle> codeStyles_;
    std::map<kastr, int> colourNumbers_;
    /// The memo blocks of the text written so far on the current page.
    int textMemoBlocks_ = 0;
};

/// "rgb(r, g, b)".
std::string asCssRgb(const CoreColour& colour);
