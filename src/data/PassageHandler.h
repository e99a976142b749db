#pragma once

#include <memory>

class Passage;

/// The two drag handles an editor shows at the ends of its active passage. The editor
/// implements it; the passage-handler command attaches the handles on undo and redo. GUI thread
/// only.
class PassageHandler {
public:
    virtual ~PassageHandler() = default;

    /// Attaches the handles to the passage; an expired reference detaches them.
    virtual void setPassage(const std::weak_ptr<Passage>& passage) = 0;
};
