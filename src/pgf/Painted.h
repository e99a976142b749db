#pragma once

#include "gui/DrawingSupport.h"
#include "gui/scaling/ScalingSupport.h"
#include "pgf/LayoutSupport.h"

#include <wx/cursor.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <memory>
#include <optional>
#include <vector>

class KaImageResource;
class PaintedSizer;

/// The drawing half of a painted element: the canvas hands it its drawing support and the
/// scope's client position, and the element draws that scope.
class PaintedDrawingSupport : public DrawingSupport {
public:
    /// Takes over the target's drawing context, translates by the position, draws the scope,
    /// then resets the transform and lets go of the context.
    virtual void draw(DrawingSupport* target, const wxPoint& position, ScopeId scopeId);
    virtual void draw(ScopeId scopeId) = 0;
    /// Takes the given support's drawing context, or none for null.
    void setDrawingSupport(DrawingSupport* support);
};

/// The base of every window-less element of a painted scene. It draws itself scope by scope,
/// carries the state the canvas and the hosts change (hovered scopes, selected, focused,
/// focusable and visible), tool tips, an optional hosted toolkit window (weakly referenced,
/// never owned), the state colour choices all elements share and the -90 degree rotation of
/// vertical headers. GUI thread only.
class Painted : public PaintedDrawingSupport, public LayoutSupport {
public:
    struct PaintedToolTips {
        wxString toolTip;
        wxString disabledToolTip;
    };

    Painted();
    explicit Painted(Styles* styles);
    /// On Styles of its own, hosting the window (not owned).
    explicit Painted(wxWindow* window);
    /// The LayoutSupport copy; not selected or focused, no hover, no hosted window, the tool
    /// tips copied.
    Painted(const Painted& other);
    ~Painted() override;

    Painted* clone() const override { return new Painted(*this); }
    int getType() const override { return TYPE_PAINTED; }
    bool operator==(const Painted& other) const { return getId() == other.getId(); }

    using PaintedDrawingSupport::draw;
    /// Draws one exposed scope (nothing when invisible or not exposed).
    void draw(ScopeId scopeId) override;

    // State; none of it marks the element dirty.
    virtual bool setSelected(bool value);
    bool isSelected() const { return (flags & SELECTED) != 0; }
    bool setFocused(bool value);
    bool isFocused() const { return (flags & FOCUSED) != 0; }
    void setFocusable(bool value) { setFlag(FOCUSABLE, value); }
    bool isFocusable() const { return (flags & FOCUSABLE) != 0; }
    bool setVisible(bool value);
    bool isVisible() const { return (flags & VISIBLE) != 0; }
    std::uint8_t getFlags() const { return flags; }

    void addHover(ScopeId scopeId);
    void setHovered(ScopeId scopeId);
    void unsetHoveredScope();
    bool isHovered(ScopeId scopeId) const;
    bool isHovered(const InnerScope* scope) const { return scope && isHovered(scope->getId()); }

    void markDirty() override;
    void setBackgroundColour(const wxColour& colour) { getStyles()->setBackgroundColor(colour); }
    void setForegroundColour(const wxColour& colour) { getStyles()->setForegroundColor(colour); }

    // Tool tips and cursor. The point is relative to the scope.
    void setToolTip(const wxString& text);
    void setDisabledToolTip(const wxString& text);
    const wxString& getToolTip() const;
    const wxString& getDisabledToolTip() const;
    bool hasToolTips() const { return toolTips != nullptr; }
    std::optional<wxString> provideToolTip(ScopeId scopeId, const wxPoint& point);
    std::optional<wxCursor> provideCursor(ScopeId scopeId, const wxPoint& point);

