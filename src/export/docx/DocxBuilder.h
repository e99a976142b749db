#pragma once

#include "export/docx/DocumentBuilder.h"
#include "export/docx/DocxParagraph.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Code;

/// Assembles a DOCX package: the paragraphs that an exporter appends become
/// "word/document.xml"; every other part comes from the fixed parts built into the program (the
/// style sheet, numbering, settings, font table and relationships), with Maven Pro Regular and
/// Bold and Hack Regular embedded as obfuscated fonts under fresh keys for every package.
///
/// Operations on the current (last) paragraph do nothing while the builder holds none. A builder
/// is used by one thread at a time; two builders may write at the same time.
class DocxBuilder : public DocumentBuilder {
public:
    /// The XML declaration and the start of `w:document` and `w:body`.
    static const std::string documentIntro;
    /// The A4 section properties and the end of `w:body` and `w:document`.
    static const std::string documentOutro;
    /// The core-properties part with the placeholder "#CURDATE#".
    static const std::string coreXmlPrototype;

    /// The paragraphs' styles follow the options (taken once, before the export).
    explicit DocxBuilder(const DocxOptions& options = DocxOptions()) : options_(options) {}
    const DocxOptions& getOptions() const { return options_; }

    DocxBuilder& addText(std::string text) override;
    /// Appends a run unless the text is empty.
    DocxBuilder& addText(std::string text, unsigned char flags) override;
    DocxBuilder& addTextWithCharStyle(std::string text, const std::string& charStyle);
    /// The code's colour swatch and name label; nothing for a null code.
    DocxBuilder& addCode(const std::shared_ptr<Code>& code);
    DocxBuilder& addTab();
    DocxBuilder& newLine() override;
    /// Appends paragraph properties to the current paragraph. Throws std::invalid_argument for a
    /// fragment that is not well-formed XML.
    DocxBuilder& addParagraphProperty(const std::string& xml);

    /// "kaStandard", or "kaMono" with `DocxOptions::textsMono`.
    DocxBuilder& newStandardParagraph() override;
    DocxBuilder& newStyleParagraph(const std::string& styleId);
    /// "kaKommentar", or "kaMonoKommentar" with `DocxOptions::commentsMono`; the memo and AI
    /// paragraphs follow the same switch.
    DocxBuilder& newCommentParagraph() override;
    DocxBuilder& newMemoParagraph() override;
    DocxBuilder& newAICommentMemoParagraph();
    DocxBuilder& newAIImpulseParagraph();
    DocxBuilder& newSelectionParagraph();
    /// A standard paragraph that starts with a page break.
    DocxBuilder& newPage() override;
    /// A standard paragraph with the text in the style "kaberschrift1" to "kaberschrift4" (the
    /// level clamped to 1..4); no paragraph is opened after it.
    DocxBuilder& insertHeading(std::string text, unsigned char level) override;
    /// Appends the text to the current paragraph (opening one if there is none), gives it the
    /// style "Titel" and opens a new standard paragraph.
    DocxBuilder& insertTitle(std::string text) override;
    /// As insertTitle, with the style "Untertitel".
    DocxBuilder& insertSubtitle(std::string text) override;

    /// No value without a paragraph, else whether the current paragraph holds no run.
    std::optional<bool> isParaEmpty() const;
    void removeLastParagraph();
    const std::list<DocxParagraph>& getParagraphs() const { return paragraphs_; }

    /// Joins the paragraphs into the body of the main document.
    void buildDocumentXml();
    const std::string& getDocumentBody() const { return documentBody_; }
    /// The whole main document: intro, body, outro.
    std::string documentXml() const;

    /// Writes the package to a unique file in the program's private temporary folder and moves
    /// it over the target. Raises on any failure (the target then stays as it was, and no
    /// temporary file stays behind).
    void writeDocx(const std::filesystem::path& target);
    /// Writes the package to a seekable binary stream; raises on failure.
    void writePackage(std::ostream& out);

    static std::string generateFontKey();
    /// The CRC-32 of a package's bytes (of any bytes), as zlib's crc32 gives it; the fonts of a
    /// package this builder wrote are not checksummed again beyond their obfuscated bytes.
    static std::uint32_t packageCrc(const std::string& package);
    /// The runs of bytes that every package this builder writes carries unchanged: each
    /// embedded font after its obfuscated first 32 bytes and the compressed data of each fixed
    /// part. The views stay valid while the program runs.
    static const std::vector<std::string_view>& sharedPackageBytes();
    /// About the size of a package with a short main document: what every package carries.
    static std::size_t packageSizeHint();
    /// A run of a package's bytes that is compressed already: one of `sharedPackageBytes`
    /// (`shared` its index) or the compressed data of one of the package's own deflated entries
    /// (`shared` is `OWN`).
    struct CompressedRun {
        static constexpr std::size_t OWN = static_cast<std::size_t>(-1);
        std::size_t offset; // in the package
        std::size_t size;
        std::size_t shared;
    };
    /// The compressed runs of a package, in package order. A run of `sharedPackageBytes` is found
    /// through its entry's header and compared byte for byte; the data of every other deflated
    /// entry whose sizes stand in its header is a run of its own. So any bytes may be given;
    /// bytes with no sound entry give an empty list.
    static std::vector<CompressedRun> findCompressedRuns(const std::string& package);

private:
    DocxParagraph* current();
    DocxBuilder& newTitleLike(std::string text, const char* style);
    std::size_t bodySizeHint() const;

    DocxOptions options_;
    std::string documentBody_;
    std::list<DocxParagraph> paragraphs_;
};
