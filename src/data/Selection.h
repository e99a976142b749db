#pragma once

#include "data/Passage.h"

#include <memory>

/// A range the user selected in a document of the editor (held shared). Selections live outside
/// the passage registries; the commands that act on the selected text read their document and
/// range, and may set the range to where the text went after earlier changes.
class Selection : public Passage {
public:
    Selection(const std::shared_ptr<Document>& document, const Range& range);

    std::shared_ptr<Passage> clone() const override;
    std::string toString() const override;
};
