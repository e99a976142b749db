/*
 * Writes a text view to a docx package: the title as a heading, the passages of the block chain,
 * then the text's memos under headings of their own. doExport starts a new builder and runs the
 * area methods on it in reading order, because each one appends where the last one stopped.
 * exportTextArea takes its token lists from buildBlockTokenList and carries from one list to the
 * next whether a memo came before, since spacing and trimming depend on that neighbour.
 */
#include "export/views/DocxTextViewExporter.h"

#include "data/Memo.h"
#include "data/Memoable.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "editorcore/BlockUtils.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <map>
#include <utility>

namespace {

// The owner is held weakly, so a null memo and a memo whose owner has gone both give false.
bool ownedByAIComment(const std::shared_ptr<Memo>& memo) {
    const auto owner = memo ? memo->getOwner().lock() : nullptr;
    return owner && owner->matchesExactType(DataItemType::AIComment);
}

} // namespace

DocxTextViewExporter::DocxTextViewExporter(std::shared_ptr<Text> text, Block* startBlock)
    : text_(std::move(text)), startBlock_(startBlock) {}

void DocxTextViewExporter::doExport(const std::filesystem::path& target) {
    // Replaces whatever an earlier call left in the builder, so a second export with the same
    // object starts from an empty document.
    builder = DocxBuilder(docxOptions_);
    if (text_)
        builder.insertHeading(Converter::kastr2str(text_->getTitle()), 1);
    exportTextArea(builder);
    exportCommentArea(builder);
    builder.writeDocx(target);
}

DocxViewExporterBase::TokenLists DocxTextViewExporter::buildBlockTokenList() const {
    TokenLists lists;
    if (!startBlock_)
        return lists;
    // Holds one tokenizer per document for this call, so passages of one document share it. The
    // lambda hands out references into the map; std::map keeps them valid when further documents
    // are added.
    std::map<std::shared_ptr<Document>, DocumentTokenizer> own;
    const auto tokenizerOf = [&](const std::shared_ptr<Document>& document) -> DocumentTokenizer& {
        auto it = own.find(document);
        if (it == own.end())
            it =
                own.emplace(document, DocumentTokenizer(document, TimestampStyle::OWN, true)).first;
        return it->second;
    };
    if (text_)
        tokenizerOf(text_);
    for (const auto& blocks : BlockUtils::buildBlockLists(startBlock_, BlockUtils::sameLeader))
        for (const auto& passage : BlockUtils::buildBlockPassages(blocks)) {
            if (!passage->getDocument())
                continue;
            const auto tokens = tokenizerOf(passage->getDocument()).getTokens(passage);
            lists.emplace_back(tokens.begin(), tokens.end());
        }
    return lists;
}

void DocxTextViewExporter::exportTextArea(DocxBuilder& target) {
    std::shared_ptr<Document> previousMemo;
    bool afterMemo = false;
    bool notFirst = false;
    for (const auto& tokens : buildBlockTokenList()) {
        if (tokens.empty())
            continue;
        const DocumentToken& first = tokens.front();
        const auto document = first.getDocument();
        const auto memo = std::dynamic_pointer_cast<Memo>(document);
        // True only for a text passage directly behind a memo passage: in the sequence memo, text,
        // text it is set for the second list alone.
        bool trim = afterMemo && !memo;
        bool standard = false;
        if (memo) {
            // Another memo right after a memo gets a spacer, and a memo after text gets the gap
            // tightened. A further passage of the same memo gets neither, nor does a memo that
            // opens the document.
            if (previousMemo && previousMemo != document)
                insertMemoDocumentSpace(target);
            else if (!previousMemo && notFirst)
                tightenGapToMemoArea(target);
            openShownMemoParagraph(target, document);
        } else {
            if (previousMemo)
                tightenGapToMemoArea(target);
            target.newStandardParagraph();
            standard = true;
        }
        bool reopen = false;
        for (const auto& token : tokens) {
            // The paragraph for the first token is already open at this point; without the
            // comparison a list beginning at a paragraph start would open two.
            if (token.isParaStart() && token != first) {
                if (memo) {
                    openShownMemoParagraph(target, document);
                    standard = false;
                } else {
                    target.newStandardParagraph();
                    standard = true;
                }
            } else if (reopen) {
                target.newStandardParagraph();
            }
            if (token.isNewline())
                target.newLine();
            addTokenText(target, token, getStylings(token, true), trim);
            // A standard paragraph still empty after its token is taken out again, and the next
            // token reopens one unless it starts a paragraph itself. An unset result of
            // isParaEmpty does not count as empty.
            reopen = standard && target.isParaEmpty() == std::optional<bool>(true);
            if (reopen)
                target.removeLastParagraph();
        }
        if (memo)
            exportAIImpulsSourceMeta(target, memo, ownedByAIComment(memo),
                                     AIImpulsMetaParts::META_ONLY, Range::NULL_RANGE);
        afterMemo = memo != nullptr;
        previousMemo = memo ? document : nullptr;
        notFirst = true;
    }
}

void DocxTextViewExporter::exportCommentArea(DocxBuilder& target) {
    if (!text_)
        return;
    // Memos and AI impulses alike: the plain list would leave the impulses out.
    for (const auto& memo : text_->getMemos(Memoable::memosAndImpulses())) {
        if (!memo)
            continue;
        target.insertHeading(
            Converter::wxstr2str(
                uiText(memo->matchesExactType(DataItemType::AIImpuls) ? "IMPULS" : "COMMENT")),
            2);
        exportComment(target, memo, true);
    }
}
