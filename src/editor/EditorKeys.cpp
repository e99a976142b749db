// The editor window's keyboard: the character handler (typing into the write buffer), the
// key-down handler (style toggles, word deletion, zoom, Alt with keypad digits, deleting keys,
// caret movement, Ctrl+Return) and the key-up handler.
#include "editor/Editor.h"

#include "data/Document.h"
#include "data/SelectionUtils.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "editorcore/PassageHandles.h"
#include "gui/GuiUtils.h"
#include "input/HotkeyManager.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"
#include "utils/IncomingText.h"
#include "utils/PrefIds.h"
#include "utils/Utf16.h"

#include <wx/event.h>

#include <algorithm>

namespace {

constexpr int GLOBAL_ZOOM_STEP = 10;
constexpr int GLOBAL_ZOOM_MIN = 80;
constexpr int GLOBAL_ZOOM_MAX = 180;
constexpr int DEFAULT_GLOBAL_ZOOM = 100;

bool isReturnKey(int code) {
    return code == WXK_RETURN || code == WXK_NUMPAD_ENTER;
}

// This list and the switch in moveCaretByKey must agree. A code found only here would clear the
// selection and repaint without moving the caret, and one found only there would never arrive,
// because handleFixedKey asks this function first.
bool isMovementKey(int code) {
    switch (code) {
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
    case WXK_END:
    case WXK_NUMPAD_END:
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
    case WXK_UP:
    case WXK_NUMPAD_UP:
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        return true;
    default:
        return false;
    }
}

bool isHotkey(const wxKeyEvent& event, const char* id) {
    const HotkeyManager* hotkeys = HotkeyManager::getInstance();
    // Without a hotkey manager no event is a hotkey, so handleHotkey consumes nothing and the
    // fixed keys still work.
    return hotkeys && hotkeys->isHotkeyEvent(event, id);
}

/// Whether Enter breaks paragraphs with timestamps at their end and at their start, as the
/// deleting keys must know to take those away with the break.
void enterTimestampFlags(bool& atEnd, bool& atStart) {
    // Both flags are reset first, so the early return below and an unknown option value both mean
    // no timestamps.
    atEnd = atStart = false;
    if (!mainPrefs || !mainPrefs->GetPrefBool(PREFID_TIMESTAMP_ON_ENTER))
        return;
    const wxString type = mainPrefs->GetPref(PREFID_TIMESTAMP_ON_ENTER_TYPE);
    const bool both = type == PREFOPT_TIMESTAMP_ON_PARA_START_AND_END;
    atEnd = both || type == PREFOPT_TIMESTAMP_ON_PARA_END;
    atStart = both || type == PREFOPT_TIMESTAMP_ON_PARA_START;
}

/// Tells, until the user turns it off, that the memo-or-quote key selects less than all.
void showSelectMemoHint() {
    wxString text = uiText("SELECT_MEMO_HINT");
    if (const HotkeyManager* hotkeys = HotkeyManager::getInstance())
        text.Replace("%hotkey%", hotkeys->getLabel(KEYID_SELECT_MEMO_OR_QUOTE));
    UserMessage hint;
    hint.text = text;
    hint.hintKey = PREFID_SELECT_MEMO_HINT;
    UserMessages::get().ask(hint);
}

void changeGlobalZoom(int delta) {
    if (!mainPrefs)
        return;
    // A missing preference counts as 100 percent. The sum is clamped, so 175 plus a step of 10 is
    // stored as 180, and a further step up leaves it there.
    const int current = mainPrefs->keyExists(PREFID_EDITOR_GLOBAL_ZOOM_PERCENT)
                            ? mainPrefs->GetPrefInt(PREFID_EDITOR_GLOBAL_ZOOM_PERCENT)
                            : DEFAULT_GLOBAL_ZOOM;
    mainPrefs->ChangePref(PREFID_EDITOR_GLOBAL_ZOOM_PERCENT,
                          std::clamp(current + delta, GLOBAL_ZOOM_MIN, GLOBAL_ZOOM_MAX));
}

/// A key held with Ctrl alone or Alt alone is a command, never a character: with Ctrl the toolkit
/// still delivers the printable character of digits and signs (Ctrl+letter comes as its control
/// code), with Alt that of every key, and Alt+1 (a speaker key) passes on to the editor wherever
/// no speaker can be chosen. Ctrl and Alt together may be how a keyboard gives its third level,
/// which types.
bool isCommandCombination(const wxKeyEvent& event) {
    // The two differ when exactly one is held: Ctrl+1 is a command, while a plain 1 and Ctrl+Alt+Q
    // are not.
    return event.ControlDown() != event.AltDown();
}

/// Typing with the caret on a speaker label goes into the text right after the label (the
/// label itself takes no text): the caret steps past it first. The block with the caret then.
Block* stepPastPersonMarker(EditorModel& model, Block* block) {
    if (!block || !model.isCaretOnPersonMarker(block))
        return block;
    model.setCaretPosition(block->getCaretPos() + 1, block->getDocument().get(), false);
    // The block is looked up again because the caret has moved. The result can be null or still
    // have the caret on a label, so callers test both.
    return model.getBlockWithCaret();
}

} // namespace

