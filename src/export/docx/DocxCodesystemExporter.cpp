/*
 * Prints a code tree twice, first as an indented list and then as headings with each code's memos
 * and coded quotes. doExport gathers the codings of the project into codings_ before any code is
 * printed, and exportCodings only looks them up there. A quote travels as a token list that is cut
 * wherever a comment ends, so that the comment's memos can stand between the pieces. All methods
 * append to the one inherited builder, so their call order fixes the layout.
 */
#include "export/docx/DocxCodesystemExporter.h"

#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/Text.h"
#include "export/docx/DocxParagraph.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <algorithm>
#include <utility>

namespace {

const std::string MEMO_SEPARATOR(36, '=');

std::vector<std::shared_ptr<Memo>> plainMemos(const Memoable& owner) {
    return owner.getMemos();
}

std::string utf8(const kastr& text) {
    return Converter::kastr2str(text);
}

/// A coding inside AI content: in an AI impulse, or in a memo of an AI comment or of the code
/// of all AI memos.
bool inAIContent(const Coding& coding) {
    // A coding can sit in a text or in a memo; when the cast fails it is no memo, and the answer
    // is false.
    const auto memo = std::dynamic_pointer_cast<Memo>(coding.getDocument());
    if (!memo)
        return false;
    if (memo->matchesType(typeBits(DataItemType::AIImpuls)))
        return true;
    // The owner is held weakly; a memo whose owner is gone counts as ordinary content.
    const auto owner = memo->getOwner().lock();
    return owner && (owner->matchesExactType(DataItemType::AIComment) ||
                     owner->matchesExactType(DataItemType::AllAIMemoCode));
}

} // namespace

DocxCodesystemExporter::DocxCodesystemExporter(std::shared_ptr<Code> rootCode)
    : rootCode_(std::move(rootCode)) {}

void DocxCodesystemExporter::doExport(const std::filesystem::path& target) {
    builder = DocxBuilder(docxOptions_);
    // Has to run before exportCodes, which would otherwise find no codings to quote.
    collectCodings();
    exportCodesystem();
    exportCodes();
    // The keys are raw pointers that do not keep their codes alive, so the map is emptied as soon
    // as the body is built.
    codings_.clear();
    builder.writeDocx(target);
}

void DocxCodesystemExporter::exportCodesystem() {
    builder.insertHeading(Converter::wxstr2str(uiText("CODESYSTEM")), 1);
    if (!rootCode_)
        return;
    for (const auto& child : rootCode_->getChildren())
        exportSubcodeTree(child, 0);
}

void DocxCodesystemExporter::exportSubcodeTree(const std::shared_ptr<Code>& code, int depth) {
    builder.newStyleParagraph("kaCodesystem");
    // The indent is in twentieths of a point: depth 0 starts at the margin, depth 2 gives 800,
    // which is 40 points.
    builder.addParagraphProperty("<w:ind w:left=\"" + std::to_string(400 * depth) + "\" />");
    builder.addParagraphProperty(
        "<w:pBdr>\n      <w:left   w:val=\"single\" w:sz=\"36\" w:space=\"6\" w:color=\"" +
        DocxParagraph::toHex(code->getColour()) + "\"/>\n    </w:pBdr>");
    builder.addText(utf8(code->getName()));
    // This paragraph stays empty and stands between the code and the next one, so two colour bars
    // are never in adjacent paragraphs.
    builder.newStyleParagraph("kaCodesystemGap");
    for (const auto& child : code->getChildren())
        exportSubcodeTree(child, depth + 1);
}

void DocxCodesystemExporter::exportCodes() {
    builder.insertHeading(Converter::wxstr2str(uiText("CODES")), 1);
    if (!rootCode_)
        return;
    for (const auto& code : rootCode_->getChildren()) {
        builder.insertHeading(utf8(code->getName()), 2);
        exportData(code);
        exportSubcodes(code, {utf8(code->getName())});
    }
}

