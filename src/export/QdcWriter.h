#pragma once

#include <memory>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

class Code;
class Project;

/// Builds the REFI-QDA codebook (".qdc") of a project in memory: "CodeBook" with "Codes", one
/// nested "Code" (name, color "#RRGGBB", a new guid, isCodable="true") per code of the tree
/// below the root code. A code with plain memos gets a "Description": the memos' contents
/// joined by "\n\n" (put in only after text gathered so far), paragraph separators as "\n".
/// Raises when the random source cannot be read; one thread at a time, on a project nothing
/// else changes.
class QdcWriter {
public:
    explicit QdcWriter(const std::shared_ptr<Project>& project);
    ~QdcWriter();
    QdcWriter(const QdcWriter&) = delete;
    QdcWriter& operator=(const QdcWriter&) = delete;

    tinyxml2::XMLDocument& getDocument() { return *document_; }
    /// Whether any code was written (the schema needs at least one).
    bool hasCodes() const;

private:
    void addCode(const std::shared_ptr<Code>& code, tinyxml2::XMLElement* parent);

    std::shared_ptr<Project> project_;
    std::unique_ptr<tinyxml2::XMLDocument> document_;
    tinyxml2::XMLElement* codeBookElement_ = nullptr;
    tinyxml2::XMLElement* codesElement_ = nullptr;
};
