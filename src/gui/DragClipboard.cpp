/*
 * Tracks one drag inside the program in two static fields, the object and a flag, so an object can
 * stay stored after its drag has ended.
 */
#include "gui/DragClipboard.h"

Dragable* DragClipboard::CUR_DRAG_OBJ = nullptr;
bool DragClipboard::DRAGING = false;

void DragClipboard::setDragObject(Dragable* object) {
    CUR_DRAG_OBJ = object;
    DRAGING = true;
}

void DragClipboard::stopDrag() {
    if (!CUR_DRAG_OBJ)
        return;
    CUR_DRAG_OBJ->onDragStopped();
    DRAGING = false;
}

void DragClipboard::clear() {
    if (!CUR_DRAG_OBJ)
        return;
    // Has to run before the pointer is reset, or the object would not be told.
    stopDrag();
    CUR_DRAG_OBJ = nullptr;
}

bool DragClipboard::isDragingFor(DragObjectType type) {
    return DRAGING && CUR_DRAG_OBJ && CUR_DRAG_OBJ->getDragObjectType() == type;
}

bool DragClipboard::isDragObjectSet(DragObjectType type) {
    return CUR_DRAG_OBJ && CUR_DRAG_OBJ->getDragObjectType() == type;
}
