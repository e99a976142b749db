/*
 * Holds an AI conversation as one data item with three documents: copied passage, conversation
 * text and prompt. The constructors create the documents, and updateDialogReferences links them
 * back once a shared pointer holds the dialog. Project changes are passed on to the documents,
 * name changes are announced through the registry's actions, and two static helpers build the
 * preview of a passage.
 */
#include "data/AIDialog.h"

#include "data/AIDialogRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "utils/Converter.h"

AIDialog::AIDialog(const kastr& name, const std::shared_ptr<Project>& project)
    : DataItem(project), name_(name), original_(std::make_shared<AIDialogOriginal>(project)),
      dialogText_(std::make_shared<AIDialogText>(project)),
      prompt_(std::make_shared<AIDialogPrompt>(project)) {
    initType(typeBits(DataItemType::Memoable), DataItemType::AIDialog);
}

AIDialog::AIDialog(const kastr& name, const Document& text, const Range& range,
                   const std::shared_ptr<Project>& project)
    : AIDialog(name, project) {
    // Replaces the empty original that the delegated constructor made. Back references cannot be
    // set here, because weak_from_this is still empty during construction.
    original_ = std::make_shared<AIDialogOriginal>(project, text, range);
}

void AIDialog::setName(const kastr& name) {
    if (name == name_)
        return;
    name_ = name;
    touch();
    auto self = std::dynamic_pointer_cast<AIDialog>(weak_from_this().lock());
    // Without a shared owner the new name is stored, but no signal goes out.
    if (self)
        BaseNotifier<AIDialog, AIDialogAction, AIDialogActionData>::doNotifyOnModify(
            AIDialogRegistry::actions(), self);
}

void AIDialog::updateDialogReferences() {
    // self is null while no shared pointer owns the dialog, and the documents would then be given
    // null. setOriginal and setDialogText do not link, so this must run again after them.
    auto self = std::dynamic_pointer_cast<AIDialog>(weak_from_this().lock());
    if (original_)
        original_->setDialog(self);
    if (dialogText_)
        dialogText_->setDialog(self);
    if (prompt_)
        prompt_->setDialog(self);
}

void AIDialog::setSpeakerName(const kastr& name) {
    if (name != userName_)
        userName_ = name;
}

std::shared_ptr<Document> AIDialog::findInternalDocumentById(int id) const {
    if (original_ && original_->getId() == id)
        return original_;
    if (dialogText_ && dialogText_->getId() == id)
        return dialogText_;
    if (prompt_ && prompt_->getId() == id)
        return prompt_;
    return nullptr;
}

void AIDialog::setProject(const std::shared_ptr<Project>& project) {
    DataItem::setProject(project);
    if (original_)
        original_->setProject(project);
    if (dialogText_)
        dialogText_->setProject(project);
    if (prompt_)
        prompt_->setProject(project);
}

std::string AIDialog::toString() const {
    return "AIDialog " + std::to_string(getId());
}

bool AIDialog::isLLM(const kastr& name) const {
    if (!dialogText_)
        return false;
    for (const auto& r : PassageRegistry::getMetaInfoRanges(dialogText_.get())) {
        auto info = std::dynamic_pointer_cast<AIMetaInfo>(r->getMetaInfo());
        if (info && Converter::str2kastr(info->getName()) == name)
            return true;
    }
    return false;
}

kastr AIDialog::buildOriginalPreviewPlainContent(const std::shared_ptr<Text>& text,
                                                 const Range& range) {
    return text ? buildOriginalPreviewPlainContent(*text, range) : kastr();
}

kastr AIDialog::buildOriginalPreviewPlainContent(const Text& text, const Range& range) {
    // Tested before widening, which could otherwise turn an empty selection into a whole speaker
    // turn.
    if (range.getLength() <= 0)
        return kastr();
    Range widened = range;
    PersonRegistry::adjustRangeToPersons(&text, widened);
    kastr prefix;
    // At a speaker marker the plain content already writes the name, so a prefix there would show
    // it twice.
    if (!text.isPersonCharAt(widened.getStart()))
        if (auto person = PersonRegistry::getPerson(&text, widened.getStart()))
            prefix = person->getName() + u": ";
    return prefix + text.getPlainContent(widened);
}
