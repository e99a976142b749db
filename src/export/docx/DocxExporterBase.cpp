/*
 * Supplies the building blocks for the docx exporters: it turns document tokens into styled runs
 * and paragraphs, prints memos, and adds the reference, source and code lines around them. Most
 * methods write to a builder passed in, and the short overloads pass the member builder. Paragraph
 * properties apply to the paragraph open at the time, so a method that adds a line below some
 * content first changes that content's last paragraph and then opens its own. Tokenizers are
 * cached by document for quotes, and withWarnings_ gathers tokenizer warnings across memos.
 */
#include "export/docx/DocxExporterBase.h"

#include "data/Code.h"
#include "data/Comment.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "export/docx/DocxParagraph.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/Utf16.h"

#include <algorithm>
#include <set>

namespace {

bool isExactly(const TypedObject<DataItemType>& object, DataItemType type) {
    return object.matchesExactType(type);
}

bool isExactAIImpuls(const std::shared_ptr<Memo>& memo) {
    return memo && isExactly(*memo, DataItemType::AIImpuls);
}

/// The range, or the memo's whole content for the null range.
Range referenceRangeOf(const std::shared_ptr<Memo>& memo, const Range& range) {
    if (range == Range::NULL_RANGE)
        return Range(0, memo->getContentLength());
    return range;
}

// Holds a paragraph on the same page as the one after it, so that a reference line is not parted
// from the text it belongs to.
const std::string KEEP_NEXT = "<w:keepNext/>";

} // namespace

DocumentTokenizer& DocxExporterBase::getTokenizer(const std::shared_ptr<Document>& document) {
    // The tokenizer is built at the first request and then reused for all passages of that
    // document. Callers get a reference into the cache, not a copy.
    auto it = tokenizers.find(document);
    if (it == tokenizers.end())
        it = tokenizers.emplace(document, DocumentTokenizer(document, TimestampStyle::OWN, true))
                 .first;
    return it->second;
}

DocxExporterBase::TokenList
DocxExporterBase::buildPassageTokens(const std::shared_ptr<Passage>& passage) {
    // A missing passage or document gives an empty list, which callers can take as nothing to
    // print.
    if (!passage || !passage->getDocument())
        return {};
    const auto tokens = getTokenizer(passage->getDocument()).getTokens(passage);
    return TokenList(tokens.begin(), tokens.end());
}

// Converts UTF-16 to UTF-8 and drops surrogates without a partner, which have no valid UTF-8 form
// and would spoil the XML. The units A, D83D, B become AB, while the pair D83D DE00 is kept whole.
std::string DocxExporterBase::runText(const kastr& content) {
    kastr kept;
    kept.reserve(content.size());
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char16_t c = content[i];
        if (Utf16::isHighSurrogate(c) && i + 1 < content.size() &&
            Utf16::isLowSurrogate(content[i + 1])) {
            kept += c;
            // Takes the low half together with the high one, so the loop never meets it alone and
            // drops it.
            kept += content[++i];
        } else if (!Utf16::isSurrogate(c)) {
            kept += c;
        }
    }
    return Converter::kastr2str(kept);
}

// Relies on the tokens being in document order. The second argument of Range is a length: tokens
// starting at 5 and ending at 12 give Range(5, 7).
Range DocxExporterBase::shownRangeOf(const TokenList& tokens) {
    if (tokens.empty())
        return Range::NULL_RANGE;
    const int start = tokens.front().getStart();
    return Range(start, tokens.back().getEnd() - start);
}

