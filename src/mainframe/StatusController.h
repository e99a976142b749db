#pragma once

#include "uihooks/StatusProgress.h"

#include <wx/colour.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include <functional>
#include <vector>

class StatusCtrl;

/// The process-wide entry to the status lines: every text, error text and progress goes to each
/// registered status line. Installed as the core's `StatusDisplay` at start-up, so the core's
/// progress reaches the lines too. A line that is destroyed is skipped.
///
/// GUI thread; the `StatusDisplay` entry may be called from any thread and hands the call over
/// to the GUI thread (dropped when no event loop runs).
class StatusController : public StatusDisplay {
public:
    static constexpr int TEXT_MS = 3000;

    static StatusController& getInstance();

    void addStatusCtrl(StatusCtrl* ctrl);
    void setStatusText(const wxString& text, int durationMs, int progress, const wxColour& colour);
    /// 3000 ms, no progress, the line's default colour.
    void setStatusText(const wxString& text);
    /// 3000 ms, no progress, the alert colour.
    void setErrorText(const wxString& text);

    /// Sets (or, empty, ends) the cancel action of every line: a click on a line runs it.
    void setCancelAction(const std::function<void()>& action);

    /// The core's entry (the default colour).
    void setStatusText(const wxString& text, int durationMs, int progress) override;

    std::size_t lineCount() const { return ctrls.size(); }

private:
    StatusController() = default;
    std::vector<wxWeakRef<StatusCtrl>> ctrls;
};
