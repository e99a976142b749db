/*
 * Names the program's hotkeys, foot-pedal actions and UI languages as compile-time constants and
 * gathers the hotkeys and the languages into two tables that can be looped over. A hotkey starts
 * as an id, a default key string and usually a label key, and these become one row of
 * HOTKEY_DEFINITIONS. Second and third key combinations for an action have an id and default of
 * their own but borrow the first one's label in their row. The constants and the rows are tied
 * together by hand, so a new hotkey needs both: constants without a row compile but never reach
 * the table or HOTKEY_COUNT. The pedal actions have no table.
 */
#pragma once

#include <cstddef>

// Keyboard and language vocabulary: for every hotkey its id, its default key and the UI text key
// of its label; the actions a foot-pedal button can be given; the ids and display names of the
// UI languages.
//
// Hotkey ids and key strings are the keys and values of the hotkey file; FS_FUNCTION_ and LANGID_
// texts are values in the preference file. They are stored formats: never change one.
//
// Key string: "CTRL+", "SHIFT+" and "ALT+", each optional and always in this order, followed by
// the toolkit key code in decimal (letters and digits by their upper-case character code, 340 to
// 351 the function keys 1 to 12, ...). The empty text means no key.
//
// All texts are ASCII char arrays except the language display names (wide, see below);
// constexpr, so usable from any static initialiser whatever the order of translation units.

// Ctrl+B
inline constexpr char KEYID_BOLD[] = "BOLD_KEY";
// 66 is the code of upper-case B. The string holds no spaces, and the number is what follows the
// last plus sign, so CTRL+66 splits into one modifier and the code 66.
inline constexpr char DEFAULTKEY_BOLD[] = "CTRL+66";
// A key for looking up the label, not text to show. Its wording can differ from the id's, as here,
// where the id is BOLD_KEY, so neither can be derived from the other.
inline constexpr char I18N_BOLD[] = "HOTKEYLABEL_BOLD";

// Ctrl+Q
inline constexpr char KEYID_CODE_WITH_LAST_CODE[] = "CODE_WITH_LASTCODE_KEY";
inline constexpr char DEFAULTKEY_CODE_WITH_LAST_CODE[] = "CTRL+81";
inline constexpr char I18N_CODE_WITH_LAST_CODE[] = "HOTKEYLABEL_CODE_WITH_LASTCODE";

// Ctrl+Shift+C
inline constexpr char KEYID_COPY[] = "KEY_COPY";
// 67 is C, and three copy hotkeys share it: CTRL+SHIFT+67 here, ALT+67 for KEYID_COPY_REFERENCE
// and CTRL+67 for KEYID_COPY_WITH_REFERENCE. Only the modifiers tell them apart, so dropping SHIFT
// here would give two hotkeys the same default.
inline constexpr char DEFAULTKEY_COPY[] = "CTRL+SHIFT+67";
inline constexpr char I18N_COPY[] = "HOTKEYLABEL_COPY";

// Ctrl+Shift+Insert
inline constexpr char KEYID_COPY2[] = "KEY_COPY2";
// 322 is the toolkit's code for Insert. This alternate has no label constant; its table row reuses
// I18N_COPY, so two rows carry the same label and a label can't serve as a unique key for a
// hotkey.
inline constexpr char DEFAULTKEY_COPY2[] = "CTRL+SHIFT+322";

// Alt+C
inline constexpr char KEYID_COPY_REFERENCE[] = "KEY_COPY_REFERENCE";
inline constexpr char DEFAULTKEY_COPY_REFERENCE[] = "ALT+67";
inline constexpr char I18N_COPY_REFERENCE[] = "HOTKEYLABEL_COPY_REFERENCE";

// Ctrl+C
inline constexpr char KEYID_COPY_WITH_REFERENCE[] = "KEY_COPY_WITH_REFERENCE";
// Plain Ctrl+C belongs to the copy that includes the reference; the copy without it is the one
// that needs Shift as well. Keep this in mind before swapping the two defaults.
inline constexpr char DEFAULTKEY_COPY_WITH_REFERENCE[] = "CTRL+67";
inline constexpr char I18N_COPY_WITH_REFERENCE[] = "HOTKEYLABEL_COPY_WITH_REFERENCE";

// Ctrl+Insert
inline constexpr char KEYID_COPY_WITH_REFERENCE2[] = "KEY_COPY_WITH_REFERENCE2";
inline constexpr char DEFAULTKEY_COPY_WITH_REFERENCE2[] = "CTRL+322";

// Ctrl+X
inline constexpr char KEYID_CUT[] = "CUT_KEY";
inline constexpr char DEFAULTKEY_CUT[] = "CTRL+88";
inline constexpr char I18N_CUT[] = "HOTKEYLABEL_CUT";

// Shift+Delete
inline constexpr char KEYID_CUT2[] = "CUT_KEY2";
// 127 is the Delete key. With SHIFT it cuts, while CTRL+127 is the default of
// KEYID_DELETE_WORD_FORWARD, so the modifier decides between two quite different edits.
inline constexpr char DEFAULTKEY_CUT2[] = "SHIFT+127";

// Ctrl+Back space
inline constexpr char KEYID_DELETE_WORD_BACKWARD[] = "DELETE_WORD_BACKWARD_KEY";
// 8 is the Back space code. It serves four defaults: CTRL+8 here, ALT+8 for KEYID_UNDO2,
// SHIFT+ALT+8 for KEYID_REDO3, and no others without a modifier.
inline constexpr char DEFAULTKEY_DELETE_WORD_BACKWARD[] = "CTRL+8";
inline constexpr char I18N_DELETE_WORD_BACKWARD[] = "HOTKEYLABEL_DELETE_WORD_BACKWARD";

