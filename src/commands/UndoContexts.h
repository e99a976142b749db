#pragma once

/// Undo context ids: the operations that bracket their commands with context markers (or, for
/// applying media, set the context directly). Observers react to some of them; the numbers are
/// shared between the openers and the observers. -1 means no context.
enum UndoContext : int {
    UNDO_CONTEXT_NONE = -1,
    UNDO_CONTEXT_AI_PROMPT_SENT = 1,
    UNDO_CONTEXT_AI_APPLY_MEDIA = 2,
    UNDO_CONTEXT_AI_DIALOG_CREATE = 3,
    UNDO_CONTEXT_ASSIGN_PERSON = 4,
    UNDO_CONTEXT_AUTOCODE_SEARCH_RESULTS = 5,
    UNDO_CONTEXT_DRAG_TEXT = 6,
    UNDO_CONTEXT_CODE_CREATE = 7,
    UNDO_CONTEXT_CODE_MULTI_SELECTION = 8,
    UNDO_CONTEXT_PASSAGES_AS_CODINGS = 9,
    UNDO_CONTEXT_DELETE_SELECTIONS = 10,
    UNDO_CONTEXT_DELETE_CODINGS_OF_CODE = 11,
    UNDO_CONTEXT_CODE_MERGE = 12,
    UNDO_CONTEXT_PROJECT_MERGE = 13,
    UNDO_CONTEXT_TAKE_OVER_TEXT = 14,
    UNDO_CONTEXT_CODE_MOVE = 15,
    UNDO_CONTEXT_CHANGE_PERSON = 16,
    UNDO_CONTEXT_AI_DIALOG_DELETE = 17,
    UNDO_CONTEXT_CODE_DELETE = 18,
    UNDO_CONTEXT_GROUP_DELETE = 19,
    UNDO_CONTEXT_TEXT_DELETE = 20,
    UNDO_CONTEXT_PERSON_DELETE = 21,
    UNDO_CONTEXT_PERSON_RENAME = 22,
    UNDO_CONTEXT_REPLACE_SELECTIONS = 23,
    UNDO_CONTEXT_REPLACE_SEARCH_RESULTS = 24,
    /// A new group with its memo and its first members ("group creation").
    UNDO_CONTEXT_GROUP_CREATE = 25,
};