unsigned int DocxExporterBase::getStylings(const DocumentToken& token, bool withComments) const {
    const int styles = token.getStylings();
    // The four basic style bits are passed on unchanged, so they must have the same values as the
    // run flags that addText expects. Emphasis has a flag of its own and is translated separately.
    unsigned int flags = static_cast<unsigned int>(styles) &
                         (STYLE_BOLD | STYLE_ITALIC | STYLE_UNDERLINE | STYLE_STRIKETHROUGH);
    if (styles & STYLE_EMPHASIS)
        flags |= DocxParagraph::FLAG_AI_EMPHASIS;
    // A commented token gets exactly one of the two flags, depending on whether its comment is an
    // AI comment.
    if (withComments && token.hasComment())
        flags |= token.getComment()->TypedObject<PassageType>::matchesType(
                     typeBits(PassageType::AIComment))
                     ? DocxParagraph::FLAG_AI_COMMENT
                     : DocxParagraph::FLAG_COMMENT;
    // Callers here narrow the result to unsigned char, so a flag above the lowest eight bits would
    // be lost.
    return flags;
}

// Expects the caller to have opened the paragraph for the first token; only later paragraph starts
// open one here.
void DocxExporterBase::processTokenList(const TokenList& tokens, bool withComments) {
    if (tokens.empty())
        return;
    const DocumentToken& first = tokens.front();
    // Empty paragraphs are removed in ordinary documents but kept in memos. The choice is made
    // again at each paragraph start, since one list may mix tokens of both.
    bool dropEmpty = !std::dynamic_pointer_cast<Memo>(first.getDocument());
    for (const auto& token : tokens) {
        if (token.isParaStart() && token != first) {
            if (std::dynamic_pointer_cast<Memo>(token.getDocument())) {
                builder.newCommentParagraph();
                dropEmpty = false;
            } else {
                builder.newStandardParagraph();
                dropEmpty = true;
            }
        }
        if (token.isNewline())
            builder.newLine();
        builder.addText(runText(token.getContent()),
                        static_cast<unsigned char>(getStylings(token, withComments)));
        // Only a definite true removes the paragraph; an optional without a value leaves the
        // document as it is.
        if (dropEmpty && builder.isParaEmpty() == std::optional<bool>(true))
            builder.removeLastParagraph();
    }
}

void DocxExporterBase::addTokenText(DocxBuilder& target, const DocumentToken& token,
                                    unsigned int flags, bool& trimLeading) const {
    std::string text = runText(token.getContent());
    // The flag is passed by reference so that trimming can run on over several tokens. Two blanks
    // followed by " and so" give an empty text and then "and so"; the first visible character
    // switches trimming off.
    if (trimLeading) {
        const auto kept = text.find_first_not_of(" \t\r\n");
        if (kept == std::string::npos) {
            text.clear();
        } else {
            text.erase(0, kept);
            trimLeading = false;
        }
    }
    target.addText(std::move(text), static_cast<unsigned char>(flags));
}

void DocxExporterBase::exportComment(DocxBuilder& target, const std::shared_ptr<Memo>& memo,
                                     bool withComments) {
    if (!memo)
        return;
    // This tokenizer is local and does not enter the cache that getTokenizer fills.
    DocumentTokenizer tokenizer(memo, TimestampStyle::OWN, true);
    const auto& tokens = tokenizer.getAllTokens();
    // The flag is raised here but not lowered, so a single memo with warnings marks the whole
    // export.
    if (tokenizer.withWarnings())
        withWarnings_ = true;
    const bool impulse = isExactAIImpuls(memo);
    for (const auto& token : tokens) {
        if (token.isParaStart()) {
            if (impulse)
                target.newAIImpulseParagraph();
            else
                target.newCommentParagraph();
        }
        if (token.isNewline())
            target.newLine();
        target.addText(runText(token.getContent()),
                       static_cast<unsigned char>(getStylings(token, withComments)));
    }
    // Can be called for any memo, because it returns at once when the memo is not an AI impulse.
    exportAIImpulsSourceMeta(target, memo, false, AIImpulsMetaParts::SOURCE_AND_META,
                             Range::NULL_RANGE);
}

void DocxExporterBase::exportComment(const std::shared_ptr<Memo>& memo, bool withComments) {
    exportComment(builder, memo, withComments);
}

