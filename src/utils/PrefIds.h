#pragma once

// Keys of the user preference store and the option values that some text preferences take.
//
// The texts are written into the preference file, so they are a stored format: never change one.
// A key's text is its name without the prefix, except where noted. Every text here is plain
// ASCII, so building a wxString, std::string or std::string_view from it is exact in any locale.
// constexpr arrays: usable from any static initialiser, whatever the order of translation units.

// Start-up, main window and folders
inline constexpr char PREFID_AUTOSAVE_TIME[] = "AUTOSAVE_TIME";
inline constexpr char PREFID_AUTOSAVE_DIR[] = "AUTOSAVE_DIR";
inline constexpr char PREFID_GLOBAL_MODE[] = "GLOBAL_MODE";
inline constexpr char PREFID_LANGUAGE[] = "LANGUAGE";
inline constexpr char PREFID_LAST_VERSION[] = "LAST_VERSION";
inline constexpr char PREFID_PROXY[] = "PROXY";
inline constexpr char PREFID_UPDATE_DIR[] = "UPDATE_DIR";
inline constexpr char PREFID_WINDOW_HEIGHT[] = "WINDOW_HEIGHT";
inline constexpr char PREFID_WINDOW_MAXIMIZED[] = "WINDOW_MAXIMIZED";
inline constexpr char PREFID_WINDOW_WIDTH[] = "WINDOW_WIDTH";

// Files
inline constexpr char PREFID_LAST_PATH[] = "LAST_PATH";
// The recent-files list appends the slot number 1 to 4.
inline constexpr char PREFID_LAST_PROJECT_PREFIX[] = "LAST_PROJECT_0";
inline constexpr char PREFID_LAST_PROJECT_01[] = "LAST_PROJECT_01";
inline constexpr char PREFID_LAST_PROJECT_02[] = "LAST_PROJECT_02";
inline constexpr char PREFID_LAST_PROJECT_03[] = "LAST_PROJECT_03";
inline constexpr char PREFID_LAST_PROJECT_04[] = "LAST_PROJECT_04";
inline constexpr char PREFID_LAST_PATH_MNEMONICS[] = "LAST_PATH_MNEMONICS";

// Editor and transcription
inline constexpr char PREFID_COPY_TYPE[] = "COPY_TYPE";
inline constexpr char PREFID_COMMENT_AS_MONO[] = "COMMENT_AS_MONO";
inline constexpr char PREFID_EDITOR_GLOBAL_ZOOM_PERCENT[] = "EDITOR_GLOBAL_ZOOM_PERCENT";
inline constexpr char PREFID_PERSON_DETECTION_IMPORT[] = "PERSON_DETECTION_IMPORT";
inline constexpr char PREFID_PERSON_DETECTION_WORDS[] = "PERSON_DETECTION_WORDS";
// Stored with its prefix.
inline constexpr char PREFID_PERSON_DETECTION_ON_COLON[] = "PREFID_PERSON_DETECTION_ON_COLON";
inline constexpr char PREFID_PERSON_ON_ENTER[] = "PERSON_ON_ENTER";
inline constexpr char PREFID_TEXT_AS_MONO[] = "TEXT_AS_MONO";
inline constexpr char PREFID_TEXT_IN_FIXED_WIDTH[] = "FIXED_WIDTH_MODE";
inline constexpr char PREFID_VISIBLE_CODINGS_IN_EDITOR[] = "VISIBLE_CODINGS_IN_EDITOR";
inline constexpr char PREFID_VISIBLE_CODINGS_IN_COMMENTS[] = "VISIBLE_CODINGS_IN_COMMENTS";
inline constexpr char PREFID_TIMESTAMP_ON_ENTER[] = "TIMESTAMP_ON_ENTER";
inline constexpr char PREFID_TIMESTAMP_ON_ENTER_TYPE[] = "TIMESTAMP_ON_ENTER_TYPE";
inline constexpr char PREFID_TIMESTAMP_FORMAT[] = "TIMESTAMP_FORMAT";
inline constexpr char PREFID_CORRECTION_MODE[] = "CORRECTION_MODE";
inline constexpr char PREFID_PLAYPAUSE_MODE[] = "PLAYPAUSE_MODE";
inline constexpr char PREFID_AUTO_PLAYPAUSE_STOPTIME[] = "AUTO_PLAYPAUSE_STOPTIME";
inline constexpr char PREFID_AUTO_PLAYPAUSE_WORDRANGE[] = "AUTO_PLAYPAUSE_WORDRANGE";
// bool: the current mnemonics changed since they were last exported or replaced.
inline constexpr char PREFID_MNEMONICS_DIRTY[] = "CURRENT_MNEMONICS_DIRTY";

