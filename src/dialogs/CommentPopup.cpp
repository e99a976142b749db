#include "dialogs/CommentPopup.h"

#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ScrollBar.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/PaintedBoxSizer.h"

#include <wx/sizer.h>

CommentPopup::CommentPopup(wxTopLevelWindow* parent, KaButton* trigger) : KaPopupWindow(parent) {
    setBackgroundColour(DIALOG_BG_CLR);
    padding = addScalableSize(DIALOG_PADDING_SMALL_BASE);
    setTrigger(trigger, true, wxALIGN_RIGHT, wxTOP);
    setAutoCloseOnSplitter(true);
    createComponents();
    layoutComponents();
    connectEventHandlersWithComponents();
    updatePPI();
}

CommentPopup::~CommentPopup() {
    scrollBar->Unbind(wxEVT_SCROLLBAR, &CommentPopup::onVScrollEvent, this, scrollBar->GetId());
    canvas->setVScrollBar(nullptr);
    scrollBar->removeAsScrollElement();
    scrollBar->Destroy();
    scrollBar = nullptr;
}

void CommentPopup::createComponents() {
    wxWindow* content = getContentPanel();
    canvas = new KaOptionCanvas(content, wxID_ANY, wxTAB_TRAVERSAL, wxEmptyString, true);
    // The popup is taller in the smallest element style, where the rows are lower.
    canvas->setScalableMaxItems(BaseSize<int>(10).xsmall(15));
    canvas->SetBackgroundColour(content->GetBackgroundColour());
    canvas->setAutoLayout(false);
    canvas->setVirtualToClientWidth(true);
    auto* root = PaintedBoxSizer::create(10, wxVERTICAL);
    root->getStyles()->setScaledSpace(FILTER_ITEM_SPACE_BASE);
    canvas->setSizer(root);
    // The list's own lengths follow the element style current now, not the one at its start.
    canvas->updatePPI();

    scrollBar = new ScrollBar(content, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    scrollBar->setScrollObject(canvas, true);
    scrollBar->addAsScrollElement();
    scrollBar->setReserveSpace(false);
    scrollBar->SetBackgroundColour(content->GetBackgroundColour());
    canvas->setVScrollBar(scrollBar);
}

void CommentPopup::layoutComponents() {
    getStyles()->setScaledWidth(TABLE_BASE_WITH + BaseSize<int>(2) * DIALOG_PADDING_SMALL_BASE);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(row, DIALOG_PADDING_SMALL_BASE);
    row->Add(canvas, 1, wxEXPAND);
    row->Add(scrollBar, 0, wxEXPAND);
    addScalableSpacer(row, DIALOG_PADDING_SMALL_BASE);
    scrollBar->setWidth(SCROLLBAR_DEFAULT_PICKER_WIDTH + DIALOG_PADDING_SMALL_BASE,
                        SCROLLBAR_DEFAULT_PICKER_WIDTH);
    scrollBar->setAlignment(wxALIGN_RIGHT);

    auto* column = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(column, DIALOG_PADDING_SMALL_BASE);
    column->Add(row, 1, wxEXPAND);
    addScalableSpacer(column, DIALOG_PADDING_SMALL_BASE);
    getContentPanel()->SetSizer(column);
}

void CommentPopup::connectEventHandlersWithComponents() {
    scrollBar->Bind(wxEVT_SCROLLBAR, &CommentPopup::onVScrollEvent, this, scrollBar->GetId());
}

void CommentPopup::onVScrollEvent(wxCommandEvent& event) {
    canvas->scroll(event.GetInt());
}

void CommentPopup::clear() {
    canvas->clear();
}

void CommentPopup::relayout() {
    if (!canvas)
        return;
    // The rows get the inner width: the popup's width less the frame on both sides (and less
    // the bar when it is needed, which the list takes off itself).
    const int width = getStyles()->getWidth() - 2 * *padding;
    // Room for the bar is taken off only once it has its size: a first layout that shows or
    // hides it is followed by a second one.
    const bool barShown = scrollBar->IsShown();
    canvas->reLayout(width);
    KaPopupWindow::relayout();
    if (scrollBar->IsShown() != barShown) {
        canvas->reLayout(width);
        KaPopupWindow::relayout();
    }
}

void CommentPopup::beforeOpen() {
    relayout();
}
