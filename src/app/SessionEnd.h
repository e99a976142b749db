#pragma once

/// What the end of the session does to the windows before the shutdown: every opening that
/// runs a loop of its own ends, so that the shutdown can run once the stack has unwound to the
/// main loop. GUI thread only.
class SessionEnd {
public:
    /// Starts following the toolkit's modal dialogs (every ShowModal, a file dialog's too, which
    /// the list of top-level windows does not hold). Once, before the first dialog; repeated
    /// calls do nothing.
    static void watchModalDialogs();
    /// Answers every open dialog with its cancel code: the program's dialogs (modal,
    /// pseudo-modal and modeless, also those that a general cancel leaves alone), then the
    /// toolkit's modal dialogs that are still open, innermost first, with wxID_CANCEL. The
    /// openings return as soon as control comes back to their loops; nothing is deleted here.
    static void endOpenDialogs();
};
