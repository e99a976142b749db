#pragma once

#include "editorcore/StyledToken.h"

#include <memory>

class Person;

/// The token of a speaker marker (U+F476) covered by a speaker range: one document character
/// that shows the person's name and ": " in bold. Never matched with an earlier token when
/// measurements are reused, so a renamed person is measured anew when its block is rebuilt.
class PersonToken : public StyledToken {
public:
    PersonToken() = default;
    PersonToken(const PersonToken& other) = default;
    explicit PersonToken(std::shared_ptr<Person> person);

    /// Always false.
    bool hasSameRenderAttr(const StyledToken& other) const override;
    /// Fixed width: the label's length in average character widths of the font (not bold);
    /// otherwise the label's extent in bold.
    void calcAndSetWidth(EditorTextMeasurer& measurer, const TextFont& font,
                         bool fixedWidth) override;
    bool hasPerson() const override { return true; }
    using StyledToken::operator=;

    const std::shared_ptr<Person>& getPerson() const { return person; }
    /// The name followed by ": ", or "?: " without a person.
    kastr getDisplayString() const;
    /// Replaces the person and measures the token in proportional font.
    void setPerson(EditorTextMeasurer& measurer, std::shared_ptr<Person> value,
                   const TextFont& font);

    /// The same person object.
    bool operator==(const PersonToken& other) const { return person == other.person; }
    bool operator!=(const PersonToken& other) const { return !(*this == other); }

private:
    std::shared_ptr<Person> person;
};
