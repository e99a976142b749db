/*
 * Records which target object stands for which source object and answers lookups in that
 * direction, with a separate map for each base type. Every pair enters through put and every
 * single lookup goes through lookUp, so null handling is the same for all types. Texts and memos
 * have no map of their own: they are found among the documents and cast back to their type. Pairs
 * must be added before they are asked for, as a missing one yields null rather than an error.
 */
#include "commands/ProjectMapping.h"

#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/Group.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/Text.h"

namespace {

// Null can mean a null source, a source without an entry or an entry whose target is null; callers
// cannot tell these apart. Using find keeps a failed lookup from adding an entry.
template <class T>
std::shared_ptr<T> lookUp(const ProjectMapping::Map<T>& map, const std::shared_ptr<T>& source) {
    if (!source)
        return nullptr;
    const auto it = map.find(source);
    return it == map.end() ? nullptr : it->second;
}

// A null source is ignored, but a null target is stored. Adding the same source again replaces its
// earlier target.
template <class T>
void put(ProjectMapping::Map<T>& map, const std::shared_ptr<T>& source,
         const std::shared_ptr<T>& target) {
    if (source)
        map[source] = target;
}

} // namespace

void ProjectMapping::addMapping(const std::shared_ptr<MetaInfo>& source,
                                const std::shared_ptr<MetaInfo>& target) {
    put(metaInfos_, source, target);
}

void ProjectMapping::addMapping(const std::shared_ptr<Code>& source,
                                const std::shared_ptr<Code>& target) {
    put(codes_, source, target);
}

// Also the way in for texts and memos, which the lookups below expect to find in this map.
void ProjectMapping::addMapping(const std::shared_ptr<Document>& source,
                                const std::shared_ptr<Document>& target) {
    put(documents_, source, target);
}

void ProjectMapping::addMapping(const std::shared_ptr<Group>& source,
                                const std::shared_ptr<Group>& target) {
    put(groups_, source, target);
}

void ProjectMapping::addMapping(const std::shared_ptr<AIDialog>& source,
                                const std::shared_ptr<AIDialog>& target) {
    put(dialogs_, source, target);
}

std::shared_ptr<Code> ProjectMapping::getMapping(const std::shared_ptr<Code>& source) const {
    return lookUp(codes_, source);
}

std::shared_ptr<AIDialog>
ProjectMapping::getMapping(const std::shared_ptr<AIDialog>& source) const {
    return lookUp(dialogs_, source);
}

std::shared_ptr<Document>
ProjectMapping::getMapping(const std::shared_ptr<Document>& source) const {
    return lookUp(documents_, source);
}

std::shared_ptr<Group> ProjectMapping::getMapping(const std::shared_ptr<Group>& source) const {
    return lookUp(groups_, source);
}

std::shared_ptr<MetaInfo>
ProjectMapping::getMapping(const std::shared_ptr<MetaInfo>& source) const {
    return lookUp(metaInfos_, source);
}

// Also null when the source is mapped to a document that is not a Text.
std::shared_ptr<Text> ProjectMapping::getMapping(const std::shared_ptr<Text>& source) const {
    // The owner, not the pointer value, is the key: a Text and its Document base share it.
    return std::dynamic_pointer_cast<Text>(lookUp(documents_, std::shared_ptr<Document>(source)));
}

// The result has the length and order of the input, with null where a source has no mapping: for
// a, b, c with b unmapped it is a', null, c'. Callers can pair both lists by index but must check
// each entry.
std::vector<std::shared_ptr<Code>>
ProjectMapping::getMapping(const std::vector<std::shared_ptr<Code>>& sources) const {
    std::vector<std::shared_ptr<Code>> out;
    out.reserve(sources.size());
    for (const auto& source : sources)
        out.push_back(getMapping(source));
    return out;
}

std::vector<std::shared_ptr<Text>>
ProjectMapping::getMapping(const std::vector<std::shared_ptr<Text>>& sources) const {
    std::vector<std::shared_ptr<Text>> out;
    out.reserve(sources.size());
    for (const auto& source : sources)
        out.push_back(getMapping(source));
    return out;
}

std::vector<std::shared_ptr<Group>>
ProjectMapping::getMapping(const std::vector<std::shared_ptr<Group>>& sources) const {
    std::vector<std::shared_ptr<Group>> out;
    out.reserve(sources.size());
    for (const auto& source : sources)
        out.push_back(getMapping(source));
    return out;
}

// Without a single-memo overload, each memo is looked up here as a document. The explicit
// conversion is needed because lookUp deduces one T from both the map and the source. A target
// that is not a Memo becomes null and keeps its place.
std::vector<std::shared_ptr<Memo>>
ProjectMapping::getMapping(const std::vector<std::shared_ptr<Memo>>& sources) const {
    std::vector<std::shared_ptr<Memo>> out;
    out.reserve(sources.size());
    for (const auto& source : sources)
        out.push_back(
            std::dynamic_pointer_cast<Memo>(lookUp(documents_, std::shared_ptr<Document>(source))));
    return out;
}

// Builds a new map on each call, so pairs added later do not show up in one already returned.
ProjectMapping::TextMap ProjectMapping::getTextMapping() const {
    TextMap out;
    for (const auto& [source, target] : documents_) {
        // Tests the exact type first, so a document of another type is left out even if the cast
        // to Text would succeed.
        if (!source || !source->matchesExactType(DataItemType::Text))
            continue;
        auto sourceText = std::dynamic_pointer_cast<Text>(source);
        auto targetText = std::dynamic_pointer_cast<Text>(target);
        // Unlike the list lookups, this drops a pair without a usable target, so neither side of
        // an entry is ever null.
        if (sourceText && targetText)
            out.emplace(sourceText, targetText);
    }
    return out;
}
