/*
 * Holds the shared plumbing of filter panels: observer registrations and their teardown, the row
 * styles, and conversions between `FilterData` and the typed filter sets. The conversions copy
 * weak pointers, so a result keeps no entity alive and may carry expired entries. `codesOf` and
 * `sameCodes` cover the same three things, the code list and two settings, and need to stay in
 * step.
 */
#include "filters/FilterPanelSupport.h"

#include "analysis/SearchFilterData.h"
#include "data/CodeRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/GroupRegistry.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/PPISupport.h"
#include "gui/StyleSets.h"
#include "gui/Themeable.h"

#include <memory>

void FilterPanelRegistrations::observeRegistries(CodeRegistryObserver* codes,
                                                 DocumentRegistryObserver* documents,
                                                 GroupRegistryObserver* groups) {
    codeRegistration = CodeRegistry::enregisterObserver(codes, true);
    documentRegistration = DocumentRegistry::enregisterObserver(documents, true);
    groupRegistration = GroupRegistry::enregisterObserver(groups, true);
}

void FilterPanelRegistrations::end() {
    // The endings run first, while connections and registrations are still in place. Clearing the
    // list afterwards means a second `end` does not run them again.
    for (const std::function<void()>& ending : endings)
        ending();
    endings.clear();
    connections.clear();
    codeRegistration.reset();
    documentRegistration.reset();
    groupRegistration.reset();
}

FilterRowStyles FilterRowStyles::define(PPISupport& support, bool dragHandles) {
    FilterRowStyles result;
    result.entity = support.addStyles(std::make_unique<EntityStyles>(Theme::ENTITY_DARK));
    result.group = support.addStyles(std::make_unique<GroupStyles>(Theme::ENTITY_DARK));
    for (Styles* styles : {result.entity, result.group}) {
        styles->setExpand(true);
        styles->setScaledStandardHeight(ITEM_HEIGHT_BASE);
        if (dragHandles)
            styles->setDragHandleType(StylesDragHandleType::DEFAULT_MOVE);
        styles->setShared(true);
    }
    // Cloned after the loop so that the copy starts from the finished entity styles; only the text
    // colour is then changed. `support` takes ownership here as well, and `result` just points to
    // the styles.
    result.aiCode = support.addStyles(std::unique_ptr<Styles>(result.entity->clone()));
    result.aiCode->setForegroundColor(AI_WORD_CLR);
    result.aiCode->setShared(true);
    return result;
}

namespace filterpanel {

TextFilterData textsOf(const FilterData& data) {
    // The local gives both iterators one vector; two separate `getTexts` calls could yield
    // iterators of different ones.
    const std::vector<std::weak_ptr<Text>> texts = data.getTexts();
    return TextFilterData(texts.begin(), texts.end());
}

GroupFilterData groupsOf(const FilterData& data) {
    const std::vector<std::weak_ptr<Group>> groups = data.getGroups();
    return GroupFilterData(groups.begin(), groups.end());
}

AIDialogFilterData dialogsOf(const FilterData& data) {
    const std::vector<std::weak_ptr<AIDialog>> dialogs = data.getAIDialogs();
    return AIDialogFilterData(dialogs.begin(), dialogs.end());
}

CodeFilterData codesOf(const FilterData& data) {
    const std::vector<std::weak_ptr<Code>> codes = data.getCodes(false);
    CodeFilterData result(codes.begin(), codes.end());
    // The range constructor receives only the codes, so both settings have to be carried over by
    // hand.
    result.withSubcodes = data.withSubcodes;
    result.codeFilterOperator = data.codeFilterOperator;
    return result;
}

bool sameCodes(const FilterData& data, const CodeFilterData& incoming) {
    // Equal code lists are not enough: the same two codes with a different `withSubcodes` or
    // operator give false.
    return searchfilter::sameEntries(data.getCodes(false), std::vector<std::weak_ptr<Code>>(
                                                               incoming.begin(), incoming.end())) &&
           incoming.withSubcodes == data.withSubcodes &&
           incoming.codeFilterOperator == data.codeFilterOperator;
}

} // namespace filterpanel
