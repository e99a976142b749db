#pragma once

#include "gui/pgf/InnerScope.h"
#include "gui/pgf/PaintedScope.h"

#include <wx/dnd.h>

#include <memory>

class wxTextDataObject;
class wxWindow;

/// The kind of a drag's source: -1000 no drag, -10 a drag from another program; the owners of
/// drop sources use positive numbers.
using DropSourceId = int;
constexpr DropSourceId NO_DROP_SOURCE_ID = -1000;
constexpr DropSourceId EXTERNAL_DROP_SOURCE_ID = -10;

/// A drag that starts on a canvas: the toolkit's drop source with the canvas it starts on and
/// the kind of source. One lives for exactly one drag; the canvas deletes it right after.
/// Concrete sources map the pressed element's drag settings to the toolkit's drag flags and run
/// the toolkit's modal drag loop in `dragAndDrop`. GUI thread only.
class DropSourceBase : public wxDropSource {
public:
    DropSourceBase(wxWindow* window, DropSourceId id);
    ~DropSourceBase() override;
    DropSourceBase(const DropSourceBase&) = delete;
    DropSourceBase& operator=(const DropSourceBase&) = delete;

    /// Runs the drag from a handle of the given kind; returns when the drag has ended.
    virtual wxDragResult dragAndDrop(ScopeDragHandleType handleType) = 0;

    wxWindow* getWindow() const { return window; }
    DropSourceId getId() const { return id; }

private:
    wxWindow* window;
    DropSourceId id;
};

/// Makes the drop source of each drag. It owns the text that the toolkit offers to other
/// programs during a drag; that text lives from one `createDropSource` to the next.
class DropSourceFactory {
public:
    explicit DropSourceFactory(DropSourceId id);
    virtual ~DropSourceFactory();
    DropSourceFactory(const DropSourceFactory&) = delete;
    DropSourceFactory& operator=(const DropSourceFactory&) = delete;

    /// A new drop source for the window (owned by the caller) carrying the factory's text data
    /// (an empty text unless the subclass set one).
    DropSourceBase* createDropSource(wxWindow* window);
    DropSourceId getId() const { return id; }
    wxTextDataObject* getDataObject() const { return dataObject.get(); }

protected:
    /// Makes the source; may set the text data with setDataObject.
    virtual DropSourceBase* doCreateDropSource(wxWindow* window) = 0;
    void setDataObject(std::unique_ptr<wxTextDataObject> object);

private:
    DropSourceId id;
    std::unique_ptr<wxTextDataObject> dataObject;
};

/// The factory a canvas owns: the canvas tells it the pressed element before a drag and an
/// empty scope after it.
class CanvasDropSourceFactory : public DropSourceFactory {
public:
    explicit CanvasDropSourceFactory(DropSourceId id) : DropSourceFactory(id) {}

    void setDragHandle(const PaintedScope& scope) { dragHandle = scope; }
    const PaintedScope& getDragHandle() const { return dragHandle; }

private:
    PaintedScope dragHandle;
};
