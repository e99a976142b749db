/*
 * Builds a modal dialog in two stages. The constructor makes the passage copy and puts the prompt
 * text into a temporary project; `create` then makes the widgets, lays them out, fills the editors
 * and connects the events, in that order. Typing and limit signals from the prompt editor refresh
 * the Send button or the status line, both of which read the limit state from the editor's model.
 * The Send button, the Enter key and the editor's own Enter signal meet in `send`, which writes
 * pending typing to the prompt text before it checks and closes. Teardown takes the editors away
 * before the documents they show.
 */
#include "editor/AIImpulsePromptDlg.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaInvisibleSplitter.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "data/TextPassageCopy.h"
#include "editor/Editor.h"
#include "editorcore/EditorInputPolicy.h"
#include "editorcore/EditorModel.h"
#include "editorcore/EditorRecords.h"
#include "editorcore/OnlineServiceFacts.h"
#include "editorcore/QuotePolicies.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiConverter.h"
#include "gui/GuiSizes.h"
#include "gui/ScrollBar.h"
#include "gui/Styles.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/CoreColour.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <algorithm>

namespace {

/// Source: no paragraph numbers, quotes shown, no block spacing.
constexpr int SOURCE_EDITOR_STYLE =
    EDITOR_STYLE_NO_PARAGRAPH_NUMBERS | EDITOR_STYLE_SHOW_QUOTES | EDITOR_STYLE_NO_BLOCK_SPACING;
/// Prompt: no paragraph numbers, no block spacing.
constexpr int PROMPT_EDITOR_STYLE =
    EDITOR_STYLE_NO_PARAGRAPH_NUMBERS | EDITOR_STYLE_NO_BLOCK_SPACING;
/// The editors' left margin (60) less the dialog's own left padding.
BaseSize<int> sourceMarginLeft() {
    // The row in `layoutComponents` already starts with the left padding, so padding and margin
    // add up to 60 from the content panel's edge. Changing only one of them shifts the source
    // text.
    return BaseSize<int>(60) - VIEW_AREA_PADDING_LEFT_BASE;
}
const BaseSize<wxSize> CLIENT_SIZE_BASE(wxSize(900, 550));
const BaseSize<wxSize> MIN_CLIENT_SIZE_BASE(wxSize(620, 420));
const BaseSize<int> SPLIT_MIN_BASE(120);
// Serves as both the minimum and the default height of the prompt area, so that area starts at its
// smallest.
const BaseSize<int> SPLIT_BOTTOM_BASE(156);
const BaseSize<int> BUTTON_BAR_HEIGHT_BASE(50);
const BaseSize<int> BOTTOM_SENSITIVITY_BASE(18);
const kastr PROMPT_TITLE = u"AIImpulsePrompt";

// The translated pattern has to take the two values in this order: words, then limit. Called only
// when the state has a limit.
wxString formatPromptWordLimit(const EditorInputLimitState& state) {
    return wxString::Format(uiText("AI_DIALOG_PROMPT_WORD_LIMIT_COUNTER"), state.words,
                            state.limit);
}

/// The editor on its own background and its scroll bar on the window's, whatever the theme
/// says. The scroll bar is coloured once: `Editor::SetBackgroundColour` would first give it the
/// editor's colour, and each colour a window takes loads a style sheet into the toolkit.
void setEditorBackground(Editor* editor, const wxColour& colour) {
    editor->wxWindow::SetBackgroundColour(colour);
    editor->getStyles()->setBackgroundColor(colour);
    ScrollBar* bar = editor->getScrollBar();
    bar->SetBackgroundColour(WIDGET_FILTER_ITEM_BG_CLR);
    bar->getStyles()->setBackgroundColor(WIDGET_FILTER_ITEM_BG_CLR);
}

} // namespace

