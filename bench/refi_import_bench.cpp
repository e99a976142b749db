// REFI-QDA import of large archives, each against xmllint validating the same archive's project
// document against the published schema in the same run (the yardstick):
// (a) the export of the generated 200-text project (projtool generate --texts 200 --codes 500
//     --codings 100000): at most 0.7 times the yardstick;
// (b) an archive of N notes with word-processing sources, commenting one text (generated here):
//     at most 3 times the yardstick at 20,000 notes, and linear (20,000 notes within 4.5 times
//     the time of 5,000);
// (c) 60 texts of 600,000 characters with surrogate pairs and CR LF line ends: peak memory (the
//     growth of the resident set above the level before the import) at most twice the
//     archive's inflated size.
// (d) hostile inputs, each refused within 1 s: a document element
//     that declares 100,000 namespaces before a million elements use the last one, as the
//     project document of an archive, as a project file and as a word-processing package's
//     main part; a 1 MiB note used 43 times (each use a memo of its own, beyond the budget); a
//     3 MB word-processing package whose main part inflates to 466 MB of deeply nested
//     elements, in the text import.
// Every case reports its time, the yardstick's, their ratio, the inflated size and the peak,
// and how long the import's own validating parser takes for the same check alone (the import
// runs it on a worker beside its reading, so it bounds the import's time from below).
#include "ProjectGenerator.h"
#include "common/test_paths.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "export/RefiExport.h"
#include "export/docx/DocxOptions.h"
#include "import/DocxReader.h"
#include "import/KaProjectLoader.h"
#include "import/RefiProjectLoader.h"
#include "import/TextImporter.h"
#include "xml/KaSchemaResolver.h"
#include "xml/XercesLibrary.h"
#include "xml/XmlValidator.h"

#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/log.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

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

/// A value of /proc/self/status in bytes ("VmRSS", "VmHWM").
double statusBytes(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::atof(line.c_str() + key.size() + 1) * 1024.0;
    return 0;
}

/// A private folder of the benchmark, removed with it.
struct Folder {
    Folder() {
        char name[] = "/tmp/ka-bench-XXXXXX";
        if (::mkdtemp(name))
            path = name;
    }
    ~Folder() {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
    fs::path path;
};

/// An archive to import: the archive, its project document unpacked for xmllint and the sum of
/// its entries' sizes.
struct Fixture {
    Folder folder;
    fs::path archive;
    fs::path qde;
    double inflated = 0;
    std::string error;
};

/// Writes the entries (name, bytes) as a ZIP archive and the project document beside it.
void writeArchive(Fixture& f, const std::vector<std::pair<std::string, std::string>>& entries) {
    f.archive = f.folder.path / "bench.qdpx";
    f.qde = f.folder.path / "project.qde";
    std::ofstream out(f.archive, std::ios::binary);
    Poco::Zip::Compress zip(out, true);
    for (const auto& [name, bytes] : entries) {
        std::istringstream in(bytes);
        const bool package = name.ends_with(".docx");
        zip.addFile(in, Poco::DateTime(), Poco::Path(name, Poco::Path::PATH_UNIX),
                    package ? Poco::Zip::ZipCommon::CM_STORE : Poco::Zip::ZipCommon::CM_DEFLATE,
                    Poco::Zip::ZipCommon::CL_NORMAL);
        f.inflated += static_cast<double>(bytes.size());
        if (name == "project.qde")
            std::ofstream(f.qde, std::ios::binary) << bytes;
    }
    zip.close();
}

std::string guid(int kind, int i) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8%03d-%012d", kind, i);
    return text;
}

