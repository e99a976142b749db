/*
 * Pairs each enumeration with a text of its value names and looks names up by number at run time
 * or compile time. enumName picks the text through the enumNamesOf overload for the value's type,
 * then enumNameAt walks the commas to the wanted position; enumCount counts the same commas.
 * Nothing here ties a text to its enumeration, so a value added, removed or moved in one must be
 * changed at the same position in the other. Each new enumeration needs its own enumNamesOf
 * overload before the two templates accept it.
 */
#pragma once

#include <string_view>

// The action, event, state and page enumerations that cross component borders, each with a
// constant text listing its value names in declaration order (the enumeration's name followed
// by "String"). The texts are the vocabulary used in logs and diagnostics; enumName() turns a
// value into its name. Most lists separate names by a comma and a blank; a few lack the blank
// after some commas, and enumName() accepts both.
//
// Values are numbered 0, 1, 2, ... in list order; the number is the value's index. Scoped
// enumerations, because several share value names (ACTIVE, CHANGED, CREATED, ...).

/// The name at `index` in a comma-separated list `names`, without surrounding blanks; empty when
/// the index is out of range.
constexpr std::string_view enumNameAt(std::string_view names, int index) {
    // Plain index loops: string_view::find is not usable in constant expressions under
    // GCC's UndefinedBehaviorSanitizer.
    if (index < 0)
        return {};
    // Each round of the loop skips one name and its comma. In "CANCELLED, OK,CLOSE, OPEN" index 2
    // moves begin to 10 and then to 14, where "CLOSE" starts.
    std::size_t begin = 0;
    for (int i = 0; i < index; ++i) {
        while (begin < names.size() && names[begin] != ',')
            ++begin;
        // The text ended before the wanted name, so the index is too large. Index 4 in a list of
        // four names stops here in its last round.
        if (begin == names.size())
            return {};
        ++begin;
    }
    // begin now stands just behind a comma or at the start of the text; the name runs to the next
    // comma or to the end, so the last name needs no closing comma.
    std::size_t end = begin;
    while (end < names.size() && names[end] != ',')
        ++end;
    // Blanks are trimmed after the cut, which is why "OK,CLOSE" and "OK, CLOSE" give the same
    // names. The test against end keeps a name of blanks alone from running past its own piece.
    while (begin < end && (names[begin] == ' ' || names[begin] == '\t'))
        ++begin;
    while (end > begin && (names[end - 1] == ' ' || names[end - 1] == '\t'))
        --end;
    // The result is a view into names and copies nothing, so it lives as long as the text passed
    // in. For the lists below that is the whole program run.
    return names.substr(begin, end - begin);
}

/// The number of names in a comma-separated list (0 for an empty list).
constexpr int enumNameCount(std::string_view names) {
    // Without this case an empty list would count as one name, since counting starts at 1.
    if (names.empty())
        return 0;
    // A list has one name more than it has commas, so a stray comma at the end of a list would
    // raise the count by one.
    int count = 1;
    for (char c : names)
        if (c == ',')
            ++count;
    return count;
}

// Result of every signal slot
enum class SlotResult { RESTART_HANDLING, BREAK_HANDLING, NEXT_SLOT };
// RESTART_HANDLING is number 0, so a value-initialised SlotResult asks for a restart, not for the
// next slot.
inline constexpr char SlotResultString[] = "RESTART_HANDLING, BREAK_HANDLING, NEXT_SLOT";
// The parameter has no name because its type alone selects the overload. The array is an inline
// constant with static storage, so the returned view stays valid, and its length leaves out the
// terminating zero.
constexpr std::string_view enumNamesOf(SlotResult) {
    return SlotResultString;
}

// Kind of a Project
enum class ProjectType { DEFAULT, TEMP, AIDIALOG_PROMPT, FUSION_SOURCE, SNAPSHOT, AIMETAINFO_PIN };
// DEFAULT comes first and is therefore what a value-initialised ProjectType holds.
inline constexpr char ProjectTypeString[] =
    "DEFAULT, TEMP, AIDIALOG_PROMPT, FUSION_SOURCE, SNAPSHOT, AIMETAINFO_PIN";
constexpr std::string_view enumNamesOf(ProjectType) {
    return ProjectTypeString;
}

// State of a Project (Project, ProjectMutator, ProjectRegistry)
enum class ProjectState { LOADING, ACTIVE_READY, INACTIVE_READY };
// A value-initialised ProjectState reads as LOADING, not as one of the ready states.
inline constexpr char ProjectStateString[] = "LOADING, ACTIVE_READY, INACTIVE_READY";
constexpr std::string_view enumNamesOf(ProjectState) {
    return ProjectStateString;
}

// RelationalData
enum class RelationalDataAction { ADDED, CHANGED, REMOVED };
// The verbs differ from the registry events further down, which say CREATED and DELETED; log
// searches need the right one.
inline constexpr char RelationalDataActionString[] = "ADDED, CHANGED, REMOVED";
constexpr std::string_view enumNamesOf(RelationalDataAction) {
    return RelationalDataActionString;
}

// HideContentProvider
enum class HideAction { HIDE };
// With no comma in the text, the name scan runs to the end and the count is 1.
inline constexpr char HideActionString[] = "HIDE";
constexpr std::string_view enumNamesOf(HideAction) {
    return HideActionString;
}

// KaButton
enum class KaButtonAction { PRESSED, STATE_CHANGED };
// STATE_CHANGED is 1 here but 9 in KaMediaPlayerAction, so a bare number in a log means nothing
// without its type.
inline constexpr char KaButtonActionString[] = "PRESSED, STATE_CHANGED";
constexpr std::string_view enumNamesOf(KaButtonAction) {
    return KaButtonActionString;
}

// Look of a KaButton and a KaGroupedButton
enum class ButtonStyle { COLOR, LABEL, IMAGE, IMAGE_LABEL };
// Names are cut at commas, not searched for, so IMAGE and IMAGE_LABEL cannot be mixed up.
inline constexpr char ButtonStyleString[] = "COLOR, LABEL, IMAGE, IMAGE_LABEL";
constexpr std::string_view enumNamesOf(ButtonStyle) {
    return ButtonStyleString;
}