bool DocxExporterBase::exportMemoSourceMeta(DocxBuilder& target, const std::shared_ptr<Memo>& memo,
                                            bool indented, const Range& range) {
    // AI impulses get their source line from exportAIImpulsSourceMeta, so they are refused here.
    if (!memo || isExactAIImpuls(memo))
        return false;
    const kastr reference = memo->getReferenceString(referenceRangeOf(memo, range));
    if (reference.empty())
        return false;
    // Both properties must be set before the next paragraph opens: they belong to the memo's last
    // paragraph, and one step later they would land on the reference line itself.
    target.addParagraphProperty(KEEP_NEXT);
    tightenGapToMemoArea(target);
    target.newStyleParagraph(indented ? "kaMemoMetaIndented" : "kaMemoMeta");
    target.addTextWithCharStyle(Converter::kastr2str(reference), "kaMemoMetaChar");
    return true;
}

bool DocxExporterBase::exportAIImpulsSourceMeta(DocxBuilder& target,
                                                const std::shared_ptr<Memo>& memo, bool indented,
                                                AIImpulsMetaParts parts, const Range& range) {
    if (!isExactAIImpuls(memo))
        return false;
    const std::string label =
        parts != AIImpulsMetaParts::SOURCE_ONLY ? buildAIImpulsMetaLabel(memo) : std::string();
    // The source line takes the meta style only when a label line will follow it. With
    // SOURCE_ONLY, or when no label is found, it takes the source style; with META_ONLY it is not
    // written at all.
    const bool metaStyle = !label.empty() && parts == AIImpulsMetaParts::SOURCE_AND_META;
    const std::string metaParagraph = indented ? "kaAIImpulseMetaIndented" : "kaAIImpulseMeta";
    const std::string paragraphStyle =
        metaStyle ? metaParagraph
                  : (indented ? "kaAIImpulseSourceMetaIndented" : "kaAIImpulseSourceMeta");
    const std::string charStyle = metaStyle ? "kaAIImpulseMetaChar" : "kaAIImpulseSourceMetaChar";
    bool written = false;
    if (parts != AIImpulsMetaParts::META_ONLY) {
        const kastr reference = memo->getReferenceString(referenceRangeOf(memo, range));
        if (!reference.empty()) {
            target.addParagraphProperty(KEEP_NEXT);
            // The gap is narrowed here only when the source line stands alone; with a label, the
            // spacing of the styles is left as it is.
            if (label.empty())
                tightenGapToMemoArea(target);
            target.newStyleParagraph(paragraphStyle);
            target.addTextWithCharStyle(Converter::kastr2str(reference), charStyle);
            written = true;
        }
    }
    if (!label.empty()) {
        // The open paragraph is the source line if one was written, otherwise the last paragraph
        // before this call; either way it stays with the label.
        target.addParagraphProperty(KEEP_NEXT);
        target.newStyleParagraph(metaParagraph);
        target.addTextWithCharStyle(label, "kaAIImpulseMetaChar");
        written = true;
    }
    return written;
}

bool DocxExporterBase::exportAIImpulsSourceMeta(const std::shared_ptr<Memo>& memo, bool indented,
                                                AIImpulsMetaParts parts, const Range& range) {
    return exportAIImpulsSourceMeta(builder, memo, indented, parts, range);
}

std::string DocxExporterBase::buildAIImpulsMetaLabel(const std::shared_ptr<Memo>& memo) const {
    if (!isExactAIImpuls(memo))
        return {};
    // The set removes duplicates and sorts, so the result does not depend on the order of the
    // ranges: labels b, a, b are joined as "a, b".
    std::set<std::string> labels;
    for (const auto& range : PassageRegistry::getMetaInfoRanges(memo.get())) {
        const auto info = range ? range->getMetaInfo() : nullptr;
        if (!info || !info->matchesExactType(MetaInfoType::AIMetaInfo))
            continue;
        // The type tag alone is not enough to reach the source label; an entry whose class does
        // not match its tag is skipped.
        const auto* ai = dynamic_cast<const AIMetaInfo*>(info.get());
        if (!ai)
            continue;
        std::string label = Converter::kastr2str(ai->getSourceLabel());
        if (!label.empty())
            labels.insert(std::move(label));
    }
    std::string joined;
    for (const auto& label : labels)
        joined += (joined.empty() ? "" : ", ") + label;
    return joined;
}

