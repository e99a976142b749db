#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace katest {

/// Runs a program with arguments (no shell), its output discarded. Throws std::runtime_error
/// naming the program when it is not installed or fails.
void runTool(const std::vector<std::string>& argv);

/// Media files made on first use with sox, ffmpeg and espeak-ng into one folder. The clips are
/// short (null audio output plays in real time); a missing tool fails naming it.
class TestMedia {
public:
    explicit TestMedia(std::filesystem::path folder);

    /// 3 s, 440 Hz at half amplitude, mono 16-bit WAV at 32 kHz.
    std::filesystem::path sineWav();
    /// 3 s, 440 Hz, MP3 at 44.1 kHz.
    std::filesystem::path sineMp3();
    /// The first 5,000 bytes of sineMp3().
    std::filesystem::path truncatedMp3();
    /// 2 s of video (160x120) without an audio track.
    std::filesystem::path videoWithoutAudio();
    /// H.264 video of one colour (an ffmpeg colour name) with a 440 Hz sine, MP4 at 25 frames.
    std::filesystem::path colourVideo(const std::string& colour, const std::string& size,
                                      int seconds = 2);
    /// The 2 s red 64x48 colour video remuxed with the display rotation of 90 degrees.
    std::filesystem::path rotatedVideo();
    /// 3 s of red 64x48 MJPEG video with a sine, Matroska at 25 frames; from 1 s on the video's
    /// packets are damaged (ffmpeg's "noise" filter), so their decoding fails.
    std::filesystem::path videoDamagedMidway();
    /// ffmpeg's moving test pattern "testsrc2" with a sine, H.264 at 30 frames per second.
    std::filesystem::path patternVideo(const std::string& size, int seconds);
    /// 2 s of sine as MP3 with an attached blue picture (cover art).
    std::filesystem::path mp3WithPicture();
    /// A text file named ".mp3".
    std::filesystem::path textNamedMp3();
    /// An empty file named ".mp3".
    std::filesystem::path emptyMp3();

    /// Makes `name` in the folder with `argv` unless it exists; the output path replaces the
    /// argument "{out}", or is appended when there is none.
    std::filesystem::path make(const std::string& name, std::vector<std::string> argv);
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::mutex mutex_;
};

/// The media of the benchmarks, kept in the build folder across runs.
TestMedia& benchmarkMedia();
/// About a minute of espeak-ng speech with pauses (an interview's opening), mono WAV, made once
/// into the benchmarks' media folder.
std::filesystem::path speechMinuteWav();
/// Two hours of espeak-ng speech with pauses, mono MP3 at 22,050 Hz and 32 kbit/s, made once.
std::filesystem::path longSpeechMp3();

/// A TCP listener on 127.0.0.1 (a free port) that counts the connections it accepts and closes
/// them at once. Stops with the object.
class LoopbackListener {
public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }
    int connections() const { return connections_.load(); }
    /// "http://127.0.0.1:<port>/" followed by `file`.
    std::string url(const std::string& file) const;

private:
    void run();

    int socket_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace katest
