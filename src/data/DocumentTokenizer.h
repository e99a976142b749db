#pragma once

#include "data/DocRange.h"
#include "utils/kastr.h"

#include <memory>
#include <optional>
#include <vector>

class Comment;
class Document;

/// How a tokenizer writes timestamps: in the program's own notation, in ISO notation
/// ("HH:MM:SS,mmm"), or not at all (then one white-space character directly before each
/// timestamp marker is left out as well).
enum class TimestampStyle { OWN = 0, ISO = 1, NONE = 2 };

/// One piece of a tokenized document: a range with its text and what applies to it.
class DocumentToken : public DocRange {
public:
    enum class Kind { TEXT, TIMESTAMP, SPEAKER, PARAGRAPH, NEWLINE };

    DocumentToken(const std::shared_ptr<Document>& document, const Range& range, Kind kind,
                  kastr content, bool paraStart, int stylings, std::shared_ptr<Comment> comment);

    /// The text: a timestamp in the tokenizer's notation, "Name: " for a speaker, empty for
    /// separators, else the document's characters of the range.
    const kastr& getContent() const { return content_; }
    Kind getKind() const { return kind_; }
    /// The token starts a paragraph.
    bool isParaStart() const { return paraStart_; }
    /// The token is a line break ("\n").
    bool isNewline() const { return kind_ == Kind::NEWLINE; }
    /// The style flags in force over the whole token.
    int getStylings() const { return stylings_; }
    bool hasComment() const { return comment_ != nullptr; }
    /// The innermost comment covering the token (the shortest; null for none).
    const std::shared_ptr<Comment>& getComment() const { return comment_; }

    /// A copy cut to the range; a text token reads its text again for the cut range. A token
    /// that does not meet the range becomes empty at the range's start.
    static DocumentToken relocate(const DocumentToken& token, const Range& range);

private:
    Kind kind_;
    kastr content_;
    bool paraStart_;
    int stylings_;
    std::shared_ptr<Comment> comment_;
};

/// Cuts a document into tokens in document order. Every timestamp marker, speaker marker,
/// paragraph separator and line break is a token of its own; other text splits where the style
/// flags or the innermost covering comment change. An empty last paragraph gives an empty token
/// at the end of the content. Tokenizes on first use; reads the model, so GUI thread or a
/// snapshot project's worker.
class DocumentTokenizer {
public:
    /// With useTimeOffset, a text's timestamps appear as displayed (`Text::toDisplayTimestamp`).
    DocumentTokenizer(const std::shared_ptr<Document>& document, TimestampStyle style,
                      bool useTimeOffset);

    const std::vector<DocumentToken>& getAllTokens();
    /// The tokens that cover the passage, the first and last cut to its range (widened to whole
    /// characters where a border cuts a surrogate pair); empty for a passage of another
    /// document.
    std::vector<DocumentToken> getTokens(const std::shared_ptr<Passage>& passage);
    /// The paragraph starts disagreed with the separators, or a timestamp marker had no
    /// timestamp.
    bool withWarnings();

private:
    void tokenize();

    std::shared_ptr<Document> document_;
    TimestampStyle style_;
    bool useTimeOffset_;
    bool warnings_ = false;
    std::optional<std::vector<DocumentToken>> tokens_;
};
