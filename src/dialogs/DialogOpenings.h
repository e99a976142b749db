#pragma once

class wxWindow;

/// What the opening of any dialog, file chooser or menu of the program does first: the tooltip
/// shown goes (it would stay on the screen above the new window), and so does the one of the
/// window under the pointer that would come up a moment later (the window has it again once the
/// pointer enters it again), and, for an opening that takes
/// the user elsewhere (the toolkit's modal loop, which the message boxes and file choosers run
/// too, a pseudo-modal dialog, a dialog or frame that is shown activated, a menu of the menu
/// bar), the shown popups (windows above every other window) that close on a click outside
/// close, as such a click would close them: they would cover the dialog. A popup that holds the
/// opening window (the window's parent chain runs through it) stays. GUI thread only.
namespace DialogOpenings {

/// Watches the toolkit's modal loops from now on; the first call counts, later ones do nothing.
void watchModalLoops();
/// Before the window opens (null: a menu of the menu bar); `elsewhere` for an opening that
/// closes the popups.
void beforeOpening(wxWindow* opening, bool elsewhere);

/// While an opening that the caller waits for is open (the toolkit's modal loop, which the
/// message boxes and file choosers run too, a pseudo-modal dialog), the windows outside it show
/// no tooltip: the toolkit would show the tooltip of a window under the pointer also while such
/// a dialog is in front, and closing a file chooser sends an enter to the window under the
/// pointer while the dialog its caller opens next comes up. The windows have their tooltips
/// again once the opening has ended; a tooltip set meanwhile stays. Openings nest: each
/// `releaseToolTips` ends the hold of its own `holdToolTips`.
void holdToolTips(wxWindow* opening);
void releaseToolTips(wxWindow* opening);

} // namespace DialogOpenings
