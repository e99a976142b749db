/*
 * Passes video frames from a producer to a surface through a front and a back buffer. publish
 * swaps a finished frame into the back and asks the surface to redraw; swapBuffers later moves it
 * to the front. Frames change hands by swapping their memory, so pixels are not copied and blocks
 * are reused. The surface shares ownership of the buffers, which may outlive it, and must
 * therefore be detached from them.
 */
#include "media/VideoSurface.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace {
constexpr std::size_t ALIGNMENT = 64;
std::atomic<std::uint64_t> gFrameAllocations{0};
} // namespace

std::uint64_t VideoFrame::allocationsInProcess() {
    return gFrameAllocations.load();
}

// Rounds the row size up to a multiple of 64 bytes: a width of 100 needs 400 bytes and gets 448.
std::size_t VideoFrame::strideFor(int width) {
    const std::size_t bytes = static_cast<std::size_t>(width > 0 ? width : 0) * 4;
    return (bytes + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
}

void VideoFrame::Free::operator()(std::uint8_t* p) const noexcept {
    std::free(p);
}

bool VideoFrame::reserve(int width, int height) {
    if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE) {
        reset();
        return false;
    }
    const std::size_t stride = strideFor(width);
    const std::size_t size = stride * static_cast<std::size_t>(height);
    const std::size_t rgbSize = static_cast<std::size_t>(width) * 3 * height;
    // Sizes rounded up to the alignment, as aligned_alloc asks.
    const auto grow = [](auto& memory, std::size_t& capacity, std::size_t wanted) {
        // Memory only grows: a smaller or equal frame keeps the existing block, and its old
        // contents.
        if (wanted <= capacity)
            return true;
        memory.reset();
        capacity = 0;
        const std::size_t rounded = (wanted + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
        auto* block = static_cast<std::uint8_t*>(std::aligned_alloc(ALIGNMENT, rounded));
        if (!block)
            return false;
        memory.reset(block);
        capacity = rounded;
        // Counts blocks, not frames: the first successful reserve adds two, one for pixels and one
        // for RGB.
        ++gFrameAllocations;
        return true;
    };
    if (!grow(pixels_, capacity_, size) || !grow(rgb_, rgbCapacity_, rgbSize)) {
        reset();
        return false;
    }
    width_ = width;
    height_ = height;
    stride_ = stride;
    return true;
}

// Drops the fourth byte of each pixel and the padding at the end of each row, leaving rows of
// exactly width * 3 bytes.
void VideoFrame::packRgb() {
    if (empty())
        return;
    std::uint8_t* target = rgb_.get();
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* source = pixels_.get() + stride_ * y;
        for (int x = 0; x < width_; ++x, source += 4, target += 3) {
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
        }
    }
}

void VideoFrame::reset() {
    pixels_.reset();
    capacity_ = 0;
    rgb_.reset();
    rgbCapacity_ = 0;
    width_ = 0;
    height_ = 0;
    stride_ = 0;
    ready = false;
}

void VideoFrame::swap(VideoFrame& other) noexcept {
    std::swap(pixels_, other.pixels_);
    std::swap(capacity_, other.capacity_);
    std::swap(rgb_, other.rgb_);
    std::swap(rgbCapacity_, other.rgbCapacity_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(stride_, other.stride_);
    std::swap(ready, other.ready);
}

bool VideoFrameBuffers::swapBuffers() {
    if (!newFrameAvailable)
        return false;
    // Front is locked before back; code that needs both must keep this order to avoid a deadlock.
    std::lock_guard frontLock(frontMutex);
    std::lock_guard backLock(backMutex);
    if (!back.ready)
        return false;
    // The old front memory becomes the back buffer, ready to be handed to the producer by the next
    // publish.
    front.swap(back);
    back.ready = false;
    newFrameAvailable = false;
    return true;
}

// Marks both frames as not ready but keeps their memory for reuse. The locks are taken one after
// the other, never together.
void VideoFrameBuffers::clearFrames() {
    {
        std::lock_guard lock(frontMutex);
        front.ready = false;
    }
    {
        std::lock_guard lock(backMutex);
        back.ready = false;
    }
    newFrameAvailable = false;
}

void VideoFrameBuffers::publish(VideoFrame& frame) {
    {
        std::lock_guard lock(backMutex);
        // The caller gets the previous back frame in exchange, possibly of another size, so it
        // must reserve again before drawing. A frame not yet shown is replaced by the newer one.
        back.swap(frame);
        back.ready = true;
        frame.ready = false;
        newFrameAvailable = true;
    }
    // Called after backMutex is released, so the surface is not notified while that lock is held.
    requestRedraw();
}

void VideoFrameBuffers::requestRedraw() {
    std::lock_guard lock(linkMutex);
    if (surface)
        surface->onFramesChanged();
}

VideoSurface::VideoSurface() : frameBuffers(std::make_shared<VideoFrameBuffers>()) {
    frameBuffers->surface = this;
}

VideoSurface::~VideoSurface() {
    detachFrameBuffers();
}

void VideoSurface::detachFrameBuffers() {
    // The same mutex is held during onFramesChanged, so this waits for a running notification, and
    // none reaches the surface afterwards.
    std::lock_guard lock(frameBuffers->linkMutex);
    frameBuffers->surface = nullptr;
}
