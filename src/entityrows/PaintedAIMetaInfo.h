#pragma once

#include "entityrows/PaintedEntity.h"

#include <memory>

class AIMetaInfo;

/// The row of the meta information of an AI-generated range: the language model and its
/// system prompt. Holds the meta information weakly (an empty label once it is gone); it has
/// no memo owner. GUI thread only.
class PaintedAIMetaInfo : public PaintedEntity {
public:
    PaintedAIMetaInfo(std::weak_ptr<AIMetaInfo> metaInfo, bool withClose, Theme theme);
    PaintedAIMetaInfo(Styles* styles, std::weak_ptr<AIMetaInfo> metaInfo, bool withClose);
    PaintedAIMetaInfo(const PaintedAIMetaInfo& other);
    PaintedAIMetaInfo* clone() const override { return new PaintedAIMetaInfo(*this); }

    const std::weak_ptr<AIMetaInfo>& getAIMetaInfo() const { return metaInfo; }
    wxString getLabel() const override;
    std::shared_ptr<Memoable> getMemoableShPtr() const override { return nullptr; }

private:
    std::weak_ptr<AIMetaInfo> metaInfo;
};
