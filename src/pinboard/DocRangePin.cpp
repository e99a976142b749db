/*
 * Shows a part of a document in a pin and widens it step by step with a button below the editor.
 * The member range records what is shown: showRange sets it, showMore enlarges it, and
 * autoEnableShowMore compares it with the document's length to switch the button. Registry
 * callbacks repaint the header when the title changes and close the pin before the document is
 * deleted.
 */
#include "pinboard/DocRangePin.h"

#include "controls/KaButton.h"
#include "data/Document.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/PassageRegistry.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "gui/Fonts.h"
#include "pgf/KaCanvas.h"
#include "pinboard/PinEntityFactory.h"
#include "uitexts/UiTexts.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

/// The scaled top and bottom border of the "Show more" button.
const BaseSize<int> SHOW_MORE_BORDER{8};

} // namespace

DocRangePin::DocRangePin(wxWindow* parent, const DocRange& shown)
    : Pin(parent, Pinable(shown)), range(shown) {}

DocRangePin* DocRangePin::create(wxWindow* parent, const DocRange& range) {
    auto* pin = new DocRangePin(parent, range);
    pin->init(PinEntityFactory::createDocRangePinEntity(range, Theme::ENTITY_LIGHT));
    pin->applyTheme(Theme::RANGE_PIN);
    pin->registrations += DocumentRegistry::enregisterObserver(pin, true);
    return pin;
}

// Unbind takes the same event, handler, object and id as the Bind in connectComponents; otherwise
// it would find no match.
DocRangePin::~DocRangePin() {
    registrations.clear();
    Unbind(wxEVT_BUTTON, &DocRangePin::onShowMore, this, SHOW_MORE_BUTTON_ID);
}

void DocRangePin::createComponents(PaintedSizer* entity) {
    Pin::createComponents(entity);
    editor->setEditorStyle(DOC_RANGE_EDITOR_STYLE);

    buttonPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    const wxString label = uiText("SHOW_MORE");
    showMoreButton =
        KaButton::createLabelButton(buttonPanel, SHOW_MORE_BUTTON_ID, label, Theme::LIGHT_BUTTON);
    showMoreButton->setLabel(label, FontName::BUTTON, wxNullColour);

    // Two spacers and the button share the width in equal parts, so the button is centred on the
    // middle third: 100 of 300 pixels, if its minimum size allows.
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer(1);
    // The flags only name the sides; the border width is still 0 here and is supplied by the
    // scalable border below.
    wxSizerItem* item = buttons->Add(showMoreButton, 1, wxEXPAND | wxTOP | wxBOTTOM);
    addScalableBorderItem(item, SHOW_MORE_BORDER);
    buttons->AddStretchSpacer(1);
    buttonPanel->SetSizer(buttons);
    GetSizer()->Add(buttonPanel, 0, wxEXPAND);
}

void DocRangePin::connectComponents() {
    Pin::connectComponents();
    // Button events are command events and travel up from the button through its panel to the pin,
    // so binding on the pin is enough.
    Bind(wxEVT_BUTTON, &DocRangePin::onShowMore, this, SHOW_MORE_BUTTON_ID);
}

void DocRangePin::buildContent() {
    // Passes a copy, so the argument is not the very member that showRange assigns to.
    showRange(DocRange(range));
}

void DocRangePin::showRange(const DocRange& shown) {
    editor->clear();
    editor->addText(shown.getDocument(), shown.getStart(), shown.getLength());
    range = shown;
    editor->renderAll(false, kastr());
    if (const std::shared_ptr<Document>& document = shown.getDocument())
        editor->getModel().showComments(
            PassageRegistry::getComments(document.get(), shown.getRange()), false);
    autoEnableShowMore();
    scrollToOrigin();
}

// Example with a document of length 500: a range from 0 to 300 leaves the button on, 0 to 500
// turns it off. Without a document there is nothing to add, so it is off too.
void DocRangePin::autoEnableShowMore() {
    if (!showMoreButton)
        return;
    const std::shared_ptr<Document>& document = range.getDocument();
    const bool whole =
        !document || (range.getStart() <= 0 && range.getEnd() >= document->getContentLength());
    showMoreButton->Enable(!whole);
}

// Widens the range by words, then to paragraph bounds, and adds the larger text while keeping the
// reader's place. Scroll position, selections and shown comments are copied before the text
// changes and put back after the buffer is flushed.
void DocRangePin::showMore() {
    // Holds its own reference to the document, so it stays alive through the whole method.
    const std::shared_ptr<Document> document = range.getDocument();
    if (!document || !editor)
        return;
    EditorModel& model = editor->getModel();
    const ScrollPos anchor = model.getScrollPos();

    Range widened = document->getRangeByWords(range.getRange(), SHOW_MORE_WORDS);
    widened = document->getRangeByParagraphBounding(widened);
    DocRange trimmed(document, widened);
    trimmed.trim();

    const EditorModel::SelectionList selections = model.getSelections();
    const EditorModel::CommentList comments = model.getShownComments();

    model.addText(document, trimmed.getStart(), trimmed.getLength(), true);
    // Stores the untrimmed range although the trimmed one is displayed. If trimming cuts the last
    // 3 characters of a document of length 500, the text shown ends at 497; with that end stored,
    // autoEnableShowMore would never see the whole document and the button would stay on.
    range.setRange(widened);
    model.flushBuffer(kastr());

    model.showComments(comments, false);
    model.setSelections(selections);
    // The anchor has no document when there was no position to return to; the view is then left
    // where it is.
    if (anchor.document)
        model.scrollToCaret(anchor, 1);
    autoEnableShowMore();
}

void DocRangePin::onShowMore(wxCommandEvent& event) {
    if (event.GetId() == SHOW_MORE_BUTTON_ID)
        showMore();
    // Skip lets the event go on to further handlers, whether or not it was handled here.
    event.Skip();
}

// The content shown is not reloaded on a change; only a new title of this document leads to a
// repaint.
void DocRangePin::afterUpdateDocument(const DocumentChangeEvent& event) {
    if (event.getProperty() == DocumentProperty::TITLE &&
        event.getDocument() == range.getDocument().get() && canvas)
        canvas->Refresh();
}

void DocRangePin::beforeDeleteDocument(Document* document) {
    if (document && document == range.getDocument().get())
        close();
}

// The base goes first, so that the editor's background colour is read after the highlight has
// changed; useApplyTheme keeps the same order.
void DocRangePin::useAfterHighlightChanged(bool on) {
    Pin::useAfterHighlightChanged(on);
    matchButtonPanel();
}

void DocRangePin::useApplyTheme(Theme theme) {
    Pin::useApplyTheme(theme);
    matchButtonPanel();
}

// Gives the strip around the button the editor's current background, so the two look like one
// surface. It does nothing while the panel or the editor is absent.
void DocRangePin::matchButtonPanel() {
    if (buttonPanel && editor) {
        buttonPanel->SetBackgroundColour(editor->determineBackgroundColor());
        buttonPanel->Refresh();
    }
}