// Ctrl+Delete
inline constexpr char KEYID_DELETE_WORD_FORWARD[] = "DELETE_WORD_FORWARD_KEY";
inline constexpr char DEFAULTKEY_DELETE_WORD_FORWARD[] = "CTRL+127";
inline constexpr char I18N_DELETE_WORD_FORWARD[] = "HOTKEYLABEL_DELETE_WORD_FORWARD";

// function key 5
inline constexpr char KEYID_FORWARD[] = "FORWARD_HOTKEY";
// Function key n has the code 339 + n, so key 5 gives 344. No modifier is written, which makes the
// bare number a complete key string; code that splits at plus signs has to accept a string without
// any.
inline constexpr char DEFAULTKEY_FORWARD[] = "344";
inline constexpr char I18N_FORWARD[] = "HOTKEYLABEL_FORWARD";

// Alt+Enter
inline constexpr char KEYID_FULLSCREEN[] = "FULLSCREEN_KEY";
// 13 is Enter. The same code is used bare for KEYID_SEARCH_NEXT and with SHIFT for
// KEYID_SEARCH_PREV.
inline constexpr char DEFAULTKEY_FULLSCREEN[] = "ALT+13";
inline constexpr char I18N_FULLSCREEN[] = "HOTKEYLABEL_FULLSCREEN";

// function key 1
inline constexpr char KEYID_HELP[] = "HELP_KEY";
inline constexpr char DEFAULTKEY_HELP[] = "340";
inline constexpr char I18N_HELP[] = "HOTKEYLABEL_HELP";

// Ctrl+I
inline constexpr char KEYID_ITALIC[] = "ITALIC_KEY";
inline constexpr char DEFAULTKEY_ITALIC[] = "CTRL+73";
inline constexpr char I18N_ITALIC[] = "HOTKEYLABEL_ITALIC";

// Ctrl+O
inline constexpr char KEYID_LOAD[] = "LOAD_KEY";
inline constexpr char DEFAULTKEY_LOAD[] = "CTRL+79";
inline constexpr char I18N_LOAD[] = "HOTKEYLABEL_LOAD";

// Ctrl+F
inline constexpr char KEYID_OPEN_SEARCH[] = "OPEN_SEARCH_KEY";
inline constexpr char DEFAULTKEY_OPEN_SEARCH[] = "CTRL+70";
inline constexpr char I18N_OPEN_SEARCH[] = "HOTKEYLABEL_OPEN_SEARCH";

// Ctrl+M
inline constexpr char KEYID_MEMO[] = "MEMO_KEY";
// 77 is the letter M. In ASCII, Ctrl+M is also the control character 13, the code of Enter, so the
// letter has to be stored as 77 to stay distinct from a key string that means Enter.
inline constexpr char DEFAULTKEY_MEMO[] = "CTRL+77";
inline constexpr char I18N_MEMO[] = "HOTKEYLABEL_MEMO";

// Ctrl+N
inline constexpr char KEYID_NEW_CODE[] = "NEW_CODE_KEY";
inline constexpr char DEFAULTKEY_NEW_CODE[] = "CTRL+78";
// The label key speaks of CODE_WITH_NEWCODE although the id is NEW_CODE_KEY. It is a near twin of
// HOTKEYLABEL_CODE_WITH_LASTCODE, the label of another hotkey, so take care not to mix them up.
inline constexpr char I18N_NEW_CODE[] = "HOTKEYLABEL_CODE_WITH_NEWCODE";

// Ctrl+G
inline constexpr char KEYID_NEW_GROUP[] = "NEW_GROUP_KEY";
inline constexpr char DEFAULTKEY_NEW_GROUP[] = "CTRL+71";
// Has no HOTKEYLABEL_ prefix, and neither do the labels for the new mnemonic, new text, replace
// and view hotkeys. Code must not pick out hotkey labels by that prefix.
inline constexpr char I18N_NEW_GROUP[] = "UNNAMED_GROUP";

// Ctrl+K
inline constexpr char KEYID_NEW_MNEMONIC[] = "NEW_MNEMONIC_KEY";
inline constexpr char DEFAULTKEY_NEW_MNEMONIC[] = "CTRL+75";
inline constexpr char I18N_NEW_MNEMONIC[] = "MNEMONIC_NEW";

// Ctrl+T
inline constexpr char KEYID_NEW_TEXT[] = "KEY_NEW_TEXT";
inline constexpr char DEFAULTKEY_NEW_TEXT[] = "CTRL+84";
inline constexpr char I18N_NEW_TEXT[] = "NEW_TEXT";

// Ctrl+Space
inline constexpr char KEYID_NO_STYLE[] = "NO_STYLE_KEY";
// The space bar is written as its code 32, so the key string itself contains no blank and trimming
// white space can't damage it.
inline constexpr char DEFAULTKEY_NO_STYLE[] = "CTRL+32";
inline constexpr char I18N_NO_STYLE[] = "HOTKEYLABEL_NO_STYLE";

// Ctrl+V
inline constexpr char KEYID_PASTE[] = "PASTE_KEY";
inline constexpr char DEFAULTKEY_PASTE[] = "CTRL+86";
inline constexpr char I18N_PASTE[] = "HOTKEYLABEL_PASTE";

// Shift+Insert
inline constexpr char KEYID_PASTE2[] = "KEY_PASTE2";
inline constexpr char DEFAULTKEY_PASTE2[] = "SHIFT+322";

