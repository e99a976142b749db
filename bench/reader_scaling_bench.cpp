// The readers' time grows with what a file holds, not with its square, each case at two sizes:
// - a project of N memos on one code (50,000 and 100,000) and a text of N bold ranges (100,000
//   and 200,000);
// - speakers: a plain text of N lines "SpeakerI: word." (10,000 and 100,000 speakers) imported
//   as the program's text import does, the project saved from that import read back, and a
//   transcription result of N words, each of its own speaker, taken over into a new text as
//   the program takes a finished transcription over; and a result of N words of one speaker
//   (100,000 and 500,000, the larger near the result's size limit), taken over the same way;
// - REFI-QDA archives: N codings whose positions wrap over the text (100,000 and 300,000), and
//   N uses of one note inside one selection (40,000 and 80,000), each use a comment of its own
//   that the import merges into one.
// Reported per case: the time, the time per item, the peak memory the work adds (the growth
// of the resident set above the level before it) and, for the speaker imports, the time the
// project's teardown takes. Targets: the larger size's time per item within about twice the
// smaller's, every case within 5 s.
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "export/KaProjectWriter.h"
#include "import/JsonImporter.h"
#include "import/KaProjectLoader.h"
#include "import/RefiProjectLoader.h"
#include "import/TextImporter.h"
#include "xml/XercesLibrary.h"

#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <malloc.h>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct Libraries {
    Libraries() {
        wxInitialize();
        XercesLibrary::initXerces();
    }
    wxLogNull quiet;
};

/// A value of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 when unknown.
long readerScalingStatusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
    return -1;
}

const std::string kStamp =
    " createdUTC=\"2026-01-02T03:04:05\" modifiedUTC=\"2026-01-02T03:04:05\"";

std::string projectAround(const std::string& texts, const std::string& codes) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ka:project xmlns:ka=\"http://ka.example.org/2026/kaprojectV3\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:schemaLocation=\"http://ka.example.org/2026/kaprojectV3 "
           "kaproject-V3-project.xsd\">\n"
           "<ka:version>2026</ka:version><ka:projectVersion>3</ka:projectVersion>\n"
           "<ka:persons/><ka:metaInfos/><ka:texts>" +
           texts + "</ka:texts><ka:dialogs/><ka:codes>" + codes +
           "</ka:codes><ka:groups/></ka:project>\n";
}

/// One code with `count` memos of one word each.
std::string memosOnOneCode(int count) {
    std::string memos;
    for (int i = 0; i < count; ++i)
        memos += "<ka:memo" + kStamp + "><ka:content><ka:p>m" + std::to_string(i) +
                 "</ka:p></ka:content></ka:memo>";
    return projectAround("", "<ka:code id=\"c_0\" name=\"Top\" color=\"#044B9B\" pos=\"0\"" +
                                 kStamp + "><ka:memos>" + memos + "</ka:memos></ka:code>");
}

/// One text of 2 * count letters, every other one bold.
std::string boldRanges(int count) {
    std::string stylings;
    for (int i = 0; i < count; ++i)
        stylings +=
            "<ka:styling start=\"" + std::to_string(2 * i) + "\" length=\"1\" type=\"bold\"/>";
    return projectAround("<ka:text id=\"t_0\" title=\"T\"" + kStamp + "><ka:content><ka:p>" +
                             std::string(2 * static_cast<std::size_t>(count), 'x') +
                             "</ka:p></ka:content><ka:stylings>" + stylings +
                             "</ka:stylings></ka:text>",
                         "");
}

