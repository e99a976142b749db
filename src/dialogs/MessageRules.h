#pragma once

// The text rules of the message box, free of any window: how a label text is cleaned of markup,
// how a message is split into rows, how wide the box wraps its text, and which answer closing a box
// gives. The box itself (MessageDlg) applies them.

#include <wx/string.h>

#include <cstddef>
#include <vector>

namespace MessageRules {

/// At most this many rows come from one text; the rest stays in the last row (which wraps and
/// cuts like any label), so a text of thousands of lines cannot build thousands of windows.
inline constexpr std::size_t MAX_ROWS = 40;

/// The text a label shows: each mail anchor becomes its bare address, every tag except the
/// lower-case "<em>" and "</em>" is removed, then the simple entities are decoded (the ampersand
/// first, so a doubly escaped less-than sign shows as a bare "<"). A user's text marked by
/// `messageUserText` is shown exactly as typed, its marks removed.
wxString sanitizeLabelText(const wxString& text);

/// The rows of a text: split at line feeds (a carriage return before a line feed belongs to
/// the line end), empty pieces dropped; more than `MAX_ROWS` pieces are kept in `MAX_ROWS`
/// rows, the last one holding the rest with its line feeds.
std::vector<wxString> splitRows(const wxString& text);

/// The width the labels wrap at, so that the text block is about 2.5 times as wide as high:
/// trunc(trunc(sqrt(sumHeight * maxWidth / 2.5)) * 2.5), at least the button row's width and
/// at least `minWidth` (0 for none). Sizes below 0 count as 0.
int wrapWidth(int maxWidth, int sumHeight, int buttonRowWidth, int minWidth);

/// The close code of Escape and of a silenced hint without remembered answer, by box type:
/// wxID_OK for type 1, wxID_NO for type 3, wxID_CANCEL for every other value.
int defaultCloseAction(int type);

} // namespace MessageRules
