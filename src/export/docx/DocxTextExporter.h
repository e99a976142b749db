#pragma once

#include "data/DocumentTokenizer.h"
#include "export/docx/DocxOptions.h"
#include "export/docx/TextExporter.h"

class DocxBuilder;

/// Writes a text or memo as a DOCX package: paragraph by paragraph with the character
/// formatting, timestamps in the chosen notation and speaker names; optionally numbers the
/// paragraphs. One exporter may export any number of documents, one at a time.
class DocxTextExporter : public TextExporter, public DocumentExporter {
public:
    void doExport(const std::shared_ptr<Text>& text, const std::filesystem::path& target) override;
    void doExport(const std::shared_ptr<Document>& document,
                  const std::filesystem::path& target) override;
    /// The package's bytes, made in memory; raises on failure.
    std::string exportToPackage(const std::shared_ptr<Document>& document);
    /// The package made in memory.
    std::string exportToBytes(const std::shared_ptr<Text>& text) override;
    /// ".docx".
    std::string getDefaultExtension() override { return ".docx"; }

    void setTimestampStyle(TimestampStyle style) { timestampStyle_ = style; }
    void setWithParaNumbers(bool withParaNumbers) { withParaNumbers_ = withParaNumbers; }
    /// Whether timestamps are shifted by the text's time offset (on by default).
    void setUseTimeOffset(bool useTimeOffset) { useTimeOffset_ = useTimeOffset; }
    /// The options of the paragraphs' styles (default: all off), taken by the caller from the
    /// preferences before the export.
    void setDocxOptions(const DocxOptions& options) { docxOptions_ = options; }

private:
    void fill(const std::shared_ptr<Document>& document, DocxBuilder& builder);

    DocxOptions docxOptions_;
    TimestampStyle timestampStyle_ = TimestampStyle::OWN;
    bool withParaNumbers_ = false;
    bool useTimeOffset_ = true;
};