// Operator between the codes of the selective filter
enum class CodeFilterOperator { OR, AND, NAND };
// OR is number 0 and so the operator a value-initialised variable holds.
inline constexpr char CodeFilterOperatorString[] = "OR, AND, NAND";
constexpr std::string_view enumNamesOf(CodeFilterOperator) {
    return CodeFilterOperatorString;
}

// Filter panels (FilterBase and its kinds)
enum class FilterAction { FILTER_CHANGED, ACTIVATE, DEACTIVATE };
// ACTIVATE and DEACTIVATE are 1 and 2 here, 6 and 7 in SearchAction, and 2 and 3 in
// MediaBarAction.
inline constexpr char FilterActionString[] = "FILTER_CHANGED, ACTIVATE, DEACTIVATE";
constexpr std::string_view enumNamesOf(FilterAction) {
    return FilterActionString;
}

// Registry of AI dialogs (its RegistryActionObserveable)
enum class AIDialogAction { CREATED, MODIFIED, BEFORE_DELETE, DELETED, MOVED };
// BEFORE_DELETE and DELETED are separate values, numbers 2 and 3, so an observer can tell the two
// moments apart.
inline constexpr char AIDialogActionString[] = "CREATED, MODIFIED, BEFORE_DELETE, DELETED, MOVED";
constexpr std::string_view enumNamesOf(AIDialogAction) {
    return AIDialogActionString;
}

// Filter panels
enum class AIDialogFilterAction { AIDIALOG_SELECTION_CHANGED };
// The long name repeats the subject, so a log line stays clear even without the type.
inline constexpr char AIDialogFilterActionString[] = "AIDIALOG_SELECTION_CHANGED";
constexpr std::string_view enumNamesOf(AIDialogFilterAction) {
    return AIDialogFilterActionString;
}

// KaDialogBase
enum class KaDialogAction { CANCELLED, OK, CLOSE, OPEN };
// "OK,CLOSE" has no blank after the comma. For OK the cut piece is " OK", trimmed at the front;
// CLOSE needs no trimming.
inline constexpr char KaDialogActionString[] = "CANCELLED, OK,CLOSE, OPEN";
constexpr std::string_view enumNamesOf(KaDialogAction) {
    return KaDialogActionString;
}

// DragElementUpdater
enum class DragElementUpdaterAction { UPDATE };
// A table sized with enumCount has one entry for this type.
inline constexpr char DragElementUpdaterActionString[] = "UPDATE";
constexpr std::string_view enumNamesOf(DragElementUpdaterAction) {
    return DragElementUpdaterActionString;
}

// DropSourceBase
enum class DropSourceAction {
    DRAG_ELEMENT_PROVIDED,
    INTERNAL_DRAGGING_STARTED,
    INTERNAL_DRAGGING_STOPPED,
};
// The two dragging names also occur in DnDAction, where they are 0 and 1; here they are 1 and 2.
inline constexpr char DropSourceActionString[] =
    "DRAG_ELEMENT_PROVIDED, INTERNAL_DRAGGING_STARTED, INTERNAL_DRAGGING_STOPPED";
constexpr std::string_view enumNamesOf(DropSourceAction) {
    return DropSourceActionString;
}

// KaCanvas
enum class KaCanvasAction {
    // The twelve values are numbered 0 to 11 by position, so inserting one in the middle renumbers
    // everything after it.
    CANVAS_FILLED,
    CANVAS_LAYOUTED,
    CANVAS_RELAYOUTED,
    // LEFT means departure here and in PAINTED_LEFT, but the mouse button in LEFT_CLICK, LEFT_DOWN
    // and LEFT_UP.
    MOUSE_LEFT_CANVAS,
    LEFT_CLICK,
    LEFT_DOWN,
    LEFT_UP,
    MOUSE_MOVED_ON_CANVAS,
    MOTION_ON_PAINTED,
    PAINTED_ENTERED,
    PAINTED_LEFT,
    SCROLLING_RECOMMENDED,
};
// The compiler joins the pieces into one text. Each piece but the last must end with a comma;
// without it two names would merge and all later ones would shift by one.
inline constexpr char KaCanvasActionString[] =
    "CANVAS_FILLED, CANVAS_LAYOUTED, CANVAS_RELAYOUTED, MOUSE_LEFT_CANVAS, LEFT_CLICK,"
    " LEFT_DOWN, LEFT_UP, MOUSE_MOVED_ON_CANVAS, MOTION_ON_PAINTED, PAINTED_ENTERED,"
    " PAINTED_LEFT, SCROLLING_RECOMMENDED";
constexpr std::string_view enumNamesOf(KaCanvasAction) {
    return KaCanvasActionString;
}

// DropDownPopup
enum class DropDownPopupAction { HARD_SELECT, SOFT_SELECT };
// HARD_SELECT is 0 and SOFT_SELECT is 1, so the number must not be read as a flag for a hard
// selection.
inline constexpr char DropDownPopupActionString[] = "HARD_SELECT, SOFT_SELECT";
constexpr std::string_view enumNamesOf(DropDownPopupAction) {
    return DropDownPopupActionString;
}

// Filter panels
enum class CodeFilterAction { CODE_SELECTION_CHANGED };
// Code, group, text and AI dialog filters have one event type each, so a handler for one cannot be
// given another's value by mistake.
inline constexpr char CodeFilterActionString[] = "CODE_SELECTION_CHANGED";
constexpr std::string_view enumNamesOf(CodeFilterAction) {
    return CodeFilterActionString;
}

// Filter panels
enum class GroupFilterAction { GROUP_SELECTION_CHANGED };
// Its number 0 equals that of CODE_SELECTION_CHANGED; the type is what separates the two.
inline constexpr char GroupFilterActionString[] = "GROUP_SELECTION_CHANGED";
constexpr std::string_view enumNamesOf(GroupFilterAction) {
    return GroupFilterActionString;
}

// Filter panels
enum class TextFilterAction { TEXT_SELECTION_CHANGED };
// As the sole value it is also what TextFilterAction{} yields, so a default value cannot stand for
// "no event".
inline constexpr char TextFilterActionString[] = "TEXT_SELECTION_CHANGED";
constexpr std::string_view enumNamesOf(TextFilterAction) {
    return TextFilterActionString;
}

