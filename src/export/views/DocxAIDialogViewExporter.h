#pragma once

#include "export/views/AIDialogViewExportData.h"
#include "export/views/DocxViewExporterBase.h"

#include <filesystem>
#include <memory>
#include <vector>

/// The AI dialog view as a document: the dialog's name, the method hint, the source passage
/// with its reference lines between two spacers, the chat with the label line of each block the
/// chat's quotes close, then the listed comments under "Comment". The blocks and the model are
/// only read, while the GUI thread waits; a copy shares them.
class DocxAIDialogViewExporter : public DocxViewExporterBase {
public:
    /// Which reference line follows a group of blocks: the text reference in the source-meta
    /// style, or the chat quote's label in the chat-meta style. Any other value writes none.
    enum class ReferenceMode { TEXT_REFERENCE = 1, CHAT_REFERENCE = 2 };

    explicit DocxAIDialogViewExporter(AIDialogViewExportData data);

    /// Builds the document and writes the package; raises when it cannot be written.
    void doExport(const std::filesystem::path& target);

    /// Per group of blocks with one leader its token lists, then its reference line. True when
    /// some group's reference line was written.
    bool exportEditorArea(const Block* startBlock, bool sourceStyle, ReferenceMode mode);
    /// Per block its token lists, then the label line the chat's quote policy gives it.
    void exportChatArea(const Block* startBlock);
    /// The tokens as paragraphs: memo paragraphs (kept when empty) for a memo's tokens, source
    /// or standard paragraphs (dropped when left empty) otherwise. An empty list writes nothing.
    void exportTokenList(const TokenList& tokens, bool sourceStyle);
    bool exportReference(const BlockUtils::BlockList& blocks, ReferenceMode mode);
    /// The line after the last paragraph, which is kept with it; nothing for an empty text.
    bool exportReference(const kastr& text, bool sourceMeta);
    /// The label of the quote the chat shows under the group's last block; empty when it
    /// shows none.
    kastr buildAIDialogChatReferenceString(const BlockUtils::BlockList& blocks) const;
    /// Each listed memo with content as a comment or an AI impulse; null and empty ones are
    /// passed over.
    void exportCommentArea(const std::vector<std::shared_ptr<Memo>>& memos);
    bool hasExportableComments(const std::vector<std::shared_ptr<Memo>>& memos) const;

    const AIDialogViewExportData& getData() const { return data_; }

private:
    void openParagraph(const std::shared_ptr<Document>& document, bool sourceStyle);

    AIDialogViewExportData data_;
    /// The memo document of the token list written last; null after another document's list
    /// and after every reference line.
    std::shared_ptr<Document> lastMemoDocument;
};