// Connecting comes last, so signals raised while the editors are being filled do not reach the
// handlers; `fillEditors` therefore refreshes the status line and the Send button itself. The
// caller gets either a complete dialog or the exception.
AIImpulsePromptDlg* AIImpulsePromptDlg::create(wxTopLevelWindow* parent,
                                               const std::shared_ptr<Document>& document,
                                               const Range& range) {
    auto* dialog = new AIImpulsePromptDlg(parent, document, range);
    try {
        dialog->createComponents();
        dialog->layoutComponents();
        dialog->connectComponents();
    } catch (...) {
        // The temporary projects leave the registry now, not only when the window goes.
        dialog->releaseProjects();
        // A top-level window's `Destroy` may put the deletion off until later. The destructor then
        // calls `releaseProjects` a second time, which finds its pointers already empty.
        dialog->Destroy();
        throw;
    }
    return dialog;
}

AIImpulsePromptDlg::AIImpulsePromptDlg(wxTopLevelWindow* parent,
                                       const std::shared_ptr<Document>& document,
                                       const Range& range)
    // A size of its own (replaced by the scaled client size before it is shown) spares the
    // toolkit asking the display for its work area to make up a default one.
    : wxDialog(parent, wxID_ANY, uiText("AI_IMPULSE_PROMPT_DIALOG_TITLE"), wxDefaultPosition,
               CLIENT_SIZE_BASE.getStandard(),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT |
                   wxCLIP_CHILDREN,
               "dialog"),
      KaDialogBase(this, WIDGET_FILTER_ITEM_BG_CLR) {
    // When a constructor throws, the class's own destructor does not run, so whatever was
    // registered up to then has to be released here.
    try {
        // A document no longer in its project (deleted meanwhile) gives an empty source.
        const bool listed = document && DocumentRegistry::getIndex(document.get()) >= 0;
        sourceCopy = std::make_unique<TextPassageCopy>(listed ? document : nullptr, range);
        setModal(true);
        setCentreAlways(true);
        setCloseOnEscape(true);
        setCloseOnW(true);
        setMoveable(true);
        addIcon();
        // The project comes first because the text is created for it and then inserted into it.
        project = ProjectRegistry::create(ProjectType::TEMP);
        promptText = DocumentRegistry::createText(PROMPT_TITLE, project);
        DocumentRegistry::insert(promptText, 1, project, false);
    } catch (...) {
        releaseProjects();
        throw;
    }
    ScrollBar::addIgnorable(this);
    // Tells the destructor that there is a registration to undo.
    ignorable = true;
}

// Left to the toolkit, the child windows would be deleted in the base class destructor, after the
// members holding the documents and the project are gone. That is why the editors are deleted by
// hand here. After a failed `create` some pointers are still null, and deleting those does
// nothing.
AIImpulsePromptDlg::~AIImpulsePromptDlg() {
    if (ignorable)
        ScrollBar::removeIgnorable(this);
    delete splitter;
    splitter = nullptr;
    // Ends the prompt editor's connections while the editor and the members used by the handlers
    // still exist.
    disconnectComponents();
    // The editors go before the documents and projects they show.
    delete promptEditor;
    promptEditor = nullptr;
    delete sourceEditor;
    sourceEditor = nullptr;
    releaseProjects();
}

// Can run more than once: after the first run `project` is null and the resets have nothing left
// to drop. The project is taken out of the registry while this class still holds it, and its own
// reference goes last.
void AIImpulsePromptDlg::releaseProjects() {
    if (project)
        ProjectRegistry::remove(project);
    promptText.reset();
    sourceCopy.reset();
    project.reset();
}

