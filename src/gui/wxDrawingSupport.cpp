/*
 * Keeps one paint handler bound to the current window and lends the drawing context a device
 * context only while draw() runs.
 */
#include "gui/wxDrawingSupport.h"

#include "gui/GuiUtils.h"

#include <wx/dcbuffer.h>
#include <wx/window.h>

wxDrawingSupport::wxDrawingSupport() {
    setDrawingContext(&context);
}

wxDrawingSupport::wxDrawingSupport(wxWindow* window) : wxDrawingSupport() {
    bindPainting(window);
}

wxDrawingSupport::~wxDrawingSupport() {
    if (window)
        window->Unbind(wxEVT_PAINT, &wxDrawingSupport::onPaint, this);
}

void wxDrawingSupport::bindPainting(wxWindow* newWindow) {
    // Binding the same window again therefore leaves one handler, not two; passing null only
    // detaches.
    if (window)
        window->Unbind(wxEVT_PAINT, &wxDrawingSupport::onPaint, this);
    window = newWindow;
    if (!window)
        return;
    // wxAutoBufferedPaintDC in onPaint requires this style on its window.
    window->SetBackgroundStyle(wxBG_STYLE_PAINT);
    window->Bind(wxEVT_PAINT, &wxDrawingSupport::onPaint, this);
}

void wxDrawingSupport::onPaint(wxPaintEvent&) {
    // Clears the context even when draw() throws, so no dangling device context remains.
    struct Reset {
        wxDrawingSupport& self;
        ~Reset() {
            self.context.dc = nullptr;
            self.context.dpiScale = 1.0;
            self.setDrawingContext(&self.context);
        }
    };
    wxAutoBufferedPaintDC dc(window);
    // Declared after dc and so destroyed before it: the context drops its pointer while the device
    // context still exists.
    Reset reset{*this};
    context.dc = &dc;
    context.dpiScale = GuiUtils::getDPIScale(window, &dc);
    setDrawingContext(&context);
    draw();
}
