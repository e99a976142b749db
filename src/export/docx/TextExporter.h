#pragma once

#include <filesystem>
#include <memory>
#include <string>

class Document;
class Text;

/// Writes one text to a file.
class TextExporter {
public:
    virtual ~TextExporter() = default;
    /// Writes the text to the target; raises on failure, leaving an existing target unchanged.
    virtual void doExport(const std::shared_ptr<Text>& text,
                          const std::filesystem::path& target) = 0;
    /// The extension of the files written, with its dot.
    virtual std::string getDefaultExtension() = 0;
};

/// Writes any document (text or memo) to a file.
class DocumentExporter {
public:
    virtual ~DocumentExporter() = default;
    virtual void doExport(const std::shared_ptr<Document>& document,
                          const std::filesystem::path& target) = 0;
    virtual std::string getDefaultExtension() = 0;
};
