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
    const wxColour background(24, 24, 24);
    dc.SetBrush(CachedBrushList::getInstance().findOrCreateBrush(background, wxBRUSHSTYLE_SOLID));
    dc.SetPen(CachedPenList::getInstance().findOrCreatePen(background, 1, wxPENSTYLE_SOLID));
    dc.DrawRectangle(wxPoint(0, 0), GetClientSize());
    if (updateBitmap(newFrame))
        dc.DrawBitmap(frameBitmap, 0, 0);
}

bool VideoPanel::updateBitmap(bool newFrame) {
    VideoFrameBuffers& buffers = *getFrameBuffers();
    std::lock_guard lock(buffers.frontMutex);
    const VideoFrame& frame = buffers.front;
    if (!frame.ready || frame.empty()) {
        frameBitmap = wxBitmap(); // video went off: nothing of the old frame stays
        return false;
    }
    if (!newFrame && frameBitmap.IsOk())
        return true; // a repaint of the same frame
    // The image is kept while the frame size stays; red, green and blue of each "rgb0" pixel.
    if (!frameImage.IsOk() || frameImage.GetWidth() != frame.width() ||
        frameImage.GetHeight() != frame.height()) {
        frameImage = wxImage(frame.width(), frame.height(), false);
        ++imageAllocations;
        if (!frameImage.IsOk())
            return false;
    }
    unsigned char* target = frameImage.GetData();
    for (int y = 0; y < frame.height(); ++y) {
        const std::uint8_t* source = frame.data() + frame.stride() * y;
        for (int x = 0; x < frame.width(); ++x, source += 4, target += 3) {
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
        }
    }
    frameBitmap = wxBitmap(frameImage);
    return frameBitmap.IsOk();
}
