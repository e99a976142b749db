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

} // namespace DialogOpenings
