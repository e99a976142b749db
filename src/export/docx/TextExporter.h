#pragma once

#include "export/docx/ExportTempFile.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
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
    /// The bytes `doExport` would write, for an archive of many texts: by default written to a
    /// temporary file of the private folder and read back; an exporter that builds its file in
    /// memory returns it directly. Raises on failure.
    virtual std::string exportToBytes(const std::shared_ptr<Text>& text) {
        const ExportTempFile file(getDefaultExtension());
        doExport(text, file.path());
        std::ifstream input(file.path(), std::ios::binary);
        std::ostringstream bytes;
        if (!input || !(bytes << input.rdbuf()))
            throw std::runtime_error("Cannot read the exported text " + file.path().string());
        return std::move(bytes).str();
    }
};

/// Writes any document (text or memo) to a file.
class DocumentExporter {
public:
    virtual ~DocumentExporter() = default;
    virtual void doExport(const std::shared_ptr<Document>& document,
                          const std::filesystem::path& target) = 0;
    virtual std::string getDefaultExtension() = 0;
};
