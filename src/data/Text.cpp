#include "data/Text.h"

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
    std::vector<int> starts = computeParaStarts(content);
    setContent(content, starts);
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
    kastr content = source.getSubcontent(range);
    std::vector<int> starts = computeParaStarts(content);
    setContent(content, starts);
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