// Only creates and styles the widgets; sizers and texts follow in `layoutComponents`. Needs the
// constructor's `project` and `sourceCopy`.
void AIImpulsePromptDlg::createComponents() {
    wxPanel* content = getContentPanel();

    promptArea =
        new wxPanel(content, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    promptArea->SetBackgroundColour(WIDGET_FILTER_ITEM_BG_CLR);
    descriptionLabel =
        new KaExtendedLabel(promptArea, uiText("AI_IMPULSE_PROMPT_DIALOG_DESCRIPTION"));
    descriptionLabel->setFont(FontName::LABEL);
    descriptionLabel->setTextColor(TEXT_CLR_ON_DARK_BG);
    descriptionLabel->setMultiline(true);
    descriptionLabel->setExpandedBySizer(true);
    // Mouse events go to the child window under the pointer and do not climb to its parent, so a
    // label has to be added to the drag area in addition to the panel it covers.
    addToDragArea(descriptionLabel);

    sourcePanel =
        new wxPanel(content, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    sourcePanel->SetBackgroundColour(AI_BG_CLR);
    sourceEditor = new Editor(sourcePanel, wxID_ANY, Theme::TRANSCRIPT_EDITOR);
    sourceEditor->setEditorStyle(SOURCE_EDITOR_STYLE);
    sourceEditor->setAiImpulseCreationEnabled(false);
    sourceEditor->setAiDialogCreationEnabled(false);
    // The quote names the passage the copy was made of.
    sourceEditor->setQuotePolicy(std::make_shared<StaticSourceQuotePolicy>(
        sourceCopy ? sourceCopy->getSourceDocument() : nullptr,
        sourceCopy ? sourceCopy->getSourceRange() : Range()));
    setEditorBackground(sourceEditor, AI_BG_CLR);
    sourceEditor->getStyles()->setScaledMarginLeft(sourceMarginLeft());
    sourceEditor->getScrollBar()->setVerticalPadding(0);
    sourceEditor->updatePPI();

    promptEditorPanel = new wxPanel(promptArea, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxTAB_TRAVERSAL, "panel");
    promptEditorPanel->SetBackgroundColour(EDITOR_FILTER_BG);
    promptEditor = new Editor(promptEditorPanel, wxID_ANY, Theme::AI_PANEL);
    // Enter means sending in this editor; see `onPromptEnter`.
    promptEditor->setSuppressEnter(true);
    promptEditor->setEditorStyle(PROMPT_EDITOR_STYLE);
    promptEditor->setAiImpulseCreationEnabled(false);
    promptEditor->setAiDialogCreationEnabled(false);
    // The same project the constructor inserted the prompt text into.
    promptEditor->setCustomProject(project);
    promptEditor->setPlaceholder(uiText("AI_IMPULSE_PROMPT_PLACEHOLDER"));
    setEditorBackground(promptEditor, EDITOR_FILTER_BG);
    promptEditor->getScrollBar()->setVerticalPadding(0);

    buttonBar =
        new wxPanel(content, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    buttonBar->SetBackgroundColour(WIDGET_FILTER_ITEM_BG_CLR);
    // Starts empty; `updatePromptStatusInfo` sets the text once the editor has its input policy.
    statusLabel = new KaExtendedLabel(buttonBar, wxString());
    addToDragArea(promptArea);
    statusLabel->setFont(FontName::SMALL);
    statusLabel->setMultiline(true);
    statusLabel->setExpandedBySizer(true);
    addToDragArea(statusLabel);
    addToDragArea(buttonBar);

    cancelButton = KaButton::createLabelButton(buttonBar, CANCEL_ID, uiText("CANCEL"),
                                               Theme::DARK_DIALOG_BUTTON);
    sendButton = KaButton::createLabelButton(buttonBar, SEND_ID, uiText("AI_IMPULSE_PROMPT_SEND"),
                                             Theme::AI_ACTION);
}

void AIImpulsePromptDlg::fillEditors() {
    // Filled only now that the layout has given the editors their widths: a text laid out at
    // the editors' first provisional width would be laid out again at every size event after.
    if (sourceCopy && sourceCopy->getText())
        sourceEditor->addText(sourceCopy->getText());
    // Rendered even when no passage was added.
    sourceEditor->renderAll(true, kastr());
    if (promptText)
        promptEditor->addText(promptText);
    promptEditor->getModel().initCaretPosition();
    // Has to come before the two updates below, which read the limit state from the editor's
    // model.
    updatePromptInputPolicy();
    promptEditor->renderAll(true, kastr());
    updatePromptStatusInfo();
    updateSendState();
}

void AIImpulsePromptDlg::updatePromptInputPolicy() {
    if (!promptEditor)
        return;
    const int limit = OnlineServiceFacts::get()->getImpulseMaxUserPromptWords();
    promptEditor->setInputPolicy(std::make_shared<MaxServerWordsInputPolicy>(limit));
}

// The tree is: top padding over a row of left padding, column and right spacer. The column holds
// the splitter's pair of panels above the button bar.
void AIImpulsePromptDlg::layoutComponents() {
    // The pointers are kept rather than the values, because `updateSizes` reads through them
    // afresh on each run.
    clientSize = addScalableSize(CLIENT_SIZE_BASE);
    minClientSize = addScalableSize(MIN_CLIENT_SIZE_BASE);
    buttonBarHeight = addScalableSize(BUTTON_BAR_HEIGHT_BASE);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(outer, VIEW_AREA_PADDING_TOP_BASE);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    outer->Add(row, 1, wxEXPAND);
    addScalableSpacer(row, VIEW_AREA_PADDING_LEFT_BASE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    row->Add(column, 1, wxEXPAND);
    // The right padding less the source editor's scroll bar, which stands in that space
    // (sized in updateSizes).
    rightPadding = addScalableSize(VIEW_AREA_PADDING_RIGHT_BASE);
    rightSpacer = row->AddSpacer(*rightPadding);
    // Holds just the two panels the splitter divides; the button bar stays outside, in the column.
    auto* splitPair = new wxBoxSizer(wxVERTICAL);
    column->Add(splitPair, 1, wxEXPAND);
    column->Add(buttonBar, 0, wxEXPAND);
    splitPair->Add(sourcePanel, 1, wxEXPAND);
    splitPair->Add(promptArea, 1, wxEXPAND);
    auto* sourceSizer = new wxBoxSizer(wxVERTICAL);
    sourceSizer->Add(sourceEditor, 1, wxEXPAND);
    sourcePanel->SetSizer(sourceSizer);
    auto* promptEditorSizer = new wxBoxSizer(wxVERTICAL);
    promptEditorSizer->Add(promptEditor, 1, wxEXPAND);
    promptEditorPanel->SetSizer(promptEditorSizer);

    auto* promptSizer = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(promptSizer, VIEW_AREA_SPLITTER_HEIGHT_BASE);
    addScalableSpacer(promptSizer, BUTTON_SPACE_BASE);
    addScalableBorderItem(promptSizer->Add(descriptionLabel, 0, wxEXPAND | wxBOTTOM),
                          BUTTON_SPACE_BASE);
    promptSizer->Add(promptEditorPanel, 1, wxEXPAND);
    promptArea->SetSizer(promptSizer);

    auto* barSizer = new wxBoxSizer(wxHORIZONTAL);
    auto* statusColumn = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(statusColumn, BUTTON_SPACE_BASE);
    statusColumn->Add(statusLabel, 0, wxEXPAND);
    // Keeps the status text at the top of the bar. The status column takes all spare width, which
    // pushes the buttons to the right.
    statusColumn->AddStretchSpacer(1);
    barSizer->Add(statusColumn, 1, wxEXPAND);
    addScalableSpacer(barSizer, BUTTON_SPACE_BASE);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(cancelButton, 0);
    addScalableSpacer(buttons, BUTTON_SPACE_BASE);
    buttons->Add(sendButton, 0);
    barSizer->Add(buttons, 0, wxALIGN_CENTER_VERTICAL);
    // The column reaches under the source editor's scroll bar, so this gap brings the buttons back
    // to about where the text area ends.
    addScalableSpacer(barSizer, SCROLLBAR_DEFAULT_WIDTH);
    buttonBar->SetSizer(barSizer);

    getContentPanel()->SetSizer(outer);

    splitter = new KaInvisibleSplitter(wxHORIZONTAL);
    splitter->addTop(sourcePanel, false);
    splitter->addBottom(promptArea, true);
    splitter->addSizer(splitPair);
    splitter->setTopSensitivity(VIEW_AREA_SPLITTER_SENSITIVITY);
    splitter->setBottomSensitivity(BOTTOM_SENSITIVITY_BASE);
    splitter->setTopMinSize(SPLIT_MIN_BASE, false);
    splitter->setBottomMinSize(SPLIT_BOTTOM_BASE, false);
    splitter->setBottomDefaultSize(SPLIT_BOTTOM_BASE);

    // The spacers above already make the dialog's margins.
    setPadding(BaseSize<int>(0));
    // The order matters: sizes are scaled first, then the splitter, then `Layout` hands out the
    // widths that `fillEditors` relies on.
    updatePPI();
    splitter->updatePPI();
    Layout();
    fillEditors();
}

// Does only the base class's part until `layoutComponents` has set `clientSize`.
void AIImpulsePromptDlg::updateSizes() {
    if (clientSize) {
        // The minimum goes first so that an old one cannot hold the window up. Going from 150 % to
        // 100 %, the old minimum width of 930 would be above the new width of 900.
        SetMinClientSize(*minClientSize);
        SetClientSize(*clientSize);
        if (buttonBar)
            buttonBar->SetMinSize(wxSize(-1, *buttonBarHeight));
        // With a right padding of 40 and a scroll bar 12 wide the spacer gets 28, so bar and
        // spacer together still fill 40. A bar wider than the padding gives 0 instead of a
        // negative width.
        if (rightSpacer && sourceEditor)
            rightSpacer->AssignSpacer(
                std::max(0, *rightPadding - sourceEditor->getScrollBar()->GetSize().x), 0);
    }
    KaDialogBase::updateSizes();
}

void AIImpulsePromptDlg::connectComponents() {
    // Button events climb from the button bar to the dialog, so binding here by id is enough.
    Bind(wxEVT_BUTTON, &AIImpulsePromptDlg::onSendButton, this, SEND_ID);
    Bind(wxEVT_BUTTON, &AIImpulsePromptDlg::onCancelButton, this, CANCEL_ID);
    promptConnections += promptEditor->connectEditorAction(
        EditorAction::EDITOR_TYPING, &AIImpulsePromptDlg::onPromptTyping, this);
    promptConnections += promptEditor->connectEditorAction(
        EditorAction::ENTER_PRESSED, &AIImpulsePromptDlg::onPromptEnter, this);
    promptConnections += promptEditor->connectEditorAction(
        EditorAction::INPUT_LIMIT_CHANGED, &AIImpulsePromptDlg::onPromptInputLimitChanged, this);
    promptConnections += promptEditor->connectEditorAction(
        EditorAction::INPUT_BLOCKED, &AIImpulsePromptDlg::onPromptInputBlocked, this);
}

// `Unbind` finds a handler only by the same event, method, object and id, so these lines must
// match those in `connectComponents`.
void AIImpulsePromptDlg::disconnectComponents() {
    Unbind(wxEVT_BUTTON, &AIImpulsePromptDlg::onSendButton, this, SEND_ID);
    Unbind(wxEVT_BUTTON, &AIImpulsePromptDlg::onCancelButton, this, CANCEL_ID);
    promptConnections.clear();
}

// --- results -----------------------------------------------------------------------------------

wxString AIImpulsePromptDlg::getPrompt() const {
    // Reads the document only. Typing still in the editor's buffer is missing until `send` has
    // written it.
    return promptText ? Converter::kastr2wxstr(promptText->getContent()) : wxString();
}

std::shared_ptr<Text> AIImpulsePromptDlg::getSourceText() const {
    return sourceCopy ? sourceCopy->getText() : nullptr;
}

bool AIImpulsePromptDlg::hasPromptContent() const {
    if (!promptText)
        return false;
    // Typed text is written to the document a moment later; it counts already.
    return promptText->getContentLength() > 0 ||
           (promptEditor && !promptEditor->getModel().getTypingBuffer().empty());
}

// `promptInputBlocked` plays no part here: a refused input does not by itself stop the prompt
// already there from being sent.
bool AIImpulsePromptDlg::canSend() const {
    if (!hasPromptContent())
        return false;
    if (promptEditor) {
        const EditorInputLimitState state = promptEditor->getModel().getInputLimitState();
        if (state.hasLimit && state.exceeded)
            return false;
    }
    return true;
}

bool AIImpulsePromptDlg::send() {
    // Without this the last typed characters would be missing from `getPrompt`, and the check
    // below would judge an older text.
    if (promptEditor)
        promptEditor->writeBuffer();
    // Checked again because the Enter key gets here without passing the Send button's enabled
    // state.
    if (!canSend())
        return false;
    ok();
    return true;
}

// --- state -------------------------------------------------------------------------------------

void AIImpulsePromptDlg::updatePromptStatusInfo() {
    if (!statusLabel || !promptEditor)
        return;
    const EditorInputLimitState state = promptEditor->getModel().getInputLimitState();
    wxString text;
    // Without a limit the text stays empty, which clears the line. With one, a refused input shows
    // the fixed message, otherwise the counter appears; an exceeded counter such as 210 of 200
    // takes the failure colour too.
    if (state.hasLimit)
        text = promptInputBlocked ? uiText("AI_DIALOG_PROMPT_WORD_LIMIT_BLOCKED")
                                  : formatPromptWordLimit(state);
    statusLabel->setLabel(text, true);
    statusLabel->setTextColor(promptInputBlocked || state.exceeded
                                  ? FEEDBACK_FAILED_BORDER_CLR
                                  : GuiConverter::toWxColour(NULL_CODE_CLR));
    statusLabel->Refresh();
    // The label is multiline, so a new text may need another height.
    if (buttonBar) {
        buttonBar->Layout();
        buttonBar->Refresh();
    }
}

// Enabling and tooltip follow different rules. An empty prompt disables the button without a
// tooltip, while after a refused input the button can be enabled and still show the limit message.
void AIImpulsePromptDlg::updateSendState() {
    if (!sendButton)
        return;
    sendButton->Enable(canSend());
    bool blocked = promptInputBlocked;
    if (promptEditor) {
        const EditorInputLimitState state = promptEditor->getModel().getInputLimitState();
        blocked = blocked || (state.hasLimit && state.exceeded);
    }
    sendButton->SetToolTip(blocked ? uiText("AI_DIALOG_PROMPT_WORD_LIMIT_BLOCKED") : wxString());
}

// --- events ------------------------------------------------------------------------------------

void AIImpulsePromptDlg::onSendButton(wxCommandEvent&) {
    send();
}

void AIImpulsePromptDlg::onCancelButton(wxCommandEvent&) {
    cancel();
}

// The hook sees the key before the focused control does, and returning without passing it on
// consumes it. Plain Enter therefore sends whichever control has the focus, the Cancel button
// included.
void AIImpulsePromptDlg::onCharHook(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if ((code == WXK_RETURN || code == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers() &&
        !event.ShiftDown()) {
        send();
        return;
    }
    KaDialogBase::onCharHook(event);
}

// The dialog object outlives its closing, since the caller still reads the results, so the
// splitter is switched off here and deleted only in the destructor.
void AIImpulsePromptDlg::beforeClose() {
    if (splitter)
        splitter->setEnabled(false);
}

void AIImpulsePromptDlg::beforeOpen() {
    // A hidden window cannot usefully take the focus, so the editor is only noted here for after
    // the showing.
    setFocusWindowAfterShow(promptEditor);
}

// The first typed character already counts as content while it is in the buffer, so the button
// follows each typing signal. The counter waits for `INPUT_LIMIT_CHANGED`.
SlotResult AIImpulsePromptDlg::onPromptTyping(EditorActionSlotData) {
    updateSendState();
    return SlotResult::NEXT_SLOT;
}

SlotResult AIImpulsePromptDlg::onPromptEnter(EditorActionSlotData) {
    // The result is not needed: a refused prompt simply leaves the dialog open.
    send();
    return SlotResult::NEXT_SLOT;
}

SlotResult AIImpulsePromptDlg::onPromptInputLimitChanged(EditorActionSlotData) {
    // Cleared before the two updates because both read it; the counter then replaces the refusal
    // message.
    promptInputBlocked = false;
    updatePromptStatusInfo();
    updateSendState();
    return SlotResult::NEXT_SLOT;
}

SlotResult AIImpulsePromptDlg::onPromptInputBlocked(EditorActionSlotData) {
    // Stays set until the next `INPUT_LIMIT_CHANGED`, so the message remains visible in the
    // meantime.
    promptInputBlocked = true;
    updatePromptStatusInfo();
    updateSendState();
    return SlotResult::NEXT_SLOT;
}
