#pragma once

#include "data/DocumentTokenizer.h"
#include "export/docx/DocxBuilder.h"
#include "utils/Range.h"

#include <list>
#include <map>
#include <memory>
#include <string>

#include <wx/string.h>

class Code;
class Document;
class Memo;
class Passage;

/// The common base of the reports written as DOCX (the code system, the group comments, the
/// case summaries, the AI documentation): the package under construction, one tokenizer per
/// document, a warnings flag, and the pieces the reports share (token lists as paragraphs,
/// comments and AI impulses with their source lines, code entries, headings with the word "AI"
/// emphasised, the spacing around memo areas).
///
/// Missing objects (null pointers, owners or meta information that no longer exist) make the
/// operations write nothing; errors of the model or of the package writer pass to the caller.
/// An exporter serves one export by one thread of a project that does not change meanwhile:
/// its tokenizers are never invalidated.
class DocxExporterBase {
public:
    /// What the source lines under an AI impulse show.
    enum class AIImpulsMetaParts { SOURCE_ONLY = 0, META_ONLY = 1, SOURCE_AND_META = 2 };
    using TokenList = std::list<DocumentToken>;

    /// The spacing after a paragraph that a memo area follows, in twentieths of a point.
    static constexpr const char* MEMO_AREA_GAP = "60";

    virtual ~DocxExporterBase() = default;

    /// Set when a tokenizer of a memo written by the export had to repair its paragraphs.
    bool withWarnings() const { return withWarnings_; }
    /// The options of the paragraphs' styles for the exports to come (default: all off). The
    /// caller takes them from the preferences before the export.
    void setDocxOptions(const DocxOptions& options) { docxOptions_ = options; }
    DocxBuilder& getBuilder() { return builder; }
    const DocxBuilder& getBuilder() const { return builder; }

    /// The document's tokenizer (programme notation, time offset applied), made on first use.
    DocumentTokenizer& getTokenizer(const std::shared_ptr<Document>& document);
    /// The tokens of the passage's range from its document's cached tokenizer.
    TokenList buildPassageTokens(const std::shared_ptr<Passage>& passage);
    /// The UTF-8 text of a run: a surrogate without its other half (a passage's range may cut a
    /// pair) has no UTF-8 form and XML forbids it, so it is left out.
    static std::string runText(const kastr& content);
    /// From the start of the first token to the end of the last; the null range for none.
    static Range shownRangeOf(const TokenList& tokens);

    /// The run flags of a token: bold, italic, underline and strike-through as they are, the
    /// emphasis as AI emphasis (0x40); with comments, 0x20 under an AI comment and 0x10 under
    /// another comment.
    unsigned int getStylings(const DocumentToken& token, bool withComments) const;
    /// Writes the tokens as runs: the first continues the caller's paragraph, every later
    /// paragraph start opens a standard paragraph (a comment paragraph for a memo's tokens).
    /// Paragraphs of texts left empty are dropped; those of memos stay.
    void processTokenList(const TokenList& tokens, bool withComments);
    /// Adds the token's text; while trimLeading is set, white space at its start is dropped,
    /// and the first text kept clears the flag.
    void addTokenText(DocxBuilder& target, const DocumentToken& token, unsigned int flags,
                      bool& trimLeading) const;

    /// Writes a comment or AI impulse (each paragraph in the comment or AI impulse style, empty
    /// ones kept) and, for an AI impulse, its source lines.
    void exportComment(DocxBuilder& target, const std::shared_ptr<Memo>& memo, bool withComments);
    void exportComment(const std::shared_ptr<Memo>& memo, bool withComments);
    /// Writes the line telling where a memo is attached (not for AI impulses); the range
    /// defaults (null range) to the memo's whole content. True when a line was written.
    bool exportMemoSourceMeta(DocxBuilder& target, const std::shared_ptr<Memo>& memo, bool indented,
                              const Range& range);
    /// Writes the reference line and the label line of the AI sources under an AI impulse, as
    /// the parts ask. True when a line was written; nothing for other memos.
    bool exportAIImpulsSourceMeta(DocxBuilder& target, const std::shared_ptr<Memo>& memo,
                                  bool indented, AIImpulsMetaParts parts, const Range& range);
    bool exportAIImpulsSourceMeta(const std::shared_ptr<Memo>& memo, bool indented,
                                  AIImpulsMetaParts parts, const Range& range);
    /// The source labels of the AI meta information of an AI impulse: each once, sorted,
    /// joined by ", "; empty for other memos.
    std::string buildAIImpulsMetaLabel(const std::shared_ptr<Memo>& memo) const;
    /// An AI impulse whose owner exists and is a text, or exactly a group or an AI comment.
    bool hasAIImpulsArea(const std::shared_ptr<Memo>& memo) const;
    /// An AI impulse of an AI comment of the document that spans exactly the range.
    bool isAIImpulsSourceRange(const std::shared_ptr<Memo>& memo,
                               const std::shared_ptr<Document>& document, const Range& range) const;

    /// Narrows the space after the current paragraph to MEMO_AREA_GAP.
    void tightenGapToMemoArea(DocxBuilder& target) const;
    /// No space after the current paragraph, then an empty standard paragraph exactly 3 points
    /// high.
    void insertMemoDocumentSpace(DocxBuilder& target) const;
    /// Frames the current paragraph, the code's colour as a thick left border; only for a memo
    /// of a code.
    void addCodeMemoBorder(DocxBuilder& target, const std::shared_ptr<Memo>& memo) const;
    /// The code's name; the emphasised label of the AI impulses for the code of all AI memos;
    /// empty for none.
    wxString codeLabel(const std::shared_ptr<Code>& code) const;
    /// A "kaCodesystem" line with the code's colour bar and label, then a gap paragraph.
    void exportCodeItem(DocxBuilder& target, const std::shared_ptr<Code>& code) const;
    /// A "kaLabel" line, then a gap paragraph.
    void exportLabelItem(DocxBuilder& target, const std::string& text) const;
    /// A reference line below the current paragraph, which is kept with it; nothing when empty.
    void exportDocumentReference(DocxBuilder& target, const std::string& text) const;
    /// Adds the text as runs, each "<em>AI</em>" as the word AI in the AI word style.
    void addTextWithAIEmphasis(DocxBuilder& target, const wxString& text) const;
    /// A heading of the level (clamped to 1..4) with the word AI emphasised.
    void insertHeadingWithAIEmphasis(DocxBuilder& target, const wxString& text, int level);
    void insertHeadingWithAIEmphasis(const wxString& text, int level);
    /// The method hint under the title of an AI dialog: a centred paragraph with the two lines
    /// of the hint text in the AI word style, a line break between them; an empty line is
    /// left out, and nothing is written when both are empty.
    void insertHybridInterpretationHint(DocxBuilder& target) const;

protected:
    DocxOptions docxOptions_;
    DocxBuilder builder;
    bool withWarnings_ = false;
    std::map<std::shared_ptr<Document>, DocumentTokenizer> tokenizers;
};