// CustomProjectElement
enum class CustomProjectEvent { ACTIVE, INACTIVE, PROJECT_CHANGED };
// ACTIVE and INACTIVE are 0 and 1, the reverse of a usual boolean, so convert by name and not by
// cast.
inline constexpr char CustomProjectEventString[] = "ACTIVE, INACTIVE, PROJECT_CHANGED";
constexpr std::string_view enumNamesOf(CustomProjectEvent) {
    return CustomProjectEventString;
}

// ExtendedMouseEventObserver
enum class ExtendedMouseAction { BEGIN_DRAG, ON_DRAG, END_DRAG };
// The values follow the course of a drag: BEGIN_DRAG is 0, ON_DRAG is 1 and END_DRAG is 2.
inline constexpr char ExtendedMouseActionString[] = "BEGIN_DRAG, ON_DRAG, END_DRAG";
constexpr std::string_view enumNamesOf(ExtendedMouseAction) {
    return ExtendedMouseActionString;
}

// CodeAssignmentDlg
enum class CodeAssignmentDlgAction { CHANGED };
// Three enumerations here have CHANGED as their sole value; their names print alike, so a log line
// should add the source.
inline constexpr char CodeAssignmentDlgActionString[] = "CHANGED";
constexpr std::string_view enumNamesOf(CodeAssignmentDlgAction) {
    return CodeAssignmentDlgActionString;
}

// FeatureController
enum class FeatureAction { FEATURE_DISABLED, FEATURE_ENABLED, FEATURE_AVAILABILITY_CHANGED };
// FEATURE_DISABLED is 0 and FEATURE_ENABLED is 1, which matches a boolean; the third value, 2,
// lies outside that pattern.
inline constexpr char FeatureActionString[] =
    "FEATURE_DISABLED, FEATURE_ENABLED, FEATURE_AVAILABILITY_CHANGED";
constexpr std::string_view enumNamesOf(FeatureAction) {
    return FeatureActionString;
}

// Registry of persons (its RegistryActionObserveable)
enum class PersonAction { CREATED, MODIFIED, BEFORE_DELETE, DELETED, MOVED };
// The names and numbers equal those of AIDialogAction, yet the types do not convert into each
// other. A change to one list does not carry over to the other.
inline constexpr char PersonActionString[] = "CREATED, MODIFIED, BEFORE_DELETE, DELETED, MOVED";
constexpr std::string_view enumNamesOf(PersonAction) {
    return PersonActionString;
}

// RynJob
enum class RynJobEvent { CHANGED };
// The text equals that of CodeAssignmentDlgAction, but each type keeps its own array and can grow
// on its own.
inline constexpr char RynJobEventString[] = "CHANGED";
constexpr std::string_view enumNamesOf(RynJobEvent) {
    return RynJobEventString;
}

// RynClient
enum class RynEvent {
    // The 52 values run from 0 to 51, grouped by topic and not sorted by name. A new value placed
    // inside a group shifts every later number, and the same place in RynEventString must follow.
    ADD_QUOTA_FAILED,
    AGB_UPDATED,
    BEFORE_LOGIN,
    BULK_CREATED,
    JOB_CREATED,
    JOB_DELETED,
    JOB_VANISHED,
    JOB_STATE_CHANGED,
    JOB_PICKED_UP,
    MEDIA_VANISHED,
    QUOTA_ADDED,
    QUOTA_CHANGED,
    LOGGED_IN,
    LOGGED_OUT,
    LOGIN_FAILED,
    // The general login events end just above; number 15 starts the failures of creating and
    // uploading jobs.
    CREATE_JOB_FAILED,
    UPLOAD_JOB_FAILED,
    KAREC_ERROR,
    USER_CREATED,
    VERIFICATION_PENDING,
    // EXPIRED stands before WRONG in this group, while the password, credentials and cancellation
    // groups have WRONG first. A value in one group cannot be derived from another by a fixed
    // offset.
    VERIFICATION_CODE_EXPIRED,
    VERIFICATION_CODE_WRONG,
    VERIFICATION_SUCCESSFUL,
    PASSWORD_LOSS_PENDING,
    PASSWORD_LOSS_FAILED,
    PASSWORD_LOSS_SUCCESSFUL,
    PASSWORD_LOSS_CODE_WRONG,
    PASSWORD_LOSS_CODE_EXPIRED,
    USER_CREDENTIALS_UPDATE_PENDING,
    USER_CREDENTIALS_UPDATE_FAILED,
    USER_CREDENTIALS_UPDATE_SUCCESSFUL,
    USER_CREDENTIALS_UPDATE_CODE_WRONG,
    USER_CREDENTIALS_UPDATE_CODE_EXPIRED,
    // This group and the cancellation group have a PROCESS_NOT_STARTED value; the verification and
    // password loss groups do not.
    USER_CREDENTIALS_UPDATE_PROCESS_NOT_STARTED,
    USER_CREDENTIALS_UPDATE_TOO_MANY_REQUESTS,
    USER_CREDENTIALS_UPDATE_PASSWORD_POLICY_VIOLATED,
    USER_CREDENTIALS_UPDATE_EMAIL_NOT_POSSIBLE,
    CANCELLATION_PENDING,
    CANCELLATION_FAILED,
    CANCELLATION_SUCCESSFUL,
    CANCELLATION_CODE_WRONG,
    CANCELLATION_CODE_EXPIRED,
    CANCELLATION_PROCESS_NOT_STARTED,
    USER_ADDRESS_CHANGED,
    USER_ADDRESS_VALIDATION_FAILED,
    USER_ADDRESS_ALREADY_EXISTS,
    // This is the general failure, number 46; failed validation and an already existing address
    // have values of their own, 44 and 45.
    USER_ADDRESS_FAILED,
    USER_AVVS_CHANGED,
    USER_MESSAGES_RECEIVED,
    LANGUAGE_MODELS_CHANGED,
    USER_CHANGED,
    LOGIN_ENDED,
};
// With 51 commas this text gives a count of 52. Check a change at both ends: ADD_QUOTA_FAILED must
// stay at 0 and LOGIN_ENDED must be the last number.
inline constexpr char RynEventString[] =
    "ADD_QUOTA_FAILED, AGB_UPDATED, BEFORE_LOGIN, BULK_CREATED, JOB_CREATED, JOB_DELETED,"
    " JOB_VANISHED, JOB_STATE_CHANGED, JOB_PICKED_UP, MEDIA_VANISHED, QUOTA_ADDED,"
    " QUOTA_CHANGED, LOGGED_IN, LOGGED_OUT, LOGIN_FAILED, CREATE_JOB_FAILED,"
    " UPLOAD_JOB_FAILED, KAREC_ERROR, USER_CREATED, VERIFICATION_PENDING,"
    " VERIFICATION_CODE_EXPIRED, VERIFICATION_CODE_WRONG, VERIFICATION_SUCCESSFUL,"
    " PASSWORD_LOSS_PENDING, PASSWORD_LOSS_FAILED, PASSWORD_LOSS_SUCCESSFUL,"
    " PASSWORD_LOSS_CODE_WRONG, PASSWORD_LOSS_CODE_EXPIRED, USER_CREDENTIALS_UPDATE_PENDING,"
    " USER_CREDENTIALS_UPDATE_FAILED, USER_CREDENTIALS_UPDATE_SUCCESSFUL,"
    " USER_CREDENTIALS_UPDATE_CODE_WRONG, USER_CREDENTIALS_UPDATE_CODE_EXPIRED,"
    " USER_CREDENTIALS_UPDATE_PROCESS_NOT_STARTED, USER_CREDENTIALS_UPDATE_TOO_MANY_REQUESTS,"
    " USER_CREDENTIALS_UPDATE_PASSWORD_POLICY_VIOLATED,"
    " USER_CREDENTIALS_UPDATE_EMAIL_NOT_POSSIBLE, CANCELLATION_PENDING, CANCELLATION_FAILED,"
    " CANCELLATION_SUCCESSFUL, CANCELLATION_CODE_WRONG, CANCELLATION_CODE_EXPIRED,"
    " CANCELLATION_PROCESS_NOT_STARTED, USER_ADDRESS_CHANGED, USER_ADDRESS_VALIDATION_FAILED,"
    " USER_ADDRESS_ALREADY_EXISTS, USER_ADDRESS_FAILED, USER_AVVS_CHANGED,"
    " USER_MESSAGES_RECEIVED, LANGUAGE_MODELS_CHANGED, USER_CHANGED, LOGIN_ENDED";
