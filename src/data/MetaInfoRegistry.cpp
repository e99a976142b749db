/*
 * Finds or creates the meta information shared by the ranges of a project. The createAndInsert
 * methods first look for a registered match and insert a new object only when there is none, so
 * calling them again returns the same object. Anchors are the exception: they are made anew on
 * each call and not inserted.
 */
#include "data/MetaInfoRegistry.h"

#include "data/Text.h"

std::shared_ptr<AnchorMetaInfo>
MetaInfoRegistry::createAnchor(const kastr& initialRefString,
                               const std::shared_ptr<Project>& project) {
    return std::make_shared<AnchorMetaInfo>(initialRefString, project);
}

std::shared_ptr<AnchorMetaInfo>
MetaInfoRegistry::createAnchor(const Document* document, const Range& range,
                               const std::shared_ptr<Project>& project) {
    return std::make_shared<AnchorMetaInfo>(document, range, project);
}

// A null person gives null without a lookup, since null is no key.
std::shared_ptr<PersonMetaInfo>
MetaInfoRegistry::findPersonMetaInfo(const std::shared_ptr<Person>& person,
                                     const std::shared_ptr<Project>& project) {
    // Only a person meta information has a person as its key.
    return person ? std::dynamic_pointer_cast<PersonMetaInfo>(findByKey(project, person.get()))
                  : nullptr;
}

std::shared_ptr<PersonMetaInfo>
MetaInfoRegistry::createAndInsertPersonMetaInfo(const std::shared_ptr<Person>& person,
                                                const std::shared_ptr<Project>& project) {
    // For a null person this finds nothing, and the scan below looks for the speaker without a
    // person instead.
    if (auto found = findPersonMetaInfo(person, project))
        return found;
    if (!person)
        // A speaker without a person is filed under no key.
        for (const auto& m : registeredItems(project))
            if (auto p = std::dynamic_pointer_cast<PersonMetaInfo>(m); p && !p->getPerson())
                return p;
    auto info = std::make_shared<PersonMetaInfo>(person, project);
    insert(info, -1, true);
    return info;
}

std::shared_ptr<AIMetaInfo>
MetaInfoRegistry::createAndInsertAIMetaInfo(const std::shared_ptr<LLM>& llm,
                                            const std::shared_ptr<Project>& project) {
    // A null model is treated as id 0, so repeated calls without a model share one entry, as does
    // a model whose id is 0.
    const int id = llm ? llm->id : 0;
    for (const auto& m : registeredItems(project)) {
        auto a = std::dynamic_pointer_cast<AIMetaInfo>(m);
        // Only the id is compared. An entry found keeps its own name, model and temperature, even
        // where the given model's values differ.
        if (a && a->getLlmId() == id)
            return a;
    }
    auto info = std::make_shared<AIMetaInfo>(llm, project);
    // Linked before the insertion, so that listeners to CREATED already find the prompt tied to
    // its meta information.
    info->getPromptText()->setAIMetaInfo(info);
    insert(info, -1, true);
    return info;
}

std::shared_ptr<AIStatusMetaInfo>
MetaInfoRegistry::createAndInsertAIStatusMetaInfo(AIStatus status,
                                                  const std::shared_ptr<Project>& project) {
    for (const auto& m : registeredItems(project)) {
        auto s = std::dynamic_pointer_cast<AIStatusMetaInfo>(m);
        // Matches the current status, which setStatus may have changed since the entry was
        // inserted.
        if (s && s->getStatus() == status)
            return s;
    }
    auto info = std::make_shared<AIStatusMetaInfo>(status, project);
    insert(info, -1, true);
    return info;
}
