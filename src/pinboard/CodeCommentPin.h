#pragma once

#include "data/CodeRegistryObserver.h"
#include "pinboard/Pin.h"
#include "utils/ObserverRegistration.h"

#include <memory>

/// The pin of a code's comments: the code's entity row in the header, its memos and AI
/// impulses in the editor, read once when the pin is built. Refreshes the header when the
/// code's name or colour changes and asks to be removed when the code is deleted in the active
/// project. GUI thread only.
class CodeCommentPin : public Pin, public CodeRegistryObserver {
public:
    static CodeCommentPin* create(wxWindow* parent, const std::shared_ptr<Code>& code);
    ~CodeCommentPin() override;

    void createComponents(PaintedSizer* entity) override;
    void buildContent() override;

    void afterUpdateCode(Code* changed, Code::Property property) override;
    void beforeDeleteCode(Code* deleted) override;

private:
    CodeCommentPin(wxWindow* parent, const std::shared_ptr<Code>& code);

    std::shared_ptr<Code> code;
    ObserverRegistrations registrations;
};
