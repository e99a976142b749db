#pragma once

#include "data/Passage.h"

#include <memory>

/// A range of a document outside the passage registries: the editor's content list, the play
/// range, highlights, search hits, tokens. The default one lies on the null document and names
/// nothing.
class DocRange : public Passage {
public:
    DocRange();
    DocRange(const std::shared_ptr<Document>& document, const Range& range);
    DocRange(const DocRange& other) = default;
    DocRange& operator=(const DocRange& other) = default;

    std::shared_ptr<Passage> clone() const override;
    std::string toString() const override;

    /// True when a comes first: by the identity of the document object, then start, then length.
    static bool compare(const DocRange& a, const DocRange& b);
    /// Another document object or another range.
    bool operator!=(const DocRange& other) const { return !(*this == other); }
    bool operator==(const DocRange& other) const { return Passage::operator==(other); }
};

/// A position in a document (a `DocRange` of length 0).
class DocPos : public DocRange {
public:
    /// Stands for no position: it has no document at all.
    static const DocPos NULL_POS;

    /// Position 0 of the null document.
    DocPos() = default;
    DocPos(const std::shared_ptr<Document>& document, int pos);

    int getPos() const { return getStart(); }

private:
    struct NoDocument {};
    explicit DocPos(NoDocument);
};
