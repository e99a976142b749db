#pragma once

#include "data/Passage.h"

class MetaInfo;

/// A passage carrying a meta information (held shared). With a `PersonMetaInfo` it is a
/// person range and follows the PERSON append and merge policies.
class MetaInfoRange : public Passage {
public:
    MetaInfoRange(const std::shared_ptr<Document>& document, const Range& range,
                  const std::shared_ptr<MetaInfo>& metaInfo);

    std::shared_ptr<Passage> clone() const override;
    std::string toString() const override;

    const std::shared_ptr<MetaInfo>& getMetaInfo() const { return metaInfo_; }
    void setMetaInfo(const std::shared_ptr<MetaInfo>& metaInfo) { metaInfo_ = metaInfo; }
    bool isPersonRange() const;

private:
    std::shared_ptr<MetaInfo> metaInfo_;
};
