/*
 * Builds, lays out and runs the program's modal message boxes, and answers the core's questions
 * with them. The constructor puts a spacer and the button panel at the end of the body sizer, and
 * labels, links and controls are then inserted before those two. Opening first looks for a
 * silenced hint in the preferences. If there is none, the dialog base runs the box, and the id
 * given to `close` becomes the result. Before the box is shown, one wrap width is worked out from
 * the natural sizes of all text labels and the button row. The static one-call functions and the
 * `ask` adapter build a box on the stack around these steps.
 */
#include "dialogs/MessageDlg.h"

#include "controls/KaButton.h"
#include "controls/KaCheckBox.h"
#include "controls/KaExtendedLabel.h"
#include "dialogs/MessageRules.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ScrollBar.h"
#include "prefs/PreferenceManager.h"
#include "services/KaError.h"
#include "uihooks/LinkLauncher.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include <wx/display.h>
#include <wx/hyperlink.h> // also declares the generic control

#include <wx/panel.h>
#include <wx/thread.h>
#include <wx/toplevel.h>
#include <wx/wupdlock.h>

#include <algorithm>

namespace {

// The core's button sets are the box types under other names: a request turns into a box by
// value.
static_assert(int(MessageButtons::NONE) == MessageDlg::NONE);
static_assert(int(MessageButtons::OK) == MessageDlg::OK);
static_assert(int(MessageButtons::OK_CANCEL) == MessageDlg::OK_CANCEL);
static_assert(int(MessageButtons::YES_NO) == MessageDlg::YES_NO);

// The cast checks nothing at run time and relies on the assertions above. A new button set needs
// its own enumerator in both enums and its own assertion.
MessageDlg::Type boxType(MessageButtons buttons) {
    return static_cast<MessageDlg::Type>(int(buttons));
}

// Just the width the dialog is created with: `relayout` ends in `Fit`, which replaces it before
// the box is shown.
constexpr int BOX_WIDTH = 440;
const BaseSize<int> ROW_SPACING(10);
const BaseSize<int> BULLET_ROW_SPACING(3);
// Used twice in a bullet row: left of the mark, and between the mark and its text.
const BaseSize<int> BULLET_INDENT(5);

// Takes the caller's parent, not the main frame the constructor puts in its place. A box made with
// a null parent therefore gets `wxDIALOG_NO_PARENT` even when a main window exists.
long boxStyle(const wxTopLevelWindow* parent) {
    long style = wxBORDER_NONE | wxSTAY_ON_TOP;
    if (!parent)
        style |= wxDIALOG_NO_PARENT;
    return style;
}

} // namespace

