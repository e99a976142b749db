#pragma once

#include "export/docx/DocxExporterBase.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Code;
class Coding;
class Memo;

/// The report of the whole code system: an overview of the code tree (each code a line with its
/// colour bar, indented by its depth), then code by code a heading, the code's memos and the
/// quote of every passage coded with it, the memos of comments inlined where the comments end
/// and a reference line under each quote. AI content (impulses, AI comments and their memos,
/// the memo of the code of all AI memos) is left out.
class DocxCodesystemExporter : public DocxExporterBase {
public:
    /// Inline memos of one coding by the position where they are inserted into the quote.
    using InlineMemos = std::map<int, std::vector<std::shared_ptr<Memo>>>;

    /// The root code is never printed; its children are the top-level codes.
    explicit DocxCodesystemExporter(std::shared_ptr<Code> rootCode);

    /// Builds the document and writes the package; raises when it cannot be written (an
    /// existing target then stays as it was). The tokenizers and the warnings flag carry over
    /// to a later export by the same exporter.
    void doExport(const std::filesystem::path& target);

    /// The memos of the plain comments that intersect the coding, at the comment's end clamped
    /// into the coding; comments ending at one position share one list, in comment order.
    InlineMemos collectInlineMemos(const Coding& coding) const;
    /// The run flags of a quote's token: those of the base with comments, without AI shading.
    unsigned int stylingsForExport(const DocumentToken& token) const;

private:
    void exportCodesystem();
    void exportSubcodeTree(const std::shared_ptr<Code>& code, int depth);
    void exportCodes();
    void exportData(const std::shared_ptr<Code>& code);
    void exportSubcodes(const std::shared_ptr<Code>& code, const std::vector<std::string>& path);
    void exportCodings(const std::shared_ptr<Code>& code);
    void exportCoding(const std::shared_ptr<Coding>& coding);
    void exportTokenSegment(const TokenList& tokens, bool trimLeading);
    void exportInlineMemos(const std::vector<std::shared_ptr<Memo>>& memos);
    /// The codings of every code in the order of the report: those of the texts (each with its
    /// comments' memos and its own memos), then those in the memos of codes, then those in the
    /// memos of groups; without codings in AI content. Found in one pass over the project.
    void collectCodings();

    std::shared_ptr<Code> rootCode_;
    std::unordered_map<const Code*, std::vector<std::shared_ptr<Coding>>> codings_;
};

/// Moves the tokens that end at or before the position out of the front of the list and
/// returns them; a token straddling the position is cut in two, its front part returned and its
/// rest left at the front of the list.
DocxExporterBase::TokenList splitTokensAt(DocxExporterBase::TokenList& tokens, int position);
