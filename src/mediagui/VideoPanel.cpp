#include "mediagui/VideoPanel.h"

#include "gui/CachedBrushList.h"
#include "gui/CachedPenList.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>

#include <mutex>

namespace {
// A frame in the back buffer is to be painted (queued by render workers).
wxDEFINE_EVENT(MPV_DRAW_FRAME, wxThreadEvent);
} // namespace

VideoPanel::VideoPanel(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "panel") {
    // The paint covers the whole client area; the background is never erased on its own.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &VideoPanel::onPaint, this);
    Bind(MPV_DRAW_FRAME, &VideoPanel::onFrameDraw, this);
}

VideoPanel::~VideoPanel() {
    // Before anything of the window goes: no worker queues a redraw after this.
    detachFrameBuffers();
    Unbind(wxEVT_PAINT, &VideoPanel::onPaint, this);
    Unbind(MPV_DRAW_FRAME, &VideoPanel::onFrameDraw, this);
}

void VideoPanel::onFramesChanged() {
    // Any thread: queueing an event is the toolkit's thread-safe operation.
    QueueEvent(new wxThreadEvent(MPV_DRAW_FRAME, wxID_ANY));
}

void VideoPanel::onFrameDraw(wxThreadEvent&) {
    Refresh();
}

void VideoPanel::onPaint(wxPaintEvent&) {
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t shown = framesShown;
    {
        wxAutoBufferedPaintDC dc(this);
        paintFrame(dc);
    }
    if (framePaintObserver && framesShown != shown)
        framePaintObserver(std::chrono::steady_clock::now() - start);
}

void VideoPanel::paintFrame(wxDC& dc) {
    const bool newFrame = getFrameBuffers()->swapBuffers();
    if (newFrame)
        ++framesShown;
    const bool hasFrame = updateBitmap(newFrame);
    const wxSize client = GetClientSize();
    const wxSize covered = hasFrame ? frameBitmap.GetSize() : wxSize(0, 0);
    // Dark grey where the frame leaves the client area uncovered, to its right and below it:
    // at the video's size nothing is filled (a fill of the whole area, then painted over, would
    // cost the GUI thread as much as the blit again).
    const wxColour background(24, 24, 24);
    dc.SetBrush(CachedBrushList::getInstance().findOrCreateBrush(background, wxBRUSHSTYLE_SOLID));
    dc.SetPen(CachedPenList::getInstance().findOrCreatePen(background, 1, wxPENSTYLE_SOLID));
    if (covered.x < client.x)
        dc.DrawRectangle(covered.x, 0, client.x - covered.x, client.y);
    if (covered.y < client.y)
        dc.DrawRectangle(0, covered.y, client.x, client.y - covered.y);
    if (hasFrame)
        dc.DrawBitmap(frameBitmap, 0, 0);
}

bool VideoPanel::updateBitmap(bool newFrame) {
    VideoFrameBuffers& buffers = *getFrameBuffers();
    std::lock_guard lock(buffers.frontMutex);
    if (!buffers.front.ready || buffers.front.empty()) {
        frameBitmap = wxBitmap(); // video went off: nothing of the old frame stays
        return false;
    }
    if (!newFrame && frameBitmap.IsOk())
        return true; // a repaint of the same frame
    // The worker packed the picture: the image only wraps the front frame's memory while the
    // bitmap is made from it (under the front buffer's lock).
    VideoFrame& front = buffers.front;
    const wxImage image(front.width(), front.height(), front.rgbData(), true);
    frameBitmap = wxBitmap(image);
    return frameBitmap.IsOk();
}
