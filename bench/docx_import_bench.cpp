// Reading a large word-processing package: 200,000 words in 5,000 paragraphs (every fifth word
// bold), written by python-docx in the set-up, read by the DOCX reader into the import document
// model; yardstick in the same run: python-docx reading the package and joining the text of its
// paragraphs. Target: the reader takes at most as long as python-docx.
//
// Style lookups: 200,000 runs in 2,000 paragraphs, each run in one of 2,000 character styles;
// yardstick in the same run: the same document with all runs in one style. Target: at most 1.3
// times the yardstick.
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

/// Initialises the XML library and makes a private folder for the packages; empty (and the
/// benchmark skipped) when either fails.
std::filesystem::path setUp(benchmark::State& state) {
    static const bool xerces = XercesLibrary::initXerces();
    if (!xerces) {
        state.SkipWithError("the XML library could not be initialised");
        return {};
    }
    char folder[] = "/tmp/ka-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return {};
    }
    return folder;
}

void BM_DocxReaderAgainstPythonDocx(benchmark::State& state) {
    const std::filesystem::path dir = setUp(state);
    if (dir.empty())
        return;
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

/// Writes a package of 2,000 paragraphs of 100 runs, run i in the character style "S" + i mod
/// `styleCount`, with `styleCount` styles defined. Every style is bold, so that both packages
/// give the same model and only the style lookups differ.
bool writeStyledPackage(const std::filesystem::path& file, int styleCount) {
    const std::string make =
        "/usr/bin/python3 -c \"import sys, zipfile\n"
        "W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'\n"
        "n = int(sys.argv[2])\n"
        "st = ''.join('<w:style w:type=\\\"character\\\" w:styleId=\\\"S%d\\\"><w:rPr><w:b/>"
        "</w:rPr></w:style>' % i for i in range(n))\n"
        "body = []\n"
        "for p in range(2000):\n"
        "    body.append('<w:p>')\n"
        "    for r in range(100):\n"
        "        i = p * 100 + r\n"
        "        body.append('<w:r><w:rPr><w:rStyle w:val=\\\"S%d\\\"/></w:rPr><w:t>word%d "
        "</w:t></w:r>' % (i % n, r))\n"
        "    body.append('</w:p>')\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
        "z.writestr('word/styles.xml', '<w:styles xmlns:w=\\\"%s\\\">%s</w:styles>' % (W, st))\n"
        "z.writestr('word/document.xml', '<w:document xmlns:w=\\\"%s\\\"><w:body>%s</w:body>"
        "</w:document>' % (W, ''.join(body)))\n"
        "z.close()\" '" +
        file.string() + "' " + std::to_string(styleCount);
    return std::system(make.c_str()) == 0;
}

void BM_DocxReaderStyleLookups(benchmark::State& state) {
    const std::filesystem::path dir = setUp(state);
    if (dir.empty())
        return;
    const std::filesystem::path many = dir / "many.docx", one = dir / "one.docx";
    if (!writeStyledPackage(many, 2000) || !writeStyledPackage(one, 1)) {
        state.SkipWithError("the packages could not be written");
        std::filesystem::remove_all(dir);
        return;
    }
    double reading = 0, yardstick = 0;
    std::size_t elements = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto model = DocxReader::parseDocx(many);
        const auto t1 = std::chrono::steady_clock::now();
        const auto single = DocxReader::parseDocx(one);
        const auto t2 = std::chrono::steady_clock::now();
        elements = model.getElementCount();
        benchmark::DoNotOptimize(single.getElementCount());
        reading += seconds(t1 - t0);
        yardstick += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["elements"] = static_cast<double>(elements);
        state.counters["styles_2000_s"] = reading / n;
        state.counters["one_style_s"] = yardstick / n;
        state.counters["ratio"] = reading / yardstick;
    }
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_DocxReaderStyleLookups)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