// --- typing ------------------------------------------------------------------------------------

bool Editor::typeText(const kastr& text) {
    // Returns true only if the text went into the write buffer. A missing block, a document closed
    // to editing, text that is empty after cleaning or a refused insertion gives false.
    Block* block = model->getBlockWithCaret();
    if (!block || !block->getDocument() || !block->getDocument()->allowsUserTextEditing())
        return false;
    // Cleaning comes before the caret is moved, so input that consists only of dropped characters
    // leaves the caret where it was.
    const kastr clean = cleanIncomingText(text, IncomingControls::Drop);
    if (clean.empty())
        return false;
    block = stepPastPersonMarker(*model, block);
    if (!block || model->isCaretOnPersonMarker(block))
        return false;
    // The check sees the cleaned text, and runs after the caret has stepped off a label, so it
    // judges what is really inserted and where.
    if (!model->constrainUserBufferInsertion(clean).allowed)
        return false;
    // The text is only buffered here. Code that needs it in the document, such as copying or
    // moving the caret, calls writeBuffer first.
    model->appendToBuffer(clean);
    model->notifyTyping();
    return true;
}

bool Editor::typeCodePoint(int codePoint) {
    // Zero, negative numbers, surrogates such as 0xD800 and values above 0x10FFFF are no
    // characters and are refused.
    if (codePoint < 0x1 || !Utf16::isScalarValue(static_cast<char32_t>(codePoint)))
        return false;
    kastr typed;
    // A code point above 0xFFFF becomes two UTF-16 units: 128512 (0x1F600) is appended as 0xD83D
    // 0xDE00.
    Utf16::append(typed, static_cast<char32_t>(codePoint));
    return typeText(typed);
}