// Without this overload enumName would not compile for RynEvent, so a forgotten list shows up at
// build time; a wrong order inside the list does not.
constexpr std::string_view enumNamesOf(RynEvent) {
    return RynEventString;
}

// Editor
enum class EditorAction {
    // The 25 values are numbered 0 to 24.
    ACTIVE_SELECTION_SWITCHED,
    CODING_SELECTED,
    SELECTIONS_CREATED,
    SELECTIONS_CLEARED,
    // ACTIVE is 4 and INACTIVE is 10, so the two are not neighbours as in CustomProjectEvent.
    ACTIVE,
    FOCUS_SET,
    FOCUS_KILL,
    TIMESTAMP_CLICKED,
    ALL_MEMOS_HIDDEN,
    ALL_MEMOS_SHOWN,
    INACTIVE,
    INSERT_TIMESTAMP,
    PLAY_RANGE,
    PLAY_ON_POS,
    STOP_PLAYBACK,
    EDITOR_CLICK_STARTED,
    EDITOR_CLICKED,
    EDITOR_TYPING,
    ENTER_PRESSED,
    CARET_MOVED_BY_USR,
    SEARCH_RESULTS_CHANGED,
    // The four input values sit together as 21 to 24: limit changed, reached, left, and input
    // blocked.
    INPUT_LIMIT_CHANGED,
    INPUT_LIMIT_REACHED,
    INPUT_LIMIT_LEFT,
    INPUT_BLOCKED,
};
// "EDITOR_CLICK_STARTED,EDITOR_CLICKED" lacks the blank; the lookup cuts at the comma, so 15 and
// 16 still give the right names.
inline constexpr char EditorActionString[] =
    "ACTIVE_SELECTION_SWITCHED, CODING_SELECTED, SELECTIONS_CREATED, SELECTIONS_CLEARED,"
    " ACTIVE, FOCUS_SET, FOCUS_KILL, TIMESTAMP_CLICKED, ALL_MEMOS_HIDDEN, ALL_MEMOS_SHOWN,"
    " INACTIVE, INSERT_TIMESTAMP, PLAY_RANGE, PLAY_ON_POS, STOP_PLAYBACK,"
    " EDITOR_CLICK_STARTED,EDITOR_CLICKED, EDITOR_TYPING, ENTER_PRESSED, CARET_MOVED_BY_USR,"
    " SEARCH_RESULTS_CHANGED, INPUT_LIMIT_CHANGED, INPUT_LIMIT_REACHED, INPUT_LIMIT_LEFT,"
    " INPUT_BLOCKED";
constexpr std::string_view enumNamesOf(EditorAction) {
    return EditorActionString;
}

// CodeManager
enum class CodeManagerAction { SELECT_CODE, CLICK_CODE, OPEN_CODE, NEW_CODE };
// Code, group and AI dialog managers share one order: select 0, click 1, open 2, new 3.
inline constexpr char CodeManagerActionString[] = "SELECT_CODE, CLICK_CODE, OPEN_CODE, NEW_CODE";
constexpr std::string_view enumNamesOf(CodeManagerAction) {
    return CodeManagerActionString;
}

// ScrollPanelWindow
enum class ScrollPanelWindowAction { SCROLLED };
// SCROLLED is number 0, and enumNameAt returns the whole text for it, since there is no comma to
// stop at.
inline constexpr char ScrollPanelWindowActionString[] = "SCROLLED";
constexpr std::string_view enumNamesOf(ScrollPanelWindowAction) {
    return ScrollPanelWindowActionString;
}

// DropTarget
enum class DropTargetAction {
    // ENTERED and LEFT come first; then external and internal drops each have a finished and an
    // accepted value.
    ENTERED,
    LEFT,
    EXTERNAL_DROP_FINISHED,
    EXTERNAL_DATA_ACCEPTED,
    INTERNAL_DROP_FINISHED,
    INTERNAL_DATA_ACCEPTED,
};
// LEFT is number 1 here and means leaving; in SwitchAction the same word is number 0 and names a
// position.
inline constexpr char DropTargetActionString[] =
    "ENTERED, LEFT, EXTERNAL_DROP_FINISHED, EXTERNAL_DATA_ACCEPTED, INTERNAL_DROP_FINISHED,"
    " INTERNAL_DATA_ACCEPTED";
constexpr std::string_view enumNamesOf(DropTargetAction) {
    return DropTargetActionString;
}

