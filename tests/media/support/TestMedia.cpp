/*
 * Builds test clips by running external command-line tools and caches the results in a folder. A
 * clip method passes a file name and an argument list to make(), which returns the file if it
 * exists and otherwise has runTool() write it under a temporary name before renaming it. The mutex
 * is not recursive, so a clip built from another one must fetch its source before it locks or
 * calls make(). The two speech functions share one process-wide TestMedia. LoopbackListener is
 * independent of this and runs its own thread over a listening socket until it is destroyed.
 */
#include "TestMedia.h"

#include "common/test_paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is passed to posix_spawnp so that the tools see
// the same environment as the tests.
extern char** environ;

namespace fs = std::filesystem;

namespace katest {

namespace {

// Tries each PATH entry in turn, so that a missing tool can be reported with its package before
// anything is started. An absolute program name also works, because joining a path with an
// absolute one yields the absolute one.
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    std::size_t begin = 0;
    // The <= lets an empty last entry be tried too. For "/a:/b" (size 5) the entries start at 0
    // and 3, then begin becomes 6 and the loop ends. An empty entry gives the bare program name,
    // which means the current directory.
    while (begin <= list.size()) {
        std::size_t end = list.find(':', begin);
        if (end == std::string::npos)
            end = list.size();
        fs::path candidate = fs::path(list.substr(begin, end - begin)) / program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

// The fallback returns a pointer into `program`, so the result is valid only as long as the
// caller's string lives. In runTool() that string is argv[0], which outlives the message being
// built.
const char* packageOf(const std::string& program) {
    if (program == "espeak-ng")
        return "espeak-ng";
    if (program == "sox")
        return "sox";
    if (program == "ffmpeg" || program == "ffprobe")
        return "ffmpeg";
    return program.c_str();
}

} // namespace

void runTool(const std::vector<std::string>& argv) {
    if (argv.empty())
        throw std::runtime_error("runTool: no program");
    if (!onPath(argv[0]))
        throw std::runtime_error("The tool '" + argv[0] + "' is missing (Debian package " +
                                 packageOf(argv[0]) + ")");
    // The pointers borrow the strings of argv, which must stay unchanged until the spawn. The
    // const_cast is needed because posix_spawnp takes char* const[], and the null pointer added
    // below ends the list.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With stdin on /dev/null a tool that tries to read input gets end of file instead of waiting
    // on the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The error number is returned rather than put in errno, hence strerror(rc) below. The file
    // actions are destroyed before rc is checked, so the throwing path releases them too.
    const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("Cannot start " + argv[0] + ": " + std::strerror(rc));
    int status = 0;
    // A signal handled by the test process can interrupt the wait, which is then repeated;
    // otherwise the status would be read before the child has ended.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A tool killed by a signal has no exit code, so WIFEXITED is tested first and such an end
    // counts as a failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const std::string& a : argv)
            line += a + " ";
        throw std::runtime_error("The tool failed: " + line);
    }
}

TestMedia::TestMedia(fs::path folder) : folder_(std::move(folder)) {
    fs::create_directories(folder_);
}

// An existing file is returned without looking at argv, so changed arguments take effect only with
// a new name or after the old file is deleted. The lock is held while the tool runs: a second
// thread asking for the same clip waits and then finds it finished.
fs::path TestMedia::make(const std::string& name, std::vector<std::string> argv) {
    std::lock_guard lock(mutex_);
    const fs::path target = folder_ / name;
    if (fs::exists(target))
        return target;
    // Made under a temporary name, so an interrupted run leaves no half file behind.
    const fs::path partial = folder_ / ("partial-" + std::to_string(::getpid()) + "-" + name);
    bool placed = false;
    // Only an argument that equals "{out}" as a whole is replaced, not one that merely contains
    // it.
    for (std::string& a : argv)
        if (a == "{out}") {
            a = partial.string();
            placed = true;
        }
    if (!placed)
        argv.push_back(partial.string());
    runTool(argv);
    // Source and target are in the same folder, so the rename replaces no data by copying and the
    // final name appears only once the tool has succeeded.
    fs::rename(partial, target);
    return target;
}

fs::path TestMedia::sineWav() {
    // The output needs the placeholder here because sox expects its effects (synth, vol) after the
    // output file.
    return make("sine-3s.wav", {"sox", "-n", "-r", "32000", "-c", "1", "-b", "16", "-t", "wav",
                                "{out}", "synth", "3", "sine", "440", "vol", "0.5"});
}

fs::path TestMedia::sineMp3() {
    return make("sine-3s.mp3", {"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                "sine=frequency=440:duration=3:sample_rate=44100", "-c:a",
                                "libmp3lame", "-b:a", "64k", "-f", "mp3"});
}

fs::path TestMedia::truncatedMp3() {
    // Must come before the lock, since sineMp3() takes the same mutex inside make() and would
    // deadlock. At 64 kbit/s, 5,000 bytes hold roughly 0.6 s of the 3 s clip.
    const fs::path source = sineMp3();
    std::lock_guard lock(mutex_);
    const fs::path target = folder_ / "sine-first-5000-bytes.mp3";
    if (!fs::exists(target)) {
        std::ifstream in(source, std::ios::binary);
        std::string bytes(5000, '\0');
        in.read(bytes.data(), 5000);
        // gcount() is the number of bytes really read, so a shorter source would not be padded
        // with zeros. The temporary stream is flushed and closed at the end of the statement.
        std::ofstream(target, std::ios::binary).write(bytes.data(), in.gcount());
    }
    return target;
}

fs::path TestMedia::videoWithoutAudio() {
    return make("video-only.mp4",
                {"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                 "testsrc=duration=2:size=160x120:rate=10", "-an", "-c:v", "mpeg4", "-f", "mp4"});
}

namespace {
// An H.264 video of the lavfi source with a sine of the same length.
std::vector<std::string> videoWithSine(const std::string& source, int seconds) {
    const std::string d = std::to_string(seconds);
    return {"ffmpeg", "-nostdin", "-v",        "error",
            "-f",     "lavfi",    "-i",        source + ":d=" + d,
            "-f",     "lavfi",    "-i",        "sine=frequency=440:sample_rate=44100:duration=" + d,
            "-c:v",   "libx264",  "-pix_fmt",  "yuv420p",
            "-c:a",   "aac",      "-shortest", "-f",
            "mp4"};
}
} // namespace

fs::path TestMedia::colourVideo(const std::string& colour, const std::string& size, int seconds) {
    // The name contains every parameter, for example "red-64x48-2s.mp4", so different requests do
    // not share a cached file.
    return make(colour + "-" + size + "-" + std::to_string(seconds) + "s.mp4",
                videoWithSine("color=c=" + colour + ":s=" + size + ":r=25", seconds));
}

fs::path TestMedia::rotatedVideo() {
    const fs::path source = colourVideo("red", "64x48");
    // "-c copy" takes over the encoded streams unchanged, so the pictures themselves are still
    // 64x48.
    return make("red-64x48-rotated-90.mp4",
                {"ffmpeg", "-nostdin", "-v", "error", "-i", source.string(), "-c", "copy",
                 "-metadata:s:v:0", "rotate=90", "-f", "mp4"});
}

fs::path TestMedia::videoDamagedMidway() {
    // The noise amount is evaluated per packet, with pts*tb as its time in seconds. At 25 frames
    // per second, frame 24 (0.96 s) gets 0 and stays intact, while frame 25 (1.0 s) gets 2. The
    // commas are escaped so that they are not taken as separators between filters. MJPEG frames do
    // not depend on each other, so the first second remains decodable.
    return make(
        "red-64x48-3s-damaged-from-1s.mkv",
        {"ffmpeg",  "-nostdin", "-v",        "error",
         "-f",      "lavfi",    "-i",        "color=c=red:s=64x48:r=25:d=3",
         "-f",      "lavfi",    "-i",        "sine=frequency=440:sample_rate=44100:duration=3",
         "-c:v",    "mjpeg",    "-bsf:v",    "noise=amount=if(gte(pts*tb\\,1)\\,2\\,0)",
         "-c:a",    "aac",      "-shortest", "-f",
         "matroska"});
}

fs::path TestMedia::patternVideo(const std::string& size, int seconds) {
    return make("testsrc2-" + size + "-" + std::to_string(seconds) + "s.mp4",
                videoWithSine("testsrc2=s=" + size + ":r=30", seconds));
}

fs::path TestMedia::mp3WithPicture() {
    const fs::path picture =
        make("cover.png", {"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                           "color=c=blue:s=32x32:d=1", "-frames:v", "1", "-f", "image2"});
    // The maps take the sound from the first input and the picture from the second. The
    // attached_pic disposition marks the picture as cover art instead of an ordinary video track.
    return make("sine-2s-with-cover.mp3", {"ffmpeg",
                                           "-nostdin",
                                           "-v",
                                           "error",
                                           "-f",
                                           "lavfi",
                                           "-i",
                                           "sine=frequency=440:duration=2",
                                           "-i",
                                           picture.string(),
                                           "-map",
                                           "0:a",
                                           "-map",
                                           "1:v",
                                           "-c:a",
                                           "libmp3lame",
                                           "-c:v",
                                           "png",
                                           "-disposition:v",
                                           "attached_pic",
                                           "-id3v2_version",
                                           "3",
                                           "-f",
                                           "mp3"});
}

fs::path TestMedia::textNamedMp3() {
    std::lock_guard lock(mutex_);
    const fs::path target = folder_ / "text.mp3";
    if (!fs::exists(target))
        std::ofstream(target) << "This is a text and no audio at all.\nSecond line.\n";
    return target;
}

fs::path TestMedia::emptyMp3() {
    std::lock_guard lock(mutex_);
    const fs::path target = folder_ / "empty.mp3";
    // Opening the stream is enough to create the file. The braces matter: with parentheses the
    // statement would declare a new variable called `target` and create nothing.
    if (!fs::exists(target))
        std::ofstream{target};
    return target;
}

TestMedia& benchmarkMedia() {
    // Constructed on the first call, which C++ makes thread-safe. Sharing one object also means
    // sharing its mutex, so benchmark clips are made one at a time.
    static TestMedia media{fs::path(KA_MEDIA_CACHE_DIR)};
    return media;
}

fs::path speechMinuteWav() {
    // The placeholder is needed because the output belongs to -w while the spoken text comes last.
    // An edited text is not picked up as long as the old WAV exists.
    return benchmarkMedia().make(
        "speech-1min.wav",
        {"espeak-ng", "-s", "150", "-g", "12", "-w", "{out}",
         "Good morning. Thank you for taking the time to talk to us today. Could you tell us a "
         "little about how you came to this work, and what a normal day looks like for you? Well, "
         "it started many years ago, when I first moved to the city. I had no plans at all. A "
         "friend of mine told me about an opening, and I thought, why not try it for a few "
         "months. That was twenty years ago. A normal day begins early, around six. I read the "
         "messages, I talk to the team, and then we go out to the sites. Some days are quiet, "
         "others are full of surprises. What do you like most about it? The people, really. You "
         "meet so many different people, and each of them has a story worth hearing."});
}

fs::path longSpeechMp3() {
    // The minute of speech with pauses, repeated to two hours.
    const fs::path speech = speechMinuteWav();
    // The input loops without end, so "-t 7200" is what makes ffmpeg stop. At 32 kbit/s the result
    // is about 28.8 MB.
    return benchmarkMedia().make(
        "speech-2h.mp3",
        {"ffmpeg", "-nostdin", "-v",  "error", "-stream_loop", "-1",    "-i",   speech.string(),
         "-t",     "7200",     "-ac", "1",     "-ar",          "22050", "-c:a", "libmp3lame",
         "-b:a",   "32k",      "-f",  "mp3"});
}

LoopbackListener::LoopbackListener() {
    // SOCK_CLOEXEC keeps programs started by runTool() from inheriting the socket and holding the
    // port open.
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0)
        throw std::system_error(errno, std::generic_category(), "socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname() reads back below.
    address.sin_port = 0;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket_, 16) != 0) {
        ::close(socket_);
        throw std::system_error(errno, std::generic_category(), "bind/listen");
    }
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, because run() uses the socket at once and port_ is not written again
    // afterwards.
    thread_ = std::thread([this] { run(); });
}

LoopbackListener::~LoopbackListener() {
    // The order matters: the thread must have ended before the socket is closed, or it could poll
    // a descriptor that is no longer its own.
    stop_ = true;
    thread_.join();
    ::close(socket_);
}

std::string LoopbackListener::url(const std::string& file) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + file;
}

void LoopbackListener::run() {
    while (!stop_) {
        pollfd p{socket_, POLLIN, 0};
        // The 20 ms timeout lets the loop notice stop_ without a connection; a blocking accept
        // would keep the destructor waiting in join().
        if (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
            const int client = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // The system completes a connection before it is accepted here, so a client can be
                // connected shortly before the count rises.
                ++connections_;
                ::close(client);
            }
        }
    }
}

} // namespace katest
