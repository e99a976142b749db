#pragma once

#include "dnd/DropInterfaces.h"
#include "gui/scaling/ElementStyle.h"
#include "pgf/PaintedScope.h"

#include <any>
#include <memory>
#include <optional>
#include <vector>

class KaCanvas;
class Memoable;
class PaintedPanel;

/// What the drop position finders read of a canvas: coordinates, its scopes near a point, its
/// visible and spanning rectangles and its scaling. The program's canvases answer through
/// KaCanvasDropView; tests answer over a painted panel without a window.
class DropCanvasView {
public:
    virtual ~DropCanvasView() = default;
    virtual wxPoint clientToVirtualPos(const wxPoint& point) const = 0;
    /// The enabled scopes under the point, overlay first, each panel in hover order.
    virtual void findScopesByHoverOrder(const wxPoint& virtualPoint,
                                        std::vector<PaintedScope>& out) = 0;
    /// The scene's k scopes nearest to the point (as the spatial index returns them).
    virtual void findNearestAtPos(const wxPoint& virtualPoint, std::vector<PaintedScope>& out,
                                  unsigned k) = 0;
    /// The scene's k scopes nearest to the point by their centres, nearest first.
    virtual void findNearestAtPosByCenter(const wxPoint& virtualPoint,
                                          std::vector<PaintedScope>& out, unsigned k) = 0;
    virtual wxRect getVisibleArea() = 0;
    virtual wxRect getSpanningRect() const = 0;
    virtual double getScaleFactor() const = 0;
    virtual ElementStyle getElementStyle() const = 0;
};

/// The view of a real canvas window (not owned).
class KaCanvasDropView : public DropCanvasView {
public:
    explicit KaCanvasDropView(KaCanvas* canvas) : canvas(canvas) {}
    wxPoint clientToVirtualPos(const wxPoint& point) const override;
    void findScopesByHoverOrder(const wxPoint& virtualPoint,
                                std::vector<PaintedScope>& out) override;
    void findNearestAtPos(const wxPoint& virtualPoint, std::vector<PaintedScope>& out,
                          unsigned k) override;
    void findNearestAtPosByCenter(const wxPoint& virtualPoint, std::vector<PaintedScope>& out,
                                  unsigned k) override;
    wxRect getVisibleArea() override;
    wxRect getSpanningRect() const override;
    double getScaleFactor() const override;
    ElementStyle getElementStyle() const override;

private:
    KaCanvas* canvas;
};

/// The view of a painted panel without a window: a fixed visible area and spanning rectangle,
/// scale 1 unless set. For headless use (tests, benchmarks).
class PanelDropView : public DropCanvasView {
public:
    PanelDropView(PaintedPanel* panel, const wxRect& visible, const wxRect& spanning)
        : panel(panel), visible(visible), spanning(spanning) {}
    wxPoint clientToVirtualPos(const wxPoint& point) const override {
        return point + visible.GetTopLeft();
    }
    void findScopesByHoverOrder(const wxPoint& virtualPoint,
                                std::vector<PaintedScope>& out) override;
    void findNearestAtPos(const wxPoint& virtualPoint, std::vector<PaintedScope>& out,
                          unsigned k) override;
    void findNearestAtPosByCenter(const wxPoint& virtualPoint, std::vector<PaintedScope>& out,
                                  unsigned k) override;
    wxRect getVisibleArea() override { return visible; }
    wxRect getSpanningRect() const override { return spanning; }
    double getScaleFactor() const override { return 1.0; }
    ElementStyle getElementStyle() const override { return ElementStyle::normal; }
    void setVisibleArea(const wxRect& value) { visible = value; }

private:
    PaintedPanel* panel;
    wxRect visible;
    wxRect spanning;
};

/// The base of the finders of canvases: it finds the drop area (the scope that receives the
/// drop) and lets each finder decide where between elements a drop lands. Every refusal is the
/// empty answer; nothing is logged. Finders hold no state between calls.
class CanvasDropPositionFinder : public DropPositionFinder {
public:
    explicit CanvasDropPositionFinder(KaCanvas* canvas);
    explicit CanvasDropPositionFinder(std::unique_ptr<DropCanvasView> view);
    ~CanvasDropPositionFinder() override;

    /// Reads the drag's internal data from the target and asks findDropPositionFor.
    std::optional<DropPosition> findDropPosition(DropTarget* target, int x, int y,
                                                 wxDragResult suggested) override;
    /// The frame of every finder: the drop area under (x, y) (client coordinates); a drop onto
    /// an element's scope lands on that element (relation NONE, no neighbour); a drop between
    /// elements is decided by findBetween.
    std::optional<DropPosition> findDropPositionFor(const std::any& dragData, int x, int y,
                                                    wxDragResult suggested);

    /// First the scopes under the point that accept the drop; else, among the 10 nearest,
    /// the first sizer scope that accepts it and lies in the visible area.
    virtual std::optional<PaintedScope> findDropArea(const wxPoint& virtualPoint,
                                                     wxDragResult suggested);
    /// Copy and move drops only, on elements (enabled ones) and sizers that allow them.
    static bool isDropArea(const PaintedScope& scope, wxDragResult suggested);

    DropCanvasView& getView() { return *view; }
    /// The thickness of indicator lines (`dropIndicatorThickness`) for the view.
    int lineThickness() const;

protected:
    /// The living item a drag carries as a weak pointer, as the given kind; none for other
    /// data, an item that is gone or one of another kind. (T and Memoable must be complete
    /// where it is used.)
    template <class T> static std::shared_ptr<T> draggedAs(const std::any& dragData) {
        const auto* weak = std::any_cast<std::weak_ptr<Memoable>>(&dragData);
        return weak ? std::dynamic_pointer_cast<T>(weak->lock()) : nullptr;
    }
    /// The orientation of the area's box sizer; the fallback for any other area.
    static wxOrientation orientationOf(const PaintedScope& area, wxOrientation fallback);
    /// Where between the elements of the area the drop at p lands.
    virtual std::optional<DropPosition> findBetween(const std::any& dragData, const wxPoint& p,
                                                    const PaintedScope& area,
                                                    wxDragResult suggested) = 0;

private:
    std::unique_ptr<DropCanvasView> view;
};
