/*
 * Runs the waveform generator on real files and compares its values with those of the ffmpeg tool.
 * A request for data returns it if it is cached and otherwise starts a job; the job's notices
 * reach the Listener only while the test pumps events, and a further request then fetches the
 * result. The generator is a singleton shared by the tests, so the fixture calls cleanup before
 * and after each one. Files that fail, grow, are very large or never seem to end check that jobs
 * finish, stop and leave nothing behind.
 */
#include "media/LoudnessReducer.h"
#include "media/WaveformGenerator.h"

#include "PlayerTestSupport.h"
#include "common/wx_log_capture.h"
#include "utils/Converter.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace katest;

namespace {

// Counts the generator's notices; a slot may ask for data while it is raised.
struct Listener {
    // The slots are bound to this object's address, so it must stay where it was created. The
    // connections are members and end with it, which lets a test create a new Listener for each
    // case.
    explicit Listener(WaveformGenerator& g) : generator(g) {
        connections += g.connectWaveformGeneratorEvent(WaveformGeneratorEvent::PROCEEDING_PROGRESS,
                                                       &Listener::onProgress, this);
        connections += g.connectWaveformGeneratorEvent(
            WaveformGeneratorEvent::NEW_WAVEFORM_DATA_AVAILABLE, &Listener::onData, this);
        connections += g.connectWaveformGeneratorEvent(
            WaveformGeneratorEvent::FAILED_TO_GENERATE_DATA, &Listener::onFailed, this);
    }
    SlotResult onProgress(WaveformGeneratorEventSlotData) {
        ++progressEvents;
        // An empty path turns the query off, and the notices are only counted.
        if (!watched.empty())
            progress.push_back(generator.getWaveformGenerationProgress(watched));
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onData(WaveformGeneratorEventSlotData) {
        ++dataEvents;
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onFailed(WaveformGeneratorEventSlotData) {
        ++failedEvents;
        if (!askDuringFailure.empty()) {
            // A request normally starts a job for a file without data. Comparing the job count
            // before and after shows whether asking from within the failure notice did so, which
            // could repeat the failure without end.
            const std::size_t jobsBefore = generator.jobCount();
            // Preset to another value, so that FAILED can only come from the call.
            WaveformGenerator::WFJobState state = WaveformGenerator::RUNNING;
            const WaveformData data = generator.getWaveformData(askDuringFailure, state);
            stateDuringFailure = state;
            startedDuringFailure = generator.jobCount() != jobsBefore;
            EXPECT_TRUE(data.empty());
        }
        return SlotResult::NEXT_SLOT;
    }

    WaveformGenerator& generator;
    ScopedConnections connections;
    int progressEvents = 0;
    int dataEvents = 0;
    int failedEvents = 0;
    kastr watched;
    std::vector<int> progress;
    kastr askDuringFailure;
    int stateDuringFailure = 0;
    bool startedDuringFailure = false;
};

kastr ka(const fs::path& path) {
    return Converter::stdPath2kastr(path);
}

// ffmpeg's unsigned 8-bit mono output at 32 kHz, reduced the same way.
std::vector<std::int8_t> oracle(const fs::path& file) {
    TempDir dir;
    const fs::path raw = dir / "out.raw";
    runTool({"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-f", "u8", "-ac", "1",
             "-ar", "32000", raw.string()});
    const std::string bytes = readFile(raw);
    // The bytes come as char, which may be signed; the conversion to uint8_t brings them back to
    // 0..255.
    return LoudnessReducer::reduce(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), 32000);
}

class WaveformGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override { generator.cleanup(); }
    void TearDown() override {
        // Jobs are ended before the queue is emptied, so that none of them can post anything new
        // afterwards. The Listener of the test body is already gone by now.
        generator.cleanup();
        pumpPending();
    }

