#pragma once

#include "pgf/Painted.h"

#include <cstdint>

/// A painted two-sided selector: a pill-shaped track holding a left and a right labelled half,
/// exactly one of them selected and filled in its own colour. It does not act on clicks: each
/// half is an exposed scope and the host decides what a click means. The halves' Styles are
/// owned unless marked shared. GUI thread only.
class PaintedSwitch : public Painted {
public:
    enum class Selection : std::int32_t { LEFT = 0, RIGHT = 1 };
    static constexpr ScopeId LEFT_SCOPE = 5013;
    static constexpr ScopeId RIGHT_SCOPE = 5023;
    static constexpr ScopeId LEFT_TEXT_SCOPE = 5014;
    static constexpr ScopeId RIGHT_TEXT_SCOPE = 5024;

    /// Default Styles for the track and both halves.
    PaintedSwitch();
    /// Switch styles of the theme for the track and both halves.
    explicit PaintedSwitch(Theme theme);
    /// The given Styles for the track and the halves.
    PaintedSwitch(Styles* styles, Styles* leftStyles, Styles* rightStyles);
    ~PaintedSwitch() override;
    PaintedSwitch(const PaintedSwitch&) = delete;
    PaintedSwitch& operator=(const PaintedSwitch&) = delete;

    /// Neither marks dirty nor redraws; the caller refreshes.
    void setSelection(Selection value) { selection = value; }
    Selection getSelection() const { return selection; }
    void setSelectedSelection(Selection value) { selectedSelection = value; }
    Selection getSelectedSelection() const { return selectedSelection; }
    /// On a change of the selected state, selects the half that stands for it (true) or the
    /// other half (false).
    bool setSelected(bool value) override;

    // Plain stores: the caller lays out again when a text changes.
    void setLeftText(const wxString& text) { leftText = text; }
    void setRightText(const wxString& text) { rightText = text; }
    void setLeftToolTip(const wxString& text) { leftToolTip = text; }
    void setRightToolTip(const wxString& text) { rightToolTip = text; }
    void setParentColour(const wxColour& colour) { parentColour = colour; }
    Styles* getLeftStyles() const { return leftStyles; }
    Styles* getRightStyles() const { return rightStyles; }
    int getRadius() const { return radius; }
    int getInnerRadius() const { return innerRadius; }

    void scale(double factor, ElementStyle style) override;

protected:
    void useDraw(const InnerScope& scope) override;
    std::optional<wxString> useProvideToolTip(ScopeId scopeId) override;
    void useDefineInnerScopes() override;
    LayoutResult useLayout(double scale, ElementStyle style, wxDC* dc, Boundaries& available,
                           Boundaries& minimum, LayoutMode mode) override;
    void useApplyTheme(Theme theme) override;

private:
    void initialise();
    void drawHalf(const InnerScope& scope, bool left);
    wxColour labelColour(const Styles* styles, bool selectedHalf) const;

    Selection selection = Selection::RIGHT;
    Selection selectedSelection = Selection::LEFT;
    wxString leftText;
    wxString rightText;
    wxString leftToolTip;
    wxString rightToolTip;
    InnerScope* leftScope = nullptr;
    InnerScope* rightScope = nullptr;
    int radius = 0;
    int innerRadius = 0;
    InnerScope* leftTextScope = nullptr;
    InnerScope* rightTextScope = nullptr;
    wxColour parentColour;
    Styles* leftStyles;
    Styles* rightStyles;
};