void DocxCodesystemExporter::exportSubcodes(const std::shared_ptr<Code>& code,
                                            const std::vector<std::string>& path) {
    for (const auto& child : code->getChildren()) {
        // Repeats the whole chain of ancestors before each subcode. For path A, B and child C the
        // headings are A and B, each followed by a dash, and then C, all at level 3.
        for (const auto& name : path)
            builder.insertHeading(name + " \xE2\x80\x94", 3);
        const std::string name = utf8(child->getName());
        builder.insertHeading(name, 3);
        exportData(child);
        // The path is copied for each child, so the next sibling still starts from the unextended
        // one.
        auto extended = path;
        extended.push_back(name);
        exportSubcodes(child, extended);
    }
}

void DocxCodesystemExporter::exportData(const std::shared_ptr<Code>& code) {
    bool first = true;
    for (const auto& memo : plainMemos(*code)) {
        if (!first) {
            builder.newStandardParagraph();
            builder.addText(MEMO_SEPARATOR, DocxParagraph::FLAG_BOLD);
        }
        first = false;
        exportComment(memo, false);
    }
    exportCodings(code);
}

void DocxCodesystemExporter::collectCodings() {
    codings_.clear();
    // Without a root code or project the map stays empty, and the report has headings and memos
    // but no quotes.
    const auto project = rootCode_ ? rootCode_->getProject() : nullptr;
    if (!project)
        return;
    // Codings are matched to codes by id, as the registry's per-code queries do.
    std::unordered_map<int, const Code*> byId;
    // Maps an id to the code object of the project. exportCodings later searches by the address of
    // the code met in the tree, so the tree must hold the same objects as this list. If an id
    // occurs twice, the first code keeps it.
    for (const auto& code : project->getCodes())
        byId.emplace(code->getId(), code.get());
    const auto add = [&](const std::vector<std::shared_ptr<Coding>>& codings) {
        for (const auto& coding : codings) {
            if (!coding->getCode() || inAIContent(*coding))
                continue;
            const auto it = byId.find(coding->getCode()->getId());
            if (it != byId.end())
                codings_[it->second].push_back(coding);
        }
    };
    // The three loops append to the same lists, so their order is the order of the quotes under
    // each code.
    for (const auto& text : DocumentRegistry::getAllTexts(project))
        add(PassageRegistry::getAllConnectedCodings(text));
    // Impulses are requested along with the memos here; codings inside an AI impulse are then
    // turned away by inAIContent.
    for (const auto& code : project->getCodes())
        for (const auto& memo : code->getMemos(Memoable::memosAndImpulses()))
            add(PassageRegistry::getCodings(memo.get()));
    for (const auto& group : GroupRegistry::getAllGroups(project))
        for (const auto& memo : group->getMemos(Memoable::memosAndImpulses()))
            add(PassageRegistry::getCodings(memo.get()));
}

void DocxCodesystemExporter::exportCodings(const std::shared_ptr<Code>& code) {
    const auto it = codings_.find(code.get());
    if (it == codings_.end())
        return;
    for (const auto& coding : it->second)
        exportCoding(coding);
}

void DocxCodesystemExporter::exportCoding(const std::shared_ptr<Coding>& coding) {
    // This list is a working copy that splitTokensAt consumes from the front.
    TokenList tokens = buildPassageTokens(coding);
    if (tokens.empty())
        return;
    bool trim = false;
    // The map runs through ascending positions, so each cut works on what the last one left. For a
    // coding from 10 to 30 with memos at 15 and 30, the output is 10 to 15, memos, 15 to 30,
    // memos, and an empty rest that prints nothing.
    for (const auto& [position, memos] : collectInlineMemos(*coding)) {
        exportTokenSegment(splitTokensAt(tokens, position), trim);
        exportInlineMemos(memos);
        trim = true;
    }
    exportTokenSegment(tokens, trim);
    exportDocumentReference(builder, utf8(coding->buildReference()));
}

