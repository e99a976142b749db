#pragma once

#include "dnd/DropPosition.h"

#include <wx/dnd.h>

#include <any>
#include <optional>

class DropTarget;
class wxDataObject;

/// Finds where a drop would land on a canvas; asked by the drop target on every drag-over.
class DropPositionFinder {
public:
    virtual ~DropPositionFinder() = default;
    /// The place for the point (x, y) in client coordinates of the canvas; empty when nothing
    /// can be dropped there.
    virtual std::optional<DropPosition> findDropPosition(DropTarget* target, int x, int y,
                                                         wxDragResult suggested) = 0;
};

/// Shows the user where a drop would land.
class DropIndicator {
public:
    virtual ~DropIndicator() = default;
    virtual void updateIndicator(const DropPosition& position, wxDragResult suggested) = 0;
    virtual void stopIndicator() = 0;
};

/// Accepts or refuses the internal data of a drag inside the program.
class IInternalDropDataValidator {
public:
    virtual ~IInternalDropDataValidator() = default;
    virtual bool validateDropData(std::any data) = 0;
};

/// Accepts or refuses the data of a drag from another program.
class IExternalDropDataValidator {
public:
    virtual ~IExternalDropDataValidator() = default;
    virtual bool validateDropData(wxDataObject* data) = 0;
};
