#pragma once

#include "data/Passage.h"

class Code;

/// A passage marked with a code (held shared).
class Coding : public Passage {
public:
    Coding(const std::shared_ptr<Document>& document, const Range& range,
           const std::shared_ptr<Code>& code);

    std::shared_ptr<Passage> clone() const override;
    /// Equal ranges are ordered by code id.
    bool isLessThen(const Passage& other) const override;
    std::string toString() const override;

    const std::shared_ptr<Code>& getCode() const { return code_; }
    /// When the code differs: before-update notice, change, the coding takes its place in its
    /// document's list (equal ranges are ordered by code id), after-update notice (`CHANGE`,
    /// property code). The same code does nothing. Undoable changes go through
    /// `PassageCommand::createSetCodeOnlyCommand`.
    void setCode(const std::shared_ptr<Code>& code);

private:
    std::shared_ptr<Code> code_;
};
