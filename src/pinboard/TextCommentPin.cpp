/*
 * Shows one text's comments in a pin and ties the pin to that text's life. The factory function
 * builds and themes the pin, then registers it as a document observer; from then on title changes
 * and deletion reach it as callbacks, while its content comes from the shared text it holds.
 */
#include "pinboard/TextCommentPin.h"

#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "pgf/KaCanvas.h"
#include "pinboard/CommentPinSupport.h"
#include "pinboard/PinEntityFactory.h"

TextCommentPin::TextCommentPin(wxWindow* parent, const std::shared_ptr<Text>& item)
    : Pin(parent, Pinable(item)), text(item) {}

TextCommentPin* TextCommentPin::create(wxWindow* parent, const std::shared_ptr<Text>& text) {
    auto* pin = new TextCommentPin(parent, text);
    pin->init(PinEntityFactory::createTextCommentPinEntity(text, Theme::ENTITY_ON_COMMENT));
    pin->applyTheme(Theme::COMMENT_PIN);
    pin->registrations += DocumentRegistry::enregisterObserver(pin, true);
    return pin;
}

TextCommentPin::~TextCommentPin() {
    // Ends the notifications first, while the text and the base pin still exist, so no callback
    // meets a half-destroyed pin.
    registrations.clear();
}

void TextCommentPin::createComponents(PaintedSizer* entity) {
    // Must run before the lines below, which dereference the editor unchecked.
    Pin::createComponents(entity);
    editor->applyTheme(Theme::COMMENT_PIN);
    CommentPinSupport::setUpEditor(*editor);
}

void TextCommentPin::buildContent() {
    if (text && editor)
        CommentPinSupport::addMemos(*editor, text.get());
}

void TextCommentPin::afterUpdateDocument(const DocumentChangeEvent& event) {
    // Events arrive for other documents too, so the text is matched by address, not by title.
    if (text && event.getProperty() == DocumentProperty::TITLE &&
        event.getDocument() == static_cast<Document*>(text.get()) && canvas)
        canvas->Refresh();
}

void TextCommentPin::beforeDeleteDocument(Document* document) {
    if (text && document == static_cast<Document*>(text.get()))
        close();
}
