/*
 * Builds the hotkey page in one pass: `create` adds the headings, the switches and the capture
 * rows from top to bottom, so the order of the calls is the order on the page. The rows are
 * written as short tables that `addRows` turns into controls through the base class. Rows marked
 * for the analysis are also handed to `addToAnalysisOnly`. The hotkey manager is asked for its
 * abilities and for the copy labels while the page is built.
 */
#include "preferences/HotkeyPreferencePanel.h"

#include "controls/KaExtendedLabel.h"
#include "input/HotkeyManager.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include <initializer_list>
#include <vector>

namespace {

/// A capture row: the hotkey, the key codes it takes without a modifier, and whether it belongs
/// to the analysis.
struct HotkeyRow {
    // Only the pointer is kept, so the text must outlive the row; the tables below pass constants.
    const char* id;
    // Empty for a row that takes no extra key, as in the greater part of the tables.
    std::vector<int> extraKeyCodes;
    bool analysisOnly;
};

/// Enter, which the full-screen and the search rows accept alone or with Shift.
constexpr int ENTER = 13;

// Adds the rows in the order of the list. The window returned by `addHotkey` is needed for the
// analysis marking, so that a row is created first and marked afterwards.
void addRows(HotkeyPreferencePanel* page, std::initializer_list<HotkeyRow> rows) {
    for (const HotkeyRow& row : rows) {
        wxWindow* window = page->addHotkey(-1, row.id, row.extraKeyCodes);
        if (row.analysisOnly)
            page->addToAnalysisOnly(window);
    }
}

} // namespace

