#include "export/RefiExport.h"

#include "export/KaProjectWriter.h"
#include "export/QdcWriter.h"
#include "export/QdeWriter.h"
#include "export/RefiPlainText.h"
#include "export/docx/DocxBuilder.h"
#include "export/docx/DocxOptions.h"
#include "export/docx/DocxTextExporter.h"
#include "files/FileUtils.h"
#include "files/ZipDeflate.h"
#include "utils/OrderedJobs.h"
#include "xml/KaSchemaResolver.h"
#include "xml/XmlValidator.h"

#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <tinyxml2.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

void validate(const std::string& text, const char* what) {
    KaSchemaResolver resolver;
    XmlValidator validator(resolver);
    if (!validator.validate(text))
        throw std::runtime_error(std::string("The ") + what +
                                 " does not validate: " + validator.getLastError());
}

// The project document is compressed in chunks of this size, each on a worker, each with the
// end of the chunk before as its dictionary, so it deflates almost as tightly as in one go.
constexpr std::size_t QDE_CHUNK = std::size_t{1} << 20;
// Jobs started or finished ahead of the archive writer, per worker: enough to keep every
// worker busy while a large entry is written, few enough to keep memory small.
constexpr std::size_t JOBS_AHEAD = 2;

/// The deflated DOCX copy: the runs every package shares come as they were compressed once
/// (`shared`, by the index of `DocxBuilder::sharedPackageBytes`), the bytes between them are
/// compressed here. They are headers and parts compressed already, so they get no dictionary:
/// loading one cost more than it saved.
DeflatePiece deflatePackage(const std::string& package, const std::vector<DeflatePiece>& shared) {
    const std::string_view bytes(package);
    const auto runs = DocxBuilder::findSharedPackageBytes(package);
    // Room for the shared pieces as they are and the rest at worst stored, with block headers.
    std::size_t room = package.size() + 1024;
    for (const auto& run : runs)
        room += shared.at(run.second).data.size() + 64;
    DeflateJoin join;
    join.reserve(room);
    std::size_t done = 0;
    for (const auto& [offset, index] : runs) {
        join.appendBytes(bytes.substr(done, offset - done));
        join.append(shared.at(index));
        done = offset + static_cast<std::size_t>(shared[index].size);
    }
    join.appendBytes(bytes.substr(done));
    return std::move(join).finish();
}

bool fail(const fs::path& path, const std::string& reason, std::string* error) {
    wxLogWarning("REFI-QDA export to '%s' failed: %s", wxString::FromUTF8(path.string()),
                 wxString::FromUTF8(reason));
    if (error)
        *error = reason;
    return false;
}

} // namespace

RefiExport::DocxWriter RefiExport::docxWriter(const DocxOptions& options) {
    // The DOCX copy of a source as the DOCX text export writes it, timestamps without the
    // text's time offset (as in the plain-text copy).
    return [options](const std::shared_ptr<Document>& document) {
        DocxTextExporter exporter;
        exporter.setDocxOptions(options);
        exporter.setUseTimeOffset(false);
        return exporter.exportToPackage(document);
    };
}

