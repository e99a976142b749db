#pragma once

#include <wx/gdicmn.h>

#include <cstdint>

/// Identifier of a scope of an element. The ids below mean the same throughout the framework;
/// elements choose their other ids themselves.
using ScopeId = std::int16_t;

/// The scope that covers an element's whole content box.
constexpr ScopeId FULL_SCOPE_ID = -10;
/// The id of an empty painted scope (no scope).
constexpr ScopeId EMPTY_SCOPE_ID = -100;

/// How a drag may start from a scope.
enum class ScopeDragHandleType : std::uint8_t { NO_HANDLE = 0, COPY_HANDLE = 1, MOVE_HANDLE = 2 };

/// A named sub-rectangle that an element defines for itself, relative to its own content box;
/// through it the element is hit-tested, drawn, given tool tips and cursors and accepts drops.
class InnerScope {
public:
    explicit InnerScope(ScopeId id) : id(id) {}

    const wxRect& getRect() const { return rect; }
    void setRect(const wxRect& value) { rect = value; }
    void setWidth(int width) { rect.width = width; }
    void setHeight(int height) { rect.height = height; }
    void originate() {
        rect.x = 0;
        rect.y = 0;
    }
    void addOffset(const wxPoint& offset) { rect.Offset(offset); }
    ScopeId getId() const { return id; }

    bool isDropCopyAllowed() const { return (dropFlags & DROP_COPY) != 0; }
    void setDropCopyAllowed(bool allowed) { setFlag(DROP_COPY, allowed); }
    bool isDropMoveAllowed() const { return (dropFlags & DROP_MOVE) != 0; }
    void setDropMoveAllowed(bool allowed) { setFlag(DROP_MOVE, allowed); }
    /// Sets both drop flags.
    void setDropTarget(bool target) {
        setFlag(DROP_COPY, target);
        setFlag(DROP_MOVE, target);
    }

    ScopeDragHandleType getDragHandleType() const { return dragHandleType; }
    void setDragHandleType(ScopeDragHandleType type) { dragHandleType = type; }

private:
    static constexpr std::uint8_t DROP_COPY = 1;
    static constexpr std::uint8_t DROP_MOVE = 2;
    void setFlag(std::uint8_t flag, bool on) {
        dropFlags = on ? (dropFlags | flag) : (dropFlags & ~flag);
    }

    wxRect rect{0, 0, 0, 0};
    ScopeId id;
    ScopeDragHandleType dragHandleType = ScopeDragHandleType::NO_HANDLE;
    std::uint8_t dropFlags = 0;
};