// Alt+1
inline constexpr char KEYID_PERSON_1[] = "PERSON_1";
// The digits 1 to 9 have the codes 49 to 57, so person n up to 9 gets 48 + n: person 1 is 49 and
// person 9 is 57. These are the character codes of the digits; the toolkit gives the digits of the
// numeric keypad separate codes.
inline constexpr char DEFAULTKEY_PERSON_1[] = "ALT+49";
// The label key ends in PERSON1 with no underscore, while the id is PERSON_1. Both spellings run
// through all ten persons, so building one from the other needs that difference handled.
inline constexpr char I18N_PERSON_1[] = "HOTKEYLABEL_PERSON1";

// Alt+2
inline constexpr char KEYID_PERSON_2[] = "PERSON_2";
inline constexpr char DEFAULTKEY_PERSON_2[] = "ALT+50";
inline constexpr char I18N_PERSON_2[] = "HOTKEYLABEL_PERSON2";

// Alt+3
inline constexpr char KEYID_PERSON_3[] = "PERSON_3";
inline constexpr char DEFAULTKEY_PERSON_3[] = "ALT+51";
inline constexpr char I18N_PERSON_3[] = "HOTKEYLABEL_PERSON3";

// Alt+4
inline constexpr char KEYID_PERSON_4[] = "PERSON_4";
inline constexpr char DEFAULTKEY_PERSON_4[] = "ALT+52";
inline constexpr char I18N_PERSON_4[] = "HOTKEYLABEL_PERSON4";

// Alt+5
inline constexpr char KEYID_PERSON_5[] = "PERSON_5";
inline constexpr char DEFAULTKEY_PERSON_5[] = "ALT+53";
inline constexpr char I18N_PERSON_5[] = "HOTKEYLABEL_PERSON5";

// Alt+6
inline constexpr char KEYID_PERSON_6[] = "PERSON_6";
inline constexpr char DEFAULTKEY_PERSON_6[] = "ALT+54";
inline constexpr char I18N_PERSON_6[] = "HOTKEYLABEL_PERSON6";

// Alt+7
inline constexpr char KEYID_PERSON_7[] = "PERSON_7";
inline constexpr char DEFAULTKEY_PERSON_7[] = "ALT+55";
inline constexpr char I18N_PERSON_7[] = "HOTKEYLABEL_PERSON7";

// Alt+8
inline constexpr char KEYID_PERSON_8[] = "PERSON_8";
inline constexpr char DEFAULTKEY_PERSON_8[] = "ALT+56";
inline constexpr char I18N_PERSON_8[] = "HOTKEYLABEL_PERSON8";

// Alt+9
inline constexpr char KEYID_PERSON_9[] = "PERSON_9";
inline constexpr char DEFAULTKEY_PERSON_9[] = "ALT+57";
inline constexpr char I18N_PERSON_9[] = "HOTKEYLABEL_PERSON9";

// Alt+0
inline constexpr char KEYID_PERSON_10[] = "PERSON_10";
// The tenth person breaks the 48 + n pattern, which would give 58, the code of a colon. It takes
// the digit 0 instead, which is 48.
inline constexpr char DEFAULTKEY_PERSON_10[] = "ALT+48";
inline constexpr char I18N_PERSON_10[] = "HOTKEYLABEL_PERSON10";

// function key 9
inline constexpr char KEYID_PLAY[] = "PLAY_HOTKEY";
// Function key 9, since 339 + 9 is 348. The bare codes 340 to 348 are all in use as defaults,
// which leaves 349 to 351, function keys 10 to 12, without a default here.
inline constexpr char DEFAULTKEY_PLAY[] = "348";
inline constexpr char I18N_PLAY[] = "HOTKEYLABEL_PLAY";

// function key 6
inline constexpr char KEYID_PLAY_ON_POS[] = "PLAY_HOTKEY_ON_POS";
inline constexpr char DEFAULTKEY_PLAY_ON_POS[] = "345";
inline constexpr char I18N_PLAY_ON_POS[] = "HOTKEYLABEL_PLAY_ON_POS";

// function key 4
inline constexpr char KEYID_PLAY_PAUSE[] = "PLAYPAUSE_HOTKEY";
inline constexpr char DEFAULTKEY_PLAY_PAUSE[] = "343";
inline constexpr char I18N_PLAY_PAUSE[] = "HOTKEYLABEL_PLAY_PAUSE";

// Ctrl+1
inline constexpr char KEYID_PLAY_STATIC[] = "PLAY_HOTKEY_STATIC";
// 49 is the digit 1, as in ALT+49 for KEYID_PERSON_1; CTRL against ALT keeps them apart. There is
// no label constant, and the table row shows this hotkey under I18N_PLAY.
inline constexpr char DEFAULTKEY_PLAY_STATIC[] = "CTRL+49";

// Ctrl+2
inline constexpr char KEYID_PLAY_PAUSE_STATIC[] = "PLAYPAUSE_HOTKEY_STATIC";
// Labelled with I18N_PLAY_PAUSE in its row, so it appears under the same text as the function key
// 4 hotkey. The id is what distinguishes the two.
inline constexpr char DEFAULTKEY_PLAY_PAUSE_STATIC[] = "CTRL+50";

// Alt+Left
inline constexpr char KEYID_RATE_MINUS[] = "RATE_MINUS_KEY";
// The arrow keys have the toolkit codes 314 left, 315 up, 316 right and 317 down. Left and right
// change the rate, and up and down change the volume, each with ALT.
inline constexpr char DEFAULTKEY_RATE_MINUS[] = "ALT+314";
inline constexpr char I18N_RATE_MINUS[] = "HOTKEYLABEL_RATE_MINUS";

// Alt+Right
inline constexpr char KEYID_RATE_PLUS[] = "RATE_PLUS_KEY";
inline constexpr char DEFAULTKEY_RATE_PLUS[] = "ALT+316";
inline constexpr char I18N_RATE_PLUS[] = "HOTKEYLABEL_RATE_PLUS";