// Media and foot pedal
inline constexpr char PREFID_MEDIA_GLOBAL_HOTKEYS[] = "MEDIA_GLOBAL_HOTKEYS";
inline constexpr char PREFID_MEDIA_SEEK_REPEAT_MILLIS[] = "MEDIA_SEEK_REPEAT_MILLIS";
inline constexpr char PREFID_PLAYER_SEEK[] = "PLAYER_SEEK";
inline constexpr char PREFID_PLAYER_RATE[] = "PLAYER_RATE";
inline constexpr char PREFID_PLAYER_VOLUME[] = "PLAYER_VOLUME";
inline constexpr char PREFID_PREFERED_PLAYER[] = "PREFERED_PLAYER";
inline constexpr char PREFID_VIDEO_ON_TOP[] = "VIDEO_ON_TOP";
inline constexpr char PREFID_VIDEO_PLAYBACK[] = "VIDEO_PLAYBACK";
inline constexpr char PREFID_WAVEFORM[] = "WAVEFORM";
inline constexpr char PREFID_FS_LEFT_BUTTON[] = "FS_LEFT_BUTTON_ACTION";
inline constexpr char PREFID_FS_RIGHT_BUTTON[] = "FS_RIGHT_BUTTON_ACTION";
inline constexpr char PREFID_FS_MID_BUTTON[] = "FS_MID_BUTTON_ACTION";
inline constexpr char PREFID_FS_FOURTH_BUTTON[] = "FS_FOURTH_BUTTON_ACTION";

// Analysis and display
inline constexpr char PREFID_AI_ENABLED[] = "AI_ENABLED";
inline constexpr char PREFID_CODESYSTEM_AFTER_OPENING[] = "CODESYSTEM_AFTER_OPENING";
inline constexpr char PREFID_CODEMANAGER_INSERT_BOTTOM[] = "CODEMANAGER_INSERT_BOTTOM";
inline constexpr char PREFID_LINES_CODES[] = "LINES_CODES";
inline constexpr char PREFID_LINES_GROUPS[] = "LINES_GROUPS";
// Maximum lines of an AI dialog's name in its side panel; no default.
inline constexpr char PREFID_LINES_DIALOGS[] = "LINES_DIALOGS";
inline constexpr char PREFID_LINES_TEXTS[] = "LINES_TEXTS";
inline constexpr char PREFID_SPACE_SAVING_MODE[] = "SPACE_SAVING_MODE";
inline constexpr char PREFID_SEARCHRESULT_WORDRANGE[] = "SEARCHRESULT_WORDRANGE";

// Export
inline constexpr char PREFID_EXPORT_WITH_TIMESTAMPS[] = "EXPORT_WITH_TIMESTAMPS";
inline constexpr char PREFID_EXPORT_WITH_PARAGRAPH_NUMBERS[] = "EXPORT_WITH_PARAGRAPH_NUMBERS";
inline constexpr char PREFID_SRT_EXPORT_WITH_PERSON_LABELS[] = "SRT_EXPORT_WITH_PERSON_LABELS";
inline constexpr char PREFID_SRT_EXPORT_SPLIT_LONG_PARAGRAPHS[] =
    "SRT_EXPORT_SPLIT_LONG_PARAGRAPHS";
inline constexpr char PREFID_SRT_EXPORT_MAX_CUE_CHARS[] = "SRT_EXPORT_MAX_CUE_CHARS";
inline constexpr char PREFID_SRT_EXPORT_MAX_CUE_DURATION_SECONDS[] =
    "SRT_EXPORT_MAX_CUE_DURATION_SECONDS";

