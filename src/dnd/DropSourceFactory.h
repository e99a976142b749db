#pragma once

#include "dnd/DropSourceBase.h"
#include "pgf/CanvasDragSource.h"

#include <memory>

class wxTextDataObject;
class wxWindow;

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
/// empty scope after it; each drag runs a new drop source of the factory.
class CanvasDropSourceFactory : public DropSourceFactory, public CanvasDragSource {
public:
    explicit CanvasDropSourceFactory(DropSourceId id) : DropSourceFactory(id) {}

    void runDrag(wxWindow* window, ScopeDragHandleType handle) override;
};
