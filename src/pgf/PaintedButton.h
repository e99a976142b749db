#pragma once

#include "pgf/EventScopeProvider.h"
#include "pgf/Painted.h"

class KaImageResource;
enum class FontName;

/// A painted push button: an optional image and an optional wrapped label side by side on a
/// background that follows hover, selection and the enabled state. It does not act on clicks:
/// only its event scope (whose id the host chooses) is exposed, and the canvas reports clicks
/// on it. The image is not owned. GUI thread only.
class PaintedButton : public Painted, public EventScopeProvider {
public:
    static constexpr ScopeId IMAGE_SCOPE = 5011;
    static constexpr ScopeId TEXT_SCOPE = 5012;
    static constexpr int MAX_LINES = 20;
    static constexpr int MAX_WIDTH = 5000;

    /// On the given Styles; the element takes their theme.
    PaintedButton(Styles* styles, ScopeId eventScopeId, const wxString& label,
                  const wxString& toolTip);
    /// On new button styles of the theme.
    PaintedButton(ScopeId eventScopeId, const wxString& label, const wxString& toolTip,
                  Theme theme);
    /// The same label, image, image size and straight sides; the scopes are found again among
    /// the copied ones and the tokens start empty.
    PaintedButton(const PaintedButton& other);
    PaintedButton* clone() const override { return new PaintedButton(*this); }

    /// No relayout of its own.
    void setLabel(const wxString& value) { label = value; }
    const wxString& getLabel() const { return label; }
    /// Marks the button dirty.
    void setImage(KaImageResource* image, const BaseSize<wxSize>& size);
    KaImageResource* getImage() const { return image; }
    /// Sides drawn with square corners (wxLEFT, wxRIGHT, wxTOP, wxBOTTOM); 0 = all round.
    void setStraightSides(int sides) { straightSides = sides; }
    int getStraightSides() const { return straightSides; }
    const DrawingSupport::TokenInfo& getTokens() const { return tokens; }
    InnerScope* getEventScope() const { return eventScope; }
    InnerScope* getTextScope() const { return textScope; }
    InnerScope* getImageScope() const { return imageScope; }

protected:
    void useDraw(const InnerScope& scope) override;
    void useSetHover(ScopeId) override {}
    LayoutResult useLayout(double scale, ElementStyle style, wxDC* dc, Boundaries& available,
                           Boundaries& minimum, LayoutMode mode) override;
    void useDefineInnerScopes() override;

private:
    void initialise(const wxString& toolTip);

    wxString label;
    int maxLines = MAX_LINES;
    KaImageResource* image = nullptr;
    BaseSize<wxSize> imageSize{wxSize(0, 0)};
    int straightSides = 0;
    InnerScope* eventScope = nullptr;
    InnerScope* textScope = nullptr;
    InnerScope* imageScope = nullptr;
    DrawingSupport::TokenInfo tokens;
};
