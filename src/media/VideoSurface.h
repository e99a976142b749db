#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

class VideoSurface;

/// A size in pixels at which video frames are rendered; (-1, -1) while none was given.
struct RenderSize {
    int width = -1;
    int height = -1;

    bool operator==(const RenderSize&) const = default;
};

/// One video frame in mpv's software format "rgb0": 4 bytes per pixel (red, green, blue,
/// padding), rows `stride` bytes apart. The stride is rounded up to 64 bytes and the memory
/// aligned to 64, as mpv's software renderer asks for its fast path. The memory is kept while
/// the size stays the same. Beside the "rgb0" pixels a frame holds the same picture packed as
/// red, green and blue (3 bytes per pixel, rows without padding), made on the render worker, so
/// that the GUI thread only wraps it in an image. Not thread-safe: its owner's lock guards it.
class VideoFrame {
public:
    /// The largest width or height a frame is allocated for.
    static constexpr int MAX_SIDE = 8192;

    /// Bytes per row for `width` pixels.
    static std::size_t strideFor(int width);

    /// Makes room for `width` × `height` pixels, reusing the memory when it is large enough.
    /// False, with an empty frame, for a side of 0 or less or above MAX_SIDE, or when the
    /// memory cannot be had.
    bool reserve(int width, int height);
    /// Drops the pixels and the memory.
    void reset();

    std::uint8_t* data() { return pixels_.get(); }
    const std::uint8_t* data() const { return pixels_.get(); }
    /// Fills the packed picture from the "rgb0" pixels.
    void packRgb();
    /// The packed picture (width × height × 3 bytes), valid after packRgb.
    std::uint8_t* rgbData() { return rgb_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t stride() const { return stride_; }
    bool empty() const { return !pixels_ || width_ <= 0 || height_ <= 0; }
    /// How often memory was allocated for frames in this process (for measurements).
    static std::uint64_t allocationsInProcess();

    void swap(VideoFrame& other) noexcept;

    /// The frame holds a picture.
    bool ready = false;

private:
    struct Free {
        void operator()(std::uint8_t* p) const noexcept;
    };
    std::unique_ptr<std::uint8_t[], Free> pixels_;
    std::size_t capacity_ = 0;
    std::unique_ptr<std::uint8_t[], Free> rgb_;
    std::size_t rgbCapacity_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::size_t stride_ = 0;
};

/// The double buffer between a player's render workers and the surface that paints: a worker
/// hands a finished frame to the back buffer, the GUI thread swaps it to the front at paint and
/// paints the front. Where both locks are taken the front buffer's comes first. Shared by the
/// player's render state and the surface, so it outlives either.
class VideoFrameBuffers {
public:
    std::mutex frontMutex;
    VideoFrame front;
    std::mutex backMutex;
    VideoFrame back;
    /// The back buffer holds a frame the front does not.
    std::atomic<bool> newFrameAvailable{false};

    /// GUI thread, at paint: when a newer frame exists, exchanges the two buffers (the front
    /// then holds the newest frame, the back the older memory, to be overwritten). True when it
    /// exchanged them.
    bool swapBuffers();
    /// Empties both buffers (front, then back) and keeps their memory.
    void clearFrames();
    /// Any thread: exchanges `frame` with the back buffer, marks it ready and tells the
    /// surface. `frame` then holds the older memory, for the next frame.
    void publish(VideoFrame& frame);
    /// Any thread: asks the surface to paint again.
    void requestRedraw();

private:
    friend class VideoSurface;
    std::mutex linkMutex;
    VideoSurface* surface = nullptr; // under linkMutex; none once the surface is gone
};

/// The place a player draws video frames into, as the core sees it. The GUI's video panel
/// implements it. Player threads never call into it directly: they fill its frame buffers and
/// call `onFramesChanged`, which only queues work for the GUI thread. A surface destroyed
/// while frames arrive is detached first, so nothing is drawn into it afterwards.
class VideoSurface {
public:
    VideoSurface();
    virtual ~VideoSurface();
    VideoSurface(const VideoSurface&) = delete;
    VideoSurface& operator=(const VideoSurface&) = delete;

    /// The buffers the player fills and this surface paints.
    const std::shared_ptr<VideoFrameBuffers>& getFrameBuffers() const { return frameBuffers; }

protected:
    /// Any thread: the back buffer holds a new frame, or the surface should paint again. Must
    /// return at once and touch no window (queue an event for the GUI thread).
    virtual void onFramesChanged() = 0;
    /// Derived destructors call this first: no `onFramesChanged` runs after it returns.
    void detachFrameBuffers();

private:
    friend class VideoFrameBuffers;
    std::shared_ptr<VideoFrameBuffers> frameBuffers;
};
