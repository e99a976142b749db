#pragma once

#include "export/docx/DocxExporterBase.h"

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class AIDialog;
class AIMetaInfo;
class Comment;
class Memo;
class Project;

/// The AI documentation: every AI dialog with its analysed passage, its language models and
/// prompts, the dialog and its memos; every AI impulse on a text; the comment on all AI
/// impulses and every AI comment with its impulses and memos; and at the end the text of every
/// prompt referred to, under the short ids used in the listings. Also for one AI dialog alone.
class DocxAIDocumentationExporter : public DocxExporterBase {
public:
    /// Selects the id prefix and counter of a prompt.
    enum class PromptCategory { DIALOG = 0, IMPULS = 1, IMPULS_SHORT = 2 };
    /// One referenced prompt.
    struct PromptRef {
        std::string id;
        std::shared_ptr<AIMetaInfo> metaInfo;
        PromptCategory category = PromptCategory::DIALOG;
    };

    /// Documents the whole project.
    explicit DocxAIDocumentationExporter(std::shared_ptr<Project> project);
    /// Documents the dialog alone.
    DocxAIDocumentationExporter(std::shared_ptr<Project> project, std::shared_ptr<AIDialog> dialog);

    /// Builds the document and writes the package; raises when it cannot be written (an
    /// existing target then stays as it was). Prompt ids restart at 1 in every document.
    void doExport(const std::filesystem::path& target);

    /// The prompt's short id under the category (Dialog1, Impuls1, Impuls-short1, ...), made on
    /// first use for this meta information object and category; empty for none.
    std::string getOrCreatePromptId(const std::shared_ptr<AIMetaInfo>& metaInfo,
                                    PromptCategory category);
    /// The distinct AI meta information of the document's ranges, in order of first occurrence.
    std::vector<std::shared_ptr<AIMetaInfo>>
    collectAIMetaInfos(const std::shared_ptr<Document>& document) const;
    /// The "LLMs and prompts" block; false (nothing written) without AI ranges.
    bool exportAIMetaInfos(const std::shared_ptr<Document>& document, PromptCategory category,
                           unsigned char headingLevel);
    /// The model labels and prompt ids on one line; empty without AI ranges.
    std::string buildCompactAIMetaInfoText(const std::shared_ptr<Document>& document,
                                           PromptCategory category);
    /// The one-line form as a reference paragraph; false when there is none.
    bool exportAIMetaInfosCompact(const std::shared_ptr<Document>& document,
                                  PromptCategory category);
    /// The closing "Used prompts" section; nothing when no prompt was referred to.
    void exportUsedPrompts();
    const std::vector<PromptRef>& getUsedPrompts() const { return usedPrompts; }

private:
    bool exportSingleAIDialog();
    bool exportAIDialogs();
    void exportAIDialog(const std::shared_ptr<AIDialog>& dialog, unsigned char level,
                        bool withTitle);
    void exportDialogMemos(const std::shared_ptr<AIDialog>& dialog, unsigned char level);
    bool exportAITextImpulses();
    void exportAITextImpuls(const std::shared_ptr<Memo>& impulse, const kastr& title);
    bool exportAIImpulses();
    bool exportAllAIImpulsesComment();
    void exportAICommentMemos(const std::shared_ptr<Comment>& comment,
                              const std::vector<std::shared_ptr<Memo>>& memos);

    void exportTokensWithInlineMemos(const TokenList& tokens, bool analyzed);
    void exportAnalyzedPassage(const TokenList& tokens) {
        exportTokensWithInlineMemos(tokens, true);
    }
    void exportCompletedInlineComments(const DocumentToken& token, std::set<const Comment*>& done);
    void exportCommentMemo(const std::shared_ptr<Comment>& comment);
    void exportMemoAsComment(const std::shared_ptr<Memo>& memo, bool asMemo, bool aiImpulse);
    void exportWithAIBackground(const std::shared_ptr<Document>& document, bool stripVersionLine,
                                bool indented);
    void exportPassageWithAICommentBackground(const std::shared_ptr<Passage>& passage);
    void exportImpulsWithReferenceAndMetaInfos(const std::shared_ptr<Memo>& impulse,
                                               PromptCategory category, bool stripVersionLine,
                                               bool indented);
    void exportImpulsMetaInfosWithAIBackground(const std::shared_ptr<Memo>& impulse,
                                               PromptCategory category);
    /// The sorted model labels and the ids (order of first appearance) of the document.
    void labelsAndIds(const std::shared_ptr<Document>& document, PromptCategory category,
                      std::set<std::string>& labels, std::vector<std::string>& ids);
    /// The tokens of a document from the cache; their tokenizer's warnings count.
    TokenList cachedTokens(const std::shared_ptr<Document>& document);

    std::shared_ptr<Project> project_;
    std::unordered_map<std::string, PromptRef> promptRefsByKey;
    std::vector<PromptRef> usedPrompts;
    int dialogPromptCount = 0;
    int impulsPromptCount = 0;
    int impulsShortPromptCount = 0;
    std::shared_ptr<AIDialog> aiDialog_;
};
