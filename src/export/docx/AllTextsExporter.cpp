/*
 * Packs the exported form of a project's texts into a ZIP file. doExport asks the text exporter
 * for the bytes of one text at a time, names the entry through entryName and streams it into a
 * temporary archive. The target is touched in the last step, after the archive has been completed
 * and closed, so an exception on the way leaves it alone.
 */
#include "export/docx/AllTextsExporter.h"

#include "data/DocumentRegistry.h"
#include "data/Text.h"
#include "export/docx/ExportTempFile.h"
#include "files/FileUtils.h"
#include "utils/Converter.h"
#include "utils/WorkProgress.h"

#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

AllTextsExporter::AllTextsExporter(std::shared_ptr<TextExporter> textExporter,
                                   std::shared_ptr<Project> project)
    : textExporter_(std::move(textExporter)), project_(std::move(project)) {}

// The running number keeps entries apart when two texts share a title. The extension is added
// after the replacement and goes in unchanged.
std::string AllTextsExporter::entryName(int n, const std::string& titleUtf8,
                                        const std::string& extension) {
    std::string name = std::to_string(n) + " - " + titleUtf8;
    // The characters to replace are all ASCII, so bytes of multi-byte characters never match.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x80 && FileUtils::isIllegalFileChar(c))
            c = '_';
    return name + extension;
}

void AllTextsExporter::doExport(const std::filesystem::path& target) const {
    if (!textExporter_)
        throw std::invalid_argument("No exporter for the texts");
    // Declared outside the inner block so that it outlives the ZIP writer and the stream, which
    // are gone before the file is moved.
    const ExportTempFile archive(".zip");
    {
        std::ofstream out(archive.path(), std::ios::binary | std::ios::trunc);
        if (!out)
            throw std::runtime_error("Cannot create the archive file " + archive.path().string());
        // From here on a failed write throws, so a truncated archive, for instance on a full disk,
        // does not get as far as replaceFile.
        out.exceptions(std::ios::failbit | std::ios::badbit);
        Poco::Zip::Compress zip(out, true, false);
        const std::string extension = textExporter_->getDefaultExtension();
        int n = 0;
        const auto texts = DocumentRegistry::getAllTexts(project_);
        WorkProgress::setCurrentTotal(texts.size());
        for (const auto& text : texts) {
            // Before the increment n is the number of texts already finished; after it, n is the
            // number for this entry, starting at 1.
            WorkProgress::stepCurrent(static_cast<std::size_t>(n));
            ++n;
            std::string bytes = textExporter_->exportToBytes(text);
            const std::string name =
                entryName(n, Converter::kastr2str(text->getTitle()), extension);
            // A file that is a ZIP package itself (a DOCX) is stored as it is: deflating it
            // again took three times as long as writing it, for half its size.
            const auto method = bytes.rfind("PK\x03\x04", 0) == 0
                                    ? Poco::Zip::ZipCommon::CM_STORE
                                    : Poco::Zip::ZipCommon::CM_DEFLATE;
            std::istringstream input(std::move(bytes));
            zip.addFile(input, Poco::DateTime(), Poco::Path(name, Poco::Path::PATH_UNIX), method,
                        Poco::Zip::ZipCommon::CL_MAXIMUM);
        }
        WorkProgress::stepCurrent(texts.size());
        // Closing the ZIP writes its central directory into the stream, so it has to come before
        // the stream is closed.
        zip.close();
        out.close();
    }
    FileUtils::replaceFile(archive.path(), target);
}