/// The resident set's level before a measured step, and its peak since.
class PeakMeter {
public:
    PeakMeter() {
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5"; // the kernel restarts VmHWM here
        before_ = readerScalingStatusKb("VmRSS");
    }
    double growthMB() const {
        return static_cast<double>(readerScalingStatusKb("VmHWM") - before_) / 1024.0;
    }

private:
    long before_ = 0;
};

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void reportPerItem(benchmark::State& state, int count, double peakMB) {
    state.counters["items"] = count;
    state.counters["per_item"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_growth_MB"] = peakMB;
}

/// Reads the file made by `make` for the benchmark's argument, once per iteration.
void readMade(benchmark::State& state, const std::function<std::string(int)>& make) {
    static Libraries libraries;
    const int count = static_cast<int>(state.range(0));
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("ka-reader-scaling-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(count) + ".kaproject");
    std::ofstream(file, std::ios::binary) << make(count);
    double peakMB = 0;
    for (auto _ : state) {
        const PeakMeter meter;
        const auto t0 = std::chrono::steady_clock::now();
        KaProjectLoader loader;
        const bool loaded = loader.loadProject(file);
        const double took = secondsSince(t0);
        peakMB = std::max(peakMB, meter.growthMB());
        if (!loaded) {
            state.SkipWithError(loader.getLastError().c_str());
            break;
        }
        ProjectRegistry::remove(loader.getProject());
        state.SetIterationTime(took);
    }
    std::filesystem::remove(file);
    reportPerItem(state, count, peakMB);
}

/// N lines "SpeakerI: word.", each a speaker of its own.
std::string speakerLines(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += "Speaker" + std::to_string(i) + ": word.\n";
    return lines;
}

/// A transcription result of N words, each of its own speaker or all of one.
std::string speakerWords(int count, bool ownSpeakers = true) {
    std::string json = "{\"results\":[";
    for (int i = 0; i < count; ++i)
        json += std::string(i ? "," : "") +
                "{\"type\":\"word\",\"start_time\":" + std::to_string(i) +
                ",\"end_time\":" + std::to_string(i) +
                ".5,\"alternatives\":[{\"confidence\":0.9,\"content\":\"word\","
                "\"speaker\":\"S" +
                (ownSpeakers ? std::to_string(i) : std::string()) + "\"}]}";
    return json + "]}";
}

std::filesystem::path scalingFile(const std::string& name, int count) {
    return std::filesystem::temp_directory_path() /
           ("ka-reader-scaling-" + std::to_string(::getpid()) + "-" + std::to_string(count) + name);
}

/// A new active project.
std::shared_ptr<Project> freshProject() {
    const auto project = ProjectRegistry::create();
    Project::setActiveProject(project);
    return project;
}

/// Removes the project and gives the time it took.
double tearDown(const std::shared_ptr<Project>& project) {
    const auto t0 = std::chrono::steady_clock::now();
    Project::setActiveProject(nullptr);
    ProjectRegistry::remove(project);
    return secondsSince(t0);
}

void BM_ImportTextOfManySpeakers(benchmark::State& state) {
    static Libraries libraries;
    const int count = static_cast<int>(state.range(0));
    const auto file = scalingFile(".txt", count);
    std::ofstream(file, std::ios::binary) << speakerLines(count);
    double peakMB = 0, teardown = 0;
    for (auto _ : state) {
        const auto project = freshProject();
        const PeakMeter meter;
        const auto t0 = std::chrono::steady_clock::now();
        bool imported = false;
        {
            TextImporter importer(project);
            imported = importer.import(file);
        }
        const double took = secondsSince(t0);
        peakMB = std::max(peakMB, meter.growthMB());
        teardown = std::max(teardown, tearDown(project));
        if (!imported) {
            state.SkipWithError("the text was not imported");
            break;
        }
        state.SetIterationTime(took);
    }
    std::filesystem::remove(file);
    reportPerItem(state, count, peakMB);
    state.counters["teardown_s"] = teardown;
}

/// The project the program saves after importing the speakers' text.
std::string savedSpeakerProject(int count) {
    const auto file = scalingFile(".txt", count);
    const auto saved = scalingFile("-saved.kaproject", count);
    std::ofstream(file, std::ios::binary) << speakerLines(count);
    const auto project = freshProject();
    {
        TextImporter importer(project);
        importer.import(file);
    }
    KaProjectWriter::writeKaProjectFile(project, saved);
    tearDown(project);
    std::ifstream in(saved, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    std::filesystem::remove(saved);
    return text;
}

void BM_ReadSavedProjectOfManySpeakers(benchmark::State& state) {
    readMade(state, savedSpeakerProject);
}

/// Takes the result over as the program takes a finished transcription over.
void takeOverResult(benchmark::State& state, const std::string& json) {
    static Libraries libraries;
    const int count = static_cast<int>(state.range(0));
    JsonImporter::Options options;
    double peakMB = 0, teardown = 0;
    for (auto _ : state) {
        const auto project = freshProject();
        const PeakMeter meter;
        const auto t0 = std::chrono::steady_clock::now();
        // As the program takes a finished transcription over: a new text and the result
        // written into it, one undo step.
        TextImporter::runAsOneUndoStep(project, [&](Command* start) {
            Command* made =
                Command::execute(DocumentCommand::createNewTextCommand(u"Interview", project));
            if (start)
                start->bundleWith(made);
            const auto text = std::dynamic_pointer_cast<Text>(DocumentRegistry::getRecent());
            if (text)
                JsonImporter::importToText(json, text, options);
        });
        const double took = secondsSince(t0);
        peakMB = std::max(peakMB, meter.growthMB());
        teardown = std::max(teardown, tearDown(project));
        state.SetIterationTime(took);
    }
    reportPerItem(state, count, peakMB);
    state.counters["teardown_s"] = teardown;
}

void BM_ImportTranscriptionResultOfManySpeakers(benchmark::State& state) {
    takeOverResult(state, speakerWords(static_cast<int>(state.range(0))));
}

void BM_ImportTranscriptionResultOfOneSpeaker(benchmark::State& state) {
    takeOverResult(state, speakerWords(static_cast<int>(state.range(0)), false));
}

std::string refiGuid(int kind, int i) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8%03d-%012d", kind, i);
    return text;
}

/// An archive of one text of 20,000 words and one code, with these selections and notes.
std::string refiArchive(const std::string& selections, const std::string& notes,
                        const std::string& note) {
    const std::string qde =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><Project xmlns=\"urn:QDA-XML:project:1.0\" "
        "name=\"t\"><CodeBook><Codes><Code guid=\"" +
        refiGuid(1, 0) +
        "\" name=\"A\" isCodable=\"true\"/></Codes></CodeBook><Sources><TextSource guid=\"" +
        refiGuid(0, 0) + "\" name=\"T\" plainTextPath=\"internal://" + refiGuid(0, 0) + ".txt\">" +
        selections + "</TextSource></Sources>" + notes + "</Project>";
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "word ";
    std::vector<std::pair<std::string, std::string>> entries{
        {"project.qde", qde}, {"sources/" + refiGuid(0, 0) + ".txt", text}};
    if (!note.empty())
        entries.emplace_back("sources/" + refiGuid(2, 0) + ".txt", note);
    std::ostringstream out;
    Poco::Zip::Compress zip(out, true);
    for (const auto& [name, bytes] : entries) {
        std::istringstream in(bytes);
        zip.addFile(in, Poco::DateTime(), Poco::Path(name, Poco::Path::PATH_UNIX),
                    Poco::Zip::ZipCommon::CM_STORE);
    }
    zip.close();
    return out.str();
}

/// N codings of five characters whose starts step through the text and wrap around it.
std::string wrappingCodings(int count) {
    const int length = 5 * 20000;
    std::string selections;
    for (int i = 0; i < count; ++i) {
        const int start = static_cast<int>((static_cast<long long>(i) * 7919) % (length - 10));
        selections += "<PlainTextSelection guid=\"" + refiGuid(3, i) + "\" startPosition=\"" +
                      std::to_string(start) + "\" endPosition=\"" + std::to_string(start + 5) +
                      "\"><Coding guid=\"" + refiGuid(4, i) + "\"><CodeRef targetGUID=\"" +
                      refiGuid(1, 0) + "\"/></Coding></PlainTextSelection>";
    }
    return refiArchive(selections, "", "");
}

/// One selection that names one one-letter note N times.
std::string noteUsesInOneSelection(int count) {
    std::string refs;
    for (int i = 0; i < count; ++i)
        refs += "<NoteRef targetGUID=\"" + refiGuid(2, 0) + "\"/>";
    return refiArchive(
        "<PlainTextSelection guid=\"" + refiGuid(3, 0) +
            "\" startPosition=\"0\" endPosition=\"4\">" + refs + "</PlainTextSelection>",
        "<Notes><Note guid=\"" + refiGuid(2, 0) + "\" name=\"n\" plainTextPath=\"internal://" +
            refiGuid(2, 0) + ".txt\"/></Notes>",
        "x");
}

/// Imports the archive made by `make` for the benchmark's argument, once per iteration.
void importArchive(benchmark::State& state, const std::function<std::string(int)>& make) {
    static Libraries libraries;
    const int count = static_cast<int>(state.range(0));
    const auto file = scalingFile(".qdpx", count);
    std::ofstream(file, std::ios::binary) << make(count);
    double peakMB = 0;
    for (auto _ : state) {
        const PeakMeter meter;
        const auto t0 = std::chrono::steady_clock::now();
        RefiProjectLoader loader;
        const bool loaded = loader.loadProject(file);
        const double took = secondsSince(t0);
        peakMB = std::max(peakMB, meter.growthMB());
        if (!loaded) {
            state.SkipWithError(loader.getLastError().c_str());
            break;
        }
        tearDown(loader.getProject());
        state.SetIterationTime(took);
    }
    std::filesystem::remove(file);
    reportPerItem(state, count, peakMB);
}

void BM_ImportWrappingCodings(benchmark::State& state) {
    importArchive(state, wrappingCodings);
}

void BM_ImportNoteUsesInOneSelection(benchmark::State& state) {
    importArchive(state, noteUsesInOneSelection);
}

void BM_ReadMemosOnOneCode(benchmark::State& state) {
    readMade(state, memosOnOneCode);
}

void BM_ReadBoldRanges(benchmark::State& state) {
    readMade(state, boldRanges);
}

} // namespace

BENCHMARK(BM_ReadMemosOnOneCode)
    ->Arg(50000)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_ImportTextOfManySpeakers)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_ReadSavedProjectOfManySpeakers)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_ImportTranscriptionResultOfManySpeakers)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_ImportTranscriptionResultOfOneSpeaker)
    ->Arg(100000)
    ->Arg(500000)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_ImportWrappingCodings)
    ->Arg(100000)
    ->Arg(300000)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_ImportNoteUsesInOneSelection)
    ->Arg(40000)
    ->Arg(80000)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_ReadBoldRanges)
    ->Arg(100000)
    ->Arg(200000)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