// Ctrl+Y
inline constexpr char KEYID_REDO[] = "REDO_KEY";
inline constexpr char DEFAULTKEY_REDO[] = "CTRL+89";
inline constexpr char I18N_REDO[] = "HOTKEYLABEL_REDO";

// Ctrl+Shift+Z
inline constexpr char KEYID_REDO2[] = "REDO_KEY2";
// 90 is Z whether or not Shift is held, because letters are stored by their upper-case code. Shift
// therefore has to be spelled out: without it the string would be CTRL+90, the default of
// KEYID_UNDO.
inline constexpr char DEFAULTKEY_REDO2[] = "CTRL+SHIFT+90";

// Shift+Alt+Back space
inline constexpr char KEYID_REDO3[] = "REDO_KEY3";
// SHIFT stands before ALT as the fixed modifier order demands. ALT+SHIFT+8 would name the same
// keys but be a different text, so a comparison of key strings would not match it.
inline constexpr char DEFAULTKEY_REDO3[] = "SHIFT+ALT+8";

// Ctrl+R
inline constexpr char KEYID_REPLACE[] = "REPLACE_KEY";
inline constexpr char DEFAULTKEY_REPLACE[] = "CTRL+82";
inline constexpr char I18N_REPLACE[] = "REPLACE";

// function key 3
inline constexpr char KEYID_REWIND[] = "REWIND_HOTKEY";
inline constexpr char DEFAULTKEY_REWIND[] = "342";
inline constexpr char I18N_REWIND[] = "HOTKEYLABEL_REWIND";

// Ctrl+S
inline constexpr char KEYID_SAVE[] = "SAVE_KEY";
inline constexpr char DEFAULTKEY_SAVE[] = "CTRL+83";
inline constexpr char I18N_SAVE[] = "HOTKEYLABEL_SAVE";

// Ctrl+Shift+S
inline constexpr char KEYID_SAVE_AS[] = "SAVEAS_KEY";
inline constexpr char DEFAULTKEY_SAVE_AS[] = "CTRL+SHIFT+83";
// The constant is spelled SAVEAS, without the underscore that KEYID_SAVE_AS and DEFAULTKEY_SAVE_AS
// have. A macro that pasted one common suffix onto the three prefixes would not find it.
inline constexpr char I18N_SAVEAS[] = "HOTKEYLABEL_SAVEAS";

// Enter
inline constexpr char KEYID_SEARCH_NEXT[] = "SEARCH_NEXT_KEY";
// Enter with no modifier at all; adding SHIFT to the same code 13 reverses the search direction in
// KEYID_SEARCH_PREV.
inline constexpr char DEFAULTKEY_SEARCH_NEXT[] = "13";
inline constexpr char I18N_SEARCH_NEXT[] = "HOTKEYLABEL_SEARCH_NEXT";

// Shift+Enter
inline constexpr char KEYID_SEARCH_PREV[] = "SEARCH_PREV_KEY";
inline constexpr char DEFAULTKEY_SEARCH_PREV[] = "SHIFT+13";
inline constexpr char I18N_SEARCH_PREV[] = "HOTKEYLABEL_SEARCH_PREV";

// Ctrl+A
inline constexpr char KEYID_SELECT_ALL[] = "SELECT_ALL_KEY";
inline constexpr char DEFAULTKEY_SELECT_ALL[] = "CTRL+65";
inline constexpr char I18N_SELECT_ALL[] = "HOTKEYLABEL_SELECT_ALL";

// Ctrl+Shift+A
inline constexpr char KEYID_SELECT_MEMO_OR_QUOTE[] = "SELECT_MEMO_OR_QUOTE_KEY";
inline constexpr char DEFAULTKEY_SELECT_MEMO_OR_QUOTE[] = "CTRL+SHIFT+65";
inline constexpr char I18N_SELECT_MEMO_OR_QUOTE[] = "HOTKEYLABEL_SELECT_MEMO_OR_QUOTE";

// Ctrl+Shift+M
inline constexpr char KEYID_SHOW_HIDE_MEMOS[] = "SHOW_HIDE_MEMOS_KEY";
inline constexpr char DEFAULTKEY_SHOW_HIDE_MEMOS[] = "CTRL+SHIFT+77";
inline constexpr char I18N_SHOW_HIDE_MEMOS[] = "HOTKEYLABEL_SHOW_HIDE_MEMOS";

// Ctrl+Alt+U
inline constexpr char KEYID_SHOW_HIDE_CODINGS[] = "SHOW_HIDE_CODINGS_KEY";
// SHIFT is left out and the order still holds, with CTRL before ALT. 85 is U, which CTRL+85 uses
// for underline.
inline constexpr char DEFAULTKEY_SHOW_HIDE_CODINGS[] = "CTRL+ALT+85";
inline constexpr char I18N_SHOW_HIDE_CODINGS[] = "HOTKEYLABEL_SHOW_HIDE_CODINGS";

// Ctrl+.
inline constexpr char KEYID_SHOW_HIDE_CODEMANAGER[] = "KEY_SHOW_HIDE_CODEMANAGER";
// 46 is the character code of the full stop, and 44 in the text manager's default is the comma.
// Punctuation is stored by number just like letters.
inline constexpr char DEFAULTKEY_SHOW_HIDE_CODEMANAGER[] = "CTRL+46";
inline constexpr char I18N_SHOW_HIDE_CODEMANAGER[] = "HOTKEYLABEL_SHOW_HIDE_CODEMANAGER";