/// The smallest word-processing package the reader takes: one paragraph with a bold run.
std::string minimalDocx(const std::string& words) {
    std::ostringstream out;
    Poco::Zip::Compress zip(out, true);
    const std::pair<const char*, std::string> parts[] = {
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
        {"word/document.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Note</w:t></w:r><w:r><w:t xml:space="preserve"> )" +
             words + "</w:t></w:r></w:p></w:body></w:document>"},
    };
    for (const auto& [name, bytes] : parts) {
        std::istringstream in(bytes);
        zip.addFile(in, Poco::DateTime(), Poco::Path(name, Poco::Path::PATH_UNIX));
    }
    zip.close();
    return out.str();
}

const char* kProjectHead = R"(<?xml version="1.0" encoding="utf-8"?>
<Project xmlns="urn:QDA-XML:project:1.0" name="bench">)";

/// (b) One text of `notes` words, each word a selection commented by its own note, whose text
/// is only a word-processing entry.
void makeNotes(Fixture& f, int notes) {
    std::string text, selections, noteElements;
    std::vector<std::pair<std::string, std::string>> entries;
    const std::string docx = minimalDocx("about a passage of the interview");
    for (int i = 0; i < notes; ++i) {
        const auto start = text.size();
        text += "w" + std::to_string(i) + " ";
        selections += "<PlainTextSelection guid=\"" + guid(1, i) + "\" startPosition=\"" +
                      std::to_string(start) + "\" endPosition=\"" +
                      std::to_string(text.size() - 1) + "\"><NoteRef targetGUID=\"" + guid(2, i) +
                      "\"/></PlainTextSelection>";
        noteElements += "<Note guid=\"" + guid(2, i) + "\" richTextPath=\"internal://" +
                        guid(2, i) + ".docx\"/>";
        entries.emplace_back("sources/" + guid(2, i) + ".docx", docx);
    }
    std::string qde = std::string(kProjectHead) + "<Sources><TextSource guid=\"" + guid(0, 0) +
                      "\" name=\"Interview\" plainTextPath=\"internal://" + guid(0, 0) + ".txt\">" +
                      selections + "</TextSource></Sources><Notes>" + noteElements +
                      "</Notes></Project>";
    entries.insert(entries.begin(), {"sources/" + guid(0, 0) + ".txt", text});
    entries.insert(entries.begin(), {"project.qde", std::move(qde)});
    writeArchive(f, entries);
}

/// (c) 60 texts of 600,000 UTF-16 units: German words, an emoji (a surrogate pair) every few
/// words, CR LF at every paragraph end; 100 coded selections per text.
void makeLongTexts(Fixture& f) {
    static const char* words[] = {
        "Interview", "ähnlich", "Straße",           "über", "und", "die", "Frage", "wir",
        "haben",     "dann",    "\xF0\x9F\x98\x80", "schön"};
    std::vector<std::pair<std::string, std::string>> entries;
    std::string sources;
    for (int t = 0; t < 60; ++t) {
        std::string text;
        std::size_t units = 0;
        std::vector<std::pair<std::size_t, std::size_t>> selections;
        for (int w = 0; units < 600000; ++w) {
            const std::string word = words[(w * 7 + t) % 12];
            const std::size_t wordUnits = word[0] == '\xF0' ? 2
                                                            : (word == "ähnlich"  ? 7
                                                               : word == "Straße" ? 6
                                                               : word == "über"   ? 4
                                                               : word == "schön"  ? 5
                                                                                  : word.size());
            if (w % 2000 == 1000 && selections.size() < 100)
                selections.emplace_back(units, units + wordUnits);
            text += word;
            units += wordUnits;
            if (w % 40 == 39) {
                text += "\r\n";
                units += 2;
            } else {
                text += ' ';
                units += 1;
            }
        }
        std::string selectionElements;
        for (std::size_t i = 0; i < selections.size(); ++i)
            selectionElements += "<PlainTextSelection guid=\"" + guid(3 + t, int(i)) +
                                 "\" startPosition=\"" + std::to_string(selections[i].first) +
                                 "\" endPosition=\"" + std::to_string(selections[i].second) +
                                 "\"><Coding guid=\"" + guid(100 + t, int(i)) +
                                 "\"><CodeRef targetGUID=\"" + guid(999, 0) +
                                 "\"/></Coding></PlainTextSelection>";
        sources += "<TextSource guid=\"" + guid(0, t) + "\" name=\"Text " + std::to_string(t) +
                   "\" plainTextPath=\"internal://" + guid(0, t) + ".txt\">" + selectionElements +
                   "</TextSource>";
        entries.emplace_back("sources/" + guid(0, t) + ".txt", std::move(text));
    }
    std::string qde = std::string(kProjectHead) + "<CodeBook><Codes><Code guid=\"" + guid(999, 0) +
                      "\" name=\"Code\" isCodable=\"true\"/></Codes></CodeBook>" + "<Sources>" +
                      sources + "</Sources></Project>";
    entries.insert(entries.begin(), {"project.qde", std::move(qde)});
    writeArchive(f, entries);
}

