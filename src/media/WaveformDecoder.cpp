/*
 * Reads one media file and reduces its audio to loudness values in a single pass. The file is
 * first read through once, then opened with FFmpeg; each decoded frame of the chosen audio stream
 * goes through the converter into the LoudnessReducer, whose output is the result. FFmpeg's
 * objects are held by owning pointers, so the early returns release them. The cancel flag is
 * polled in both loops and also by FFmpeg itself through a callback. Errors during setup fail the
 * call, while a read error later on keeps what was decoded so far.
 */
#include "media/WaveformDecoder.h"

#include "media/LoudnessReducer.h"

#include <wx/log.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// FFmpeg's free functions take the address of a pointer and null it. Here that is the deleter's
// own copy, which is why each type needs a small wrapper.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwrCloser {
    void operator()(SwrContext* c) const { swr_free(&c); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// FFmpeg calls this during blocking input; a nonzero result aborts the operation. `opaque` points
// to the caller's cancel flag, which must outlive the format context.
int interruptCallback(void* opaque) {
    return static_cast<const std::atomic<bool>*>(opaque)->load() ? 1 : 0;
}

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Reports whole percents, never falling.
class Progress {
public:
    // Keeps a reference to the sink, so the function passed in must live as long as this object.
    explicit Progress(const std::function<void(int)>& sink) : sink_(sink) {}
    void set(double percent) {
        const int whole = std::clamp(static_cast<int>(percent), 0, 100);
        // Starting from 0, a step to 7.5 reports 7, and a later 7.9 reports nothing. Zero itself
        // is never reported.
        if (whole > last_) {
            last_ = whole;
            if (sink_)
                sink_(whole);
        }
    }

private:
    const std::function<void(int)>& sink_;
    int last_ = 0;
};

WaveformDecoder::Result failure(const std::string& error) {
    WaveformDecoder::Result result;
    result.error = error;
    return result;
}

} // namespace

