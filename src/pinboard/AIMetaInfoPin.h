#pragma once

#include "pinboard/Pin.h"
#include "utils/SignalHub.h"

#include <memory>

class AIMetaInfo;
struct MetaInfoActionData;

/// The pin of an AI meta information: its entity row in the header and, in the editor, the
/// system prompt of the language model that produced the AI range. Asks to be removed when the
/// meta information is deleted in the active project: its editor allows memos and coding, and
/// a pin kept on a deleted one would let the user write into a document no registry holds.
/// GUI thread only.
class AIMetaInfoPin : public Pin {
public:
    /// The editor's style flags at creation (`init` adds the pin flag).
    static constexpr int META_INFO_EDITOR_STYLE = 0x700;

    static AIMetaInfoPin* create(wxWindow* parent, const std::shared_ptr<AIMetaInfo>& info);
    ~AIMetaInfoPin() override;

    void createComponents(PaintedSizer* entity) override;
    void buildContent() override;

    /// Closes the pin when the deleted meta information is its own.
    SlotResult beforeDeleteAIMetaInfo(MetaInfoActionData data);

private:
    AIMetaInfoPin(wxWindow* parent, const std::shared_ptr<AIMetaInfo>& info);

    ScopedConnections hubConnections;
};