/// (a) The export of the generated 200-text project.
void makeGenerated(Fixture& f) {
    f.archive = f.folder.path / "large.qdpx";
    ProjectGeneratorOptions options;
    options.texts = 200;
    options.codes = 500;
    options.codings = 100000;
    const auto project = generateProject(options);
    const bool written = RefiExport::writeQdpxFile(project, f.archive,
                                                   RefiExport::docxWriter(DocxOptions()), &f.error);
    ProjectRegistry::remove(project);
    if (!written)
        return;
    const std::string unpack =
        "cd '" + f.folder.path.string() + "' && unzip -q large.qdpx -d unpacked";
    if (std::system(unpack.c_str()) != 0) {
        f.error = "unzip failed";
        return;
    }
    for (const auto& entry : fs::recursive_directory_iterator(f.folder.path / "unpacked"))
        if (entry.is_regular_file())
            f.inflated += static_cast<double>(entry.file_size());
    f.qde = f.folder.path / "unpacked" / "project.qde";
}

/// Imports the fixture's archive and runs xmllint on its project document, alternately.
void measure(benchmark::State& state, const Fixture& f) {
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    const std::string xmllint = "xmllint --noout --schema '" + KA_SCHEMA_DIR +
                                "/refi-qda/Project.xsd' '" + f.qde.string() + "' 2>/dev/null";
    double importing = 0, validating = 0, ownValidation = 0, peak = 0, held = 0;
    std::string document;
    {
        std::ifstream in(f.qde, std::ios::binary);
        document.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (auto _ : state) {
        // Freed memory of the fixture and earlier rounds goes back to the system first, so the
        // growth counts what the import itself takes.
        ::malloc_trim(0);
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5"; // the peak resident set starts again from the current one
        }
        const double before = statusBytes("VmRSS");
        const auto t0 = std::chrono::steady_clock::now();
        RefiProjectLoader::Options options;
        options.replaceTimestamps = false;
        RefiProjectLoader loader(options);
        if (!loader.loadProject(f.archive)) {
            state.SkipWithError(loader.getLastError().c_str());
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        peak = std::max(peak, statusBytes("VmHWM") - before);
        held = std::max(held, statusBytes("VmRSS") - before);
        ProjectRegistry::remove(loader.getProject());
        const auto t2 = std::chrono::steady_clock::now();
        if (std::system(xmllint.c_str()) != 0) {
            state.SkipWithError("xmllint failed");
            break;
        }
        const auto t3 = std::chrono::steady_clock::now();
        {
            KaSchemaResolver resolver;
            XmlValidator validator(resolver, u"urn:QDA-XML:project:1.0 Project.xsd");
            if (!validator.validate(document)) {
                state.SkipWithError(validator.getLastError().c_str());
                break;
            }
        }
        const auto t4 = std::chrono::steady_clock::now();
        importing += seconds(t1 - t0);
        validating += seconds(t3 - t2);
        ownValidation += seconds(t4 - t3);
        state.SetIterationTime(seconds(t1 - t0));
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && validating > 0) {
        state.counters["inflated_MB"] = f.inflated / (1024.0 * 1024.0);
        state.counters["import_s"] = importing / n;
        state.counters["xmllint_s"] = validating / n;
        state.counters["ratio"] = importing / validating;
        state.counters["own_validation_s"] = ownValidation / n;
        state.counters["own_validation_ratio"] = ownValidation / validating;
        state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
        state.counters["peak_per_inflated"] = peak / f.inflated;
        state.counters["held_MB"] = held / (1024.0 * 1024.0);
    }
}

void BM_RefiImportAgainstXmllint(benchmark::State& state) {
    static Libraries libraries;
    Fixture f;
    makeGenerated(f);
    measure(state, f);
}

void BM_RefiImportNotesWithWordFiles(benchmark::State& state) {
    static Libraries libraries;
    Fixture f;
    makeNotes(f, static_cast<int>(state.range(0)));
    measure(state, f);
}

void BM_RefiImportLongTextsWithPairs(benchmark::State& state) {
    static Libraries libraries;
    Fixture f;
    makeLongTexts(f);
    measure(state, f);
}

/// A document element's namespace declarations, `count` of them.
std::string manyDeclarations(int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += " xmlns:ns" + std::to_string(i) + "=\"urn:ns" + std::to_string(i) + "\"";
    return out;
}

std::string manyUses(const std::string& prefix, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "<" + prefix + ":e/>";
    return out;
}

/// Writes the entries (name, bytes) as a ZIP archive, deflated.
fs::path writeZip(const fs::path& file,
                  const std::vector<std::pair<std::string, std::string>>& entries) {
    std::ofstream out(file, std::ios::binary);
    Poco::Zip::Compress zip(out, true);
    for (const auto& [name, bytes] : entries) {
        std::istringstream in(bytes);
        zip.addFile(in, Poco::DateTime(), Poco::Path(name, Poco::Path::PATH_UNIX));
    }
    zip.close();
    return file;
}

/// One hostile input: written once, then read; true when the reader refused it.
struct HostileCase {
    const char* label;
    std::function<fs::path(const fs::path& folder)> write;
    std::function<bool(const fs::path& file)> refused;
};

std::vector<HostileCase> hostileCases() {
    const auto flood = [] { return manyDeclarations(100000); };
    const std::string uses = manyUses("ns99999", 1000000);
    return {
        {"namespaces_qdpx",
         [flood, uses](const fs::path& folder) {
             return writeZip(folder / "flood.qdpx",
                             {{"project.qde", "<?xml version=\"1.0\" encoding=\"utf-8\"?><Project "
                                              "xmlns=\"urn:QDA-XML:project:1.0\"" +
                                                  flood() + " name=\"p\"><Sources>" + uses +
                                                  "</Sources></Project>"}});
         },
         [](const fs::path& file) {
             RefiProjectLoader loader;
             const bool loaded = loader.loadProject(file);
             if (loaded)
                 ProjectRegistry::remove(loader.getProject());
             return !loaded;
         }},
        {"note_used_43_times",
         [](const fs::path& folder) {
             std::string refs;
             for (int i = 0; i < 43; ++i)
                 refs += "<NoteRef targetGUID=\"" + guid(2, 0) + "\"/>";
             std::string note;
             while (note.size() < (1u << 20))
                 note += "word ";
             note.resize(1u << 20);
             return writeZip(
                 folder / "note.qdpx",
                 {{"project.qde",
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?><Project "
                   "xmlns=\"urn:QDA-XML:project:1.0\" name=\"t\"><Sources><TextSource guid=\"" +
                       guid(0, 0) + "\" name=\"T\" plainTextPath=\"internal://" + guid(0, 0) +
                       ".txt\">" + refs + "</TextSource></Sources><Notes><Note guid=\"" +
                       guid(2, 0) + "\" name=\"n\" plainTextPath=\"internal://" + guid(2, 0) +
                       ".txt\"/></Notes></Project>"},
                  {"sources/" + guid(0, 0) + ".txt", "text"},
                  {"sources/" + guid(2, 0) + ".txt", note}});
         },
         [](const fs::path& file) {
             RefiProjectLoader loader;
             const bool loaded = loader.loadProject(file);
             if (loaded)
                 ProjectRegistry::remove(loader.getProject());
             return !loaded;
         }},
        {"namespaces_kaproject",
         [flood, uses](const fs::path& folder) {
             const fs::path file = folder / "flood.kaproject";
             std::ofstream(file, std::ios::binary)
                 << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ka:project "
                    "xmlns:ka=\"http://ka.example.org/2026/kaprojectV3\""
                 << flood() << ">" << uses << "</ka:project>";
             return file;
         },
         [](const fs::path& file) {
             KaProjectLoader loader;
             const bool loaded = loader.loadProject(file);
             if (loaded)
                 ProjectRegistry::remove(loader.getProject());
             return !loaded;
         }},
        {"namespaces_docx",
         [flood, uses](const fs::path& folder) {
             return writeZip(folder / "flood.docx",
                             {{"word/document.xml",
                               "<w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                               "wordprocessingml/2006/main\"" +
                                   flood() + "><w:body>" + uses + "</w:body></w:document>"}});
         },
         [](const fs::path& file) {
             try {
                 DocxReader::parseDocx(file);
                 return false;
             } catch (const DocxError&) {
                 return true;
             }
         }},
        {"deep_docx_text_import",
         [](const fs::path& folder) {
             const fs::path file = folder / "deep.docx";
             const std::string make =
                 "/usr/bin/python3 -c \"import sys, zipfile, os\n"
                 "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                 "    z.writestr('[Content_Types].xml', '<Types/>')\n"
                 "    with z.open('word/document.xml', 'w') as f:\n"
                 "        f.write(b'<w:document xmlns:w=\\\"http://schemas.openxmlformats.org/"
                 "wordprocessingml/2006/main\\\"><w:body>')\n"
                 "        for _ in range(18000):\n"
                 "            f.write(b'<w:x>' * 1990 + b'<!--' + os.urandom(60).hex().encode() + "
                 "b'-->' + b'</w:x>' * 1990)\n"
                 "        f.write(b'</w:body></w:document>')\" '" +
                 file.string() + "'";
             return std::system(make.c_str()) == 0 ? file : fs::path();
         },
         [](const fs::path& file) {
             const auto project = ProjectRegistry::create();
             Project::setActiveProject(project);
             const bool imported = TextImporter(project).import(file);
             Project::setActiveProject(nullptr);
             ProjectRegistry::remove(project);
             return !imported;
         }},
    };
}

void BM_HostileInputsAreRefused(benchmark::State& state) {
    static Libraries libraries;
    const HostileCase c = hostileCases().at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(c.label);
    Folder folder;
    const fs::path file = c.write(folder.path);
    if (file.empty()) {
        state.SkipWithError("the input could not be written");
        return;
    }
    double total = 0;
    bool refused = true;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        refused = c.refused(file) && refused;
        const double took = seconds(std::chrono::steady_clock::now() - t0);
        total += took;
        state.SetIterationTime(took);
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["file_KB"] = static_cast<double>(fs::file_size(file)) / 1024.0;
        state.counters["refused"] = refused ? 1 : 0;
        state.counters["refusal_s"] = total / n;
        state.counters["within_1s"] = refused && total / n <= 1.0 ? 1 : 0;
    }
}

BENCHMARK(BM_RefiImportAgainstXmllint)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_RefiImportNotesWithWordFiles)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_RefiImportLongTextsWithPairs)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

BENCHMARK(BM_HostileInputsAreRefused)
    ->DenseRange(0, static_cast<int>(hostileCases().size()) - 1)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