WaveformDecoder::Result WaveformDecoder::decode(const fs::path& path,
                                                const std::atomic<bool>& cancel,
                                                const std::function<void(int)>& progressSink) {
    // The reasons of a failure are reported by the caller; FFmpeg's own chatter stays quiet.
    static const bool quiet = [] {
        // Runs once per process, since the initialisation of a local static is thread-safe even
        // when several jobs start together. The level applies to all use of FFmpeg in the process.
        av_log_set_level(AV_LOG_FATAL);
        return true;
    }();
    (void)quiet;
    Progress progress(progressSink);
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec).lexically_normal();
    if (ec || !fs::is_regular_file(fs::status(absolute, ec)))
        return failure("Access to media file failed");
    const std::uintmax_t size = fs::file_size(absolute, ec);
    if (ec)
        return failure("Failed to get file size: " + ec.message());

    // Reading the file ahead brings a file on a slow disk or share into the cache and gives
    // the first 30 percent of the progress.
    double preloadShare = 0.3;
    // Without the read-ahead, decoding covers the whole range from 0 to 100 percent.
    if (size >= PRELOAD_LIMIT) {
        wxLogMessage("PCM: Skipping preload for large file (%llu MB)",
                     static_cast<unsigned long long>(size / 1048576));
        preloadShare = 0;
    } else {
        std::ifstream in(absolute, std::ios::binary);
        if (!in)
            return failure("Failed to open file for preloading");
        std::vector<char> buffer(1048576);
        std::uintmax_t read = 0;
        // The last, partial read sets the end and fail bits together and ends the loop, but gcount
        // still counts its bytes. An end without the eof bit is therefore a real read error.
        while (in) {
            if (cancel)
                return failure("cancelled");
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            read += static_cast<std::uintmax_t>(in.gcount());
            if (size > 0)
                progress.set(static_cast<double>(read) / size * preloadShare * 100);
        }
        if (!in.eof())
            return failure("Error reading file during preloading");
    }
    const double decodeShare = 1 - preloadShare;

    AVFormatContext* rawFormat = avformat_alloc_context();
    if (!rawFormat)
        return failure("out of memory");
    // The context is allocated by hand so that the callback is in place before opening; otherwise
    // opening the file could not be interrupted.
    rawFormat->interrupt_callback.callback = &interruptCallback;
    rawFormat->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(&cancel);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const std::string url = "file:" + absolute.string();
    int rc = avformat_open_input(&rawFormat, url.c_str(), nullptr, &options);
    // avformat_open_input leaves the options it did not use in the dictionary, so it is freed on
    // success and on failure alike.
    av_dict_free(&options);
    if (rc < 0) // avformat_open_input frees the context on failure
        return failure("Cannot open the media: " + avError(rc));
    std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);
    rc = avformat_find_stream_info(format.get(), nullptr);
    if (rc < 0)
        return failure("Cannot read the media's streams: " + avError(rc));
    if (cancel)
        return failure("cancelled");
    const AVCodec* codec = nullptr;
    const int streamIndex =
        av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex < 0 || !codec)
        return failure("No audio stream");
    // Lets the demuxer drop the packets of the other streams. The read loop still compares the
    // stream index.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int>(i) != streamIndex)
            format->streams[i]->discard = AVDISCARD_ALL;
    AVStream* stream = format->streams[streamIndex];
    std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return failure("Cannot set up the audio decoder");
    // The decoder starts no threads of its own, so decoding stays on the calling thread.
    decoder->thread_count = 1;
    rc = avcodec_open2(decoder.get(), codec, nullptr);
    if (rc < 0)
        return failure("Cannot open the audio decoder: " + avError(rc));
    const int rate = decoder->sample_rate;
    if (rate <= 0)
        return failure("The audio has no sample rate");

    // Mono unsigned 8-bit at the stream's own rate; a downmix is the channels' mean.
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    AVChannelLayout inputLayout{};
    // The converter needs a known layout to mix down. When the stream gives only a channel count,
    // the default for that count is used, such as stereo for 2, and mono for 0.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || decoder->ch_layout.nb_channels == 0)
        av_channel_layout_default(&inputLayout, std::max(1, decoder->ch_layout.nb_channels));
    else
        av_channel_layout_copy(&inputLayout, &decoder->ch_layout);
    SwrContext* rawSwr = nullptr;
    // Input and output rate are equal, so only the sample format and the channels change. The
    // layout is copied into the converter, so the local one can be released right after.
    rc = swr_alloc_set_opts2(&rawSwr, &mono, AV_SAMPLE_FMT_U8, rate, &inputLayout,
                             decoder->sample_fmt, rate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    std::unique_ptr<SwrContext, SwrCloser> swr(rawSwr);
    if (rc < 0 || swr_init(swr.get()) < 0)
        return failure("Cannot set up the audio conversion");

    LoudnessReducer reducer(rate);
    std::vector<std::uint8_t> converted;
    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
    bool formatChanged = false;

    // Converts one frame and feeds the reducer; a null frame flushes what the converter still
    // holds. The capacity is an upper bound in samples, which equals bytes for 8-bit mono, and
    // only the samples really produced are passed on. extended_data also reaches the planes beyond
    // the eighth channel, which data does not.
    auto convert = [&](const AVFrame* in) -> bool {
        const int inSamples = in ? in->nb_samples : 0;
        const int capacity = swr_get_out_samples(swr.get(), inSamples);
        if (capacity <= 0)
            return true;
        converted.resize(static_cast<std::size_t>(capacity));
        std::uint8_t* out = converted.data();
        const int produced = swr_convert(
            swr.get(), &out, capacity,
            in ? const_cast<const std::uint8_t**>(in->extended_data) : nullptr, inSamples);
        if (produced > 0)
            reducer.add(converted.data(), static_cast<std::size_t>(produced));
        return produced >= 0;
    };
    // Takes frames until the decoder wants more input, has ended or reports an error.
    auto drain = [&]() {
        while (true) {
            const int r = avcodec_receive_frame(decoder.get(), frame.get());
            if (r < 0)
                return;
            // A stream whose sample format or channels change midway cannot go through the
            // same conversion; what came before stays.
            if (frame->format != decoder->sample_fmt || frame->sample_rate != rate ||
                frame->ch_layout.nb_channels != decoder->ch_layout.nb_channels) {
                formatChanged = true;
            } else {
                convert(frame.get());
            }
            av_frame_unref(frame.get());
        }
    };

    auto lastCheck = std::chrono::steady_clock::now();
    while (!formatChanged) {
        if (cancel)
            return failure("cancelled");
        rc = av_read_frame(format.get(), packet.get());
        if (rc == AVERROR(EAGAIN))
            continue;
        if (rc < 0)
            break; // the end, or a read error: what was decoded stays
        // Draining after each packet leaves room in the decoder, so that it does not refuse the
        // next one with EAGAIN.
        if (packet->stream_index == streamIndex) {
            // Broken packets are skipped.
            if (avcodec_send_packet(decoder.get(), packet.get()) >= 0)
                drain();
        }
        av_packet_unref(packet.get());
        const auto now = std::chrono::steady_clock::now();
        // At most one update per 20 ms. The other tests avoid a division by zero and a format
        // without an I/O context. Three quarters through a file that was read ahead, 0.3 + 0.7 *
        // 0.75 reports 82.
        if (now - lastCheck > std::chrono::milliseconds(20) && size > 0 && format->pb) {
            lastCheck = now;
            const std::int64_t position = avio_tell(format->pb);
            if (position > 0)
                progress.set((preloadShare + decodeShare * static_cast<double>(position) / size) *
                             100);
        }
    }
    // A cancel during reading makes av_read_frame fail, which leaves the loop like the end of the
    // file. Without this check a cut-off waveform would count as a success.
    if (cancel)
        return failure("cancelled");
    // The order matters: the null packet makes the decoder give up its delayed frames, these go
    // through the converter, and only then is the converter flushed. finish comes after all of
    // them.
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    convert(nullptr);
    if (reducer.sampleCount() == 0)
        return failure("No audio sample could be decoded");
    WaveformDecoder::Result result;
    result.ok = true;
    result.sampleRate = rate;
    result.values = reducer.finish();
    progress.set(100);
    return result;
}
