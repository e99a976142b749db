#pragma once

#include "utils/kastr.h"

/// A media file and what is known about it: its length once stored, and whether its video is
/// to be shown. Two media are equal when their paths are equal code unit by code unit; length
/// and video flag do not count.
class Media {
public:
    Media() = default;
    explicit Media(const kastr& path) : mediaPath_(path) {}

    const kastr& getMediaPath() const { return mediaPath_; }
    void setMediaPath(const kastr& path) { mediaPath_ = path; }
    /// 0 until a length was stored.
    long getMediaLengthMillis() const { return lengthMillis_; }
    void setMediaLengthMillis(long millis) { lengthMillis_ = millis; }
    bool isVideoEnabled() const { return videoEnabled_; }
    void setVideoEnabled(bool enabled) { videoEnabled_ = enabled; }

    /// The path is empty.
    bool isEmpty() const { return mediaPath_.empty(); }
    /// The path names an existing, readable regular file (nothing is logged).
    bool isOk() const;

    bool operator==(const Media& other) const { return mediaPath_ == other.mediaPath_; }
    bool operator!=(const Media& other) const { return !(*this == other); }

private:
    kastr mediaPath_;
    long lengthMillis_ = 0;
    bool videoEnabled_ = true;
};

/// Mix-in of the objects that carry a media file (a transcript `Text`). The media player finds
/// the provider of a document by a dynamic type test.
class MediaProvider {
public:
    virtual ~MediaProvider() = default;

    const Media& getMedia() const { return media_; }
    Media& getMedia() { return media_; }
    /// Copies path, length and video flag.
    void setMedia(const Media& media) { media_ = media; }
    /// The path is not empty; the file is not looked at.
    bool hasMedia() const { return !media_.isEmpty(); }

    bool operator==(const MediaProvider& other) const { return media_ == other.media_; }
    bool operator!=(const MediaProvider& other) const { return !(*this == other); }

private:
    Media media_;
};
