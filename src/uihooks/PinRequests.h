#pragma once

#include "utils/kastr.h"

class DocRange;
class Pinable;

/// The one request through which panels, editors and the analysis table put an item on the pin
/// board. The pin board installs its implementation when it is created and removes it when it
/// goes; without it nothing is pinned. Callers ask this request instead of the board itself, so
/// that the core needs not link the board, and tests install a recording fake. GUI thread only.
///
/// Rule for every pin entry point (a pin button, menu item or clickable quote): it is offered
/// exactly while `isInstalled` is true, decided each time its tool bar, menu or popup is shown
/// or the quote is painted. The main window creates the board after its panels, so a decision
/// made once at construction would hide the entry for good.
class PinRequests {
public:
    virtual ~PinRequests() = default;

    /// Pins the item, as the board's own `addPinable` takes it: the origin is the range the
    /// pin's editor scrolls to (a range on the null document or on no document for none), the
    /// search text is marked with the `SearchMode` bits (empty for none). Passed on unchanged.
    virtual void addPinable(const Pinable& item, const DocRange& origin, const kastr& searchText,
                            int searchMode) = 0;

    /// The installed implementation, or the default that pins nothing.
    static PinRequests& get();
    /// Installs an implementation (null restores the default); returns the previous one. The
    /// caller keeps ownership and uninstalls before it dies.
    static PinRequests* install(PinRequests* impl);
    static bool isInstalled();
};