    /// Asks for the data of `file` until it is there (or the generation failed).
    WaveformData generate(const fs::path& file, Listener& listener) {
        // Both kinds of notice are counted from here on, so those of files handled earlier with
        // the same listener do not end the wait.
        const int before = listener.dataEvents + listener.failedEvents;
        WaveformGenerator::WFJobState state = WaveformGenerator::RUNNING;
        WaveformData data = generator.getWaveformData(ka(file), state);
        if (!data.empty())
            return data;
        EXPECT_TRUE(
            pumpUntil([&] { return listener.dataEvents + listener.failedEvents > before; }, 30000));
        // After success this reads the cached data. After a failure nothing is cached, so it
        // starts another job and returns empty data, by which the caller sees the failure.
        return generator.getWaveformData(ka(file), state);
    }

    WaveformGenerator& generator = WaveformGenerator::getInstance();
};

} // namespace

TEST_F(WaveformGeneratorTest, ValuesMatchFfmpegsOutput) {
    TestMedia& m = media();
    struct Case {
        const char* what;
        fs::path file;
        bool exact;
        std::size_t count; // 0: the oracle's count
    };
    // At 128 values per second, 3 s give 384 values and 10 s give 1280. The exact cases are WAV
    // files already at 32 kHz, the rate the oracle asks for, so no resampling is involved. The MP3
    // files must be decoded and resampled, where rounding may differ, and their length is taken
    // from the oracle.
    const Case cases[] = {
        {"3 s sine at 32 kHz", m.sineWav(), true, 384},
        {"10 s sweep at 32 kHz",
         m.make("sweep-10s.wav", {"sox", "-n", "-r", "32000", "-c", "1", "-b", "16", "-t", "wav",
                                  "{out}", "synth", "10", "sine", "100-8000", "vol", "0.8"}),
         true, 1280},
        {"stereo WAV at 32 kHz",
         m.make("stereo-32k.wav",
                {"sox", "-n", "-r", "32000", "-c", "2", "-b", "16", "-t", "wav", "{out}", "synth",
                 "3", "sine", "440", "sine", "1250", "vol", "0.7"}),
         true, 384},
        {"speech as MP3 at 22,050 Hz",
         m.make("speech-22k.mp3",
                {"ffmpeg", "-nostdin", "-v", "error", "-i",
                 m.make("speech.wav", {"espeak-ng", "-w", "{out}",
                                       "Please state your name. My name is Alex, and I live "
                                       "near the river."})
                     .string(),
                 "-ac", "1", "-ar", "22050", "-c:a", "libmp3lame", "-b:a", "32k", "-f", "mp3"}),
         false, 0},
        {"stereo MP3 at 44.1 kHz",
         m.make("stereo-44k.mp3", {"ffmpeg",
                                   "-nostdin",
                                   "-v",
                                   "error",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=300:duration=3:sample_rate=44100",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=700:duration=3:sample_rate=44100",
                                   "-filter_complex",
                                   "[0][1]amerge=inputs=2",
                                   "-c:a",
                                   "libmp3lame",
                                   "-b:a",
                                   "96k",
                                   "-f",
                                   "mp3"}),
         false, 0},
    };
    Listener listener(generator);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::int8_t> expected = oracle(c.file);
        const WaveformData data = generate(c.file, listener);
        ASSERT_FALSE(data.empty());
        EXPECT_EQ(data.getBaseResolution(), 128);
        const auto& values = data.getSamples();
        if (c.count) {
            EXPECT_EQ(values.size(), c.count);
        }
        if (c.exact) {
            EXPECT_EQ(values, expected);
            continue;
        }
        // The sizes must agree before the loop reads both lists by the same index.
        ASSERT_EQ(values.size(), expected.size());
        int worst = 0;
        for (std::size_t i = 0; i < values.size(); ++i)
            worst = std::max(worst, std::abs(values[i] - expected[i]));
        EXPECT_LE(worst, 1);
    }
    EXPECT_EQ(listener.failedEvents, 0);
    // A finished job is removed, so none is left after the last file.
    EXPECT_EQ(generator.jobCount(), 0u);
}