DocxCodesystemExporter::InlineMemos
DocxCodesystemExporter::collectInlineMemos(const Coding& coding) const {
    InlineMemos memos;
    const Range& range = coding.getRange();
    for (const auto& comment : PassageRegistry::getComments(coding.getDocument().get(), range)) {
        if (!comment->TypedObject<PassageType>::matchesExactType(PassageType::Comment))
            continue;
        const auto own = plainMemos(*comment);
        if (own.empty())
            continue;
        // For a coding from 10 to 30, a comment ending at 20 stays at 20, and one ending at 40 is
        // placed at 30, after the quote.
        const int position =
            std::min(range.getEnd(), std::max(range.getStart(), comment->getEnd()));
        auto& list = memos[position];
        list.insert(list.end(), own.begin(), own.end());
    }
    return memos;
}

DocxExporterBase::TokenList splitTokensAt(DocxExporterBase::TokenList& tokens, int position) {
    DocxExporterBase::TokenList front;
    // With tokens 0 to 10 and 10 to 20 and position 15, the loop moves the first one over; the
    // second is cut below into 10 to 15 and 15 to 20.
    while (!tokens.empty() && position >= tokens.front().getEnd())
        front.splice(front.end(), tokens, tokens.begin());
    if (!tokens.empty() && tokens.front().getStart() < position) {
        // Copied, since pop_front destroys the element that both halves are built from.
        const DocumentToken token = tokens.front();
        tokens.pop_front();
        front.push_back(
            DocumentToken::relocate(token, Range(token.getStart(), position - token.getStart())));
        tokens.push_front(
            DocumentToken::relocate(token, Range(position, token.getEnd() - position)));
    }
    return front;
}

void DocxCodesystemExporter::exportTokenSegment(const TokenList& tokens, bool trimLeading) {
    if (tokens.empty())
        return;
    // Each segment opens its own paragraph, even in the middle of a sentence, because an inline
    // memo may stand right before it. The first token's paragraph start is therefore skipped in
    // the loop.
    builder.newStandardParagraph();
    bool broken = false;
    bool reopen = false;
    bool trim = trimLeading;
    const DocumentToken& first = tokens.front();
    for (const auto& token : tokens) {
        if (token.isParaStart() && token != first) {
            builder.newStandardParagraph();
            broken = true;
        } else if (reopen) {
            builder.newStandardParagraph();
        }
        if (token.isNewline())
            builder.newLine();
        addTokenText(builder, token, stylingsForExport(token), trim);
        // After the first paragraph break, a paragraph left empty by its token is taken out again.
        // reopen then makes the next token start a new one, so its text does not run into the
        // paragraph before.
        if (broken && builder.isParaEmpty() == std::optional<bool>(true)) {
            builder.removeLastParagraph();
            reopen = true;
        } else {
            reopen = false;
        }
    }
}

void DocxCodesystemExporter::exportInlineMemos(const std::vector<std::shared_ptr<Memo>>& memos) {
    bool first = true;
    for (const auto& memo : memos) {
        // The first memo moves close to the quote above it; later ones are set apart from each
        // other by a spacer.
        if (first)
            tightenGapToMemoArea(builder);
        else
            insertMemoDocumentSpace(builder);
        first = false;
        auto& tokenizer = getTokenizer(memo);
        for (const auto& token : tokenizer.getAllTokens()) {
            if (token.isParaStart())
                builder.newMemoParagraph();
            if (token.isNewline())
                builder.newLine();
            builder.addText(utf8(token.getContent()),
                            static_cast<unsigned char>(stylingsForExport(token)));
        }
        if (tokenizer.withWarnings())
            withWarnings_ = true;
    }
    // Acts on the last memo paragraph and so narrows the gap to the rest of the quote or the
    // reference line.
    tightenGapToMemoArea(builder);
}

unsigned int DocxCodesystemExporter::stylingsForExport(const DocumentToken& token) const {
    // getStylings gives a token either the AI comment flag or the plain comment flag, so clearing
    // the former leaves text under an AI comment without comment shading.
    return getStylings(token, true) & ~static_cast<unsigned int>(DocxParagraph::FLAG_AI_COMMENT);
}
