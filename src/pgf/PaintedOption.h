#pragma once

#include "pgf/Painted.h"

#include <memory>

class DropDownOption;
class KaImageResource;
enum class FontName;

/// One row of a keyboard-navigable option list: an optional image, a one-line title (cut with
/// an ellipsis when the row is too narrow; the tool tip then shows it whole) and optional
/// details of up to five lines below it. The option is not owned; the emphasis Styles are.
/// GUI thread only.
class PaintedOption : public WxSizeScaledPainted {
public:
    static constexpr ScopeId IMAGE_SCOPE = 5011;
    static constexpr ScopeId TITLE_SCOPE = 5012;
    static constexpr ScopeId DETAILS_SCOPE = 5007;
    static constexpr int MAX_DETAIL_LINES = 5;

    PaintedOption(DropDownOption* option, Theme theme);
    ~PaintedOption() override;
    PaintedOption(const PaintedOption&) = delete;
    PaintedOption& operator=(const PaintedOption&) = delete;

    DropDownOption* getOption() const { return option; }
    /// Set an image before the first layout: its scope is made then.
    void setImage(KaImageResource* image, const BaseSize<wxSize>& size);
    KaImageResource* getImage() const { return image; }
    FontName getDetailsFont() const { return detailsFont; }
    wxFont* determineDetailsFont() const;
    Styles* getEmphasisStyles() const { return emphasisStyles.get(); }
    /// Whether the last layout gave the title less room than it needs.
    bool isTitleCut() const { return titleCut; }
    InnerScope* getTitleScope() const { return titleScope; }
    InnerScope* getDetailsScope() const { return detailsScope; }
    InnerScope* getImageScope() const { return imageScope; }

protected:
    void useDraw(const InnerScope& scope) override;
    std::optional<wxString> useProvideToolTip(ScopeId scopeId) override;
    void useSetHover(ScopeId scopeId) override;
    LayoutResult useLayout(double scale, ElementStyle style, wxDC* dc, Boundaries& available,
                           Boundaries& minimum, LayoutMode mode) override;
    void useDefineInnerScopes() override;

private:
    bool titleCut = false;
    std::unique_ptr<Styles> emphasisStyles;
    KaImageResource* image = nullptr;
    InnerScope* imageScope = nullptr;
    wxSize* imageSize = nullptr;
    InnerScope* titleScope = nullptr;
    InnerScope* detailsScope = nullptr;
    FontName detailsFont;
    DropDownOption* option;
};