bool DocxExporterBase::hasAIImpulsArea(const std::shared_ptr<Memo>& memo) const {
    if (!memo || !memo->matchesType(typeBits(DataItemType::AIImpuls)))
        return false;
    // An impulse whose owner no longer exists has no area, just like one whose owner is of another
    // kind than those tested below.
    const auto owner = memo->getOwner().lock();
    if (!owner)
        return false;
    return owner->matchesType(typeBits(DataItemType::Text)) ||
           isExactly(*owner, DataItemType::Group) || isExactly(*owner, DataItemType::AIComment);
}

bool DocxExporterBase::isAIImpulsSourceRange(const std::shared_ptr<Memo>& memo,
                                             const std::shared_ptr<Document>& document,
                                             const Range& range) const {
    if (!document || !isExactAIImpuls(memo))
        return false;
    const auto owner = memo->getOwner().lock();
    if (!owner || !isExactly(*owner, DataItemType::AIComment))
        return false;
    const auto* comment = dynamic_cast<const Comment*>(owner.get());
    // The document must be the same object and the range must be equal; a range that merely
    // overlaps the comment gives false.
    return comment && comment->getDocument() == document && comment->getRange() == range;
}

void DocxExporterBase::tightenGapToMemoArea(DocxBuilder& target) const {
    // Changes the open paragraph, so it has to be called before the following one is started.
    target.addParagraphProperty(std::string("<w:spacing w:after=\"") + MEMO_AREA_GAP + "\"/>");
}

void DocxExporterBase::insertMemoDocumentSpace(DocxBuilder& target) const {
    // Removes the gap below the previous memo and puts a thin empty paragraph in its place. Its
    // exact line height of 60 twentieths of a point makes it 3 points high, whatever the font
    // size.
    target.addParagraphProperty("<w:spacing w:after=\"0\"/>");
    target.newStandardParagraph();
    target.addParagraphProperty(
        "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"60\" w:lineRule=\"exact\"/>");
}

void DocxExporterBase::addCodeMemoBorder(DocxBuilder& target,
                                         const std::shared_ptr<Memo>& memo) const {
    if (!memo)
        return;
    // Only a memo owned by a code gets the border; for other owners, or an expired one, the
    // paragraph is left alone.
    const auto owner = memo->getOwner().lock();
    const auto* code = owner && owner->matchesType(typeBits(DataItemType::Code))
                           ? dynamic_cast<const Code*>(owner.get())
                           : nullptr;
    if (!code)
        return;
    // Holds the attributes and the closing of a border element, so each use puts the element name
    // in front. Border widths count in eighths of a point, which makes the left bar of 36 in the
    // code's colour 4.5 points wide.
    const std::string frame = "w:val=\"single\" w:sz=\"1\" w:space=\"8\" w:color=\"FFFFCE\"/>";
    target.addParagraphProperty("<w:pBdr>\n      <w:top " + frame + "\n      <w:bottom " + frame +
                                "\n      <w:left w:val=\"single\" w:sz=\"36\" w:space=\"6\" "
                                "w:color=\"" +
                                DocxParagraph::toHex(code->getColour()) + "\"/>\n      <w:right " +
                                frame + "\n    </w:pBdr>");
}

