#pragma once

#include "utils/kastr.h"

/// A text shortcut: typing the abbreviation inserts the text. Every constructed mnemonic takes
/// the next value of a process-wide id counter.
class Mnemonic {
public:
    /// Placeholders a mnemonic's text may contain.
    static constexpr char16_t COMMENT[] = u"<--";
    static constexpr char16_t ENTER[] = u"%enter%";
    static constexpr char16_t NEWLINE[] = u"%new%";
    static constexpr char16_t PARA[] = u"%para%";
    static constexpr char16_t TIME[] = u"%time%";

    Mnemonic(const kastr& abbreviation, const kastr& text);
    Mnemonic(const Mnemonic& other) = default;
    Mnemonic& operator=(const Mnemonic& other) = default;

    int getId() const { return id_; }
    const kastr& getAbbreviation() const { return abbreviation_; }
    const kastr& getText() const { return text_; }
    void setAbbreviation(const kastr& abbreviation) { abbreviation_ = abbreviation; }
    void setText(const kastr& text) { text_ = text; }
    bool equalsById(const Mnemonic& other) const { return id_ == other.id_; }

private:
    int id_;
    kastr abbreviation_;
    kastr text_;
};