// Ctrl+,
inline constexpr char KEYID_SHOW_HIDE_TEXTMANAGER[] = "KEY_SHOW_HIDE_TEXTMANAGER";
inline constexpr char DEFAULTKEY_SHOW_HIDE_TEXTMANAGER[] = "CTRL+44";
inline constexpr char I18N_SHOW_HIDE_TEXTMANAGER[] = "HOTKEYLABEL_SHOW_HIDE_TEXTMANAGER";

// function key 2
inline constexpr char KEYID_STOP[] = "STOP_HOTKEY";
// Function keys 2 to 9 form one block of playback and timestamp keys, 341 to 348. This one is key
// 2, as 339 + 2 is 341.
inline constexpr char DEFAULTKEY_STOP[] = "341";
inline constexpr char I18N_STOP[] = "HOTKEYLABEL_STOP";

// function key 8
inline constexpr char KEYID_TIMESTAMP[] = "TIMESTAMP_HOTKEY";
inline constexpr char DEFAULTKEY_TIMESTAMP[] = "347";
inline constexpr char I18N_TIMESTAMP[] = "HOTKEYLABEL_TIMESTAMP";

// function key 7
inline constexpr char KEYID_TIMESTAMP_AREA[] = "TIMESTAMP_AREA_HOTKEY";
inline constexpr char DEFAULTKEY_TIMESTAMP_AREA[] = "346";
inline constexpr char I18N_TIMESTAMP_AREA[] = "HOTKEYLABEL_TIMESTAMP_AREA";

// Ctrl+U
inline constexpr char KEYID_UNDERLINE[] = "UNDERLINE_KEY";
inline constexpr char DEFAULTKEY_UNDERLINE[] = "CTRL+85";
inline constexpr char I18N_UNDERLINE[] = "HOTKEYLABEL_UNDERLINE";

// Ctrl+D
inline constexpr char KEYID_STRIKETHROUGH[] = "STRIKETHROUGH_KEY";
inline constexpr char DEFAULTKEY_STRIKETHROUGH[] = "CTRL+68";
inline constexpr char I18N_STRIKETHROUGH[] = "HOTKEYLABEL_STRIKETHROUGH";

// Ctrl+Z
inline constexpr char KEYID_UNDO[] = "UNDO_KEY";
inline constexpr char DEFAULTKEY_UNDO[] = "CTRL+90";
inline constexpr char I18N_UNDO[] = "HOTKEYLABEL_UNDO";

// Alt+Back space
inline constexpr char KEYID_UNDO2[] = "KEY_UNDO2";
// Adding SHIFT to this combination gives SHIFT+ALT+8, the default of KEYID_REDO3, so undo and redo
// differ here by a single modifier.
inline constexpr char DEFAULTKEY_UNDO2[] = "ALT+8";

// Ctrl+function key 1
inline constexpr char KEYID_VIEW_TEXT[] = "KEY_VIEW_TEXT";
// Ctrl with function keys 1 to 6, codes 340 to 345, selects the views. The same codes without CTRL
// are the defaults for help and playback, so a match on the number alone would confuse the two
// groups.
inline constexpr char DEFAULTKEY_VIEW_TEXT[] = "CTRL+340";
inline constexpr char I18N_VIEW_TEXT[] = "EDITOR_MODE_LABEL_01";

// Ctrl+function key 2
inline constexpr char KEYID_VIEW_SELECTION[] = "KEY_VIEW_SELECTION";
inline constexpr char DEFAULTKEY_VIEW_SELECTION[] = "CTRL+341";
inline constexpr char I18N_VIEW_SELECTION[] = "EDITOR_MODE_LABEL_02";

// Ctrl+function key 3
inline constexpr char KEYID_VIEW_AI_DIALOG[] = "KEY_VIEW_AI_DIALOG";
inline constexpr char DEFAULTKEY_VIEW_AI_DIALOG[] = "CTRL+342";
// The label numbers don't follow the function keys: keys 1 to 6 lead to labels 01, 02, 08, 05, 07
// and 03. Look the label up in the table row instead of computing it from the key.
inline constexpr char I18N_VIEW_AI_DIALOG[] = "EDITOR_MODE_LABEL_08";

// Ctrl+function key 4
inline constexpr char KEYID_VIEW_SUMMARY[] = "KEY_VIEW_SUMMARY";
inline constexpr char DEFAULTKEY_VIEW_SUMMARY[] = "CTRL+343";
inline constexpr char I18N_VIEW_SUMMARY[] = "EDITOR_MODE_LABEL_05";

// Ctrl+function key 5
inline constexpr char KEYID_VIEW_TABLE[] = "KEY_VIEW_DISTRIBUTION";
// The constants say TABLE but the stored id reads KEY_VIEW_DISTRIBUTION. Bringing the text into
// line with the constant's name would orphan the entry in existing hotkey files.
inline constexpr char DEFAULTKEY_VIEW_TABLE[] = "CTRL+344";
inline constexpr char I18N_VIEW_TABLE[] = "EDITOR_MODE_LABEL_07";

// Ctrl+function key 6
inline constexpr char KEYID_VIEW_SEARCH[] = "KEY_VIEW_SEARCH";
inline constexpr char DEFAULTKEY_VIEW_SEARCH[] = "CTRL+345";
inline constexpr char I18N_VIEW_SEARCH[] = "EDITOR_MODE_LABEL_03";

// Ctrl+Tab
inline constexpr char KEYID_VIEW_FORWARD[] = "KEY_VIEW_FORWARD";
inline constexpr char DEFAULTKEY_VIEW_FORWARD[] = "CTRL+9";
inline constexpr char I18N_VIEW_FORWARD[] = "VIEW_NEXT";

// Ctrl+Shift+Tab
inline constexpr char KEYID_VIEW_BACKWARD[] = "KEY_VIEW_BACKWARD";
inline constexpr char DEFAULTKEY_VIEW_BACKWARD[] = "CTRL+SHIFT+9";
inline constexpr char I18N_VIEW_BACKWARD[] = "VIEW_PREV";

