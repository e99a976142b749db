#pragma once

#include "data/DocumentRegistryObserver.h"
#include "pinboard/Pin.h"
#include "utils/ObserverRegistration.h"

#include <memory>

class Text;

/// The pin of a text's comments: the text's entity row in the header, its memos and AI
/// impulses in the editor, read once when the pin is built. Refreshes the header when the
/// text's title changes and asks to be removed when the text is deleted in the active project.
/// GUI thread only.
class TextCommentPin : public Pin, public DocumentRegistryObserver {
public:
    static TextCommentPin* create(wxWindow* parent, const std::shared_ptr<Text>& text);
    ~TextCommentPin() override;

    void createComponents(PaintedSizer* entity) override;
    void buildContent() override;

    void afterUpdateDocument(const DocumentChangeEvent& event) override;
    void beforeDeleteDocument(Document* document) override;

private:
    TextCommentPin(wxWindow* parent, const std::shared_ptr<Text>& text);

    std::shared_ptr<Text> text;
    ObserverRegistrations registrations;
};
