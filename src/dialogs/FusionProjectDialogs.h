#pragma once

#include "dialogs/FusionProjectDifferenceDlg.h"
#include "utils/kastr.h"

class wxTopLevelWindow;

/// The questions of a project merge, in the order the main window asks them: the explanation,
/// the identifier that labels what the merge adds, and the differences of equally named texts
/// and AI dialogs. Each returns the id of the button that closed its box: 5100 (OK) or 5101
/// (Cancel). GUI thread only.
class FusionProjectDialogs {
public:
    /// What a merge does, with "Do not show again": once ticked the remembered answer comes back
    /// without a box. Escape answers 5101.
    static int showExplanationDialog(wxTopLevelWindow* parent);
    /// Asks for the identifier in a one-line field that has the focus (Enter confirms). On OK
    /// the identifier becomes the field's text without line breaks; otherwise it stays as
    /// passed in.
    static int showIdentificatorDialog(wxTopLevelWindow* parent, kastr& identificator);
    /// The differences box; the lists must not both be empty.
    static int showDifferences(wxTopLevelWindow* parent,
                               const FusionProjectDifferenceDlg::TextDifferences& texts,
                               const FusionProjectDifferenceDlg::DialogDifferences& dialogs);
    /// The identifier box while it is open (null otherwise), for the tests that drive it.
    static MessageDlg* getShownIdentificatorDialog();
};
