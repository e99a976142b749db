/*
 * Keeps one text in the filter record and tells observers when it changes. The typed setters wrap
 * their list in a fresh record and pass it to setData, which alone edits the held record, so
 * change detection and notification live in one place. Deleting a document takes the same route
 * with an empty record. Construction registers the object with three controllers and the document
 * registry, and the destructor undoes this in reverse order.
 */
#include "analysis/SingleFilter.h"

#include "analysis/FilterManagerControllers.h"
#include "data/DocumentRegistry.h"
#include "data/Text.h"

SingleFilter::SingleFilter() {
    TextFilterManagerController::getInstance().addFilter(this);
    documentRegistration_ = DocumentRegistry::enregisterObserver(this, true);
    GroupFilterManagerController::getInstance().addFilter(this);
    AIDialogFilterManagerController::getInstance().addFilter(this);
}

SingleFilter::~SingleFilter() {
    AIDialogFilterManagerController::getInstance().removeFilter(this);
    GroupFilterManagerController::getInstance().removeFilter(this);
    DocumentRegistry::deregisterObserver(this);
    TextFilterManagerController::getInstance().removeFilter(this);
}

void SingleFilter::setData(FilterData incoming) {
    const std::vector<std::weak_ptr<Text>> next = incoming.getTexts();
    const std::vector<std::weak_ptr<Text>> current = data.getTexts();
    // With A held, an incoming list of A, B, C gives B and C here, and B is taken as the first.
    // With A held and only A incoming, both differences are empty and nobody is notified.
    const std::vector<std::weak_ptr<Text>> added = CollectionUtils::aExclusiveB(next, current);
    if (added.empty()) {
        if (CollectionUtils::aExclusiveB(current, next).empty())
            return;
        data.clear();
        // Sent after the record is emptied, so an observer that reads the filter back sees the new
        // state.
        notifyFilterAction(FilterAction::FILTER_CHANGED);
        return;
    }
    // An entry that expired meanwhile ends the call before data.clear(), so the held text stays.
    const std::shared_ptr<Text> text = added.front().lock();
    if (!text)
        return;
    data.clear();
    data.setTexts(std::vector<std::shared_ptr<Text>>{text});
    notifyFilterAction(FilterAction::FILTER_CHANGED);
}

void SingleFilter::setTextFilterData(TextFilterData texts) {
    FilterData record;
    record.setTexts(std::vector<std::weak_ptr<Text>>(texts.begin(), texts.end()));
    setData(std::move(record));
}

TextFilterData SingleFilter::getTextFilterData() const {
    const std::vector<std::weak_ptr<Text>> texts = data.getTexts();
    return TextFilterData(texts.begin(), texts.end());
}

void SingleFilter::setGroupFilterData(GroupFilterData groups) {
    FilterData record;
    // Only groups are set in this record, so setData sees an empty text list.
    record.setGroups(std::vector<std::weak_ptr<Group>>(groups.begin(), groups.end()));
    setData(std::move(record));
}

GroupFilterData SingleFilter::getGroupFilterData() const {
    const std::vector<std::weak_ptr<Group>> groups = data.getGroups();
    return GroupFilterData(groups.begin(), groups.end());
}

void SingleFilter::setAIDialogFilterData(AIDialogFilterData dialogs) {
    FilterData record;
    record.setAIDialogs(std::vector<std::weak_ptr<AIDialog>>(dialogs.begin(), dialogs.end()));
    setData(std::move(record));
}

AIDialogFilterData SingleFilter::getAIDialogFilterData() const {
    const std::vector<std::weak_ptr<AIDialog>> dialogs = data.getAIDialogs();
    return AIDialogFilterData(dialogs.begin(), dialogs.end());
}

void SingleFilter::beforeDeleteDocument(Document* document) {
    // The cast gives null for a null document and for one that is not a text.
    const Text* deleted = dynamic_cast<const Text*>(document);
    if (!deleted || data.textsEmpty())
        return;
    // front() needs the textsEmpty() test above, since calling it on an empty vector is undefined.
    const std::shared_ptr<Text> held = data.getTexts().front().lock();
    if (held && held.get() == deleted)
        setData(FilterData());
}