TEST_F(WaveformGeneratorTest, OneJobPerFileAndANewOneWhenTheFileGrew) {
    TempDir dir;
    const fs::path file = dir / "grow.wav";
    // The test appends to the file, so it works on a copy and leaves the shared clip unchanged.
    fs::copy_file(media().sineWav(), file);
    Listener listener(generator);
    WaveformGenerator::WFJobState first = WaveformGenerator::FAILED;
    EXPECT_TRUE(generator.getWaveformData(ka(file), first).empty());
    EXPECT_EQ(first, WaveformGenerator::FAILED); // untouched when a job is started
    // Preset to FAILED again: the second request finds the job of the first one, reports RUNNING
    // and starts no other.
    WaveformGenerator::WFJobState second = WaveformGenerator::FAILED;
    EXPECT_TRUE(generator.getWaveformData(ka(file), second).empty());
    EXPECT_EQ(second, WaveformGenerator::RUNNING);
    EXPECT_EQ(generator.jobCount(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return listener.dataEvents == 1; }));
    const WaveformData cached = generator.getWaveformData(ka(file), second);
    EXPECT_EQ(cached.getSamples().size(), 384u);
    EXPECT_EQ(generator.jobCount(), 0u);

    // Grown by a second of silence (the header still says 3 s: the values stay the same, but
    // the file is another one).
    std::ofstream(file, std::ios::app | std::ios::binary) << std::string(64000, '\0');
    // The cached values belong to the file as it was. The changed file must not get them, so the
    // request returns nothing and starts a job.
    EXPECT_TRUE(generator.getWaveformData(ka(file), second).empty());
    EXPECT_EQ(generator.jobCount(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return listener.dataEvents == 2; }));
    EXPECT_FALSE(generator.getWaveformData(ka(file), second).empty());

    // An empty path gives nothing and starts nothing.
    EXPECT_TRUE(generator.getWaveformData(kastr(), second).empty());
    EXPECT_EQ(generator.jobCount(), 0u);
}

TEST_F(WaveformGeneratorTest, BadFilesFailOnceAndCacheNothing) {
    // The playlist names an address of this server. A connection would show that the generator
    // followed an entry out of the local file; the count is checked at the end.
    LoopbackListener server;
    TempDir dir;
    const fs::path playlist = dir / "stream.m3u8";
    writeFile(playlist, "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:3\n#EXTINF:3.0,\n" +
                            server.url("a.ts") + "\n#EXT-X-ENDLIST\n");
    // A high surrogate without its partner is not valid UTF-16, so the path has no proper UTF-8
    // form. It must fail like the others.
    kastr surrogate = ka(dir / "x");
    surrogate.push_back(u'\xD800');
    surrogate += u".wav";
    struct Case {
        const char* what;
        kastr path;
    };
    const Case cases[] = {
        {"missing", ka(dir / "missing.wav")},
        {"empty", ka(media().emptyMp3())},
        {"text named .mp3", ka(media().textNamedMp3())},
        {"video without audio", ka(media().videoWithoutAudio())},
        {"unpaired surrogate", surrogate},
        {"HLS playlist naming a listener", ka(playlist)},
        {"folder", ka(dir.path())},
    };
    Listener listener(generator);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One listener serves all cases, so the count starts again at 0 for each.
        listener.failedEvents = 0;
        listener.askDuringFailure = c.path;
        WaveformGenerator::WFJobState state = WaveformGenerator::RUNNING;
        EXPECT_TRUE(generator.getWaveformData(c.path, state).empty());
        // Even a path that cannot work gets a job: the failure is reported later by a notice, not
        // by this call.
        EXPECT_EQ(generator.jobCount(), 1u);
        ASSERT_TRUE(pumpUntil([&] { return listener.failedEvents > 0; }));
        // The condition is never true, so events are pumped for the whole time and a second notice
        // for the same failure would be seen.
        pumpUntil([] { return false; }, 50);
        EXPECT_EQ(listener.failedEvents, 1);
        EXPECT_EQ(listener.stateDuringFailure, WaveformGenerator::FAILED);
        // Within the notice the same path was asked for again: it got the state FAILED, but no new
        // job.
        EXPECT_FALSE(listener.startedDuringFailure);
        EXPECT_EQ(generator.jobCount(), 0u);
        // Nothing cached: the next request starts anew.
        EXPECT_TRUE(generator.getWaveformData(c.path, state).empty());
        EXPECT_EQ(generator.jobCount(), 1u);
        // Waits for the second job as well, so that its notice is not counted in the next case.
        ASSERT_TRUE(pumpUntil([&] { return listener.failedEvents == 2; }));
    }
    EXPECT_EQ(listener.dataEvents, 0);
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(WaveformGeneratorTest, TruncatedMp3GivesTheValuesOfWhatDecodes) {
    Listener listener(generator);
    const fs::path file = media().truncatedMp3();
    const WaveformData data = generate(file, listener);
    // A cut-off file is no failure: what can be decoded before the end still gives data.
    ASSERT_FALSE(data.empty());
    const auto expected = oracle(file);
    // The two decoders may treat the broken end differently, so one value more or less is allowed,
    // and the loop stops at the shorter list.
    ASSERT_NEAR(static_cast<double>(data.getSamples().size()), expected.size(), 1);
    for (std::size_t i = 0; i < std::min(expected.size(), data.getSamples().size()); ++i)
        EXPECT_NEAR(data.getSamples()[i], expected[i], 1) << i;
}