void Editor::onChar(wxKeyEvent& event) {
    if (openPersonDropDownPopupByKey(event) || focusSelectionOptionPanelByKey(event))
        return;
    const int code = event.GetKeyCode();
    // Keys other than Tab are passed on to the default handling even when they are used below. Tab
    // is held back, since it types here instead of moving the focus.
    if (code != WXK_TAB)
        event.Skip();
    Block* block = model->getBlockWithCaret();
    if (!block || !block->getDocument() || !block->getDocument()->allowsUserTextEditing())
        return;
    const int modifiers = event.GetModifiers();
    const wxChar character = event.GetUnicodeKey();
    // "Ben: " typed: the colon became the label "Ben: ", which shows the blank already.
    if (model->takeBlankAfterDetectedLabel(static_cast<char32_t>(character)) &&
        !isCommandCombination(event))
        return;
    if (model->isCaretOnPersonMarker(block)) {
        // A character typed on a speaker label goes in right after it; other keys do nothing
        // there (a line break would part the label from its turn).
        const bool types = character != WXK_NONE && character > 0x1F && !isReturnKey(code) &&
                           !isCommandCombination(event);
        if (!types)
            return;
        // The step may fail to leave the label, so the caret is tested again before anything is
        // typed.
        block = stepPastPersonMarker(*model, block);
        if (!block || model->isCaretOnPersonMarker(block))
            return;
    }
    // A finished word may be a mnemonic: it expands before the key's own character goes in.
    if (code == WXK_SPACE || code == WXK_NUMPAD_ENTER ||
        (code == WXK_RETURN && !model->isSuppressEnter()) ||
        (code == WXK_TAB && modifiers == wxMOD_NONE) || character == wxChar(0x00A0)) {
        // The expansion can change the text and the caret, so the block fetched earlier must not
        // be used after it. It is fetched and tested again.
        model->insertMnemonic(block);
        block = model->getBlockWithCaret();
        if (!block || !block->getDocument() || !block->getDocument()->allowsUserTextEditing())
            return;
    }
    // If the colon completes a speaker label, it has been used up. Otherwise it goes on and is
    // typed below like other characters.
    if (character == wxChar(':') && model->detectPersonOnColon())
        return;
    if (code == WXK_TAB && modifiers == wxMOD_NONE && isMonoEnabled()) {
        // The caret position counts from the document and the line start from the block, so the
        // block's start is taken off before the two are compared.
        const int q = block->getCaretPos() - block->getStart();
        const int column = q - block->getPrevLineStart(q);
        // Tab fills up to the next multiple of four: at column 6 it gives 4 - 2 = 2 spaces, and at
        // column 8 a full 4, so never none.
        const kastr spaces(4 - column % 4, u' ');
        if (model->constrainUserBufferInsertion(spaces).allowed) {
            model->appendToBuffer(spaces);
            model->notifyTyping();
        }
        // The key ends here even if the spaces were refused, so no tab character gets into the
        // text in its place.
        return;
    }
    // Codes up to 0x1F are control codes, which is how Ctrl+letter arrives, and only the tab among
    // them is typed. Enter is left out because it has its own branch below.
    if (character != WXK_NONE && (character == u'\t' || character > 0x1F) && !isReturnKey(code) &&
        !isCommandCombination(event)) {
        kastr typed;
        Utf16::append(typed, static_cast<char32_t>(character));
        typeText(typed);
        return;
    }
    if (isReturnKey(code)) {
        if (modifiers == wxMOD_SHIFT) {
            // Shift+Enter types a line feed through the write buffer like a character, whereas
            // plain Enter goes through insertLineBreak.
            const kastr lineFeed(1, u'\n');
            if (model->constrainUserBufferInsertion(lineFeed).allowed) {
                model->appendToBuffer(lineFeed);
                model->notifyTyping();
            }
            return;
        }
        if (modifiers == wxMOD_NONE) {
            // Suppression concerns the main Enter key only: the keypad Enter still breaks the
            // line. ENTER_PRESSED is raised in either case, so its slots learn of the key even
            // when the text stays as it is.
            if (!(code == WXK_RETURN && model->isSuppressEnter()))
                model->insertLineBreak({TRANSCRIPTION});
            notifyEditorAction(EditorAction::ENTER_PRESSED);
            model->notifyTyping();
            return;
        }
    }
    // What gets here typed nothing, such as a Ctrl combination, but still counts as keyboard
    // activity.
    model->notifyTyping();
}

// --- key down ----------------------------------------------------------------------------------

void Editor::onKeyDown(wxKeyEvent& event) {
    // The caret stays solid while a key is down. onKeyUp starts the blinking again.
    caretTimer.Stop();
    if (!blinkOn) {
        blinkOn = true;
        // The caret shows again: its own rectangle is enough.
        refreshCaret();
    }
    closeCodeAssignmentPopup();
    if (openPersonDropDownPopupByKey(event) || focusSelectionOptionPanelByKey(event))
        return;
    const int code = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    // Ctrl+Shift+Space types a no-break space. The word before it may be a mnemonic, so that
    // expands first. The event is not skipped, so no character event follows that would type a
    // second blank.
    if (code == WXK_SPACE && modifiers == (wxMOD_CONTROL | wxMOD_SHIFT)) {
        Block* block = model->getBlockWithCaret();
        if (block && block->getDocument() && block->getDocument()->allowsUserTextEditing() &&
            !model->isCaretOnPersonMarker(block)) {
            model->insertMnemonic(block);
            model->appendToBuffer(kastr(1, u'\u00A0'));
        }
        return;
    }
    // The remembered column serves a run of Up and Down keys. Another key code ends the run, so it
    // is dropped even if that key does nothing else.
    if (code != WXK_UP && code != WXK_DOWN)
        model->resetCaretColumn();
    // Hotkeys go before the keypad digits and fixed keys, so a combination set up as a hotkey wins
    // over the built-in meaning of its key.
    if (handleHotkey(event))
        return;
    if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9) {
        if (event.AltDown()) {
            // Digits typed under Alt are only collected here. onKeyUp turns them into one
            // character when Alt is released.
            altNumpadCodes.push_back(code);
            model->notifyTyping();
            return;
        }
        // A keypad digit without Alt discards collected digits, so they cannot mix with a later
        // Alt sequence.
        altNumpadCodes.clear();
    }
    // A key not consumed here is skipped, which lets the toolkit send the character event that
    // onChar types from.
    if (!handleFixedKey(event))
        event.Skip();
}

