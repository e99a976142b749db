#include "export/RefiExport.h"

#include "export/KaProjectWriter.h"
#include "export/QdcWriter.h"
#include "export/QdeWriter.h"
#include "export/docx/DocxBuilder.h"
#include "export/docx/DocxTextExporter.h"
#include "files/FileUtils.h"
#include "utils/ByteView.h"
#include "xml/KaSchemaResolver.h"
#include "xml/XmlValidator.h"

#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <Poco/Zip/Keep.h>
#include <Poco/Zip/ZipLocalFileHeader.h>
#include <tinyxml2.h>
#include <wx/log.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <streambuf>

namespace fs = std::filesystem;

namespace {

// The DOCX copy of a source as the DOCX text export writes it, timestamps without the text's
// time offset (as in the plain-text copy).
std::string docxCopy(const std::shared_ptr<Document>& document) {
    DocxTextExporter exporter;
    exporter.setUseTimeOffset(false);
    return exporter.exportToPackage(document);
}

std::mutex docxMutex;
RefiExport::DocxWriter docxWriter = docxCopy;

RefiExport::DocxWriter currentDocxWriter() {
    std::lock_guard lock(docxMutex);
    return docxWriter;
}

void validate(const std::string& text, const char* what) {
    KaSchemaResolver resolver;
    XmlValidator validator(resolver);
    if (!validator.validate(text))
        throw std::runtime_error(std::string("The ") + what +
                                 " does not validate: " + validator.getLastError());
}

void addEntry(Poco::Zip::Compress& zip, const std::string& name, const std::string& bytes,
              const Poco::DateTime& time,
              Poco::Zip::ZipCommon::CompressionMethod method = Poco::Zip::ZipCommon::CM_DEFLATE) {
    std::istringstream in(bytes);
    zip.addFile(in, time, Poco::Path(name, Poco::Path::PATH_UNIX), method,
                Poco::Zip::ZipCommon::CL_MAXIMUM);
}

/// Adds the bytes as a stored entry with the checksum given, as addEntry would store them.
void addStoredEntry(Poco::Zip::Compress& zip, const std::string& name, const std::string& bytes,
                    std::uint32_t crc, const Poco::DateTime& time) {
    Poco::Zip::ZipLocalFileHeader header(Poco::Path(name, Poco::Path::PATH_UNIX), time,
                                         Poco::Zip::ZipCommon::CM_STORE,
                                         Poco::Zip::ZipCommon::CL_MAXIMUM);
    header.setCRC(crc);
    header.setCompressedSize(bytes.size());
    header.setUncompressedSize(bytes.size());
    header.setStartPos(0);
    ByteView view(bytes, header.getDataStartPos());
    std::istream in(&view);
    Poco::Zip::Keep(header).execute(zip, in);
}

bool fail(const fs::path& path, const std::string& reason, std::string* error) {
    wxLogWarning("REFI-QDA export to '%s' failed: %s", wxString::FromUTF8(path.string()),
                 wxString::FromUTF8(reason));
    if (error)
        *error = reason;
    return false;
}

} // namespace

void RefiExport::setDocxWriter(DocxWriter writer) {
    std::lock_guard lock(docxMutex);
    docxWriter = std::move(writer);
}

RefiExport::DocxWriter RefiExport::defaultDocxWriter() {
    return docxCopy;
}

void RefiExport::writeQdpx(const std::shared_ptr<Project>& project, const std::string& projectName,
                           std::ostream& out) {
    const DocxWriter docx = currentDocxWriter();
    QdeWriter writer(project, static_cast<bool>(docx));
    const std::string qde = KaProjectWriter::printDocument(writer.getDocument(projectName));
    validate(qde, "project document");

    const Poco::DateTime now;
    Poco::Zip::Compress zip(out, true);
    addEntry(zip, "project.qde", qde, now);
    zip.addDirectory(Poco::Path("sources/", Poco::Path::PATH_UNIX), now);
    for (const auto& [document, guid] : writer.getDocumentUuidMap()) {
        addEntry(zip, "sources/" + guid + ".txt", writer.getPlainText(*document).utf8(), now);
        // A DOCX copy is a ZIP package itself: it is stored, since deflating it again cost more
        // than writing it. Its checksum leaves out the fonts' unchanged bytes.
        if (docx) {
            const std::string package = docx(document);
            addStoredEntry(zip, "sources/" + guid + ".docx", package,
                           DocxBuilder::packageCrc(package), now);
        }
    }
    zip.close();
    if (!out)
        throw std::runtime_error("The archive could not be written");
}

std::string RefiExport::buildQdpx(const std::shared_ptr<Project>& project,
                                  const std::string& projectName) {
    std::ostringstream bytes(std::ios::binary | std::ios::out);
    writeQdpx(project, projectName, bytes);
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
                               std::string* error) {
    try {
        // Written straight into the temporary file beside the target, which then replaces it:
        // the archive of a large project with DOCX copies is hundreds of megabytes, which need
        // neither be held in memory nor copied from another folder.
        try {
            FileUtils::replaceFileWith(
                path, [&](std::ostream& out) { writeQdpx(project, path.stem().string(), out); });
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
