/*
 * Shows the memos of one code in a pin and follows that code through the registry's observer
 * callbacks. The pin registers as an observer at the end of create, so the callbacks meet a pin
 * that is already built, and the destructor ends the registration before anything else.
 */
#include "pinboard/CodeCommentPin.h"

#include "data/CodeRegistry.h"
#include "editor/Editor.h"
#include "pgf/KaCanvas.h"
#include "pinboard/CommentPinSupport.h"
#include "pinboard/PinEntityFactory.h"

CodeCommentPin::CodeCommentPin(wxWindow* parent, const std::shared_ptr<Code>& item)
    : Pin(parent, Pinable(item)), code(item) {}

CodeCommentPin* CodeCommentPin::create(wxWindow* parent, const std::shared_ptr<Code>& code) {
    auto* pin = new CodeCommentPin(parent, code);
    pin->init(PinEntityFactory::createCodeCommentPinEntity(code, Theme::ENTITY_ON_COMMENT));
    pin->applyTheme(Theme::COMMENT_PIN);
    pin->registrations += CodeRegistry::enregisterObserver(pin, true);
    return pin;
}

CodeCommentPin::~CodeCommentPin() {
    registrations.clear();
}

void CodeCommentPin::createComponents(PaintedSizer* entity) {
    Pin::createComponents(entity);
    editor->applyTheme(Theme::COMMENT_PIN);
    CommentPinSupport::setUpEditor(*editor);
}

void CodeCommentPin::buildContent() {
    if (code && editor)
        CommentPinSupport::addMemos(*editor, code.get());
}

// Called for changes to other codes and properties as well, hence the filter. A repaint of the
// canvas is enough here; the memos in the editor are not read again.
void CodeCommentPin::afterUpdateCode(Code* changed, Code::Property property) {
    if (code && changed == code.get() && (property == Code::COLOUR || property == Code::NAME) &&
        canvas)
        canvas->Refresh();
}

void CodeCommentPin::beforeDeleteCode(Code* deleted) {
    if (code && deleted == code.get())
        close();
}
