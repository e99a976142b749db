#pragma once

#include <memory>

class LayoutSupport;

/// The window that shows a copy of the dragged element next to the mouse pointer. The
/// drag-and-drop controller drives it; the window itself lives in a layer above the painted
/// framework (it is a dialog), so the controller knows it only through this interface.
class DragImage {
public:
    virtual ~DragImage() = default;

    /// Shows the element from now on, in place of the previous one (which it neither deletes
    /// nor refers to any more). The element stays owned by the caller.
    virtual void setDragElement(LayoutSupport* element) = 0;
    /// Opens the window 5 pixels right of and below the mouse pointer, sized to the element;
    /// false, doing nothing, when no element is shown.
    virtual bool start() = 0;
    /// Moves the window to the mouse pointer plus (5, 5).
    virtual void update() = 0;
    /// Closes the window.
    virtual void stop() = 0;
    /// Lets go of the element and destroys the window (deferred); the object must not be used
    /// afterwards.
    virtual void destroy() = 0;

    /// Expires when this object is destroyed, by `destroy` or with its parent window: the
    /// controller holds the image only through it.
    std::weak_ptr<const void> watch() const { return life; }

private:
    std::shared_ptr<const int> life = std::make_shared<const int>(0);
};