// DnDController
enum class DnDAction { INTERNAL_DRAGGING_STARTED, INTERNAL_DRAGGING_STOPPED };
// DropSourceAction has the same two names shifted by one, so pass these events on by name, never
// by number.
inline constexpr char DnDActionString[] = "INTERNAL_DRAGGING_STARTED, INTERNAL_DRAGGING_STOPPED";
constexpr std::string_view enumNamesOf(DnDAction) {
    return DnDActionString;
}

// GroupManager
enum class GroupManagerAction { SELECT_GROUP, CLICK_GROUP, OPEN_GROUP, NEW_GROUP };
// This keeps the order of CodeManagerAction, so NEW_GROUP is 3 like NEW_CODE.
inline constexpr char GroupManagerActionString[] =
    "SELECT_GROUP, CLICK_GROUP, OPEN_GROUP, NEW_GROUP";
constexpr std::string_view enumNamesOf(GroupManagerAction) {
    return GroupManagerActionString;
}

// Mnemonics
enum class MnemonicsAction {
    // Singular names stand for one entry, plural ones (MNEMONICS_CLEARED, MNEMONICS_SET) for the
    // whole set. REMOVED comes before ADDED, the reverse of RelationalDataAction.
    MNEMONIC_REMOVED,
    MNEMONIC_ADDED,
    MNEMONICS_CLEARED,
    MNEMONICS_SET,
    MNEMONIC_CHANGED,
    MNEMONIC_MOVED,
};
// The blank is absent after MNEMONICS_CLEARED; index 3 still gives "MNEMONICS_SET", as the search
// steps just past the comma.
inline constexpr char MnemonicsActionString[] =
    "MNEMONIC_REMOVED, MNEMONIC_ADDED, MNEMONICS_CLEARED,MNEMONICS_SET, MNEMONIC_CHANGED,"
    " MNEMONIC_MOVED";
constexpr std::string_view enumNamesOf(MnemonicsAction) {
    return MnemonicsActionString;
}

// FileDropPanel
enum class FileDropPanelAction { FILES_DROPPED };
// FILES_DROPPED names the event alone; the value has no room for the files, which must travel
// separately.
inline constexpr char FileDropPanelActionString[] = "FILES_DROPPED";
constexpr std::string_view enumNamesOf(FileDropPanelAction) {
    return FileDropPanelActionString;
}

// TextManager
enum class TextManagerAction {
    // There is no click value for texts, so OPEN_TEXT is 1, whereas opening is 2 in the code,
    // group and AI dialog managers.
    SELECT_TEXT,
    OPEN_TEXT,
    PERSON_CLICKED,
    PERSON_ADDED,
    PERSONS_FILLED_UP,
    RESET,
};
// The person values 2 to 4 sit between the text values and RESET, which is 5.
inline constexpr char TextManagerActionString[] =
    "SELECT_TEXT, OPEN_TEXT, PERSON_CLICKED, PERSON_ADDED, PERSONS_FILLED_UP, RESET";
constexpr std::string_view enumNamesOf(TextManagerAction) {
    return TextManagerActionString;
}

// Switch
enum class SwitchAction { LEFT, MIDDLE, RIGHT };
// The numbers run from left to right, 0 to 2, so MIDDLE is 1 and a value-initialised SwitchAction
// is LEFT.
inline constexpr char SwitchActionString[] = "LEFT, MIDDLE, RIGHT";
constexpr std::string_view enumNamesOf(SwitchAction) {
    return SwitchActionString;
}

// GlobalSwitch
enum class GlobalSwitchAction { MODE_DISABLED, MODE_ENABLED, MODE_SWITCHED };
// As in FeatureAction, disabled is 0 and enabled is 1; MODE_SWITCHED is 2.
inline constexpr char GlobalSwitchActionString[] = "MODE_DISABLED, MODE_ENABLED, MODE_SWITCHED";
constexpr std::string_view enumNamesOf(GlobalSwitchAction) {
    return GlobalSwitchActionString;
}

// FileHistory
enum class FileHistoryAction { CHANGED };
// The event says that something changed but not what, so a receiver has to read the current state
// itself.
inline constexpr char FileHistoryActionString[] = "CHANGED";
constexpr std::string_view enumNamesOf(FileHistoryAction) {
    return FileHistoryActionString;
}

// ToolBar
enum class ToolBarAction { ON_SEARCH_BUT, ON_MEMO_BUT, ON_PINBOARD_BUT, ICON_WIDTH_CHANGED };
// Three button events come first; ICON_WIDTH_CHANGED, number 3, reports a change of size.
inline constexpr char ToolBarActionString[] =
    "ON_SEARCH_BUT, ON_MEMO_BUT, ON_PINBOARD_BUT, ICON_WIDTH_CHANGED";
constexpr std::string_view enumNamesOf(ToolBarAction) {
    return ToolBarActionString;
}

// AIDialogManager
enum class AIDialogManagerAction { SELECT_AIDIALOG, CLICK_AIDIALOG, OPEN_AIDIALOG, NEW_AIDIALOG };
// Numbers 0 to 3 match those of the code and group managers.
inline constexpr char AIDialogManagerActionString[] =
    "SELECT_AIDIALOG, CLICK_AIDIALOG, OPEN_AIDIALOG, NEW_AIDIALOG";
constexpr std::string_view enumNamesOf(AIDialogManagerAction) {
    return AIDialogManagerActionString;
}

// AIDialogEditDlg
enum class AIDialogEditDlgAction { JUMP_TO_AI_DIALOG };
// The name has no comma, so JUMP_TO_AI_DIALOG is found at index 0, and index 1 gives an empty
// view.
inline constexpr char AIDialogEditDlgActionString[] = "JUMP_TO_AI_DIALOG";
constexpr std::string_view enumNamesOf(AIDialogEditDlgAction) {
    return AIDialogEditDlgActionString;
}

// ViewSelector
enum class ViewSelectorAction { VIEW_SELECTED };
// Which view was selected is not part of the value; the number is 0 for all of them.
inline constexpr char ViewSelectorActionString[] = "VIEW_SELECTED";
constexpr std::string_view enumNamesOf(ViewSelectorAction) {
    return ViewSelectorActionString;
}

