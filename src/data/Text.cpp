/*
 * Builds texts and the related dialog and meta-information documents, giving each its type mask
 * and own type. The texts, dialog texts included, all run through one protected constructor that
 * takes both from its caller. The constructors that copy a source passage set the content together
 * with paragraph starts computed from that same string. The pattern that finds a person's speaker
 * label is also built here.
 */
#include "data/Text.h"

#include "data/AIDialog.h"
#include "data/Person.h"

#include <algorithm>
#include <string_view>

Text::Text(const kastr& title, const std::shared_ptr<Project>& project)
    : Text(title, project, typeBits(DataItemType::Document, DataItemType::Memoable),
           DataItemType::Text) {}

Text::Text(const kastr& title, const std::shared_ptr<Project>& project, uint64_t mask,
           DataItemType own)
    : Document(project), title_(title) {
    initType(mask, own);
}

Text::Text(const kastr& title, const std::shared_ptr<Project>& project, const Document& source,
           const Range& range)
    : Text(title, project) {
    kastr content = source.getSubcontent(range);
    // Must come first: the next statement moves the string away.
    std::vector<int> starts = computeParaStarts(content);
    setContent(std::move(content), std::move(starts));
    getStyles() = source.getStylingsInRange(range);
    // The styles arrive with source positions. For a passage starting at 10, a style at 12 moves
    // to 2; a negative start counts as 0.
    getStyles().shift(-std::max(0, range.getStart()));
}

std::string Text::toString() const {
    return "Text " + std::to_string(getId());
}

namespace {
constexpr uint64_t dialogTextMask = typeBits(DataItemType::Document, DataItemType::Memoable,
                                             DataItemType::Text, DataItemType::AIDialogReference);
}

AIDialogOriginal::AIDialogOriginal(const std::shared_ptr<Project>& project)
    : Text(kastr(), project, dialogTextMask, DataItemType::AIDialogOriginal) {}

AIDialogOriginal::AIDialogOriginal(const std::shared_ptr<Project>& project, const Document& source,
                                   const Range& range)
    : AIDialogOriginal(project) {
    // A text's passage is copied as its preview shows it: whole speaker turns with the
    // speakers' names and the timestamps' times, no markers.
    const auto* text = dynamic_cast<const Text*>(&source);
    // Unlike the range copy of Text, no styles are taken over: source positions need not fit the
    // preview content.
    kastr content = text ? AIDialog::buildOriginalPreviewPlainContent(*text, range)
                         : source.getSubcontent(range);
    std::vector<int> starts = computeParaStarts(content);
    setContent(std::move(content), std::move(starts));
}

AIDialogText::AIDialogText(const std::shared_ptr<Project>& project)
    : Text(kastr(), project, dialogTextMask, DataItemType::AIDialogText) {}

AIDialogPrompt::AIDialogPrompt(const std::shared_ptr<Project>& project) : Document(project) {
    initType(typeBits(DataItemType::Document, DataItemType::AIDialogReference),
             DataItemType::AIDialogPrompt);
}

AIMetaInfoText::AIMetaInfoText(const std::shared_ptr<Project>& project) : Document(project) {
    initType(typeBits(DataItemType::Document), DataItemType::AIMetaInfoText);
}

boost::u32regex Text::createPersonRegex(const Person& person, bool withBlank) {
    static constexpr std::u16string_view metacharacters = u"\\^$.|?*+()[]{}";
    // Group 1 takes the separator, if there is one, and group 2 the name without its colon, so a
    // match can begin one character before the name.
    std::u16string pattern = u"(^|\u2029)(";
    for (kachar c : person.getName()) {
        // The name "A.B" becomes "A\.B", so its dot matches just a dot.
        if (metacharacters.find(c) != std::u16string_view::npos)
            pattern += u'\\';
        pattern += c;
    }
    pattern += u"):";
    if (withBlank)
        pattern += u" ?";
    return boost::make_u32regex(pattern.data(), pattern.data() + pattern.size(),
                                boost::regex_constants::perl);
}