// Alt+Down
inline constexpr char KEYID_VOLUME_MINUS[] = "VOLUME_MINUS_KEY";
// 317 is the down arrow and 315, in the louder counterpart, the up arrow.
inline constexpr char DEFAULTKEY_VOLUME_MINUS[] = "ALT+317";
inline constexpr char I18N_VOLUME_MINUS[] = "HOTKEYLABEL_VOLUME_MINUS";

// Alt+Up
inline constexpr char KEYID_VOLUME_PLUS[] = "VOLUME_PLUS_KEY";
inline constexpr char DEFAULTKEY_VOLUME_PLUS[] = "ALT+315";
inline constexpr char I18N_VOLUME_PLUS[] = "HOTKEYLABEL_VOLUME_PLUS";

// Ctrl+Shift++
inline constexpr char KEYID_ZOOM_IN[] = "ZOOM_IN_KEY";
// The plus key is written as its code 43, so a plus sign in a key string is always a separator.
// Splitting CTRL+SHIFT+43 at the plus signs gives exactly CTRL, SHIFT and 43.
inline constexpr char DEFAULTKEY_ZOOM_IN[] = "CTRL+SHIFT+43";
inline constexpr char I18N_ZOOM_IN[] = "HOTKEYLABEL_ZOOM_IN";

// Ctrl+Shift+-
inline constexpr char KEYID_ZOOM_OUT[] = "ZOOM_OUT_KEY";
inline constexpr char DEFAULTKEY_ZOOM_OUT[] = "CTRL+SHIFT+45";
inline constexpr char I18N_ZOOM_OUT[] = "HOTKEYLABEL_ZOOM_OUT";

// Ctrl++
inline constexpr char KEYID_GLOBAL_ZOOM_IN[] = "GLOBAL_ZOOM_IN_KEY";
// Same code 43 as KEYID_ZOOM_IN but without SHIFT. SHIFT alone separates each of the two zoom
// hotkeys from its global counterpart, also for minus, code 45.
inline constexpr char DEFAULTKEY_GLOBAL_ZOOM_IN[] = "CTRL+43";
inline constexpr char I18N_GLOBAL_ZOOM_IN[] = "HOTKEYLABEL_GLOBAL_ZOOM_IN";

// Ctrl+-
inline constexpr char KEYID_GLOBAL_ZOOM_OUT[] = "GLOBAL_ZOOM_OUT_KEY";
inline constexpr char DEFAULTKEY_GLOBAL_ZOOM_OUT[] = "CTRL+45";
inline constexpr char I18N_GLOBAL_ZOOM_OUT[] = "HOTKEYLABEL_GLOBAL_ZOOM_OUT";

/// One hotkey of the program: its id (key of the hotkey file and table), its default key string
/// and the UI text key of its label.
struct HotkeyDefinition {
    // Points at one of the KEYID_ arrays, which live for the whole run, so a row owns nothing and
    // nothing is freed. Compare ids by their text: == on two const char pointers compares
    // addresses. The rows have different ids, which lets the id act as the key.
    const char* id;
    // Only the default, as the table is constant and can't hold a user's choice. No two rows have
    // the same default text, a property to check when adding or changing one.
    const char* defaultKey;
    // Rows are filled by position and all three fields have the same type, so swapped values in a
    // row compile without complaint. Alternates such as KEYID_REDO2 and KEYID_REDO3 point at the
    // label of the first hotkey, here I18N_REDO.
    const char* label;
};

