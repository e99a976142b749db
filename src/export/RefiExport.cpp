#include "export/RefiExport.h"

#include "export/KaProjectWriter.h"
#include "export/QdcWriter.h"
#include "export/QdeWriter.h"
#include "export/docx/DocxTextExporter.h"
#include "files/FileUtils.h"
#include "utils/TempFolder.h"
#include "xml/KaSchemaResolver.h"
#include "xml/XmlValidator.h"

#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <tinyxml2.h>
#include <wx/log.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sstream>
#include <stdexcept>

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

// A new empty file of this process's private folder (mode 0700, so its name needs no secrecy),
// removed when the holder goes. Created with the permissions a new file gets (umask applied),
// which the finished archive keeps.
struct PrivateTempFile {
    fs::path path;
    PrivateTempFile() {
        static std::atomic<unsigned> counter{0};
        const fs::path folder = TempFolder::get();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path candidate = folder / ("refi-" + std::to_string(counter++) + ".zip");
            const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                ::close(fd);
                path = candidate;
                return;
            }
            if (errno != EEXIST)
                break;
        }
        throw std::runtime_error("Cannot create a temporary file: " +
                                 std::string(std::strerror(errno)));
    }
    ~PrivateTempFile() {
        std::error_code ec;
        fs::remove(path, ec);
    }
    void write(const std::string& bytes) const {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error("Cannot write a temporary file: " +
                                     std::string(std::strerror(errno)));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                const int err = n < 0 ? errno : ENOSPC;
                ::close(fd);
                throw std::runtime_error("Cannot write a temporary file: " +
                                         std::string(std::strerror(err)));
            }
            done += static_cast<size_t>(n);
        }
        if (::close(fd) != 0)
            throw std::runtime_error("Cannot write a temporary file: " +
                                     std::string(std::strerror(errno)));
    }
};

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

std::string RefiExport::buildQdpx(const std::shared_ptr<Project>& project,
                                  const std::string& projectName) {
    const DocxWriter docx = currentDocxWriter();
    QdeWriter writer(project, static_cast<bool>(docx));
    const std::string qde = KaProjectWriter::printDocument(writer.getDocument(projectName));
    validate(qde, "project document");

    const Poco::DateTime now;
    std::ostringstream bytes(std::ios::binary | std::ios::out);
    Poco::Zip::Compress zip(bytes, true);
    addEntry(zip, "project.qde", qde, now);
    zip.addDirectory(Poco::Path("sources/", Poco::Path::PATH_UNIX), now);
    for (const auto& [document, guid] : writer.getDocumentUuidMap()) {
        addEntry(zip, "sources/" + guid + ".txt", writer.getPlainText(*document).utf8(), now);
        // A DOCX copy is a ZIP package itself: it is stored, since deflating it again cost more
        // than writing it.
        if (docx)
            addEntry(zip, "sources/" + guid + ".docx", docx(document), now,
                     Poco::Zip::ZipCommon::CM_STORE);
    }
    zip.close();
    if (!bytes)
        throw std::runtime_error("The archive could not be built in memory");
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
        const std::string archive = buildQdpx(project, path.stem().string());
        PrivateTempFile temp;
        temp.write(archive);
        FileUtils::replaceFile(temp.path, path);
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
