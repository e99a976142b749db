#pragma once

// A pin board for tests: records every pin request instead of showing anything.

#include "analysis/Pinable.h"
#include "data/DocRange.h"
#include "data/MetaInfo.h"
#include "uihooks/PinRequests.h"
#include "utils/kastr.h"

#include <memory>
#include <vector>

class Code;

namespace katest {

/// Records the items it is asked to pin with their origin, search text and mode, in order. For
/// reading the records, `target` is the item's range (the null document's for other kinds),
/// `info` its meta information and `code` its code.
class RecordingPins : public PinRequests {
public:
    struct Pin {
        Pinable item;
        DocRange target;
        std::shared_ptr<MetaInfo> info;
        std::shared_ptr<Code> code;
        DocRange origin;
        kastr search;
        int mode = -1;
    };
    void addPinable(const Pinable& item, const DocRange& origin, const kastr& search,
                    int mode) override {
        pins.push_back({item, item.handlesDocRange() ? item.getDocRange() : DocRange(),
                        item.getAIMetaInfo(), item.getCode(), origin, search, mode});
    }
    /// The codes pinned, in order.
    std::vector<std::shared_ptr<Code>> codes() const {
        std::vector<std::shared_ptr<Code>> result;
        for (const Pin& pin : pins)
            if (pin.code)
                result.push_back(pin.code);
        return result;
    }
    std::vector<Pin> pins;
};

} // namespace katest