bool Editor::handleHotkey(wxKeyEvent& event) {
    // Each style is a bit of its own, and 0 passed to styleSelections stands for no style. The
    // return value of this method tells whether the key was consumed.
    static constexpr std::pair<const char*, int> STYLE_KEYS[] = {
        {KEYID_BOLD, 1}, {KEYID_ITALIC, 2}, {KEYID_UNDERLINE, 4}, {KEYID_STRIKETHROUGH, 8}};
    // With selections the style rows style them; without, they toggle the style typed next.
    if (isHotkey(event, KEYID_NO_STYLE)) {
        if (model->hasSelections())
            model->styleSelections(0);
        else
            model->setToggleStyleFromCaret();
        model->notifyTyping();
        return true;
    }
    for (const auto& [id, style] : STYLE_KEYS) {
        if (!isHotkey(event, id))
            continue;
        if (model->hasSelections()) {
            model->styleSelections(style);
            model->notifyTyping();
            return true;
        }
        // Buffered typing is written first, so that the caret position read next lies behind it
        // and the toggled style starts there.
        model->writeBuffer();
        const DocPos caret = model->getCaretPosition();
        // Without a caret in a document there is nothing to toggle, but the key still counts as
        // handled.
        if (caret.getDocument() != DocPos::NULL_POS.getDocument())
            model->setToggleStyle(caret.getDocument(), caret.getPos(), style);
        model->notifyTyping();
        return true;
    }
    if (isHotkey(event, KEYID_DELETE_WORD_FORWARD) || isHotkey(event, KEYID_DELETE_WORD_BACKWARD)) {
        model->deleteWord(isHotkey(event, KEYID_DELETE_WORD_FORWARD));
        model->notifyTyping();
        return true;
    }
    if (isHotkey(event, KEYID_PASTE) || isHotkey(event, KEYID_PASTE2)) {
        paste();
        return true;
    }
    // Cut and the copy keys are taken only with a selection. Without one they run through the
    // remaining tests and, if none matches, are passed on.
    if (model->hasSelections()) {
        if (isHotkey(event, KEYID_CUT) || isHotkey(event, KEYID_CUT2)) {
            cut();
            Refresh(false);
            return true;
        }
        if (isHotkey(event, KEYID_COPY) || isHotkey(event, KEYID_COPY2)) {
            // This key and the copy-with-reference key give opposite results. With the preference
            // true this one copies without reference and the other with it, and with the
            // preference false they swap.
            copySelectionsToClipboard(isCopyTypeWithReference()
                                          ? SelectionCopyType::WITHOUT_REFERENCE
                                          : SelectionCopyType::WITH_REFERENCE);
            model->notifyTyping();
            return true;
        }
        if (isHotkey(event, KEYID_COPY_REFERENCE)) {
            copySelectionsToClipboard(SelectionCopyType::ONLY_REFERENCE);
            model->notifyTyping();
            return true;
        }
        if (isHotkey(event, KEYID_COPY_WITH_REFERENCE) ||
            isHotkey(event, KEYID_COPY_WITH_REFERENCE2)) {
            // The preference is read once, so the hint and the copy follow the same value. The
            // hint comes up only when this key really copies with reference.
            const bool withReference = isCopyTypeWithReference();
            if (withReference)
                showCopyHint();
            copySelectionsToClipboard(withReference ? SelectionCopyType::WITH_REFERENCE
                                                    : SelectionCopyType::WITHOUT_REFERENCE);
            model->notifyTyping();
            return true;
        }
    }
    if (isHotkey(event, KEYID_ZOOM_IN) || isHotkey(event, KEYID_ZOOM_OUT)) {
        // This zooms this editor by a step of 0.1, while the global zoom keys below change a
        // stored preference in percent.
        doZoom(isHotkey(event, KEYID_ZOOM_IN) ? 0.1 : -0.1);
        return true;
    }
    if (isHotkey(event, KEYID_GLOBAL_ZOOM_IN) || isHotkey(event, KEYID_GLOBAL_ZOOM_OUT)) {
        changeGlobalZoom(isHotkey(event, KEYID_GLOBAL_ZOOM_IN) ? GLOBAL_ZOOM_STEP
                                                               : -GLOBAL_ZOOM_STEP);
        return true;
    }
    if (model->hasSelections() && isHotkey(event, KEYID_CODE_WITH_LAST_CODE)) {
        // The test for a selection is part of the condition, so without one the key is not
        // consumed here.
        model->codeSelectionsWithLastCode();
        model->notifyTyping();
        Refresh(false);
        return true;
    }
    if (isHotkey(event, KEYID_SELECT_ALL)) {
        showSelectMemoHint();
        selectAll();
        model->notifyTyping();
        return true;
    }
    if (isHotkey(event, KEYID_MEMO)) {
        model->writeBuffer();
        // The focus returns to the editor only if the model answers true. Otherwise it stays
        // wherever the call left it.
        if (model->onMemoKey())
            SetFocus();
        Refresh(false);
        model->notifyTyping();
        return true;
    }
    if (isHotkey(event, KEYID_SELECT_MEMO_OR_QUOTE)) {
        // The memo or quote is looked for after the pending typing is in the text, so the
        // selection fits the current positions.
        model->writeBuffer();
        model->selectCommentMemoOrQuote();
        Refresh(false);
        model->notifyTyping();
        return true;
    }
    if (isHotkey(event, KEYID_TIMESTAMP)) {
        model->insertCurrentTimestamp();
        model->notifyTyping();
        return true;
    }
    if (isHotkey(event, KEYID_SHOW_HIDE_CODINGS)) {
        setShowUnderlines(!model->isShowUnderlines());
        Refresh(false);
        return true;
    }
    return false;
}