wxString DocxExporterBase::codeLabel(const std::shared_ptr<Code>& code) const {
    if (!code)
        return {};
    // This code is shown under a text of the user interface instead of its own name.
    // exportCodeItem sends the label through addTextWithAIEmphasis, which resolves emphasis marks
    // in it.
    if (isExactly(*code, DataItemType::AllAIMemoCode))
        return uiText("AI_IMPULSES_EMPHASIZED");
    return Converter::kastr2wxstr(code->getName());
}

void DocxExporterBase::exportCodeItem(DocxBuilder& target,
                                      const std::shared_ptr<Code>& code) const {
    if (!code)
        return;
    target.newStyleParagraph("kaCodesystem");
    target.addParagraphProperty(
        "<w:pBdr>\n      <w:left   w:val=\"single\" w:sz=\"36\" w:space=\"6\" w:color=\"" +
        DocxParagraph::toHex(code->getColour()) + "\"/>\n    </w:pBdr>");
    addTextWithAIEmphasis(target, codeLabel(code));
    target.newStyleParagraph("kaCodesystemGap");
}

void DocxExporterBase::exportLabelItem(DocxBuilder& target, const std::string& text) const {
    target.newStyleParagraph("kaLabel");
    target.addText(text);
    target.newStyleParagraph("kaCodesystemGap");
}

void DocxExporterBase::exportDocumentReference(DocxBuilder& target, const std::string& text) const {
    // Without a reference the open paragraph must keep its spacing, so nothing is set before this
    // check.
    if (text.empty())
        return;
    target.addParagraphProperty(KEEP_NEXT);
    tightenGapToMemoArea(target);
    target.newStyleParagraph("kaAIDocumentationReference");
    target.addText(text);
}

void DocxExporterBase::addTextWithAIEmphasis(DocxBuilder& target, const wxString& text) const {
    static const wxString mark = "<em>AI</em>";
    // from is the start of the text not yet written. If the mark, 11 characters long, is found at
    // 4, the first 4 characters go out as plain text, the styled word follows, and from becomes
    // 15. A mark at the very start writes no empty run before it.
    size_t from = 0;
    for (size_t at = text.find(mark); at != wxString::npos; at = text.find(mark, from)) {
        if (at > from)
            target.addText(Converter::wxstr2str(text.substr(from, at - from)));
        target.addTextWithCharStyle("AI", "kaAIWordChar");
        from = at + mark.length();
    }
    if (from < text.length())
        target.addText(Converter::wxstr2str(text.substr(from)));
}

void DocxExporterBase::insertHeadingWithAIEmphasis(DocxBuilder& target, const wxString& text,
                                                   int level) {
    // The level is held within 1 to 4, so 0 gives the style ending in 1 and 7 the one ending in 4.
    target.newStyleParagraph("kaberschrift" + std::to_string(std::clamp(level, 1, 4)));
    addTextWithAIEmphasis(target, text);
}

void DocxExporterBase::insertHeadingWithAIEmphasis(const wxString& text, int level) {
    insertHeadingWithAIEmphasis(builder, text, level);
}

void DocxExporterBase::insertHybridInterpretationHint(DocxBuilder& target) const {
    const std::string line1 = Converter::wxstr2str(uiText("EXPORT_AI_DIALOG_METHOD_TEXT_LINE1"));
    const std::string line2 = Converter::wxstr2str(uiText("EXPORT_AI_DIALOG_METHOD_TEXT_LINE2"));
    // Checked before the paragraph is opened, so that two empty texts leave no blank centred
    // paragraph behind.
    if (line1.empty() && line2.empty())
        return;
    target.newStandardParagraph();
    target.addParagraphProperty("<w:jc w:val=\"center\"/>");
    if (!line1.empty()) {
        target.addTextWithCharStyle(line1, "kaAIWordChar");
        // The line break is written only when both lines have text; a single line stands without
        // one.
        if (!line2.empty())
            target.newLine();
    }
    if (!line2.empty())
        target.addTextWithCharStyle(line2, "kaAIWordChar");
}
