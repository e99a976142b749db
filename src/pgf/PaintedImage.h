#pragma once

#include "pgf/EventScopeProvider.h"
#include "pgf/Painted.h"

class KaImageResource;

/// An image from an image resource, drawn centred at its scaled size with the opacity of the
/// element's state; with an event scope it serves as an image button (the tool bar turns its
/// full scope off, so only the event scope is hit-tested and drawn). The resource is owned only
/// after setResourceOwnerShip(true); otherwise the caller keeps it alive. A missing resource
/// draws the background only. GUI thread only.
class PaintedImage : public Painted, public EventScopeProvider {
public:
    PaintedImage(KaImageResource* image, const BaseSize<wxSize>& imageSize, const wxString& toolTip,
                 ScopeId eventScopeId);
    PaintedImage(Styles* styles, KaImageResource* image, const BaseSize<wxSize>& imageSize,
                 const wxString& toolTip, ScopeId eventScopeId);
    ~PaintedImage() override;
    PaintedImage(const PaintedImage&) = delete;
    PaintedImage& operator=(const PaintedImage&) = delete;

    /// Releases the current image as deleteImageResource does, then takes the new one; the
    /// ownership flag keeps its value.
    void setImage(KaImageResource* image);
    KaImageResource* getImage() const { return image; }
    void setResourceOwnerShip(bool owns) { ownsImage = owns; }
    bool isResourceOwner() const { return ownsImage; }
    /// Deletes an owned image and forgets it (the element then draws its background only);
    /// a second call, or the destructor after it, deletes nothing.
    void deleteImageResource();
    const BaseSize<wxSize>& getImageSize() const { return imageSize; }
    InnerScope* getEventScope() const { return eventScope; }

protected:
    void useDefineInnerScopes() override;
    LayoutResult useLayout(double scale, ElementStyle style, wxDC* dc, Boundaries& available,
                           Boundaries& minimum, LayoutMode mode) override;
    void useDraw(const InnerScope& scope) override;

private:
    void initialise(const wxString& toolTip);

    bool ownsImage = false;
    KaImageResource* image;
    BaseSize<wxSize> imageSize;
    InnerScope* eventScope = nullptr;
};
