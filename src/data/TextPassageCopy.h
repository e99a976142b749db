#pragma once

#include "utils/Range.h"

#include <memory>

class Document;
class Project;
class Text;

/// A read-only copy of a range of a document, with its speakers, in a temporary project of its
/// own: for previews that must not change the source. For a set document and a range of length
/// > 0 the range is widened so that it does not cut a speaker marker, and the copy is a text
/// titled after the source (a text's title, a memo's owner's name) holding the range's content,
/// styles, timestamps and speaker ranges, with user text and person editing switched off.
/// Otherwise the copy stays empty. The destructor removes the project with everything in it.
/// GUI thread.
class TextPassageCopy {
public:
    TextPassageCopy(const std::shared_ptr<Document>& document, const Range& range);
    ~TextPassageCopy();
    TextPassageCopy(const TextPassageCopy&) = delete;
    TextPassageCopy& operator=(const TextPassageCopy&) = delete;

    /// The copied text; null when the copy is empty.
    const std::shared_ptr<Text>& getText() const { return text_; }
    const std::shared_ptr<Document>& getSourceDocument() const { return source_; }
    /// The widened range of the source.
    const Range& getSourceRange() const { return range_; }

private:
    std::shared_ptr<Document> source_;
    Range range_;
    std::shared_ptr<Project> project_;
    std::shared_ptr<Text> text_;
};