// Returns whether the key was consumed. Cases that break have the whole editor repainted at the
// end, and those that return true directly leave that out because the repainting is already done.
bool Editor::handleFixedKey(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    const bool ctrl = event.ControlDown();
    switch (code) {
    case WXK_BACK:
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE: {
        // Delete takes a handled coding or comment before any text.
        if (code != WXK_BACK && model->getPassageHandler()->deletePassage()) {
            model->notifyTyping();
            break;
        }
        if (model->hasSelections()) {
            // The pending text is written before the selected text is taken out, so it is not
            // applied later to positions that the deletion has shifted.
            model->writeBuffer();
            model->deleteTextInSelections();
            model->notifyTyping();
            break;
        }
        bool atEnd = false;
        bool atStart = false;
        enterTimestampFlags(atEnd, atStart);
        // The first argument is the direction: true for Delete, which takes what follows the
        // caret, and false for Backspace.
        model->deleteCharacter(code != WXK_BACK, atEnd, atStart);
        model->notifyTyping();
        // The model repainted the lines the deletion changed.
        return true;
    }
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        // Enter without Ctrl is not consumed, so it is skipped and reaches onChar, which makes the
        // line break. With Ctrl it moves the focus, backward if Shift is held.
        if (!ctrl)
            return false;
        moveFocus(event.ShiftDown());
        notifyEditorAction(EditorAction::EDITOR_TYPING);
        break;
    case WXK_ESCAPE:
        model->clearSelections();
        model->resetPlayRange();
        cancelAIQueryAtCaret();
        break;
    default:
        if (!isMovementKey(code))
            return false;
        moveCaretByKey(code, ctrl, event.ShiftDown());
        // moveCaretByKey has already asked for a repaint.
        return true;
    }
    Refresh(false);
    return true;
}