void RefiExport::writeQdpx(const std::shared_ptr<Project>& project, const std::string& projectName,
                           const DocxWriter& docx, std::ostream& out, unsigned workers) {
    if (workers == 0)
        workers = std::max(1u, std::thread::hardware_concurrency());
    // What every DOCX copy shares is compressed while the project document is built.
    const std::vector<std::string_view>& sharedBytes = DocxBuilder::sharedPackageBytes();
    std::optional<OrderedJobs<DeflatePiece>> sharedJobs;
    if (docx)
        sharedJobs.emplace(
            sharedBytes.size(), [&](std::size_t i) { return deflatePiece(sharedBytes[i]); },
            workers, sharedBytes.size(), "RefiExport");

    QdeWriter writer(project, static_cast<bool>(docx));
    const std::string qde = KaProjectWriter::printDocument(writer.getDocument(projectName));
    // The validation, the longest single task, starts at once and runs beside the compression;
    // its result is awaited before the archive is finished.
    OrderedJobs<bool> validation(
        1,
        [&](std::size_t) {
            validate(qde, "project document");
            return true;
        },
        1, 1, "RefiExport validation");
    writer.releaseDocument();
    const auto& documents = writer.getDocumentUuidMap();
    // The plain texts are made here: the project document's writer is not shared with workers.
    std::vector<const RefiPlainText*> plainTexts;
    plainTexts.reserve(documents.size());
    for (const auto& entry : documents)
        plainTexts.push_back(&writer.getPlainText(*entry.first));
    std::vector<DeflatePiece> shared;
    while (sharedJobs && sharedJobs->hasNext())
        shared.push_back(sharedJobs->next());
    sharedJobs.reset();

    // The jobs in the archive's order: the chunks of project.qde, then for each document its
    // ".txt" and its ".docx" copy. Workers only read the snapshot and the texts made above.
    const std::string_view qdeBytes(qde);
    const std::size_t qdeChunks =
        std::max<std::size_t>(1, (qde.size() + QDE_CHUNK - 1) / QDE_CHUNK);
    const std::size_t perDocument = docx ? 2 : 1;
    const auto job = [&](std::size_t i) -> DeflatePiece {
        if (i < qdeChunks)
            return deflatePiece(qdeBytes.substr(std::min(qde.size(), i * QDE_CHUNK), QDE_CHUNK),
                                qdeBytes.substr(0, std::min(qde.size(), i * QDE_CHUNK)));
        i -= qdeChunks;
        const std::size_t document = i / perDocument;
        if (i % perDocument == 0) {
            DeflateJoin join;
            join.appendBytes(plainTexts[document]->utf8());
            return std::move(join).finish();
        }
        return deflatePackage(docx(documents[document].first), shared);
    };
    OrderedJobs<DeflatePiece> jobs(qdeChunks + documents.size() * perDocument, job, workers,
                                   JOBS_AHEAD * workers, "RefiExport");

    const Poco::DateTime now;
    Poco::Zip::Compress zip(out, true);
    DeflateJoin qdeEntry;
    for (std::size_t i = 0; i < qdeChunks; ++i)
        qdeEntry.append(jobs.next());
    addDeflatedEntry(zip, "project.qde", std::move(qdeEntry).finish(), now);
    zip.addDirectory(Poco::Path("sources/", Poco::Path::PATH_UNIX), now);
    for (const auto& [document, guid] : documents) {
        addDeflatedEntry(zip, "sources/" + guid + ".txt", jobs.next(), now);
        if (docx)
            addDeflatedEntry(zip, "sources/" + guid + ".docx", jobs.next(), now);
    }
    validation.next();
    zip.close();
    if (!out)
        throw std::runtime_error("The archive could not be written");
}

std::string RefiExport::buildQdpx(const std::shared_ptr<Project>& project,
                                  const std::string& projectName, const DocxWriter& docx,
                                  unsigned workers) {
    std::ostringstream bytes(std::ios::binary | std::ios::out);
    writeQdpx(project, projectName, docx, bytes, workers);
    return std::move(bytes).str();
}

std::string RefiExport::buildQdc(const std::shared_ptr<Project>& project) {
    QdcWriter writer(project);
    if (!writer.hasCodes())
        throw std::runtime_error("The project has no codes: a codebook needs at least one");
    std::string text = KaProjectWriter::printDocument(writer.getDocument());
    validate(text, "codebook");
    return text;
}

bool RefiExport::writeQdpxFile(const std::shared_ptr<Project>& project, const fs::path& path,
                               const DocxWriter& docx, std::string* error) {
    try {
        // Written straight into the temporary file beside the target, which then replaces it:
        // the archive of a large project with DOCX copies is hundreds of megabytes, which need
        // neither be held in memory nor copied from another folder.
        try {
            FileUtils::replaceFileWith(path, [&](std::ostream& out) {
                writeQdpx(project, path.stem().string(), docx, out);
            });
        } catch (const std::ios_base::failure&) {
            throw std::runtime_error("Cannot write the archive: " +
                                     std::string(std::strerror(errno)));
        }
        return true;
    } catch (const std::exception& e) {
        return fail(path, e.what(), error);
    }
}

bool RefiExport::writeQdcFile(const std::shared_ptr<Project>& project, const fs::path& path,
                              std::string* error) {
    std::string text;
    try {
        text = buildQdc(project);
    } catch (const std::exception& e) {
        return fail(path, e.what(), error);
    }
    const bool written = FileUtils::streamOperation(path, [&](FileUtils::OutStream& out) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return static_cast<bool>(out);
    });
    if (!written)
        return fail(path, "Could not write the file " + path.string(), error);
    return true;
}
