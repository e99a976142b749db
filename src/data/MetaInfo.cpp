/*
 * Implements the kinds of information a passage range can carry: person, AI model, AI status and
 * anchor. Each constructor sets the exact type that tells the kinds apart, equals compares within
 * a kind, and clone builds a new object in the same project. What counts as equal differs: the
 * same person object, the same model data and prompt content, the same status, or for anchors the
 * very same object. Changing a person also tells the registry, which files person information
 * under the person's address.
 */
#include "data/MetaInfo.h"

#include "data/Document.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/Person.h"
#include "data/Text.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

MetaInfo::MetaInfo(const std::shared_ptr<Project>& project) : DataItem(project) {
    initType(0, MetaInfoType::MetaInfo);
}

bool MetaInfo::equals(const MetaInfo& other) const {
    // The base class has no data of its own to compare, so the exact type decides alone.
    return getExactType() == other.getExactType();
}

std::shared_ptr<MetaInfo> MetaInfo::clone() const {
    return std::make_shared<MetaInfo>(getProject());
}

std::string MetaInfo::toString() const {
    return "MetaInfo " + std::to_string(getId());
}

PersonMetaInfo::PersonMetaInfo(const std::shared_ptr<Person>& person,
                               const std::shared_ptr<Project>& project)
    : MetaInfo(project), person_(person) {
    // The base constructor has already set the plain MetaInfo type; this later call names the
    // derived kind and passes the base kind's bits along.
    initType(typeBits(MetaInfoType::MetaInfo), MetaInfoType::PersonMetaInfo);
}

void PersonMetaInfo::setPerson(const std::shared_ptr<Person>& person) {
    // Taken before the assignment, after which registryKey() already answers with the new person.
    // The assignment may release the last reference to the old person, so this address is used
    // only for comparison and as a key.
    const void* old = person_.get();
    person_ = person;
    if (old != person_.get())
        MetaInfoRegistry::rekey(this, old);
}

bool PersonMetaInfo::equals(const MetaInfo& other) const {
    auto o = dynamic_cast<const PersonMetaInfo*>(&other);
    // Compares the pointers, not the persons' data; two speakers without a person are equal.
    return o && o->person_ == person_;
}

std::shared_ptr<MetaInfo> PersonMetaInfo::clone() const {
    return std::make_shared<PersonMetaInfo>(person_, getProject());
}

// The prompt document exists from the start, even with a null model, which leaves the strings
// empty and the id 0. It isn't linked back to this object here, since no shared pointer to the
// object exists during construction; clone and the registry make that link afterwards.
AIMetaInfo::AIMetaInfo(const std::shared_ptr<LLM>& llm, const std::shared_ptr<Project>& project)
    : MetaInfo(project), prompt_(std::make_shared<AIMetaInfoText>(project)) {
    initType(typeBits(MetaInfoType::MetaInfo), MetaInfoType::AIMetaInfo);
    if (llm) {
        name_ = llm->name;
        llmId_ = llm->id;
        model_ = llm->model;
        apiVersion_ = llm->apiVersion;
        temperature_ = llm->temperature;
    }
}

kastr AIMetaInfo::getSourceLabel() const {
    const kastr prompt = Converter::wxstr2kastr(uiText("AI_SYSTEM_PROMPT"));
    // With model "m1" and name "N" the label begins with "m1"; with an empty model it begins with
    // "N".
    const std::string& source = model_.empty() ? name_ : model_;
    return source.empty() ? prompt : Converter::str2kastr(source) + u" " + prompt;
}

bool AIMetaInfo::equals(const MetaInfo& other) const {
    auto o = dynamic_cast<const AIMetaInfo*>(&other);
    // The cast alone would also accept a class derived from AIMetaInfo.
    if (!o || !o->matchesExactType(MetaInfoType::AIMetaInfo))
        return false;
    // A missing prompt counts as empty content, so it equals a prompt without text.
    const kastr a = prompt_ ? prompt_->getContent() : kastr();
    const kastr b = o->prompt_ ? o->prompt_->getContent() : kastr();
    return name_ == o->name_ && llmId_ == o->llmId_ && model_ == o->model_ &&
           apiVersion_ == o->apiVersion_ && temperature_ == o->temperature_ && a == b;
}

std::shared_ptr<MetaInfo> AIMetaInfo::clone() const {
    // A null model makes the constructor skip its copying; the fields are then taken from this
    // object, whose setters may have changed them since it was made.
    auto copy = std::make_shared<AIMetaInfo>(nullptr, getProject());
    copy->name_ = name_;
    copy->llmId_ = llmId_;
    copy->model_ = model_;
    copy->apiVersion_ = apiVersion_;
    copy->temperature_ = temperature_;
    copy->prompt_->setAIMetaInfo(copy);
    return copy;
}

AIStatusMetaInfo::AIStatusMetaInfo(AIStatus status, const std::shared_ptr<Project>& project)
    : MetaInfo(project), status_(status) {
    initType(typeBits(MetaInfoType::MetaInfo), MetaInfoType::AIStatusMetaInfo);
}

bool AIStatusMetaInfo::equals(const MetaInfo& other) const {
    auto o = dynamic_cast<const AIStatusMetaInfo*>(&other);
    return o && o->status_ == status_;
}

std::shared_ptr<MetaInfo> AIStatusMetaInfo::clone() const {
    return std::make_shared<AIStatusMetaInfo>(status_, getProject());
}

AnchorMetaInfo::AnchorMetaInfo(const kastr& initialRefString,
                               const std::shared_ptr<Project>& project)
    : MetaInfo(project), initialRef_(initialRefString) {
    initType(typeBits(MetaInfoType::MetaInfo), MetaInfoType::AnchorMetaInfo);
}

AnchorMetaInfo::AnchorMetaInfo(const Document* document, const Range& range,
                               const std::shared_ptr<Project>& project)
    : AnchorMetaInfo(document ? document->getReferenceString(range) : kastr(), project) {}

namespace {
// Callers pass the result of lock(), which keeps the range alive during the comparison and is null
// once the range is gone, giving false.
bool rangeIs(const std::shared_ptr<MetaInfoRange>& r, const Document* document,
             const Range& range) {
    return r && r->getDocument().get() == document && r->getRange() == range;
}
} // namespace

bool AnchorMetaInfo::isFromSrc(const Document* document, const Range& range) const {
    return rangeIs(src_.lock(), document, range);
}

bool AnchorMetaInfo::isFromDst(const Document* document, const Range& range) const {
    return rangeIs(dst_.lock(), document, range);
}

// Identity, not content: two anchors with the same reference text and ranges are still different,
// and so is a clone from its source.
bool AnchorMetaInfo::equals(const MetaInfo& other) const {
    auto o = dynamic_cast<const AnchorMetaInfo*>(&other);
    return o && o == this;
}

std::shared_ptr<MetaInfo> AnchorMetaInfo::clone() const {
    auto copy = std::make_shared<AnchorMetaInfo>(initialRef_, getProject());
    // The clone refers to the same two ranges, still weakly, so it doesn't keep them alive; the
    // ranges themselves are not touched.
    copy->src_ = src_;
    copy->dst_ = dst_;
    return copy;
}
