#pragma once

// A pin board for tests: records every pin request instead of showing anything.

#include "data/DocRange.h"
#include "uihooks/PinRequests.h"
#include "utils/kastr.h"

#include <memory>
#include <vector>

class Code;
class MetaInfo;

namespace katest {

/// Records the ranges and meta information it is asked to pin, in order.
class RecordingPins : public PinRequests {
public:
    struct Pin {
        DocRange target;
        std::shared_ptr<MetaInfo> info;
        DocRange origin;
        kastr search;
        int mode = -1;
    };
    void pinCode(const std::shared_ptr<Code>&) override {}
    void pinRange(const DocRange& target, const DocRange& origin, const kastr& search,
                  int mode) override {
        pins.push_back({target, nullptr, origin, search, mode});
    }
    void pinMetaInfo(const std::shared_ptr<MetaInfo>& info, const DocRange& origin,
                     const kastr& search, int mode) override {
        pins.push_back({DocRange(), info, origin, search, mode});
    }
    std::vector<Pin> pins;
};

} // namespace katest
