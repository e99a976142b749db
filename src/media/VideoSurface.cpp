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
    if (size > capacity_) {
        pixels_.reset();
        capacity_ = 0;
        // The size is a multiple of the alignment, as aligned_alloc asks.
        auto* memory = static_cast<std::uint8_t*>(std::aligned_alloc(ALIGNMENT, size));
        if (!memory) {
            reset();
            return false;
        }
        pixels_.reset(memory);
        capacity_ = size;
        ++gFrameAllocations;
    }
    width_ = width;
    height_ = height;
    stride_ = stride;
    return true;
}

void VideoFrame::reset() {
    pixels_.reset();
    capacity_ = 0;
    width_ = 0;
    height_ = 0;
    stride_ = 0;
    ready = false;
}

void VideoFrame::swap(VideoFrame& other) noexcept {
    std::swap(pixels_, other.pixels_);
    std::swap(capacity_, other.capacity_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(stride_, other.stride_);
    std::swap(ready, other.ready);
}

bool VideoFrameBuffers::swapBuffers() {
    if (!newFrameAvailable)
        return false;
    std::lock_guard frontLock(frontMutex);
    std::lock_guard backLock(backMutex);
    if (!back.ready)
        return false;
    front.swap(back);
    back.ready = false;
    newFrameAvailable = false;
    return true;
}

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
        back.swap(frame);
        back.ready = true;
        frame.ready = false;
        newFrameAvailable = true;
    }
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
    std::lock_guard lock(frameBuffers->linkMutex);
    frameBuffers->surface = nullptr;
}
