#pragma once

#include "import/rtf/KaDocument.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

/// A paragraph or character style of a word-processing package: its id and the formatting
/// commands (bold, italic, underline, strike-through) it switches on.
class DocxStyle {
public:
    explicit DocxStyle(std::string id = {}) : id_(std::move(id)) {}

    const std::string& getStyleId() const { return id_; }
    const CommandList& getStyleCommands() const { return commands_; }
    /// Appends the command unless it is there already.
    void add(CommandEnum command);
    /// Removes every command of that value.
    void remove(CommandEnum command);

private:
    std::string id_;
    CommandList commands_;
};

/// The cause of a `DocxError` that a message names; `DAMAGED` covers every other one (no ZIP
/// package at all, no document part, malformed or unsafe XML, a damaged archive, a limit).
enum class DocxErrorKind {
    DAMAGED,
    DUPLICATE_ENTRY,  ///< the package holds two entries of one name
    TOO_MANY_ENTRIES, ///< the package lists more entries than `ZipLimits::maxEntries`
    DATA_MISMATCH,    ///< a part's data differs from its recorded size or checksum
    NAMESPACE_LIMIT,  ///< an element declares, or has in scope, too many namespaces
    OUT_OF_MEMORY,
};

class ZipError;

/// How a package's refusal by the archive reader is told to the user (a DOCX package or any
/// other archive this program reads).
DocxErrorKind refusalKindOf(const ZipError& e);

/// Why a package could not be read: not a ZIP package, no document part, malformed or unsafe
/// XML, a limit exceeded. One line, and its kind.
class DocxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    DocxError(DocxErrorKind kind, const std::string& what)
        : std::runtime_error(what), kind_(kind) {}
    DocxErrorKind kind() const { return kind_; }

private:
    DocxErrorKind kind_ = DocxErrorKind::DAMAGED;
};

/// Reads the text of a DOCX package into the import document model: the text of its runs, tabs,
/// line breaks and paragraph ends, with bold, italic, underline and strike-through set on a run
/// or through its paragraph or character style. Tables are read as their paragraphs; drawings,
/// field instructions and embedded objects are left out (the paragraphs of a text box still end
/// with a paragraph sign).
///
/// Typed breaks other than page and column breaks are line breaks; on/off values follow the
/// complete on/off rule ("1", "true", "on" and "0", "false", "off"). The main part is the one
/// the package relationships ("_rels/.rels") name, its styles part the one its own
/// relationships name; without relationships "word/document.xml" and the "styles.xml" beside
/// the main part are read. Only these parts are read, into memory, through `ZipEntryReader` and
/// its limits: nothing is written to disk. Elements are matched by their
/// namespace (WordprocessingML, transitional or strict), whatever prefix the package uses. The
/// XML parser refuses a DOCTYPE, loads nothing from outside and limits entity expansion.
/// Stateless; any thread (the XML library must be initialised).
class DocxReader {
public:
    /// Throws DocxError.
    static ka::rtf::KaDocument parseDocx(const std::filesystem::path& path);
    /// The same for a package held in memory.
    static ka::rtf::KaDocument parseDocxBytes(std::string bytes);

    /// The styles of a styles part, in document order. Throws DocxError on malformed XML.
    static std::list<DocxStyle> parseStylesXml(std::string_view xml);
    /// The model of a document part. Throws DocxError on malformed XML.
    static ka::rtf::KaDocument parseDocumentXml(std::string_view xml,
                                                const std::list<DocxStyle>& styles);
};

/// Reads packages held in memory one after another with one XML reader: making the reader
/// costs more than parsing a small package. One thread at a time.
class DocxPackageReader {
public:
    DocxPackageReader();
    ~DocxPackageReader();
    DocxPackageReader(const DocxPackageReader&) = delete;
    DocxPackageReader& operator=(const DocxPackageReader&) = delete;

    /// What `Reserve` hands back: held while the package's parts are read and parsed, let go
    /// (destroyed) after.
    using Reservation = std::shared_ptr<void>;
    /// Called with the declared inflated size of the parts to be parsed (the main part and its
    /// styles) once the package's directory is read and before any part is inflated; it may
    /// throw to refuse the package, or wait until that much may be parsed.
    using Reserve = std::function<Reservation(std::uint64_t declaredBytes)>;

    /// As `DocxReader::parseDocxBytes`. Throws DocxError; what `reserve` throws passes.
    ka::rtf::KaDocument parseBytes(std::string bytes, const Reserve& reserve = {});

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
