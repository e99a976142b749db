#pragma once

/// The kinds of objects dragged inside the program.
enum class DragObjectType { NONE = 0 };

/// An object that can be dragged inside the program.
class Dragable {
public:
    virtual ~Dragable() = default;
    virtual DragObjectType getDragObjectType() const = 0;
    /// Told when the drag ends (button released, or the object is forgotten).
    virtual void onDragStopped() = 0;
};

/// The process-wide holder of the one object being dragged inside the program. The object is
/// not owned. GUI thread only; every operation is safe on an empty clipboard.
class DragClipboard {
public:
    static Dragable* getDragObject() { return CUR_DRAG_OBJ; }
    /// Stores the object and starts the drag.
    static void setDragObject(Dragable* object);
    /// Ends the drag (telling the object); the object stays stored.
    static void stopDrag();
    /// Ends the drag and forgets the object.
    static void clear();
    static bool isDraging() { return DRAGING; }
    static bool isDragingFor(DragObjectType type);
    static bool isDragObjectSet(DragObjectType type);

private:
    static Dragable* CUR_DRAG_OBJ;
    static bool DRAGING;
};
