#pragma once

#include "pgf/Painted.h"

/// One row of the mnemonic list: the abbreviation in a narrow left column (a quarter of the
/// text width) and its replacement in the wide right column, each on one line. The row's
/// business id is the mnemonic's id in the process-wide mnemonic table. The row and both
/// columns start move drags. GUI thread only.
class PaintedMnemonic : public Painted {
public:
    static constexpr ScopeId ABBREVIATION_SCOPE = 5015;
    static constexpr ScopeId REPLACEMENT_SCOPE = 5022;

    /// Empty texts, no id.
    PaintedMnemonic();
    /// Loads the texts of the mnemonic with the id.
    PaintedMnemonic(Styles* styles, int mnemonicId);
    /// The same texts; the measured sizes start at zero.
    PaintedMnemonic(const PaintedMnemonic& other);
    PaintedMnemonic* clone() const override { return new PaintedMnemonic(*this); }

    /// Loads the texts again for the id (after an edit); shown after the next layout.
    void resetValues();
    int getMnemonicId() const { return getBusinessId(); }
    const wxString& getAbbreviation() const { return abbreviation; }
    const wxString& getReplacement() const { return replacement; }
    const wxSize& getAbbreviationSize() const { return abbreviationSize; }
    const wxSize& getReplacementSize() const { return replacementSize; }

protected:
    void useDraw(const InnerScope& scope) override;
    /// The column's text for a column, an empty text (present) for every other scope.
    std::optional<wxString> useProvideToolTip(ScopeId scopeId) override;
    LayoutResult useLayout(double scale, ElementStyle style, wxDC* dc, Boundaries& available,
                           Boundaries& minimum, LayoutMode mode) override;
    void useDefineInnerScopes() override;

private:
    void initialise();
    /// The extent of the text on at most one line of at most the width.
    wxSize measureLine(wxDC* dc, const wxString& text, int width) const;
    void drawColumn(const InnerScope& scope, const wxString& text, const wxSize& size);

    wxString abbreviation;
    wxString replacement;
    wxSize abbreviationSize{0, 0};
    InnerScope* abbreviationScope = nullptr;
    wxSize replacementSize{0, 0};
    InnerScope* replacementScope = nullptr;
};