/// Every hotkey in header order; the hotkey table is built from this list.
inline constexpr HotkeyDefinition HOTKEY_DEFINITIONS[] = {
    {KEYID_BOLD, DEFAULTKEY_BOLD, I18N_BOLD},
    {KEYID_CODE_WITH_LAST_CODE, DEFAULTKEY_CODE_WITH_LAST_CODE, I18N_CODE_WITH_LAST_CODE},
    {KEYID_COPY, DEFAULTKEY_COPY, I18N_COPY},
    {KEYID_COPY2, DEFAULTKEY_COPY2, I18N_COPY},
    {KEYID_COPY_REFERENCE, DEFAULTKEY_COPY_REFERENCE, I18N_COPY_REFERENCE},
    {KEYID_COPY_WITH_REFERENCE, DEFAULTKEY_COPY_WITH_REFERENCE, I18N_COPY_WITH_REFERENCE},
    {KEYID_COPY_WITH_REFERENCE2, DEFAULTKEY_COPY_WITH_REFERENCE2, I18N_COPY_WITH_REFERENCE},
    {KEYID_CUT, DEFAULTKEY_CUT, I18N_CUT},
    {KEYID_CUT2, DEFAULTKEY_CUT2, I18N_CUT},
    {KEYID_DELETE_WORD_BACKWARD, DEFAULTKEY_DELETE_WORD_BACKWARD, I18N_DELETE_WORD_BACKWARD},
    {KEYID_DELETE_WORD_FORWARD, DEFAULTKEY_DELETE_WORD_FORWARD, I18N_DELETE_WORD_FORWARD},
    {KEYID_FORWARD, DEFAULTKEY_FORWARD, I18N_FORWARD},
    {KEYID_FULLSCREEN, DEFAULTKEY_FULLSCREEN, I18N_FULLSCREEN},
    {KEYID_HELP, DEFAULTKEY_HELP, I18N_HELP},
    {KEYID_ITALIC, DEFAULTKEY_ITALIC, I18N_ITALIC},
    {KEYID_LOAD, DEFAULTKEY_LOAD, I18N_LOAD},
    {KEYID_OPEN_SEARCH, DEFAULTKEY_OPEN_SEARCH, I18N_OPEN_SEARCH},
    {KEYID_MEMO, DEFAULTKEY_MEMO, I18N_MEMO},
    {KEYID_NEW_CODE, DEFAULTKEY_NEW_CODE, I18N_NEW_CODE},
    {KEYID_NEW_GROUP, DEFAULTKEY_NEW_GROUP, I18N_NEW_GROUP},
    {KEYID_NEW_MNEMONIC, DEFAULTKEY_NEW_MNEMONIC, I18N_NEW_MNEMONIC},
    {KEYID_NEW_TEXT, DEFAULTKEY_NEW_TEXT, I18N_NEW_TEXT},
    {KEYID_NO_STYLE, DEFAULTKEY_NO_STYLE, I18N_NO_STYLE},
    {KEYID_PASTE, DEFAULTKEY_PASTE, I18N_PASTE},
    {KEYID_PASTE2, DEFAULTKEY_PASTE2, I18N_PASTE},
    {KEYID_PERSON_1, DEFAULTKEY_PERSON_1, I18N_PERSON_1},
    {KEYID_PERSON_2, DEFAULTKEY_PERSON_2, I18N_PERSON_2},
    {KEYID_PERSON_3, DEFAULTKEY_PERSON_3, I18N_PERSON_3},
    {KEYID_PERSON_4, DEFAULTKEY_PERSON_4, I18N_PERSON_4},
    {KEYID_PERSON_5, DEFAULTKEY_PERSON_5, I18N_PERSON_5},
    {KEYID_PERSON_6, DEFAULTKEY_PERSON_6, I18N_PERSON_6},
    {KEYID_PERSON_7, DEFAULTKEY_PERSON_7, I18N_PERSON_7},
    {KEYID_PERSON_8, DEFAULTKEY_PERSON_8, I18N_PERSON_8},
    {KEYID_PERSON_9, DEFAULTKEY_PERSON_9, I18N_PERSON_9},
    {KEYID_PERSON_10, DEFAULTKEY_PERSON_10, I18N_PERSON_10},
    {KEYID_PLAY, DEFAULTKEY_PLAY, I18N_PLAY},
    {KEYID_PLAY_ON_POS, DEFAULTKEY_PLAY_ON_POS, I18N_PLAY_ON_POS},
    {KEYID_PLAY_PAUSE, DEFAULTKEY_PLAY_PAUSE, I18N_PLAY_PAUSE},
    {KEYID_PLAY_STATIC, DEFAULTKEY_PLAY_STATIC, I18N_PLAY},
    {KEYID_PLAY_PAUSE_STATIC, DEFAULTKEY_PLAY_PAUSE_STATIC, I18N_PLAY_PAUSE},
    {KEYID_RATE_MINUS, DEFAULTKEY_RATE_MINUS, I18N_RATE_MINUS},
    {KEYID_RATE_PLUS, DEFAULTKEY_RATE_PLUS, I18N_RATE_PLUS},
    {KEYID_REDO, DEFAULTKEY_REDO, I18N_REDO},
    {KEYID_REDO2, DEFAULTKEY_REDO2, I18N_REDO},
    {KEYID_REDO3, DEFAULTKEY_REDO3, I18N_REDO},
    {KEYID_REPLACE, DEFAULTKEY_REPLACE, I18N_REPLACE},
    {KEYID_REWIND, DEFAULTKEY_REWIND, I18N_REWIND},
    {KEYID_SAVE, DEFAULTKEY_SAVE, I18N_SAVE},
    {KEYID_SAVE_AS, DEFAULTKEY_SAVE_AS, I18N_SAVEAS},
    {KEYID_SEARCH_NEXT, DEFAULTKEY_SEARCH_NEXT, I18N_SEARCH_NEXT},
    {KEYID_SEARCH_PREV, DEFAULTKEY_SEARCH_PREV, I18N_SEARCH_PREV},
    {KEYID_SELECT_ALL, DEFAULTKEY_SELECT_ALL, I18N_SELECT_ALL},
    {KEYID_SELECT_MEMO_OR_QUOTE, DEFAULTKEY_SELECT_MEMO_OR_QUOTE, I18N_SELECT_MEMO_OR_QUOTE},
    {KEYID_SHOW_HIDE_MEMOS, DEFAULTKEY_SHOW_HIDE_MEMOS, I18N_SHOW_HIDE_MEMOS},
    {KEYID_SHOW_HIDE_CODINGS, DEFAULTKEY_SHOW_HIDE_CODINGS, I18N_SHOW_HIDE_CODINGS},
    {KEYID_SHOW_HIDE_CODEMANAGER, DEFAULTKEY_SHOW_HIDE_CODEMANAGER, I18N_SHOW_HIDE_CODEMANAGER},
    {KEYID_SHOW_HIDE_TEXTMANAGER, DEFAULTKEY_SHOW_HIDE_TEXTMANAGER, I18N_SHOW_HIDE_TEXTMANAGER},
    {KEYID_STOP, DEFAULTKEY_STOP, I18N_STOP},
    {KEYID_TIMESTAMP, DEFAULTKEY_TIMESTAMP, I18N_TIMESTAMP},
    {KEYID_TIMESTAMP_AREA, DEFAULTKEY_TIMESTAMP_AREA, I18N_TIMESTAMP_AREA},
    {KEYID_UNDERLINE, DEFAULTKEY_UNDERLINE, I18N_UNDERLINE},
    {KEYID_STRIKETHROUGH, DEFAULTKEY_STRIKETHROUGH, I18N_STRIKETHROUGH},
    {KEYID_UNDO, DEFAULTKEY_UNDO, I18N_UNDO},
    {KEYID_UNDO2, DEFAULTKEY_UNDO2, I18N_UNDO},
    {KEYID_VIEW_TEXT, DEFAULTKEY_VIEW_TEXT, I18N_VIEW_TEXT},
    {KEYID_VIEW_SELECTION, DEFAULTKEY_VIEW_SELECTION, I18N_VIEW_SELECTION},
    {KEYID_VIEW_AI_DIALOG, DEFAULTKEY_VIEW_AI_DIALOG, I18N_VIEW_AI_DIALOG},
    {KEYID_VIEW_SUMMARY, DEFAULTKEY_VIEW_SUMMARY, I18N_VIEW_SUMMARY},
    {KEYID_VIEW_TABLE, DEFAULTKEY_VIEW_TABLE, I18N_VIEW_TABLE},
    {KEYID_VIEW_SEARCH, DEFAULTKEY_VIEW_SEARCH, I18N_VIEW_SEARCH},
    {KEYID_VIEW_FORWARD, DEFAULTKEY_VIEW_FORWARD, I18N_VIEW_FORWARD},
    {KEYID_VIEW_BACKWARD, DEFAULTKEY_VIEW_BACKWARD, I18N_VIEW_BACKWARD},
    {KEYID_VOLUME_MINUS, DEFAULTKEY_VOLUME_MINUS, I18N_VOLUME_MINUS},
    {KEYID_VOLUME_PLUS, DEFAULTKEY_VOLUME_PLUS, I18N_VOLUME_PLUS},
    {KEYID_ZOOM_IN, DEFAULTKEY_ZOOM_IN, I18N_ZOOM_IN},
    {KEYID_ZOOM_OUT, DEFAULTKEY_ZOOM_OUT, I18N_ZOOM_OUT},
    {KEYID_GLOBAL_ZOOM_IN, DEFAULTKEY_GLOBAL_ZOOM_IN, I18N_GLOBAL_ZOOM_IN},
    {KEYID_GLOBAL_ZOOM_OUT, DEFAULTKEY_GLOBAL_ZOOM_OUT, I18N_GLOBAL_ZOOM_OUT},
};
// Total bytes of the array divided by the bytes of one row, worked out at compile time. With
// 8-byte pointers and no padding a row takes 24 bytes, so the 78 rows take 1872 and 1872 / 24 is
// 78. The count follows the table by itself when a row is added, and it includes the alternates,
// so it is higher than the number of distinct labels.
inline constexpr std::size_t HOTKEY_COUNT = sizeof(HOTKEY_DEFINITIONS) / sizeof(HotkeyDefinition);

