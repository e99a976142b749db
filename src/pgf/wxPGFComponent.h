#pragma once

#include "gui/Themeable.h"
#include "pgf/KaCanvas.h"

class Painted;
class Styles;

/// A toolkit control that shows exactly one painted element on a canvas of its own, sized to
/// the element: toolkit sizers give it the room the element lays out to, so single painted
/// elements sit inside ordinary dialogs. The element lives in the canvas's scene and is deleted
/// with it when disposable. Everything else (painting, hovering, clicks, signals) is the
/// canvas's. GUI thread only.
class wxPGFComponent : public KaCanvas, public Themeable {
public:
    /// The owner lays the control out (layout or reLayout) once the element is configured.
    wxPGFComponent(wxWindow* parent, wxWindowID id, Painted* element);
    /// Allocated with new; the toolkit parent destroys it like any child window.
    static wxPGFComponent* create(wxWindow* parent, wxWindowID id, Painted* element);

    Painted* getElement() const { return element; }
    /// The element's styles.
    Styles* getStyles() const;

protected:
    /// Applies the theme to the element.
    void useApplyTheme(Theme theme) override;

private:
    Painted* element;
};
