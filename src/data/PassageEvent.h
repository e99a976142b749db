/*
 * Carries one passage change to its receivers, with all values fixed at construction.
 */
#pragma once

#include "data/EditMode.h"

#include <memory>

class Passage;

/// A change of a registered passage, sent before and after it.
class PassageEvent {
public:
    // Separate bits, so several can share the int: RANGE | MEMOS is 9.
    enum Property { RANGE = 1, CODE = 4, MEMOS = 8 };

    PassageEvent(std::shared_ptr<Passage> passage, EditMode mode, int property)
        : passage_(std::move(passage)), mode_(mode), property_(property) {}

    const std::shared_ptr<Passage>& getPassage() const { return passage_; }
    EditMode getMode() const { return mode_; }
    int getProperty() const { return property_; }

private:
    // Shared ownership keeps the passage alive as long as the event.
    std::shared_ptr<Passage> passage_;
    EditMode mode_;
    int property_;
};
