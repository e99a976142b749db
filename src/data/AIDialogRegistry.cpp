#include "data/AIDialogRegistry.h"

#include "utils/Converter.h"

#include <algorithm>

std::shared_ptr<AIDialog> AIDialogRegistry::create(const kastr& name,
                                                   const std::shared_ptr<Project>& project,
                                                   int index, bool notify) {
    auto dialog = std::make_shared<AIDialog>(name, project);
    dialog->setProject(project);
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
    const auto dialogs = registeredItems(project);
    auto taken = [&](const kastr& candidate) {
        return std::any_of(dialogs.begin(), dialogs.end(),
                           [&](const auto& d) { return d->getName() == candidate; });
    };
    if (!taken(name))
        return name;
    for (int n = 1;; ++n) {
        kastr candidate = name + u"_" + Converter::int2kastr(n);
        if (!taken(candidate))
            return candidate;
    }
}