TEST_F(WaveformGeneratorTest, ProgressRisesToOneHundred) {
    Listener listener(generator);
    const fs::path file =
        media().make("sweep-60s.mp3", {"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                       "sine=frequency=500:duration=60:sample_rate=32000", "-c:a",
                                       "libmp3lame", "-b:a", "48k", "-f", "mp3"});
    // Set before the job starts, so that the first notice is already recorded.
    listener.watched = ka(file);
    const WaveformData data = generate(file, listener);
    ASSERT_FALSE(data.empty());
    ASSERT_FALSE(listener.progress.empty());
    EXPECT_TRUE(std::is_sorted(listener.progress.begin(), listener.progress.end()));
    EXPECT_EQ(listener.progress.back(), 100);
    // Percentages run from 0 to 100, so 101 notices are enough for one per value.
    EXPECT_LE(listener.progressEvents, 101);
    // The read-ahead gives at most 30 percent.
    EXPECT_LE(listener.progress.front(), 30);
    EXPECT_EQ(generator.getWaveformGenerationProgress(ka(file)), 0); // no job any more
}

TEST_F(WaveformGeneratorTest, OnlyFilesBelow100MiBAreReadAhead) {
    TempDir dir;
    struct Case {
        std::uintmax_t size;
        bool skipped;
    };
    // 100 × 1024 × 1024 = 104857600. A file of exactly this size is skipped, one byte less is
    // still read ahead.
    for (const Case& c : {Case{104857600, true}, Case{104857599, false}}) {
        SCOPED_TRACE(c.size);
        const fs::path file = dir / ("big-" + std::to_string(c.size) + ".wav");
        fs::copy_file(media().sineWav(), file);
        // Extends the copy with zero bytes up to the wanted size; the audio at its start stays as
        // it was.
        fs::resize_file(file, c.size);
        // Created before the request, so that a message logged right at the start of the job is
        // caught too.
        WxLogCapture log;
        Listener listener(generator);
        listener.watched = ka(file);
        WaveformGenerator::WFJobState state = WaveformGenerator::RUNNING;
        generator.getWaveformData(ka(file), state);
        const char* skipText = "PCM: Skipping preload for large file (100 MB)";
        if (c.skipped) {
            EXPECT_TRUE(pumpUntil([&] { return log.contains(skipText); }, 30000));
        } else {
            // The read-ahead reports its progress, up to 30 percent.
            ASSERT_TRUE(pumpUntil([&] { return !listener.progress.empty(); }, 30000));
            EXPECT_LE(listener.progress.front(), 30);
            EXPECT_FALSE(log.contains(skipText));
        }
        // FFmpeg walks the 100 MB of zeros after the 3 s of audio for a long time: stop it.
        generator.cleanup();
    }
}

