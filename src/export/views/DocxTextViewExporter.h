#pragma once

#include "export/views/DocxViewExporterBase.h"

#include <filesystem>
#include <memory>

class Text;

/// The text view as a document: the text's title, the text with the memo areas the view has
/// opened in the view's order, then every memo and AI impulse of the text under "Comment" or
/// "Impulse". The block chain and the model are only read, while the GUI thread waits.
class DocxTextViewExporter : public DocxViewExporterBase {
public:
    /// startBlock: the first block of the view's editor (not owned; null for an empty view).
    DocxTextViewExporter(std::shared_ptr<Text> text, Block* startBlock);

    /// Builds the document and writes the package; raises when it cannot be written.
    void doExport(const std::filesystem::path& target);

    /// One token list per passage the view shows, in view order, from tokenizers made for
    /// this call (the text's first; timestamps as displayed).
    TokenLists buildBlockTokenList() const;
    using DocxViewExporterBase::buildBlockTokenList;
    void exportTextArea(DocxBuilder& target);
    /// Nothing for a text without memos.
    void exportCommentArea(DocxBuilder& target);

private:
    std::shared_ptr<Text> text_;
    Block* startBlock_;
};