// KaButtonVisibilityController
enum class KaButtonVisibilityControllerAction { VISIBILITY_SWITCHED };
// One value covers both directions, so showing and hiding cannot be told apart by the event.
inline constexpr char KaButtonVisibilityControllerActionString[] = "VISIBILITY_SWITCHED";
constexpr std::string_view enumNamesOf(KaButtonVisibilityControllerAction) {
    return KaButtonVisibilityControllerActionString;
}

// SearchFilter
enum class SearchFilterAction {
    // Commands (start, abort, reset, autocode) and reports (data changed, search finished) share
    // this type.
    START_SEARCH,
    ABORT_SEARCH,
    RESET_SEARCH,
    DATA_CHANGED,
    AUTOCODE,
    SEARCH_FINISHED,
};
// SEARCH_FINISHED is 5 and closes the list; START_SEARCH is 0.
inline constexpr char SearchFilterActionString[] =
    "START_SEARCH, ABORT_SEARCH, RESET_SEARCH, DATA_CHANGED, AUTOCODE, SEARCH_FINISHED";
constexpr std::string_view enumNamesOf(SearchFilterAction) {
    return SearchFilterActionString;
}

// Result mode of the search filter
enum class SearchFilterResultMode { WORD, WORD_COUNT, PARAGRAPH };
// WORD is a prefix of WORD_COUNT, which does no harm because each name ends at its comma; index 0
// gives "WORD".
inline constexpr char SearchFilterResultModeString[] = "WORD, WORD_COUNT, PARAGRAPH";
constexpr std::string_view enumNamesOf(SearchFilterResultMode) {
    return SearchFilterResultModeString;
}

// FootSwitch
enum class FootSwitchAction { FS_CONNECT, FS_DISCONNECT, FS_BUTTON };
// The FS_ prefix is part of each name and appears in the looked-up text as well.
inline constexpr char FootSwitchActionString[] = "FS_CONNECT, FS_DISCONNECT, FS_BUTTON";
constexpr std::string_view enumNamesOf(FootSwitchAction) {
    return FootSwitchActionString;
}

// CommentSelector
enum class CommentSelectorAction { COMMENT_SELECTED, CLICK, CLEARED };
// COMMENT_SELECTED and CLICK are separate values, so selection and click can be reported apart.
inline constexpr char CommentSelectorActionString[] = "COMMENT_SELECTED, CLICK, CLEARED";
constexpr std::string_view enumNamesOf(CommentSelectorAction) {
    return CommentSelectorActionString;
}

// SearchBar
enum class SearchAction {
    // Ten values, 0 to 9. NEXT and PREV are 2 and 3, REPLACE and REPLACE_ALL are 8 and 9.
    VALUE_CHANGED,
    CANCEL,
    NEXT,
    PREV,
    SHOWN,
    HIDDEN,
    ACTIVATE,
    DEACTIVATE,
    REPLACE,
    REPLACE_ALL,
};
// No comma here is followed by a blank. For index 1 the scan stops at the comma in position 13, so
// "CANCEL" starts at 14 and trimming finds nothing to remove.
inline constexpr char SearchActionString[] =
    "VALUE_CHANGED,CANCEL,NEXT,PREV,SHOWN,HIDDEN,ACTIVATE,DEACTIVATE,REPLACE,REPLACE_ALL";
constexpr std::string_view enumNamesOf(SearchAction) {
    return SearchActionString;
}

// SelectiveFilter
enum class SelectiveFilterAction { PASSAGES_AS_CODING };
// PASSAGES_AS_CODING is the one name, so enumCount gives 1.
inline constexpr char SelectiveFilterActionString[] = "PASSAGES_AS_CODING";
constexpr std::string_view enumNamesOf(SelectiveFilterAction) {
    return SelectiveFilterActionString;
}

// Player
enum class PlayerEvent { VIDEO_ENABLED, VIDEO_DISABLED, VIDEO_RESOLUTION_CHANGED };
// VIDEO_ENABLED is 0 and VIDEO_DISABLED is 1, the opposite of FeatureAction; casting a boolean
// would swap them.
inline constexpr char PlayerEventString[] =
    "VIDEO_ENABLED, VIDEO_DISABLED, VIDEO_RESOLUTION_CHANGED";
constexpr std::string_view enumNamesOf(PlayerEvent) {
    return PlayerEventString;
}

// MediaPlayer
enum class KaMediaPlayerAction {
    // ACTIVE and INACTIVE are 0 and 1 as in CustomProjectEvent, but 4 and 10 in EditorAction.
    ACTIVE,
    INACTIVE,
    MEDIA_CLEARED,
    MEDIA_END_REACHED,
    MEDIA_LENGTH_CHANGED,
    MEDIA_LOADED,
    MEDIA_POSITION_CHANGED,
    // The provider has its own set and cleared values, apart from MEDIA_LOADED and MEDIA_CLEARED
    // for the medium.
    MEDIA_PROVIDER_SET,
    MEDIA_PROVIDER_CLEARED,
    STATE_CHANGED,
};
// Ten names over two pieces; the comma after MEDIA_LOADED closes the first piece and keeps
// MEDIA_POSITION_CHANGED apart as number 6.
inline constexpr char KaMediaPlayerActionString[] =
    "ACTIVE, INACTIVE, MEDIA_CLEARED, MEDIA_END_REACHED, MEDIA_LENGTH_CHANGED, MEDIA_LOADED,"
    " MEDIA_POSITION_CHANGED, MEDIA_PROVIDER_SET, MEDIA_PROVIDER_CLEARED, STATE_CHANGED";
constexpr std::string_view enumNamesOf(KaMediaPlayerAction) {
    return KaMediaPlayerActionString;
}

// Selector of grouped buttons
enum class SelectorAction { SELECTED };
// Not to be confused with SelectiveViewPages below: this is an event, those are pages.
inline constexpr char SelectorActionString[] = "SELECTED";
constexpr std::string_view enumNamesOf(SelectorAction) {
    return SelectorActionString;
}

// Pages of the selective view
enum class SelectiveViewPages { SELECTION_A, SELECTION_B, COMPARISON_AB };
// For pages the number is a position in a fixed order; COMPARISON_AB is 2.
inline constexpr char SelectiveViewPagesString[] = "SELECTION_A, SELECTION_B, COMPARISON_AB";
constexpr std::string_view enumNamesOf(SelectiveViewPages) {
    return SelectiveViewPagesString;
}