// Online service
inline constexpr char PREFID_BOOKING_PAGE_SIZE[] = "BOOKING_PAGE_SIZE";
inline constexpr char PREFID_RYN_TEXT_COMMENT[] = "RYN_TEXT_COMMENT";
inline constexpr char PREFID_STORE_CREDENTIALS[] = "STORE_CREDENTIALS";
inline constexpr char PREFID_JOBOPT_TS_POS[] = "JOB_OPT_TS_POS";
inline constexpr char PREFID_JOBOPT_PAUSE_TYPE[] = "JOB_OPT_PAUSE_TYPE";

// Message-box hints (a flag that the user switched the message off)
inline constexpr char PREFID_ASSIGN_FOUND_MEDIA_HINT[] = "ASSIGN_FOUND_MEDIA_HINT";
inline constexpr char PREFID_COPY_HINT[] = "COPY_HINT";
inline constexpr char PREFID_CODING_NOT_VISIBLE_HINT[] = "CODING_NOT_VISIBLE_HINT";
inline constexpr char PREFID_FUSION_PROJECT_HINT[] = "FUSION_PROJECT_HINT";
inline constexpr char PREFID_REPLACE_TIMESTAMPS_HINT[] = "REPLACE_TIMESTAMPS_HINT";
inline constexpr char PREFID_RESOLUTION_HINT[] = "RESOLUTION_HINT";
inline constexpr char PREFID_HIDE_QDC_HINT[] = "HIDE_QDC_HINT";
inline constexpr char PREFID_HIDE_REFI_HINT[] = "HIDE_REFI_HINT";
inline constexpr char PREFID_HIDE_REFI_IMPORT_HINT[] = "HIDE_REFI_IMPORT_HINT";
inline constexpr char PREFID_SELECT_MEMO_HINT[] = "SELECT_MEMO_HINT";
inline constexpr char PREFID_SHOW_ENABLE_CORRECTIONMODE_QUESTION[] =
    "SHOW_ENABLE_CORRECTIONMODE_QUESTION";
inline constexpr char PREFID_SHOW_CORRECTION_MODE_DISABLED_MESSAGE[] =
    "SHOW_CORRECTION_MODE_DISABLED_MESSAGE";

// Option values of text preferences; each text is the name without the prefix.
// Values of PREFID_TIMESTAMP_ON_ENTER_TYPE: where the timestamp that Enter inserts goes.
inline constexpr char PREFOPT_TIMESTAMP_ON_PARA_END[] = "TIMESTAMP_ON_PARA_END";
inline constexpr char PREFOPT_TIMESTAMP_ON_PARA_START[] = "TIMESTAMP_ON_PARA_START";
inline constexpr char PREFOPT_TIMESTAMP_ON_PARA_START_AND_END[] = "TIMESTAMP_ON_PARA_START_AND_END";
// Values of PREFID_RYN_TEXT_COMMENT: the comment added to a text taken over from automatic
// transcription.
inline constexpr char PREFOPT_RYN_TEXT_COMMENT_NONE[] = "RYN_TEXT_COMMENT_NONE";
inline constexpr char PREFOPT_RYN_TEXT_COMMENT_SHORT[] = "RYN_TEXT_COMMENT_SHORT";
inline constexpr char PREFOPT_RYN_TEXT_COMMENT_LONG[] = "RYN_TEXT_COMMENT_LONG";
// Values of PREFID_CODESYSTEM_AFTER_OPENING: the code system's state after a project is opened.
inline constexpr char PREFOPT_CODESYSTEM_AFTER_OPENING_COLLAPSED[] =
    "CODESYSTEM_AFTER_OPENING_COLLAPSED";
inline constexpr char PREFOPT_CODESYSTEM_AFTER_OPENING_EXPANDED[] =
    "CODESYSTEM_AFTER_OPENING_EXPANDED";

/// Appended to the key of a message-box hint, forms the key under which the user's answer to that
/// message is remembered ("COPY_HINT" gives "COPY_HINT_ACTION").
inline constexpr char PREFSUFFIX_HINT_ACTION[] = "_ACTION";

/// Name of the secret-store entry under which the online-service account keeps the user's
/// credentials (only while PREFID_STORE_CREDENTIALS is true). A name, not a secret.
inline constexpr char SECRET_KA[] = "qgygtrk/xy/wwwwbhz";