// The order in the body matters: `addLabel` needs the body sizer with its two closing items, and
// `initType` needs the button panel and its sizer.
MessageDlg::MessageDlg(wxTopLevelWindow* parent, const wxString& text, Type type)
    : wxDialog(parent ? parent : getMainFrame(), wxID_ANY, wxString(), wxDefaultPosition,
               wxSize(BOX_WIDTH, -1), boxStyle(parent), "dialog"),
      KaDialogBase(this), type(type), bulletText(wxUniChar(0x2022)) {
    setModal(true);
    setCentreOnFirstView(true);
    setCloseOnEscape(true);

    bodySizer = new wxBoxSizer(wxVERTICAL);
    getContentPanel()->SetSizer(bodySizer);
    buttonPanel = new wxPanel(getContentPanel(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    buttonPanel->SetBackgroundColour(GetBackgroundColour());
    buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    buttonPanel->SetSizer(buttonSizer);
    // This spacer and the button panel must stay the last two items of the body, because
    // `getInsertIndex` counts back over exactly these two.
    addScalableSpacer(bodySizer, MESSAGE_DIALOG_CONTROL_MARGIN_TOP);
    bodySizer->Add(buttonPanel, 1, wxEXPAND, 0);

    if (!text.empty())
        addLabel(text, ZERO_BASE, false);
    setPadding(DIALOG_PADDING_BIG_BASE);
    // A dialog without border has no title bar to grab, so the button panel and the text labels
    // serve as handles for moving it.
    addToDragArea(buttonPanel);
    initType(type);
    // Paired with `removeIgnorable` in the destructor, so that no pointer to a destroyed box stays
    // registered.
    ScrollBar::addIgnorable(this);

    Bind(wxEVT_KEY_DOWN, &MessageDlg::onKeyDown, this);
    Bind(wxEVT_KEY_UP, &MessageDlg::onKeyUp, this);
}

MessageDlg::~MessageDlg() {
    ScrollBar::removeIgnorable(this);
    // The vectors do not own their elements: labels and buttons are child windows, which the
    // toolkit destroys with their parents.
    textLabels.clear();
    buttons.clear();
}

wxTopLevelWindow* MessageDlg::getMainFrame() {
    return dynamic_cast<wxTopLevelWindow*>(wxWindow::FindWindowById(MAIN_FRAME_ID));
}

// The rules switch on the plain enum numbers: OK (1) gives wxID_OK, YES_NO (3) gives wxID_NO,
// while NONE and OK_CANCEL both end in wxID_CANCEL. Renumbering `Type` would change these answers
// without a compile error here.
int MessageDlg::defaultCloseAction(Type type) {
    return MessageRules::defaultCloseAction(type);
}

// Buttons are added and none is removed. Calling this on a box built as NONE gives it its standard
// buttons; calling it on a box that already has some puts the new ones behind them. The focus
// request has to follow the adding, since it looks the button up by id.
void MessageDlg::initType(Type newType) {
    type = newType;
    setDefaultCloseAction(defaultCloseAction(type));
    switch (type) {
    case OK:
        addOkButton();
        setFocusButtonAfterShow(ID_OK);
        break;
    case OK_CANCEL:
        addOkButton();
        addCancelButton();
        setFocusButtonAfterShow(ID_OK);
        break;
    case YES_NO:
        addYesButton();
        addNoButton();
        setFocusButtonAfterShow(ID_YES);
        break;
    case NONE:
        break;
    }
}

// --- content -----------------------------------------------------------------------------------

KaExtendedLabel* MessageDlg::createTextLabel(const wxString& text, FontName font) {
    auto* label = new KaExtendedLabel(getContentPanel(), text);
    label->setFont(font);
    label->setTextColor(DIALOG_TEXT_CLR);
    label->getEmphasisStyles()->setForegroundColor(AI_WORD_CLR);
    label->setMultiline(true);
    addToDragArea(label);
    return label;
}

void MessageDlg::addLabel(const wxString& text, FontName font, const BaseSize<int>& spacing,
                          bool bullet) {
    // The whole text is cleaned before it is split. A user's text that runs over a line feed is
    // thus still found between its two marks, which splitting first would tear into different
    // rows.
    const wxString clean = MessageRules::sanitizeLabelText(text);
    if (bullet) {
        // The caller's spacing is not used for a bullet, and the text is not split: line feeds
        // stay inside the one label.
        insertScalableSpacer(bodySizer, std::size_t(getInsertIndex()), BULLET_ROW_SPACING);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        addScalableSpacer(row, BULLET_INDENT);
        auto* mark = new KaExtendedLabel(getContentPanel(), bulletText);
        mark->setFont(FontName::TEXT);
        mark->setTextColor(DIALOG_TEXT_CLR);
        addToDragArea(mark);
        addScalableBorderItem(row->Add(mark, 0, wxRIGHT, 0), BULLET_INDENT);
        KaExtendedLabel* label = createTextLabel(clean, font);
        row->Add(label, 0, wxEXPAND, 0);
        bodySizer->Insert(std::size_t(getInsertIndex()), row, 0, wxEXPAND, 0);
        // Just the text is recorded, not the bullet mark, so `relayout` neither measures nor wraps
        // the mark.
        textLabels.push_back(label);
        return;
    }
    bool first = true;
    // For "A\n\nB" with a spacing of 0, A gets 0 above it and B gets 10, the blank line leaving no
    // row. A text of nothing but line feeds adds neither label nor spacer.
    for (const wxString& piece : MessageRules::splitRows(clean)) {
        insertScalableSpacer(bodySizer, std::size_t(getInsertIndex()),
                             first ? spacing : ROW_SPACING);
        first = false;
        KaExtendedLabel* label = createTextLabel(piece, font);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(label, 0, wxEXPAND, 0);
        // The index is asked for again because the spacer has just moved it: in an empty body the
        // spacer goes in at 0 and the row at 1.
        bodySizer->Insert(std::size_t(getInsertIndex()), row, 0, wxEXPAND, 0);
        textLabels.push_back(label);
    }
}

void MessageDlg::addLabel(const wxString& text, const BaseSize<int>& spacing, bool bullet) {
    addLabel(text, FontName::TEXT, spacing, bullet);
}

wxWindow* MessageDlg::addHyperlink(const wxString& label, const wxString& address) {
    // The generic control: the native one ignores the colours.
    auto* link = new wxGenericHyperlinkCtrl(
        getContentPanel(), wxID_ANY, label, address, wxDefaultPosition, wxDefaultSize,
        wxHL_CONTEXTMENU | wxHL_ALIGN_LEFT | wxBORDER_NONE, "hyperlink");
    // Without a dialog font the link keeps the toolkit's default one.
    if (const wxFont* font = Fonts::getFont(FontName::DIALOG_TEXT))
        link->SetFont(*font);
    link->SetBackgroundColour(getContentPanel()->GetBackgroundColour());
    link->SetHoverColour(*wxWHITE);
    link->SetVisitedColour(*wxWHITE);
    link->SetNormalColour(KAV_LOGO_CLR);
    // Handled here, so the toolkit never hands the address to a browser itself: the launcher
    // opens web pages and mail links only.
    link->Bind(wxEVT_HYPERLINK, [](wxHyperlinkEvent& event) {
        // The event must not be skipped: the control takes a skipped event as unhandled and starts
        // the default browser.
        LinkLauncher::get().openLink(event.GetURL().utf8_string());
    });
    addControl(link, DIALOG_PADDING_BASE, wxSizerFlags(0).Expand());
    return link;
}

void MessageDlg::addControl(wxWindow* control, const BaseSize<int>& spacing,
                            const wxSizerFlags& flags) {
    insertScalableSpacer(bodySizer, std::size_t(getInsertIndex()), spacing);
    bodySizer->Insert(std::size_t(getInsertIndex()), control, flags);
}

int MessageDlg::getInsertIndex() const {
    // Items appended behind the button panel through `getBodySizer` would shift this position, so
    // additions to the body belong in `addLabel` or `addControl`.
    return int(bodySizer->GetItemCount()) - 2;
}

// --- buttons -----------------------------------------------------------------------------------

KaButton* MessageDlg::addButton(int id, const wxString& textKey) {
    // The button panel has to be the parent, since `findButton` searches that panel's children.
    KaButton* button =
        KaButton::createLabelButton(buttonPanel, id, uiText(textKey), DARK_BUTTON_THEME);
    addScalableBorderItem(buttonSizer->Add(button, 0, wxEXPAND | wxRIGHT, 0), BUTTON_SPACE_BASE);
    // Stored before the count below, so the first button of an id counts 1 and binds the handler,
    // while a second one counts 2 and does not.
    buttons.push_back(button);
    // One handler per id, however many buttons share it: a click closes the box once.
    if (std::count_if(buttons.begin(), buttons.end(),
                      [id](const KaButton* other) { return other->GetId() == id; }) == 1)
        Bind(wxEVT_BUTTON, &MessageDlg::onButton, this, id);
    return button;
}

KaButton* MessageDlg::addOkButton() {
    return addButton(ID_OK, "OK");
}
KaButton* MessageDlg::addCancelButton() {
    return addButton(ID_CANCEL, "CANCEL");
}
KaButton* MessageDlg::addYesButton() {
    return addButton(ID_YES, "YES");
}
KaButton* MessageDlg::addNoButton() {
    return addButton(ID_NO, "NO");
}
KaButton* MessageDlg::addSaveButton() {
    return addButton(ID_SAVE, "SAVE");
}
KaButton* MessageDlg::addExitButton() {
    return addButton(ID_EXIT, "EXIT");
}

void MessageDlg::addButtonSpace() {
    buttonSizer->AddStretchSpacer(1);
}

wxWindow* MessageDlg::findButton(int id) const {
    // Where several buttons share the id, the one created first is returned.
    for (wxWindow* child : buttonPanel->GetChildren()) {
        if (child->GetId() == id)
            return child;
    }
    return nullptr;
}

void MessageDlg::setFocusButtonAfterShow(int id) {
    // An id without a button leaves an earlier focus request as it is.
    if (wxWindow* button = findButton(id))
        setFocusWindowAfterShow(button);
}

void MessageDlg::setMinSize(const BaseSize<wxSize>& size) {
    const BaseSize<int> width = getX(size);
    // The first call registers a scaled value and later calls change that same one. Until then
    // `minWidth` is null, which `relayout` reads as no minimum. A new value takes effect at the
    // next layout.
    if (minWidth)
        updateScalableSize(minWidth, width);
    else
        minWidth = addScalableSize(width);
}

void MessageDlg::onButton(wxCommandEvent& event) {
    // The clicked button's id becomes the close code, so a custom id passed to `addButton` comes
    // back from `open`.
    close(event.GetId());
}

// --- opening and layout ------------------------------------------------------------------------

int MessageDlg::open(const wxString& hintKey) {
    // The box's current close action is the fallback here, so one set after construction takes
    // precedence over the type's default.
    if (hasToAbort(hintKey))
        return getSavedOrDefaultAction(hintKey, type, getCloseAction());
    if (hintKey.empty())
        return KaDialogBase::open();
    // Created once per box: opening the same box again with a hint key reuses the check box
    // instead of adding a second.
    if (!neverShowAgain) {
        neverShowAgain = new KaCheckBox(getContentPanel(), wxID_ANY, uiText("NEVER_SHOW_AGAIN"));
        neverShowAgain->adaptToDarkBackground();
        neverShowAgain->setChecked(false);
        neverShowAgain->setFont(FontName::TEXT);
        addControl(neverShowAgain, MESSAGE_DIALOG_CONTROL_MARGIN_TOP, wxSizerFlags(0).Expand());
    }
    const int code = KaDialogBase::open();
    // Whatever code closed the box is remembered, Escape's included: a ticked Yes/No box left by
    // Escape with its default action stores wxID_NO. Without preferences nothing is stored and the
    // box appears again next time.
    if (neverShowAgain->isChecked() && mainPrefs) {
        mainPrefs->ChangePref(hintKey, true);
        mainPrefs->ChangePref(hintKey + PREFSUFFIX_HINT_ACTION, code);
    }
    return code;
}

void MessageDlg::beforeOpen() {
    enableElementStyleAutoUpdate(false);
    // The density is brought up to date first, because `relayout` measures labels and buttons at
    // their current scale.
    updatePPI();
    relayout();
}

void MessageDlg::relayout() {
    // Only text labels and the button row enter the sums. Spacers, links, the check box and other
    // controls are left out, so the proportions reached are approximate.
    int maxWidth = 0;
    int sumHeight = 0;
    for (KaExtendedLabel* label : textLabels) {
        const wxSize best = label->GetBestSize();
        maxWidth = std::max(maxWidth, best.x);
        sumHeight += best.y;
    }
    // The toolkit caches best sizes, and a stale one would miss buttons or scaling changed since
    // the last measurement.
    buttonPanel->InvalidateBestSize();
    const wxSize buttonRow = buttonPanel->GetBestSize();
    sumHeight += buttonRow.y;
    maxWidth = std::max(maxWidth, buttonRow.x);
    // Labels of 600x20 and 400x20 over a 180x30 button row give a width of 600 and a height of 70:
    // 42000 / 2.5 = 16800, whose root is cut to 129, and 129 * 2.5 is cut to 322. A minimum of 400
    // would raise that to 400.
    int width = MessageRules::wrapWidth(maxWidth, sumHeight, buttonRow.x, minWidth ? *minWidth : 0);
    // A very long text must not make the box wider than the screen it opens on.
    const int display = wxDisplay::GetFromWindow(GetParent() ? GetParent() : this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    // On a 1920 wide work area the limit is 1536. It also overrides the minimum width, but not the
    // button row, which must fit in full. A display reporting no width sets no limit.
    if (area.width > 0)
        width = std::max(std::min(width, area.width * 4 / 5), buttonRow.x);
    wrapWidth = width;
    wxWindowUpdateLocker freeze(this);
    for (KaExtendedLabel* label : textLabels)
        label->defineBestSize(width);
    // The labels have new heights after wrapping, so the panel's cached size has to go before
    // `Fit` asks for it.
    getContentPanel()->InvalidateBestSize();
    Fit();
    Layout();
    Refresh(true);
}

void MessageDlg::onKeyDown(wxKeyEvent& event) {
    // Kept for comparing identity in `onKeyUp` and not dereferenced there, so the object need not
    // outlive the key press.
    lastKeyDownSource = event.GetEventObject();
}

void MessageDlg::onKeyUp(wxKeyEvent& event) {
    // Only a key both pressed and released here closes the box: the release of the Return that
    // opened it does not.
    const int key = event.GetKeyCode();
    if (event.GetEventObject() == lastKeyDownSource &&
        (key == WXK_RETURN || key == WXK_SPACE || key == WXK_NUMPAD_ENTER))
        close(event.GetId());
}

// --- hints -------------------------------------------------------------------------------------

bool MessageDlg::hasToAbort(const wxString& hintKey) {
    // Without preferences no hint counts as silenced, so the box is shown rather than answered
    // unseen.
    return !hintKey.empty() && mainPrefs && mainPrefs->GetPrefInt(hintKey) == 1;
}

int MessageDlg::getSavedOrDefaultAction(const wxString& hintKey, Type type,
                                        std::optional<int> fallback) {
    const wxString actionKey = hintKey + PREFSUFFIX_HINT_ACTION;
    // Existence is tested separately because the number read could not tell a stored answer from
    // an absent one.
    if (mainPrefs && mainPrefs->keyExists(actionKey))
        return mainPrefs->GetPrefInt(actionKey);
    return fallback ? *fallback : defaultCloseAction(type);
}

// An empty result means that the user has to be asked. No box exists at this point to supply a
// close action, so a missing answer falls back to the type's default.
std::optional<int> MessageDlg::getSuppressedAnswer(const wxString& hintKey, Type type) {
    if (!hasToAbort(hintKey))
        return std::nullopt;
    return getSavedOrDefaultAction(hintKey, type, std::nullopt);
}

// --- one-call boxes ----------------------------------------------------------------------------

void MessageDlg::notify(wxTopLevelWindow* parent, const wxString& text, const wxString& hintKey) {
    // `open` makes the same check, but doing it here saves building a dialog that would not be
    // shown.
    if (hasToAbort(hintKey))
        return;
    MessageDlg box(parent, text, OK);
    box.open(hintKey);
}

void MessageDlg::notify(const wxString& text, const wxString& hintKey) {
    notify(nullptr, text, hintKey);
}

void MessageDlg::notifyKaError(wxTopLevelWindow* parent, const KaError& error) {
    // The empty text keeps the constructor from adding a label, so the title can come first in its
    // own font.
    MessageDlg box(parent, wxString(), OK);
    const bool hasTitle = !error.getTitle().empty();
    if (hasTitle)
        box.addLabel(Converter::kastr2wxstr(error.getTitle()), FontName::MESSAGE, ZERO_BASE, false);
    if (!error.getMessage().empty())
        box.addLabel(Converter::kastr2wxstr(error.getMessage()), FontName::TEXT,
                     hasTitle ? MESSAGE_DIALOG_LABEL_MARGIN_TOP : ZERO_BASE, false);
    box.open(wxString());
}

void MessageDlg::notifyKaError(const KaError& error) {
    // Passing the main window explicitly makes it the owner of the box, unlike the `notify`
    // overload without parent, which passes null.
    notifyKaError(getMainFrame(), error);
}

bool MessageDlg::askIfYes(wxTopLevelWindow* parent, const wxString& text) {
    MessageDlg box(parent, text, YES_NO);
    // Every other close code, Escape's included, counts as No.
    return box.open(wxString()) == ID_YES;
}

bool MessageDlg::askIfYes(const wxString& text) {
    return askIfYes(nullptr, text);
}

bool MessageDlg::askIfYes(wxTopLevelWindow* parent, const wxString& text, const wxString& hintKey) {
    // The condition tests whether an answer is present, not its number, so a remembered No also
    // returns without a box.
    if (const std::optional<int> answer = getSuppressedAnswer(hintKey, YES_NO))
        return *answer == ID_YES;
    MessageDlg box(parent, text, YES_NO);
    return box.open(hintKey) == ID_YES;
}

void MessageDlg::notifyWithLink(wxTopLevelWindow* parent, const wxString& text,
                                const wxString& link, const wxString& hintKey) {
    if (hasToAbort(hintKey))
        return;
    MessageDlg box(parent, text, OK);
    box.addHyperlink(link, link);
    box.open(hintKey);
}

// --- the core's questions ----------------------------------------------------------------------

int MessageDlgUserMessages::ask(const UserMessage& message) {
    // Windows belong to the GUI thread: a question from any other thread is not shown but
    // answered as if the box had been closed.
    if (!wxThread::IsMain()) {
        wxLogError("A question was asked off the GUI thread and answered with its close answer: "
                   "%s",
                   message.text);
#ifndef NDEBUG
        wxFAIL_MSG("UserMessages::ask off the GUI thread");
#endif
        return UserMessages::closeAnswer(message.buttons);
    }
    const MessageDlg::Type type = boxType(message.buttons);
    // Comes after the thread check, so a question from another thread gets its close answer even
    // if a different one is remembered.
    if (const std::optional<int> answer = MessageDlg::getSuppressedAnswer(message.hintKey, type))
        return *answer;
    MessageDlg box(nullptr, message.text, type);
    // Possible only once the box is constructed, as the No button does not exist before `initType`
    // has run.
    if (message.focusNo && type == MessageDlg::YES_NO)
        box.setFocusButtonAfterShow(MessageDlg::ID_NO);
    // A message text already fills the first row, so the first line then needs padding above it;
    // without a text that line starts the box and gets none.
    bool first = message.text.empty();
    for (const MessageLine& line : message.lines) {
        const BaseSize<int>& spacing = first ? ZERO_BASE : DIALOG_PADDING_BASE;
        first = false;
        if (line.kind == MessageLine::Kind::VALUE) {
            // Built directly instead of through `addLabel`: the value is not cleaned of markup or
            // split here, and as it is missing from the text labels, `relayout` does not wrap it.
            auto* value = new KaExtendedLabel(box.getControlPanel(), line.text);
            value->setFont(FontName::LABEL);
            value->setTextColor(DIALOG_TEXT_CLR);
            box.addToDragArea(value);
            box.addControl(value, spacing, wxSizerFlags(0).CentreHorizontal());
        } else {
            box.addLabel(line.text, spacing, false);
        }
    }
    const int code = box.open(message.hintKey);
    // A box closed by other means than its buttons (cancelled at the end of the session, for
    // example) answers as if it had been closed: the caller gets one of its buttons' answers.
    const bool ofItsButtons =
        (message.buttons == MessageButtons::OK && code == wxID_OK) ||
        (message.buttons == MessageButtons::OK_CANCEL &&
         (code == wxID_OK || code == wxID_CANCEL)) ||
        (message.buttons == MessageButtons::YES_NO && (code == wxID_YES || code == wxID_NO));
    // With NONE no code matches, so the result is the close answer whatever closed the box.
    return ofItsButtons ? code : UserMessages::closeAnswer(message.buttons);
}

std::optional<int> MessageDlgUserMessages::getSuppressedAnswer(const wxString& hintKey,
                                                               MessageButtons buttons) {
    // The type matters just for a silenced hint without a stored answer: YES_NO then gives
    // wxID_NO.
    return MessageDlg::getSuppressedAnswer(hintKey, boxType(buttons));
}
