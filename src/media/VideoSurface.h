#pragma once

/// The place a player draws video frames into, as the core sees it. The GUI's video window
/// implements it; the core only stores and hands on the pointer and never calls into it from a
/// player thread.
class VideoSurface {
public:
    virtual ~VideoSurface() = default;
};

/// A size in pixels at which video frames are rendered; (-1, -1) while none was given.
struct RenderSize {
    int width = -1;
    int height = -1;

    bool operator==(const RenderSize&) const = default;
};
