// Text import through the importer, from the file to the finished text in a project.
//
// BM_TextImportOfDocxAgainstPythonDocx: a package of 200,000 words in 5,000 paragraphs (every
// fifth word bold), written by python-docx in the set-up; yardstick in the same run:
// python-docx reading the package and joining the text of its paragraphs. Target: at most 1.0x.
//
// BM_NumberedTextImportAndUndo: a plain text of 5,000 paragraphs "i.<tab>Name: words", whose
// numbers are removed and whose labels become speakers, imported and undone; yardstick in the
// same run: the same text without numbers and labels, imported and undone. Target: at most 3x.
// Both the time on the clock and the processor time are reported (`ratio`, `ratio_cpu`).
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "import/TextImporter.h"
#include "xml/XercesLibrary.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

/// The processor time the process has used so far, in seconds: on a shared machine it varies
/// less than the time on the clock.
double cpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// A private folder for the run's files, removed at the end.
class BenchFolder {
public:
    BenchFolder() {
        char folder[] = "/tmp/ka-bench-XXXXXX";
        if (::mkdtemp(folder))
            path_ = folder;
    }
    ~BenchFolder() {
        if (!path_.empty())
            fs::remove_all(path_);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    bool ok() const { return !path_.empty(); }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

/// Imports the file into a new project and optionally undoes it; the time of import and undo
/// (the processor time it took in `cpu`).
double importOnce(const fs::path& file, bool undo, bool& ok, double* cpu = nullptr) {
    const auto project = ProjectRegistry::create();
    Project::setActiveProject(project);
    const double c0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    {
        TextImporter importer(project);
        ok = importer.import(file);
    }
    if (undo)
        if (const auto stack = CommandRegistry::findCommandStack(project).value_or(nullptr))
            stack->undo();
    const auto t1 = std::chrono::steady_clock::now();
    if (cpu)
        *cpu = cpuSeconds() - c0;
    Project::setActiveProject(nullptr);
    ProjectRegistry::remove(project);
    return seconds(t1 - t0);
}

void BM_TextImportOfDocxAgainstPythonDocx(benchmark::State& state) {
    static const bool xerces = XercesLibrary::initXerces();
    BenchFolder dir;
    if (!xerces || !dir.ok()) {
        state.SkipWithError("no XML library or no temporary folder");
        return;
    }
    const fs::path file = dir / "large.docx";
    const std::string make = "/usr/bin/python3 -c \"import docx, sys\n"
                             "d = docx.Document()\n"
                             "for i in range(5000):\n"
                             "    p = d.add_paragraph()\n"
                             "    for w in range(40):\n"
                             "        r = p.add_run('word%d ' % w)\n"
                             "        r.bold = w % 5 == 0\n"
                             "d.save(sys.argv[1])\" '" +
                             file.string() + "'";
    if (std::system(make.c_str()) != 0) {
        state.SkipWithError("python-docx could not write the package");
        return;
    }
    const std::string read = "/usr/bin/python3 -c \"import docx, sys\n"
                             "d = docx.Document(sys.argv[1])\n"
                             "n = sum(len(p.text) for p in d.paragraphs)\" '" +
                             file.string() + "'";
    double importing = 0, yardstick = 0;
    for (auto _ : state) {
        bool ok = false;
        const double t = importOnce(file, false, ok);
        if (!ok) {
            state.SkipWithError("the package could not be imported");
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        if (std::system(read.c_str()) != 0) {
            state.SkipWithError("python-docx could not read the package");
            break;
        }
        yardstick += seconds(std::chrono::steady_clock::now() - t1);
        importing += t;
        state.SetIterationTime(t);
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && yardstick > 0) {
        state.counters["import_s"] = importing / n;
        state.counters["python_docx_s"] = yardstick / n;
        state.counters["ratio"] = importing / yardstick;
    }
}

void BM_NumberedTextImportAndUndo(benchmark::State& state) {
    BenchFolder dir;
    if (!dir.ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const char* names[] = {"Anna", "Ben", "Clara"};
    std::ofstream numbered(dir / "numbered.txt", std::ios::binary);
    std::ofstream plain(dir / "plain.txt", std::ios::binary);
    for (int i = 1; i <= 5000; ++i) {
        const std::string words =
            "some words of turn " + std::to_string(i) + " with a few more words to make a sentence";
        numbered << i << ".\t" << names[i % 3] << ": " << words << "\n";
        plain << words << "\n";
    }
    numbered.close();
    plain.close();
    // One untimed round first: what the process does once (loading character data, first
    // allocations) is no part of either import.
    bool warm1 = false, warm2 = false;
    importOnce(dir / "numbered.txt", true, warm1);
    importOnce(dir / "plain.txt", true, warm2);
    double withNumbers = 0, without = 0, withNumbersCpu = 0, withoutCpu = 0;
    for (auto _ : state) {
        bool ok1 = false, ok2 = false;
        double cpuA = 0, cpuB = 0;
        const double a = importOnce(dir / "numbered.txt", true, ok1, &cpuA);
        const double b = importOnce(dir / "plain.txt", true, ok2, &cpuB);
        if (!ok1 || !ok2) {
            state.SkipWithError("the text could not be imported");
            break;
        }
        withNumbers += a;
        without += b;
        withNumbersCpu += cpuA;
        withoutCpu += cpuB;
        state.SetIterationTime(a);
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && without > 0 && withoutCpu > 0) {
        state.counters["numbered_s"] = withNumbers / n;
        state.counters["plain_s"] = without / n;
        state.counters["ratio"] = withNumbers / without;
        state.counters["numbered_cpu_s"] = withNumbersCpu / n;
        state.counters["plain_cpu_s"] = withoutCpu / n;
        state.counters["ratio_cpu"] = withNumbersCpu / withoutCpu;
    }
}

BENCHMARK(BM_TextImportOfDocxAgainstPythonDocx)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_NumberedTextImportAndUndo)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
