// Speed and memory of the RTF reader on two 5 MB files: one written by another word processor
// (converted in the set-up from a generated text) and one of cp1251 hex escapes. The yardstick
// in the same run is a C reader doing the same job ("unrtf --text") on the same files.
#include "data/Document.h"
#include "import/rtf/KaDocument.h"
#include "import/rtf/KaDocumentUtils.h"
#include "import/rtf/RtfGrammar.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

/// The two input files, made once per process in a private folder removed at exit.
struct Inputs {
    Inputs() {
        char pattern[] = "/tmp/kat-rtf-bench-XXXXXX";
        dir = mkdtemp(pattern);
        makeOfficeFile();
        makeCp1251File();
    }
    ~Inputs() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void makeOfficeFile() {
        // About 5 MB of RTF: paragraphs of words with umlauts (Unicode escapes with their
        // fallback), as the office program writes a plain text.
        std::mt19937 random(11);
        const char* words[] = {"Interview",
                               "und",
                               "die",
                               "Gr\xC3\xB6\xC3\x9F"
                               "e",
                               "sp\xC3\xA4ter",
                               "Anna:",
                               "sagte",
                               "dass",
                               "\xC3\xBC"
                               "berall",
                               "Haus",
                               "war"};
        std::string text;
        while (text.size() < 3'000'000) {
            for (int w = 0; w < 60; ++w) {
                text += words[random() % (sizeof(words) / sizeof(words[0]))];
                text += ' ';
            }
            text += "\n";
        }
        writeAll(fs::path(dir) / "office.txt", text);
        const std::string command = "cd '" + dir + "' && soffice -env:UserInstallation=file://" +
                                    dir +
                                    "/profile --headless --convert-to rtf office.txt "
                                    "> convert.log 2>&1";
        if (std::system(command.c_str()) == 0)
            office = fs::path(dir) / "office.rtf";
    }

    void makeCp1251File() {
        // About 500,000 hex escapes of Cyrillic letters with spaces and paragraphs: 5 MB.
        std::string rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}"
                          "\\f0\\fs24 ";
        std::mt19937 random(5);
        int count = 0;
        while (rtf.size() < 5'000'000) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\'%02x", 0xC0 + static_cast<int>(random() % 64));
            rtf += escape;
            if (++count % 7 == 0)
                rtf += ' ';
            if (count % 700 == 0)
                rtf += "\\par\r\n";
        }
        rtf += "}";
        cp1251 = fs::path(dir) / "cp1251.rtf";
        writeAll(cp1251, rtf);
    }

    std::string dir;
    fs::path office;
    fs::path cp1251;
};

Inputs& inputs() {
    static Inputs instance;
    return instance;
}

fs::path fileFor(int which) {
    return which == 0 ? inputs().office : inputs().cp1251;
}
const char* nameOf(int which) {
    return which == 0 ? "office" : "cp1251";
}

bool parseAndConvert(const std::string& bytes, bool convert) {
    ka::rtf::KaDocument kadoc;
    if (!ka::rtf::parser::parseRtf(bytes, kadoc))
        return false;
    if (convert) {
        auto doc = std::make_shared<Document>();
        KaDocumentUtils::kadocToDoc(kadoc, doc);
        benchmark::DoNotOptimize(doc->getContentLength());
    }
    return true;
}

/// Peak resident memory (KiB) of a child process that reads the file and, when asked, parses
/// and converts it.
long childPeakKiB(const fs::path& file, bool parse) {
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string bytes = readAll(file);
        const bool ok = !parse || parseAndConvert(bytes, true);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

void BM_RtfParse(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const bool convert = state.range(1) != 0;
    const fs::path file = fileFor(which);
    if (file.empty()) {
        state.SkipWithError("the office program could not convert the generated text");
        return;
    }
    const std::string bytes = readAll(file);
    for (auto _ : state)
        if (!parseAndConvert(bytes, convert))
            state.SkipWithError("parse failed");
    state.SetLabel(std::string(nameOf(which)) + (convert ? " parse+convert" : " parse"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
    if (convert) {
        const long base = childPeakKiB(file, false);
        const long peak = childPeakKiB(file, true);
        state.counters["peak_MB"] = peak / 1024.0;
        // The parse's own share: the peak above a process that only holds the file.
        state.counters["peak_over_file"] =
            static_cast<double>(peak - base) * 1024.0 / static_cast<double>(bytes.size());
    }
}
BENCHMARK(BM_RtfParse)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_UnrtfText(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const fs::path file = fileFor(which);
    if (file.empty() || std::system("command -v unrtf > /dev/null 2>&1") != 0) {
        state.SkipWithError("no input or no unrtf");
        return;
    }
    const std::string command = "unrtf --text '" + file.string() + "' > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("unrtf failed");
    state.SetLabel(std::string(nameOf(which)) + " unrtf --text");
}
BENCHMARK(BM_UnrtfText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
