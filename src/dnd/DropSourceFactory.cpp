#include "dnd/DropSourceFactory.h"

#include <wx/dataobj.h>

DropSourceFactory::DropSourceFactory(DropSourceId id) : id(id) {}

DropSourceFactory::~DropSourceFactory() = default;

void DropSourceFactory::setDataObject(std::unique_ptr<wxTextDataObject> object) {
    dataObject = std::move(object);
}

DropSourceBase* DropSourceFactory::createDropSource(wxWindow* window) {
    // The previous drag's text goes first: its source was deleted when that drag ended.
    dataObject.reset();
    DropSourceBase* source = doCreateDropSource(window);
    if (!dataObject)
        dataObject = std::make_unique<wxTextDataObject>(wxString());
    if (source)
        source->SetData(*dataObject);
    return source;
}

void CanvasDropSourceFactory::runDrag(wxWindow* window, ScopeDragHandleType handle) {
    // A slot may replace, and so delete, this factory during the drag: after it, only the
    // source on the stack is touched.
    std::unique_ptr<DropSourceBase> source(createDropSource(window));
    if (source)
        source->dragAndDrop(handle);
}