    // Colours and opacity by state. The first form considers the flagged states only.
    wxColour determineBackgroundColor(const Styles* styles, ScopeId scopeId, bool disabled,
                                      bool disabledAndSelected, bool dragging, bool hovered,
                                      bool selected) const;
    wxColour determineBackgroundColor(ScopeId scopeId) const;
    wxColour determineForegroundColor(const Styles* styles, ScopeId scopeId, bool disabled,
                                      bool disabledAndSelected, bool hovered, bool selected) const;
    wxColour determineForegroundColor(ScopeId scopeId) const;
    wxColour determineBorderColor(ScopeId scopeId) const;
    int determineOpacity(const Styles* styles, ScopeId scopeId, bool disabled, bool hovered,
                         bool selected) const;
    int determineOpacity(ScopeId scopeId) const;

    void drawBackground(const wxRect& rect, ScopeId scopeId, int corners);
    /// Draws the image centred in the scope at the base size for the current style and factor.
    void drawImage(const InnerScope& scope, KaImageResource* image, const BaseSize<wxSize>& size);
    void drawImage(const InnerScope& scope, KaImageResource* image, const wxSize& size);

    wxRect fromPaddingRect(wxRect rect) const;
    wxRect toPaddingRect(wxRect rect) const;
    static InnerScope toScopePos(InnerScope scope, const InnerScope& reference);
    /// The point in the element's unrotated frame (only -90 degrees is transformed).
    wxPoint transformRelPos(const InnerScope& scope, const wxPoint& point) const;

    bool hasWindow() const;
    wxWindow* getWindow() const;
    /// Resizes, then moves the hosted window when its rectangle differs.
    virtual void setWindowRect(wxRect rect);

protected:
    virtual void useDraw(const InnerScope& scope);
    virtual std::optional<wxString> useProvideToolTip(ScopeId) { return std::nullopt; }
    virtual std::optional<wxString> useProvideToolTip(const InnerScope& scope,
                                                      const wxPoint& point);
    virtual std::optional<wxCursor> useProvideCursor(ScopeId) { return std::nullopt; }
    virtual std::optional<wxCursor> useProvideCursor(const InnerScope&, const wxPoint&) {
        return std::nullopt;
    }
    virtual void useSetHover(ScopeId) {}
    virtual void useUnsetHover() {}
    void addExposedScopes(LayoutResult& result) override;
    void useTransformBoundaries(Boundaries& available, Boundaries& minimum) override;
    void useTransformLayoutResult(LayoutResult& result) override;

    void applyRotation(Boundaries& available, Boundaries& minimum) const;
    void applyRotation(LayoutResult& result) const;

private:
    static constexpr std::uint8_t SELECTED = 1;
    static constexpr std::uint8_t FOCUSED = 2;
    static constexpr std::uint8_t FOCUSABLE = 4;
    static constexpr std::uint8_t VISIBLE = 8;
    bool setFlag(std::uint8_t flag, bool on);
    void dropEmptyToolTips();
    void initialise();

    std::unique_ptr<std::vector<ScopeId>> hoveredScopes;
    std::uint8_t flags = FOCUSABLE | VISIBLE;
    std::unique_ptr<PaintedToolTips> toolTips;
    std::unique_ptr<wxWeakRef<wxWindow>> hostedWindow;
};

/// A painted element with scalable int sizes of its own (entity rows).
class IntScaledPainted : public Painted, public ScalingSizes<int> {
public:
    using Painted::Painted;
    IntScaledPainted(const IntScaledPainted& other)
        : TypedObjectBase(other), ScalingSupport(), Painted(other), ScalingSizes<int>() {}
    void scale(double factor, ElementStyle style) override;
};

/// A painted element with scalable sizes of its own (option rows).
class WxSizeScaledPainted : public Painted, public ScalingSizes<wxSize> {
public:
    using Painted::Painted;
    WxSizeScaledPainted(const WxSizeScaledPainted& other)
        : TypedObjectBase(other), ScalingSupport(), Painted(other), ScalingSizes<wxSize>() {}
    void scale(double factor, ElementStyle style) override;
};
