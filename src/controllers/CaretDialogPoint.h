#pragma once

#include <wx/gdicmn.h>

class Editor;

/// How far below the caret's foot a dialog opened from the editor is centred.
inline constexpr int DIALOG_BELOW_CARET_OFFSET = 14;

/// The screen point a dialog opened from the editor's caret is centred on: the caret's left
/// edge, `DIALOG_BELOW_CARET_OFFSET` pixels below its foot; (-1, -1), the default position,
/// when the editor shows no caret.
wxPoint dialogPointBelowCaret(const Editor& editor);
