#pragma once

#include "data/MetaInfo.h"
#include "data/RegistryBase.h"

/// The actions of the meta-information registry.
enum class MetaInfoAction { CREATED, MODIFIED, BEFORE_DELETE, DELETED, MOVED };

/// The data of a meta-information action.
struct MetaInfoActionData : BaseActionData<MetaInfo> {};

/// The meta information of every project in order. Its hub signals CREATED on insert,
/// BEFORE_DELETE and DELETED around a removal, and carries MODIFIED.
class MetaInfoRegistry : public RegistryBase<MetaInfo, MetaInfoAction, MetaInfoActionData> {
public:
    /// A new anchor with the reference text, not registered.
    static std::shared_ptr<AnchorMetaInfo> createAnchor(const kastr& initialRefString,
                                                        const std::shared_ptr<Project>& project);
    /// A new anchor whose reference text is the document's reference line of the range, not
    /// registered.
    static std::shared_ptr<AnchorMetaInfo> createAnchor(const Document* document,
                                                        const Range& range,
                                                        const std::shared_ptr<Project>& project);
    /// The project's first registered person meta information of the person; null when none.
    static std::shared_ptr<PersonMetaInfo>
    findPersonMetaInfo(const std::shared_ptr<Person>& person,
                       const std::shared_ptr<Project>& project);
    /// The project's person meta information of the person; created and appended at once
    /// (CREATED) when there is none.
    static std::shared_ptr<PersonMetaInfo>
    createAndInsertPersonMetaInfo(const std::shared_ptr<Person>& person,
                                  const std::shared_ptr<Project>& project);
    /// One per LLM id and project.
    static std::shared_ptr<AIMetaInfo>
    createAndInsertAIMetaInfo(const std::shared_ptr<LLM>& llm,
                              const std::shared_ptr<Project>& project);
    /// One per status and project.
    static std::shared_ptr<AIStatusMetaInfo>
    createAndInsertAIStatusMetaInfo(AIStatus status, const std::shared_ptr<Project>& project);
};