// Foot-pedal actions: values of the four foot-pedal button preferences; the text equals the name.
/// While held, playback jumps back by the rewind interval and plays; releasing it pauses.
inline constexpr char FS_FUNCTION_PLAY[] = "FS_FUNCTION_PLAY";
/// Playback stops.
inline constexpr char FS_FUNCTION_STOP[] = "FS_FUNCTION_STOP";
/// Accelerating rewind while held.
inline constexpr char FS_FUNCTION_REWIND[] = "FS_FUNCTION_REWIND";
/// Accelerating fast-forward while held.
inline constexpr char FS_FUNCTION_FORWARD[] = "FS_FUNCTION_FORWARD";
/// The active editor inserts a timestamp.
inline constexpr char FS_FUNCTION_INSERT_TIMESTAMP[] = "FS_FUNCTION_INSERT_TIMESTAMP";

// UI languages, in header order: the two-letter id (value of PREFID_LANGUAGE, selects the UI text
// table) and the language's name in that language, shown as it is in every UI language (not a
// text key). The names are wide literals: wxString takes them exactly, in any locale.
inline constexpr char LANGID_DE[] = "de";
// Pure ASCII, yet wide like the others, because the label field of UiLanguage is a wide pointer
// and a narrow literal would not convert to it.
inline constexpr wchar_t LANGLABEL_DE[] = L"Deutsch";
inline constexpr char LANGID_EN[] = "en";
inline constexpr wchar_t LANGLABEL_EN[] = L"English";
inline constexpr char LANGID_ES[] = "es";
// The accented letter is given as an escape, so the source stays ASCII and the result doesn't
// depend on the encoding the compiler assumes for the file.
inline constexpr wchar_t LANGLABEL_ES[] = L"Espa\u00F1ol";
inline constexpr char LANGID_TR[] = "tr";
inline constexpr wchar_t LANGLABEL_TR[] = L"T\u00FCrk\u00E7e";
inline constexpr char LANGID_FR[] = "fr";
inline constexpr wchar_t LANGLABEL_FR[] = L"Fran\u00E7ais";
inline constexpr char LANGID_PT[] = "pt";
inline constexpr wchar_t LANGLABEL_PT[] = L"Portugu\u00EAs";

/// One UI language: its id and display name.
struct UiLanguage {
    // The stored two-letter id, narrow like the hotkey ids. It identifies the language; the
    // position in UI_LANGUAGES is not alphabetical and changes if the list is reordered, so an
    // index is no substitute for it.
    const char* id;
    // Wide, unlike the label in HotkeyDefinition, and different in meaning too: this is the
    // finished name to show, while that one is a key that still has to be looked up.
    const wchar_t* label;
};

/// The UI languages in header order.
inline constexpr UiLanguage UI_LANGUAGES[] = {{LANGID_DE, LANGLABEL_DE}, {LANGID_EN, LANGLABEL_EN},
                                              {LANGID_ES, LANGLABEL_ES}, {LANGID_TR, LANGLABEL_TR},
                                              {LANGID_FR, LANGLABEL_FR}, {LANGID_PT, LANGLABEL_PT}};
