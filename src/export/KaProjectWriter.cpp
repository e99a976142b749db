/*
 * Turns a project into an XML file: the builder makes the document tree, a printer turns it into
 * text, the validator reads that text and only then is it written. A document that fails
 * validation therefore never reaches the target path. Failures come back as false with a message
 * in the optional error string, which is left as it was on success.
 */
#include "export/KaProjectWriter.h"

#include "export/KaProjectXmlBuilder.h"
#include "files/FileUtils.h"
#include "utils/WorkProgress.h"
#include "xml/KaSchemaResolver.h"
#include "xml/XmlValidator.h"

#include <tinyxml2.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>
#include <vector>

namespace {

void setError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

// The save's steps for the thread's progress: building the document, printing it, validating
// it and writing it, each within its share (measured on large projects).
constexpr std::size_t SAVE_STEPS = 1000;
// The limits are running totals, not lengths: building covers 0 to 400, printing 400 to 500,
// validating 500 to 900 and writing the rest up to 1000.
constexpr std::size_t BUILD_STEPS_END = 400;
constexpr std::size_t PRINT_STEPS_END = 500;
constexpr std::size_t VALIDATE_STEPS_END = 900;

/// Prints into pieces of at most a mebibyte each: the text grows without a copy of what it
/// already holds, so it never costs twice its size while the document tree is still held.
class PiecePrinter : public tinyxml2::XMLPrinter {
public:
    // No file, not compact, depth 0: the same settings as in printDocument, so both ways format
    // alike. The overrides below divert the output, so it must be read from pieces() and not from
    // the base class's CStr().
    PiecePrinter() : tinyxml2::XMLPrinter(nullptr, false, 0) {}

    const std::vector<std::string>& pieces() const { return pieces_; }

    void Print(const char* format, ...) override {
        std::va_list args;
        va_start(args, format);
        // The first vsnprintf only finds the length and uses up its argument list, so the second
        // one needs a copy made beforehand.
        std::va_list again;
        va_copy(again, args);
        const int length = std::vsnprintf(nullptr, 0, format, args);
        va_end(args);
        if (length > 0) {
            // One byte more than the text, for the null that vsnprintf adds; that null is not
            // passed on to Write.
            std::string out(static_cast<std::size_t>(length) + 1, '\0');
            std::vsnprintf(out.data(), out.size(), format, again);
            Write(out.data(), static_cast<std::size_t>(length));
        }
        va_end(again);
    }
    // Fills the last piece to the brim before opening the next. With 6 bytes free and 10 arriving,
    // 6 go into the last piece and 4 into a new one. The space is reserved in advance, so
    // appending never moves a piece's text. A cut may fall inside a multi-byte character, so the
    // pieces make sense only when read in sequence.
    void Write(const char* data, std::size_t size) override {
        while (size > 0) {
            if (pieces_.empty() || pieces_.back().size() == PIECE) {
                pieces_.emplace_back();
                pieces_.back().reserve(PIECE);
            }
            std::string& last = pieces_.back();
            const std::size_t n = std::min(size, PIECE - last.size());
            last.append(data, n);
            data += n;
            size -= n;
        }
    }
    void Putc(char ch) override { Write(&ch, 1); }

private:
    static constexpr std::size_t PIECE = std::size_t{1} << 20;
    std::vector<std::string> pieces_;
};

} // namespace

std::string KaProjectWriter::printDocument(const tinyxml2::XMLDocument& document) {
    tinyxml2::XMLPrinter printer(nullptr, false, 0);
    document.Print(&printer);
    // CStrSize counts the closing null, which must not become part of the string.
    return std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
}

// Gives the whole text as one string and does not validate it; validateProjectText can do so
// separately.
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
    return writeProjectPieces(std::vector<std::string_view>{text}, path, error, access);
}

// Treats the pieces as one continuous text, first for the validator and then for the file. The
// views must stay valid until the call returns, as the text is not gathered into a buffer of its
// own.
bool KaProjectWriter::writeProjectPieces(const std::vector<std::string_view>& pieces,
                                         const std::filesystem::path& path, std::string* error,
                                         Access access) {
    std::string reason;
    bool valid = false;
    {
        // This block ends the resolver and the validator before the file is written, so the
        // message is saved in reason first.
        std::size_t piece = 0;
        std::size_t offset = 0;
        // Copies up to size bytes and remembers where it stopped. For the pieces "abc" and "de"
        // and a buffer of 4, the calls give "abcd", then "e", then 0 bytes, which marks the end.
        const XmlValidator::Reader read = [&](char* buffer, std::size_t size) {
            std::size_t done = 0;
            while (done < size && piece < pieces.size()) {
                const std::string_view from = pieces[piece];
                const std::size_t n = std::min(size - done, from.size() - offset);
                std::memcpy(buffer + done, from.data() + offset, n);
                done += n;
                offset += n;
                if (offset == from.size()) {
                    ++piece;
                    offset = 0;
                }
            }
            return done;
        };
        KaSchemaResolver resolver;
        XmlValidator validator(resolver);
        valid = validator.validate(read);
        if (!valid)
            reason = validator.getLastError();
    }
    WorkProgress::stepCurrent(VALIDATE_STEPS_END);
    if (!valid) {
        wxLogWarning("Project file '%s' not written: the document does not validate: %s",
                     wxString::FromUTF8(path.string()), wxString::FromUTF8(reason));
        setError(error, "The project document does not validate: " + reason);
        return false;
    }
    // Writes the pieces in their order without separators; the stream's state is asked once, after
    // the last one.
    const auto write = [&](FileUtils::OutStream& out) {
        for (const std::string_view piece : pieces)
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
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
    // An std::exception from any step is logged and becomes a false result with its text as the
    // error, so callers need to handle only the return value.
    try {
        WorkProgress::setCurrentTotal(SAVE_STEPS);
        // The document tree is let go once printed, before the text is validated, and the
        // text is printed in pieces that are validated and written as they are: neither a copy
        // of the text nor a doubling of its buffer has to fit in memory beside the tree.
        PiecePrinter printer;
        {
            KaProjectXmlBuilder builder(project);
            // Must be set before addProjectElements, during which it reports the texts done so
            // far.
            builder.onTextAdded = [](std::size_t done, std::size_t total) {
                WorkProgress::stepCurrentWithin(0, BUILD_STEPS_END, done, total);
            };
            builder.addProjectElements();
            builder.getDocument().Print(&printer);
        }
        // The views point into the printer's pieces, so the printer has to live until writing is
        // over and nothing more may be printed into it.
        const std::vector<std::string_view> text(printer.pieces().begin(), printer.pieces().end());
        WorkProgress::stepCurrent(PRINT_STEPS_END);
        const bool written = writeProjectPieces(text, path, error, access);
        WorkProgress::stepCurrent(SAVE_STEPS);
        return written;
    } catch (const std::exception& e) {
        wxLogWarning("Project file '%s' not written: %s", wxString::FromUTF8(path.string()),
                     e.what());
        setError(error, e.what());
        return false;
    }
}