// The headings and rows are added here and not in the constructor, so a page must come from this
// function to have any content.
HotkeyPreferencePanel* HotkeyPreferencePanel::create(wxWindow* parent, PreferenceManager* prefs) {
    auto* page = new HotkeyPreferencePanel(parent, prefs);
    HotkeyManager* hotkeys = HotkeyManager::getInstance();

    page->addCategory(-1, "HOTKEYS", wxNullColour);
    page->addSubCategory(-1, "PREF_CAT_PROJECT");
    // The full-screen row is the only one in this group that takes Enter without a modifier.
    addRows(page, {{KEYID_FULLSCREEN, {ENTER}, false},
                   {KEYID_HELP, {}, false},
                   {KEYID_NEW_TEXT, {}, false},
                   {KEYID_NEW_GROUP, {}, false},
                   {KEYID_SAVE, {}, false},
                   {KEYID_SAVE_AS, {}, false},
                   {KEYID_LOAD, {}, false}});

    page->addSubCategory(-1, "TRANSCRIPTION");
    // Without a grabber for the whole desktop (Wayland) the switch would switch nothing.
    if (hotkeys->supportsGlobalHotkeys())
        page->addCheckBox(-1, "GLOBAL_HOTKEYS_FOR_PLAYER_ACTIVE", PREFID_MEDIA_GLOBAL_HOTKEYS,
                          wxString(), false);
    addRows(page, {{KEYID_PLAY, {}, false},
                   {KEYID_PLAY_PAUSE, {}, false},
                   {KEYID_PLAY_ON_POS, {}, false},
                   {KEYID_STOP, {}, false},
                   {KEYID_REWIND, {}, false},
                   {KEYID_FORWARD, {}, false},
                   {KEYID_TIMESTAMP, {}, false},
                   {KEYID_NEW_MNEMONIC, {}, false},
                   {KEYID_PERSON_1, {}, false},
                   {KEYID_PERSON_2, {}, false},
                   {KEYID_PERSON_3, {}, false},
                   {KEYID_PERSON_4, {}, false},
                   {KEYID_PERSON_5, {}, false},
                   {KEYID_PERSON_6, {}, false},
                   {KEYID_PERSON_7, {}, false},
                   {KEYID_PERSON_8, {}, false},
                   {KEYID_PERSON_9, {}, false},
                   {KEYID_PERSON_10, {}, false}});

    page->addSubCategory(-1, "PREF_TEXT_AND_SEARCH");
    // The two texts name the fixed copy shortcuts as the table shows them now.
    const wxString copy = hotkeys->getLabel(KEYID_COPY);
    // Read once, like the label before it: the option titles below are finished strings and do not
    // change with the table later.
    const wxString copyWithReference = hotkeys->getLabel(KEYID_COPY_WITH_REFERENCE);
    // The text is used as a format with two string arguments, so every translation needs two
    // string placeholders, in the order the options below fill them.
    const wxString copyWith = uiText("PREF_COPY_WITH");
    // Both options use the same text with the labels swapped. If the labels were "Ctrl+C" and
    // "Ctrl+Shift+C", value "0" would name "Ctrl+C" first and value "1" would name "Ctrl+Shift+C"
    // first. The stored value is the string and not the title, so a new language or label leaves
    // the choice intact.
    page->addCombo(-1, "PREF_COPY_TYPE", PREFID_COPY_TYPE,
                   {{wxString::Format(copyWith, copy, copyWithReference), "0"},
                    {wxString::Format(copyWith, copyWithReference, copy), "1"}});
    // Both search directions list Enter, so one can take it alone and the other with Shift.
    addRows(page, {{KEYID_COPY_REFERENCE, {}, false},
                   {KEYID_SELECT_MEMO_OR_QUOTE, {}, false},
                   {KEYID_OPEN_SEARCH, {}, false},
                   {KEYID_SEARCH_PREV, {ENTER}, false},
                   {KEYID_SEARCH_NEXT, {ENTER}, false},
                   {KEYID_REPLACE, {}, false},
                   {KEYID_ZOOM_IN, {}, false},
                   {KEYID_ZOOM_OUT, {}, false},
                   {KEYID_GLOBAL_ZOOM_IN, {}, false},
                   {KEYID_GLOBAL_ZOOM_OUT, {}, false},
                   {KEYID_BOLD, {}, false},
                   {KEYID_ITALIC, {}, false},
                   {KEYID_UNDERLINE, {}, false},
                   {KEYID_STRIKETHROUGH, {}, false},
                   {KEYID_NO_STYLE, {}, false}});

    page->addSubCategory(-1, "MEMOS");
    addRows(page, {{KEYID_MEMO, {}, false}, {KEYID_SHOW_HIDE_MEMOS, {}, false}});

    // The heading is marked like its three rows; otherwise it would stand without rows outside the
    // analysis.
    page->addToAnalysisOnly(page->addSubCategory(-1, "ANALYSIS"));
    addRows(page, {{KEYID_CODE_WITH_LAST_CODE, {}, true},
                   {KEYID_NEW_CODE, {}, true},
                   {KEYID_SHOW_HIDE_CODINGS, {}, true}});

    // The views' heading and the two side-bar rows show in transcription too.
    page->addSubCategory(-1, "VIEWS");
    addRows(page, {{KEYID_VIEW_TEXT, {}, true},
                   {KEYID_VIEW_SELECTION, {}, true},
                   {KEYID_VIEW_AI_DIALOG, {}, true},
                   {KEYID_VIEW_SUMMARY, {}, true},
                   {KEYID_VIEW_TABLE, {}, true},
                   {KEYID_VIEW_SEARCH, {}, true},
                   {KEYID_VIEW_FORWARD, {}, true},
                   {KEYID_VIEW_BACKWARD, {}, true},
                   {KEYID_SHOW_HIDE_TEXTMANAGER, {}, false},
                   {KEYID_SHOW_HIDE_CODEMANAGER, {}, false}});
    return page;
}

// A null `prefs` is passed on as it is; the base class deals with it.
HotkeyPreferencePanel::HotkeyPreferencePanel(wxWindow* parent, PreferenceManager* prefs)
    : PreferencePanel(parent, prefs) {}