void Editor::moveCaretByKey(int code, bool ctrl, bool shift) {
    // The pending typing first: a selection starts at the caret behind the typed text.
    model->writeBuffer();
    // This must run before the move: with Shift the selection has to begin at the old caret
    // position, and without Shift an existing one is cleared.
    model->preprocessOrClearSelection(shift);
    switch (code) {
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
        ctrl ? model->moveCaretToBeginOfEditor() : model->moveCaretToBeginOfLine();
        break;
    case WXK_END:
    case WXK_NUMPAD_END:
        ctrl ? model->moveCaretToEndOfEditor() : model->moveCaretToEndOfLine();
        break;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        model->moveCaretLeft(ctrl);
        break;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        model->moveCaretRight(ctrl);
        break;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        ctrl ? model->moveCaretToPrevPara() : model->moveCaretUp();
        break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        ctrl ? model->moveCaretToNextPara() : model->moveCaretDown();
        break;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
        // Ctrl makes no difference to the page keys, unlike the other movement keys.
        model->moveCaretPageUp();
        break;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        model->moveCaretPageDown();
        break;
    default:
        break;
    }
    // After the move the selection is extended to the new caret position. The caret is read again
    // because the switch above has changed it.
    if (shift) {
        const DocPos caret = model->getCaretPosition();
        if (Block* block = model->getBlockWithCaret())
            model->processSelection(block, caret.getPos());
    }
    Refresh(false);
}

void Editor::moveFocus(bool backward) {
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    const wxWindowList& children = parent->GetChildren();
    std::vector<wxWindow*> candidates;
    // The editor itself is listed without the focus tests, so that its place among its siblings
    // can be found. The others must be shown, enabled and willing to take the focus.
    for (wxWindow* child : children)
        if (child == this || (child->IsShown() && child->IsEnabled() && child->AcceptsFocus()))
            candidates.push_back(child);
    const auto self = std::find(candidates.begin(), candidates.end(), this);
    // With no sibling to go to, the toolkit's own navigation looks further.
    if (candidates.size() < 2 || self == candidates.end()) {
        Navigate(backward ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        return;
    }
    const std::size_t index = static_cast<std::size_t>(self - candidates.begin());
    const std::size_t count = candidates.size();
    // The order wraps at both ends. With three candidates, forward from index 2 gives 3 % 3 = 0,
    // and backward from index 0 gives (0 + 3 - 1) % 3 = 2. Adding the count first keeps the
    // unsigned index from going below zero.
    candidates[backward ? (index + count - 1) % count : (index + 1) % count]->SetFocus();
}

// --- key up ------------------------------------------------------------------------------------

void Editor::onKeyUp(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if (code == WXK_HOME || code == WXK_END || code == WXK_NUMPAD_HOME || code == WXK_NUMPAD_END) {
        model->notifyTyping();
        showCaret(true);
    } else if (hasFocus) {
        // Blinking was stopped by onKeyDown and starts again only with the focus, so an editor
        // that has lost it in between shows no blinking caret.
        startCaretBlink();
    }
    if (code == WXK_SHIFT) {
        // The keyboard selection ends with the Shift release.
        if (model->hasSelections()) {
            model->selectCurrentSelection();
            Refresh(false);
            // The repaint is forced now, so that the caret is shown after it and not painted over
            // by it later.
            Update();
            showCaret(true);
        } else if (!model->isSelectionsCleared()) {
            // Shift was released with nothing selected, but the model does not yet count its
            // selections as cleared, so what is left of the started one is removed.
            model->clearSelections();
        }
    }
    // At least two digits are needed, since Alt with a single digit can be a speaker key.
    if (code == WXK_ALT && altNumpadCodes.size() >= 2) {
        const int codePoint = GuiUtils::createKeyCodeOfNumpadCombination(altNumpadCodes);
        // The digits are emptied before typing, so the next Alt sequence starts fresh whether or
        // not this one gives a valid character.
        altNumpadCodes.clear();
        typeCodePoint(codePoint);
        model->notifyTyping();
        // The release of Alt is not passed on here, as it has ended a typed character.
        return;
    }
    event.Skip();
}
