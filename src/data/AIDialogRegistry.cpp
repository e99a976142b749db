/*
 * Creates AI dialogs and enters them in their project's ordered list. Both create overloads take
 * the same path: construct, set the project, link the documents, insert. Names are taken as given,
 * so a caller that needs a unique one asks testTitle first.
 */
#include "data/AIDialogRegistry.h"

#include "data/UniqueTitle.h"

#include "utils/Converter.h"

#include <algorithm>

std::shared_ptr<AIDialog> AIDialogRegistry::create(const kastr& name,
                                                   const std::shared_ptr<Project>& project,
                                                   int index, bool notify) {
    auto dialog = std::make_shared<AIDialog>(name, project);
    dialog->setProject(project);
    // Needs the shared pointer from make_shared and must precede insert, so that listeners told of
    // the new dialog find its documents linked.
    dialog->updateDialogReferences();
    insert(dialog, index, notify);
    return dialog;
}

std::shared_ptr<AIDialog> AIDialogRegistry::create(const kastr& name, const Document& text,
                                                   const Range& range,
                                                   const std::shared_ptr<Project>& project,
                                                   int index, bool notify) {
    auto dialog = std::make_shared<AIDialog>(name, text, range, project);
    dialog->setProject(project);
    dialog->updateDialogReferences();
    insert(dialog, index, notify);
    return dialog;
}

kastr AIDialogRegistry::testTitle(const kastr& name, const std::shared_ptr<Project>& project) {
    return uniqueTitle(name, registeredItems(project),
                       [](const auto& item) { return item->getName(); });
}
