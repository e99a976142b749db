/*
 * Builds passages that carry a meta information and picks their passage policy from its kind.
 */
#include "data/MetaInfoRange.h"

#include "data/MetaInfo.h"

namespace {
// Any kind other than an exact person information, and a null one too, gets the default policy.
PassagePolicy policyOf(const std::shared_ptr<MetaInfo>& metaInfo) {
    return metaInfo && metaInfo->matchesExactType(MetaInfoType::PersonMetaInfo)
               ? PassagePolicy::PERSON
               : PassagePolicy::DEFAULT;
}
} // namespace

// The policy is worked out from the parameter, because the base class is constructed before
// metaInfo_ has a value.
MetaInfoRange::MetaInfoRange(const std::shared_ptr<Document>& document, const Range& range,
                             const std::shared_ptr<MetaInfo>& metaInfo)
    : Passage(document, range, policyOf(metaInfo)), metaInfo_(metaInfo) {
    initType(typeBits(PassageType::Passage), PassageType::MetaInfoRange);
}

std::shared_ptr<Passage> MetaInfoRange::clone() const {
    // The copy shares the meta information with this range instead of cloning it.
    return std::make_shared<MetaInfoRange>(*this);
}

std::string MetaInfoRange::toString() const {
    return "MetaInfoRange " + std::to_string(getId()) + " (" + std::to_string(getStart()) + ", " +
           std::to_string(getLength()) + ")";
}

bool MetaInfoRange::isPersonRange() const {
    return metaInfo_ && metaInfo_->matchesExactType(MetaInfoType::PersonMetaInfo);
}