// KaSlider
enum class KaSliderAction { POSITION_CHANGED, SLIDING_STARTED, SLIDING_FINISHED };
// Position changes are number 0; the start and the end of sliding are 1 and 2.
inline constexpr char KaSliderActionString[] =
    "POSITION_CHANGED, SLIDING_STARTED, SLIDING_FINISHED";
constexpr std::string_view enumNamesOf(KaSliderAction) {
    return KaSliderActionString;
}

// WaveformGenerator
enum class WaveformGeneratorEvent {
    PROCEEDING_PROGRESS,
    NEW_WAVEFORM_DATA_AVAILABLE,
    FAILED_TO_GENERATE_DATA,
};
// Success and failure are separate values, 1 and 2, so an observer waiting for an end must watch
// both.
inline constexpr char WaveformGeneratorEventString[] =
    "PROCEEDING_PROGRESS, NEW_WAVEFORM_DATA_AVAILABLE, FAILED_TO_GENERATE_DATA";
constexpr std::string_view enumNamesOf(WaveformGeneratorEvent) {
    return WaveformGeneratorEventString;
}

// MediaBar
enum class MediaBarAction {
    // SLIDING_STARTED and SLIDING_FINISHED are 5 and 6 here but 1 and 2 in KaSliderAction, so map
    // them by name when passing them on.
    SET_NEW_TIME,
    CHANGE_PLAY_STATE,
    ACTIVATE,
    DEACTIVATE,
    MEDIA_SELECTED_WITHOUT_PROVIDER,
    SLIDING_STARTED,
    SLIDING_FINISHED,
};
inline constexpr char MediaBarActionString[] =
    "SET_NEW_TIME, CHANGE_PLAY_STATE, ACTIVATE, DEACTIVATE, MEDIA_SELECTED_WITHOUT_PROVIDER,"
    " SLIDING_STARTED, SLIDING_FINISHED";
constexpr std::string_view enumNamesOf(MediaBarAction) {
    return MediaBarActionString;
}

// Pages of the text view
enum class TextViewAreaPages {
    // An info page is its text page plus 2 (0 and 2, 1 and 3); PGF_TEXT, number 4, has no such
    // partner.
    TRANSCRIPTION_TEXT,
    ANALYSIS_TEXT,
    TRANSCRIPTION_INFO,
    ANALYSIS_INFO,
    PGF_TEXT,
};
inline constexpr char TextViewAreaPagesString[] =
    "TRANSCRIPTION_TEXT, ANALYSIS_TEXT, TRANSCRIPTION_INFO, ANALYSIS_INFO, PGF_TEXT";
constexpr std::string_view enumNamesOf(TextViewAreaPages) {
    return TextViewAreaPagesString;
}

// KaWebSocketClient
enum class KaWSEvent { MSG_RECEIVED, MSG_SENDED, WS_ERROR };
inline constexpr char KaWSEventString[] = "MSG_RECEIVED, MSG_SENDED, WS_ERROR";
constexpr std::string_view enumNamesOf(KaWSEvent) {
    return KaWSEventString;
}

// AIStreamingClient
enum class AIStreamingClientEvent { ERROR_RESPONSE, MESSAGE_SENT, RAW_MESSAGE_RECEIVED };
// MESSAGE_SENT here and MSG_SENDED in KaWSEvent are different names, so one log search does not
// find both.
inline constexpr char AIStreamingClientEventString[] =
    "ERROR_RESPONSE, MESSAGE_SENT, RAW_MESSAGE_RECEIVED";
constexpr std::string_view enumNamesOf(AIStreamingClientEvent) {
    return AIStreamingClientEventString;
}

// The stream message handler of the AI assistant
enum class StreamMessageHandlerEvent {
    // The values follow the stream from its beginning through the tokens to its end, 0 to 6;
    // AFTER_ERROR_HANDLING has its own value instead of sharing the normal end.
    BEFORE_BEGIN_OF_STREAM_HANDLING,
    AFTER_BEGIN_OF_STREAM_HANDLING,
    THINKING_STARTED,
    // The first token has number 3 and TOKEN_RECEIVED number 4, so code can react to the start of
    // an answer separately.
    FIRST_TOKEN_RECEIVED,
    TOKEN_RECEIVED,
    AFTER_END_OF_STREAM_HANDLING,
    AFTER_ERROR_HANDLING,
};
inline constexpr char StreamMessageHandlerEventString[] =
    "BEFORE_BEGIN_OF_STREAM_HANDLING, AFTER_BEGIN_OF_STREAM_HANDLING, THINKING_STARTED,"
    " FIRST_TOKEN_RECEIVED, TOKEN_RECEIVED, AFTER_END_OF_STREAM_HANDLING,"
    " AFTER_ERROR_HANDLING";
constexpr std::string_view enumNamesOf(StreamMessageHandlerEvent) {
    return StreamMessageHandlerEventString;
}

// AIStreamingSupport
enum class KaAIStreamingSupportEvent { AI_TIMEOUT };
// AI_TIMEOUT is the sole value; enumCount gives 1.
inline constexpr char KaAIStreamingSupportEventString[] = "AI_TIMEOUT";
constexpr std::string_view enumNamesOf(KaAIStreamingSupportEvent) {
    return KaAIStreamingSupportEventString;
}

// AIDialogClient
enum class KaAIDlgClientEvent {
    // BEGIN_RESPONSE is 0 here and 1 in KaAIQueryClientEvent; REQUEST_FINISHED is 4 here and 2
    // there.
    BEGIN_RESPONSE,
    END_RESPONSE,
    REQUEST_ABORTED,
    // Ending early has two forms: one request (REQUEST_ABORTED) or a whole sequence.
    SEQUENCE_CANCELLED,
    REQUEST_FINISHED,
    SEQUENCE_STARTED,
};
inline constexpr char KaAIDlgClientEventString[] =
    "BEGIN_RESPONSE, END_RESPONSE, REQUEST_ABORTED, SEQUENCE_CANCELLED, REQUEST_FINISHED,"
    " SEQUENCE_STARTED";
constexpr std::string_view enumNamesOf(KaAIDlgClientEvent) {
    return KaAIDlgClientEventString;
}

