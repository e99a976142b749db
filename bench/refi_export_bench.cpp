// REFI-QDA archive export of a large project (projtool generate --texts 200 --codes 500
// --codings 100000): build the project document, validate it, compress and pack the archive with
// the sources on the worker threads and replace the target. Yardsticks in the same run: saving
// the same project as a .kaproject file (build, validate, write; time), and the same archive
// with every entry deflated at the maximum level one after another on one thread (size, time).
// Targets: wall time at most twice the save, CPU at most four times; the archive at most 1.05
// times the one-thread archive; the export's peak memory at most three times the project file.
#include "ProjectGenerator.h"
#include "data/ProjectRegistry.h"
#include "export/KaProjectWriter.h"
#include "export/QdeWriter.h"
#include "export/RefiExport.h"
#include "export/RefiPlainText.h"
#include "export/docx/DocxOptions.h"
#include "xml/XercesLibrary.h"

#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

struct Libraries {
    Libraries() {
        wxInitialize();
        XercesLibrary::initXerces();
    }
    wxLogNull quiet;
};

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double cpuSeconds(std::clock_t from, std::clock_t to) {
    return static_cast<double>(to - from) / CLOCKS_PER_SEC;
}

std::shared_ptr<Project> largeProject() {
    ProjectGeneratorOptions options;
    options.texts = 200;
    options.codes = 500;
    options.codings = 100000;
    return generateProject(options);
}

// A line of /proc/self/status in MiB ("VmRSS", "VmHWM").
double statusMiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0)
            return std::strtod(line.c_str() + key.size() + 1, nullptr) / 1024.0;
    return 0;
}

// Starts a new peak of the resident memory (VmHWM) from the present use.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Yardstick {
    double seconds = 0;
    double cpuSeconds = 0;
    double bytes = 0;
};
Yardstick oneThread;

// The yardstick archive: the same entries in the same order, each deflated at the maximum level
// by the ZIP writer, one after another on this thread (no validation).
void BM_OneThreadArchiveYardstick(benchmark::State& state) {
    static Libraries libraries;
    const auto project = largeProject();
    const RefiExport::DocxWriter docx = RefiExport::docxWriter(DocxOptions());
    for (auto _ : state) {
        const std::clock_t c0 = std::clock();
        const auto t0 = std::chrono::steady_clock::now();
        std::ostringstream out(std::ios::binary | std::ios::out);
        {
            QdeWriter writer(project, true);
            const std::string qde = writer.print("large");
            const Poco::DateTime now;
            Poco::Zip::Compress zip(out, true);
            auto add = [&](const std::string& name, const std::string& bytes) {
                std::istringstream in(bytes);
                zip.addFile(in, now, Poco::Path(name, Poco::Path::PATH_UNIX),
                            Poco::Zip::ZipCommon::CM_DEFLATE, Poco::Zip::ZipCommon::CL_MAXIMUM);
            };
            add("project.qde", qde);
            zip.addDirectory(Poco::Path("sources/", Poco::Path::PATH_UNIX), now);
            for (const auto& [document, guid] : writer.getDocumentUuidMap()) {
                add("sources/" + guid + ".txt", RefiPlainText(*document).utf8());
                add("sources/" + guid + ".docx", docx(document));
            }
            zip.close();
        }
        const auto t1 = std::chrono::steady_clock::now();
        oneThread = {seconds(t1 - t0), cpuSeconds(c0, std::clock()),
                     static_cast<double>(out.tellp())};
        state.SetIterationTime(oneThread.seconds);
    }
    state.counters["archive_MB"] = oneThread.bytes / (1024.0 * 1024.0);
    state.counters["cpu_s"] = oneThread.cpuSeconds;
    ProjectRegistry::remove(project);
}

// With the argument 0 the archive holds the ".txt" copies only (no DOCX copies), which shows
// what the DOCX copies cost.
void BM_RefiExportAgainstProjectSave(benchmark::State& state) {
    static Libraries libraries;
    const bool docxCopies = state.range(0) != 0;
    const RefiExport::DocxWriter docx =
        docxCopies ? RefiExport::docxWriter(DocxOptions()) : RefiExport::DocxWriter();
    const auto project = largeProject();

    char folder[] = "/tmp/ka-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path archive = std::filesystem::path(folder) / "large.qdpx";
    const std::filesystem::path saved = std::filesystem::path(folder) / "large.kaproject";
    double exporting = 0, saving = 0, exportingCpu = 0, savingCpu = 0, peakRise = 0;
    for (auto _ : state) {
        std::string error;
        const double before = statusMiB("VmRSS");
        resetPeakMemory();
        const std::clock_t c0 = std::clock();
        const auto t0 = std::chrono::steady_clock::now();
        if (!RefiExport::writeQdpxFile(project, archive, docx, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        const std::clock_t c1 = std::clock();
        peakRise = std::max(peakRise, statusMiB("VmHWM") - before);
        if (!KaProjectWriter::writeKaProjectFile(project, saved, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        const auto t2 = std::chrono::steady_clock::now();
        const std::clock_t c2 = std::clock();
        exporting += seconds(t1 - t0);
        saving += seconds(t2 - t1);
        exportingCpu += cpuSeconds(c0, c1);
        savingCpu += cpuSeconds(c1, c2);
        state.SetIterationTime(seconds(t1 - t0));
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && std::filesystem::exists(archive)) {
        const double archiveBytes = static_cast<double>(std::filesystem::file_size(archive));
        const double projectBytes = static_cast<double>(std::filesystem::file_size(saved));
        state.counters["cores"] = std::thread::hardware_concurrency();
        state.counters["archive_MB"] = archiveBytes / (1024.0 * 1024.0);
        state.counters["project_MB"] = projectBytes / (1024.0 * 1024.0);
        state.counters["export_s"] = exporting / n;
        state.counters["save_s"] = saving / n;
        state.counters["ratio"] = exporting / saving;
        state.counters["export_cpu_s"] = exportingCpu / n;
        state.counters["save_cpu_s"] = savingCpu / n;
        state.counters["cpu_ratio"] = exportingCpu / savingCpu;
        // The export's highest resident memory above what the process held before it.
        state.counters["peak_rise_MB"] = peakRise;
        state.counters["peak_per_project"] = peakRise * 1024.0 * 1024.0 / projectBytes;
        if (docxCopies && oneThread.bytes > 0) {
            state.counters["size_per_one_thread"] = archiveBytes / oneThread.bytes;
            state.counters["wall_per_one_thread"] = (exporting / n) / oneThread.seconds;
        }
    }
    std::filesystem::remove_all(folder);
    ProjectRegistry::remove(project);
}

BENCHMARK(BM_OneThreadArchiveYardstick)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_RefiExportAgainstProjectSave)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
