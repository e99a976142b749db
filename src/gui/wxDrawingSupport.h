#pragma once

#include "gui/DrawingSupport.h"

class wxWindow;
class wxPaintEvent;

/// Connects a toolkit window's paint event to the drawing support: at each paint it opens a
/// buffered paint device context (the toolkit does not erase the background), fills the
/// drawing context with it and the window's density, calls draw(), then clears the context.
class wxDrawingSupport : public DrawingSupport {
public:
    wxDrawingSupport();
    explicit wxDrawingSupport(wxWindow* window);
    ~wxDrawingSupport() override;

    /// Binds painting to the window, unbinding an earlier one first.
    void bindPainting(wxWindow* window);

protected:
    /// The window's painting code; runs with a device context set.
    virtual void draw() = 0;

private:
    void onPaint(wxPaintEvent& event);

    wxWindow* window = nullptr;
    DrawingSupportContext context;
};
