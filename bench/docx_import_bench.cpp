// Reading a large word-processing package: 200,000 words in 5,000 paragraphs (every fifth word
// bold), written by python-docx in the set-up, read by the DOCX reader into the import document
// model; yardstick in the same run: python-docx reading the package and joining the text of its
// paragraphs. Target: the reader takes at most as long as python-docx.
#include "import/DocxReader.h"
#include "xml/XercesLibrary.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_DocxReaderAgainstPythonDocx(benchmark::State& state) {
    static const bool xerces = XercesLibrary::initXerces();
    if (!xerces) {
        state.SkipWithError("the XML library could not be initialised");
        return;
    }
    char folder[] = "/tmp/ka-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path dir(folder);
    const std::filesystem::path file = dir / "large.docx";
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
    double reading = 0, yardstick = 0;
    std::size_t elements = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto model = DocxReader::parseDocx(file);
        const auto t1 = std::chrono::steady_clock::now();
        elements = model.getElementCount();
        if (std::system(read.c_str()) != 0) {
            state.SkipWithError("python-docx could not read the package");
            break;
        }
        const auto t2 = std::chrono::steady_clock::now();
        reading += seconds(t1 - t0);
        yardstick += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["package_MB"] =
            static_cast<double>(std::filesystem::file_size(file)) / (1024.0 * 1024.0);
        state.counters["elements"] = static_cast<double>(elements);
        state.counters["reader_s"] = reading / n;
        state.counters["python_docx_s"] = yardstick / n;
        state.counters["ratio"] = reading / yardstick;
    }
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_DocxReaderAgainstPythonDocx)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
