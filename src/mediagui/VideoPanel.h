#pragma once

#include "media/VideoSurface.h"

#include <wx/bitmap.h>
#include <wx/window.h>

#include <chrono>
#include <cstdint>
#include <functional>

class wxDC;
class wxPaintEvent;
class wxThreadEvent;

/// The window a player's video frames are painted on, the content of the video window. Render
/// workers fill its frame buffers and call `onFramesChanged`, which only queues a redraw; the
/// paint swaps the buffers, wraps the newest frame's packed picture in an image, makes the
/// bitmap from it and draws the frame at the top-left corner; what the frame leaves of the
/// client area (all of it without a frame) is dark grey. No toolkit object is made or touched on a
/// player thread. GUI thread only, apart from `onFramesChanged`.
class VideoPanel : public wxWindow, public VideoSurface {
public:
    explicit VideoPanel(wxWindow* parent);
    ~VideoPanel() override;

    /// Paints what the panel shows into `dc` (the paint handler's work; benchmarks and tests
    /// call it on a memory device context).
    void paintFrame(wxDC& dc);
    /// How many new frames paints have shown.
    std::uint64_t getFramesShown() const { return framesShown; }
    /// Called after each paint that showed a new frame with the paint's GUI-thread time (for
    /// measurements); empty for none.
    void setFramePaintObserver(std::function<void(std::chrono::nanoseconds)> observer) {
        framePaintObserver = std::move(observer);
    }

protected:
    void onFramesChanged() override;

private:
    void onPaint(wxPaintEvent& event);
    void onFrameDraw(wxThreadEvent& event);
    /// Makes the bitmap of the front frame when it is new; false without a frame.
    bool updateBitmap(bool newFrame);

    wxBitmap frameBitmap;
    std::uint64_t framesShown = 0;
    std::function<void(std::chrono::nanoseconds)> framePaintObserver;
};