namespace {

// A sparse file of `size` bytes whose first bytes are `head`.
fs::path sparseFile(const fs::path& file, const std::string& head, std::uintmax_t size) {
    // The head is written first and the file extended afterwards; the added part reads as zeros.
    // The size must not be below that of the head, or the head would be cut.
    writeFile(file, head);
    fs::resize_file(file, size);
    return file;
}

// A WAV header that announces endless 16-bit mono audio at 32 kHz.
std::string endlessWavHeader() {
    std::string h = "RIFF\xff\xff\xff\xff"
                    "WAVEfmt ";
    // WAV numbers are stored with the lowest byte first: 32000 is 0x7D00 and becomes 00 7D 00 00.
    // push_back also takes the zero bytes, at which a C string would end.
    auto le32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto le16 = [&](std::uint16_t v) {
        h.push_back(static_cast<char>(v & 0xff));
        h.push_back(static_cast<char>(v >> 8));
    };
    // The format chunk has 16 bytes: PCM, one channel, 32000 samples per second, 32000 × 2 = 64000
    // bytes per second, 2 bytes per sample frame and 16 bits per sample. These depend on each
    // other and must be changed together.
    le32(16);
    le16(1);
    le16(1);
    le32(32000);
    le32(64000);
    le16(2);
    le16(16);
    h += "data";
    // The largest size the field can hold, so the header never announces an end before that of the
    // file.
    le32(0xffffffffu);
    return h;
}

} // namespace

TEST_F(WaveformGeneratorTest, CleanupEndsRunningJobsQuickly) {
    TempDir dir;
    // 2,147,483,648 bytes. At 64000 bytes per second the endless WAV holds over nine hours of
    // audio, so its job should still be running when it is stopped.
    const std::uintmax_t twoGiB = 2ull << 30;
    struct Case {
        const char* what;
        fs::path file;
        bool waitForDecoding;
    };
    const Case cases[] = {
        {"decoding", sparseFile(dir / "endless.wav", endlessWavHeader(), twoGiB), true},
        {"probing zeros named .mp3", sparseFile(dir / "zeros.mp3", std::string(), twoGiB), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listener listener(generator);
        listener.watched = ka(c.file);
        // Counted before the request, so that the threads of the job are not part of the number to
        // return to.
        const int threadsBefore = threadCount();
        WaveformGenerator::WFJobState state = WaveformGenerator::RUNNING;
        generator.getWaveformData(ka(c.file), state);
        ASSERT_EQ(generator.jobCount(), 1u);
        if (c.waitForDecoding) {
            // A progress notice proves that the job is at work. The file of zeros may never give
            // one, so that case waits for a fixed time instead.
            ASSERT_TRUE(pumpUntil([&] { return listener.progressEvents > 0; }));
        } else {
            pumpUntil([] { return false; }, 200); // FFmpeg is probing by now
        }
        const auto start = std::chrono::steady_clock::now();
        WaveformGenerator::cleanupIfCreated();
        const auto took = std::chrono::steady_clock::now() - start;
        // Neither file can be worked through so quickly, so cleanup has to interrupt the job
        // rather than wait for its end.
        EXPECT_LT(took, std::chrono::seconds(2));
        EXPECT_EQ(generator.jobCount(), 0u);
        // A joined thread can stay listed for a moment while the system finishes its exit.
        EXPECT_TRUE(pumpUntil([&] { return threadCount() <= threadsBefore; }))
            << threadCount() << " threads, " << threadsBefore << " before:\n"
            << threadNames();
        // Taken after the wait for the threads, which also pumped events. From here on no notice
        // of the stopped job may arrive.
        const int eventsBefore =
            listener.progressEvents + listener.dataEvents + listener.failedEvents;
        pumpUntil([] { return false; }, 100);
        EXPECT_EQ(listener.progressEvents + listener.dataEvents + listener.failedEvents,
                  eventsBefore);
    }
}
