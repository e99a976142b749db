#include "export/KaProjectWriter.h"

#include "export/KaProjectXmlBuilder.h"
#include "files/FileUtils.h"
#include "utils/WorkProgress.h"
#include "xml/KaSchemaResolver.h"
#include "xml/XmlValidator.h"

#include <tinyxml2.h>
#include <wx/log.h>

#include <exception>

namespace {

void setError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

// The save's steps for the thread's progress: building the document, printing it, validating
// it and writing it, each within its share (measured on large projects).
constexpr std::size_t SAVE_STEPS = 1000;
constexpr std::size_t BUILD_STEPS_END = 400;
constexpr std::size_t PRINT_STEPS_END = 500;
constexpr std::size_t VALIDATE_STEPS_END = 900;

} // namespace

std::string KaProjectWriter::printDocument(const tinyxml2::XMLDocument& document) {
    tinyxml2::XMLPrinter printer(nullptr, false, 0);
    document.Print(&printer);
    return std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
}

std::string KaProjectWriter::printProject(const std::shared_ptr<Project>& project) {
    KaProjectXmlBuilder builder(project);
    builder.addProjectElements();
    return printDocument(builder.getDocument());
}

bool KaProjectWriter::validateProjectText(std::string_view text, std::string* error) {
    KaSchemaResolver resolver;
    XmlValidator validator(resolver);
    if (validator.validate(text))
        return true;
    setError(error, validator.getLastError());
    return false;
}

bool KaProjectWriter::writeProjectText(std::string_view text, const std::filesystem::path& path,
                                       std::string* error, Access access) {
    std::string reason;
    const bool valid = validateProjectText(text, &reason);
    WorkProgress::stepCurrent(VALIDATE_STEPS_END);
    if (!valid) {
        wxLogWarning("Project file '%s' not written: the document does not validate: %s",
                     wxString::FromUTF8(path.string()), wxString::FromUTF8(reason));
        setError(error, "The project document does not validate: " + reason);
        return false;
    }
    const auto write = [&](FileUtils::OutStream& out) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return static_cast<bool>(out);
    };
    const bool written = access == Access::OwnerOnly
                             ? FileUtils::streamOperationPrivate(path, write)
                             : FileUtils::streamOperation(path, write);
    if (!written)
        setError(error, "Could not write the file " + path.string());
    return written;
}

bool KaProjectWriter::writeKaProjectFile(const std::shared_ptr<Project>& project,
                                         const std::filesystem::path& path, std::string* error,
                                         Access access) {
    try {
        WorkProgress::setCurrentTotal(SAVE_STEPS);
        // The document tree is let go once printed, before the text is validated, and the
        // printed text is read where the printer holds it: no two of the tree, the text and a
        // copy of the text have to fit in memory together.
        tinyxml2::XMLPrinter printer(nullptr, false, 0);
        {
            KaProjectXmlBuilder builder(project);
            builder.onTextAdded = [](std::size_t done, std::size_t total) {
                WorkProgress::stepCurrentWithin(0, BUILD_STEPS_END, done, total);
            };
            builder.addProjectElements();
            builder.getDocument().Print(&printer);
        }
        const std::string_view text(printer.CStr(),
                                    static_cast<std::size_t>(printer.CStrSize() - 1));
        WorkProgress::stepCurrent(PRINT_STEPS_END);
        const bool written = writeProjectText(text, path, error, access);
        WorkProgress::stepCurrent(SAVE_STEPS);
        return written;
    } catch (const std::exception& e) {
        wxLogWarning("Project file '%s' not written: %s", wxString::FromUTF8(path.string()),
                     e.what());
        setError(error, e.what());
        return false;
    }
}