// AIQueryClient
enum class KaAIQueryClientEvent {
    // This type says REQUEST_CANCELLED where the dialog client says REQUEST_ABORTED.
    REQUEST_STARTED,
    BEGIN_RESPONSE,
    REQUEST_FINISHED,
    REQUEST_CANCELLED,
    ERROR_RESPONSE,
};
inline constexpr char KaAIQueryClientEventString[] =
    "REQUEST_STARTED, BEGIN_RESPONSE, REQUEST_FINISHED, REQUEST_CANCELLED, ERROR_RESPONSE";
constexpr std::string_view enumNamesOf(KaAIQueryClientEvent) {
    return KaAIQueryClientEventString;
}

// LLMManager
enum class LLMEvent { LLMS_CHANGED };
inline constexpr char LLMEventString[] = "LLMS_CHANGED";
constexpr std::string_view enumNamesOf(LLMEvent) {
    return LLMEventString;
}

// Pages of the AI dialog view
enum class AIDialogViewAreaPages { DIALOG, DIALOG_RO, INFO, INFO_LOGIN_REQUIRED };
// DIALOG is a prefix of DIALOG_RO and INFO of INFO_LOGIN_REQUIRED; cutting at commas keeps all
// four apart.
inline constexpr char AIDialogViewAreaPagesString[] =
    "DIALOG, DIALOG_RO, INFO, INFO_LOGIN_REQUIRED";
constexpr std::string_view enumNamesOf(AIDialogViewAreaPages) {
    return AIDialogViewAreaPagesString;
}

// Pages of the AI dialog prompt
enum class AIDialogPromptPages { INPUT, LOGIN_REQUIRED };
// INPUT is 0, so a value-initialised page is the input page and not the login notice.
inline constexpr char AIDialogPromptPagesString[] = "INPUT, LOGIN_REQUIRED";
constexpr std::string_view enumNamesOf(AIDialogPromptPages) {
    return AIDialogPromptPagesString;
}

// PinPopup
enum class PinPopupAction { ON_ITEM_SELECT, LAST_REMOVED };
// LAST_REMOVED is number 1, a value apart from the selection of an item.
inline constexpr char PinPopupActionString[] = "ON_ITEM_SELECT, LAST_REMOVED";
constexpr std::string_view enumNamesOf(PinPopupAction) {
    return PinPopupActionString;
}

// MainFrame
enum class MainFrameAction {
    PROJECT_PATH_CHANGED,
    PROJECT_PATH_CHANGED_AFTER_RECOVER,
    SIZE_CHANGED,
    PPI_CHANGED,
};
// PROJECT_PATH_CHANGED is also the start of the next name, so a plain text search in a log finds
// both events.
inline constexpr char MainFrameActionString[] =
    "PROJECT_PATH_CHANGED, PROJECT_PATH_CHANGED_AFTER_RECOVER, SIZE_CHANGED, PPI_CHANGED";
constexpr std::string_view enumNamesOf(MainFrameAction) {
    return MainFrameActionString;
}

// Pages of the left side-panel book, one per working mode
enum class LeftManagerPages {
    MANUAL_TRANSCRIPTION,
    AUTOMATIC_TRANSRIPTION,
    ANALYSIS_WITH_AI,
    ANALYSIS_WITHOUT_AI,
};
// The manual and automatic transcription pages are 0 and 1, the analysis pages with and without AI
// are 2 and 3.
inline constexpr char LeftManagerPagesString[] =
    "MANUAL_TRANSCRIPTION, AUTOMATIC_TRANSRIPTION, ANALYSIS_WITH_AI, ANALYSIS_WITHOUT_AI";
constexpr std::string_view enumNamesOf(LeftManagerPages) {
    return LeftManagerPagesString;
}

// PreferenceDlg: the pages of the preference dialog in navigation order; the account's pages
// are 8 to 13.
enum class PreferencePage {
    VIEW,
    AI,
    TRANSCRIPTION,
    HOTKEYS,
    IMPORT_EXPORT,
    AUTOSAVE,
    LANGUAGE,
    INFO,
    // A page inserted above this one moves the account range 8 to 13, and code that relies on
    // those numbers must move with it.
    ACCOUNT,
    AVV,
    QUOTA,
    BOOKINGS,
    CHANGE_PASSWORD,
    CANCELLATION,
};
// Here the separating blank ends the first piece instead of starting the second; the joined text
// is the same either way.
inline constexpr char PreferencePageString[] =
    "VIEW, AI, TRANSCRIPTION, HOTKEYS, IMPORT_EXPORT, AUTOSAVE, LANGUAGE, INFO, ACCOUNT, AVV, "
    "QUOTA, BOOKINGS, CHANGE_PASSWORD, CANCELLATION";
constexpr std::string_view enumNamesOf(PreferencePage) {
    return PreferencePageString;
}

// StatusManager
enum class KaServiceStatusEvent { STATUS_CHANGED };
// The new status is not part of the value, so a receiver has to obtain it elsewhere.
inline constexpr char KaServiceStatusEventString[] = "STATUS_CHANGED";
constexpr std::string_view enumNamesOf(KaServiceStatusEvent) {
    return KaServiceStatusEventString;
}

// KaServerConfigurationManager
enum class KaServerConfigEvent { CONFIG_CHANGED, CONFIG_RECEIVED };
// Receiving and changing are separate values: CONFIG_RECEIVED is 1 and does not by itself say that
// anything differs.
inline constexpr char KaServerConfigEventString[] = "CONFIG_CHANGED, CONFIG_RECEIVED";
constexpr std::string_view enumNamesOf(KaServerConfigEvent) {
    return KaServerConfigEventString;
}

/// The name of an enumeration value ("BREAK_HANDLING" for SlotResult::BREAK_HANDLING); empty for
/// a value outside the enumeration. Works for every enumeration with an enumNamesOf overload.
template <class E> constexpr std::string_view enumName(E value) {
    // The overload is found through the type of value, then its number is the position in the
    // list. SlotResult::BREAK_HANDLING is 1 and gives the second name; a cast number such as 7
    // runs off the list and gives an empty view.
    return enumNameAt(enumNamesOf(value), static_cast<int>(value));
}

/// The number of values of an enumeration, taken from its name list (the tests check that the
/// list and the enumeration agree). Sizes per-value tables such as one signal per value.
template <class E> constexpr int enumCount() {
    // E{} merely selects the overload; its value, 0, is not used. For SlotResult two commas give
    // 3.
    return enumNameCount(enumNamesOf(E{}));
}
