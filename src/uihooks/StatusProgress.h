#pragma once

#include <wx/string.h>

/// The status line, as the core sees it. The GUI installs an implementation that shows the text
/// on its status controls (in their default colour); without one nothing is shown.
///
/// Any thread may report: an implementation that is called off the GUI thread hands the call
/// over to the GUI thread itself.
class StatusDisplay {
public:
    /// How long the final state of a progress stays in the status line.
    static constexpr int PROGRESS_DONE_MS = 500;
    /// Duration value for "until replaced".
    static constexpr int UNTIL_REPLACED = -1;

    virtual ~StatusDisplay() = default;

    /// Shows `text` for `durationMs` milliseconds (UNTIL_REPLACED: until another text comes)
    /// with a progress in percent (-1: none).
    virtual void setStatusText(const wxString& text, int durationMs, int progress) = 0;

    /// The installed implementation, or the default that shows nothing.
    static StatusDisplay& get();
    /// Installs an implementation (null restores the default); returns the previous one. The
    /// caller keeps ownership and uninstalls before it dies.
    static StatusDisplay* install(StatusDisplay* impl);
};

/// A progress display in the status line for the scope of one long operation (reading the
/// codes or texts of a project, a search, ...). Construction shows the label at 0 percent,
/// `update` only ever raises the shown value, and destruction (also by an exception leaving the
/// scope) shows the label at 100 percent for a short moment. With `show` false nothing is shown
/// but the progress is still tracked.
class StatusProgress {
public:
    StatusProgress(const wxString& label, bool show = true);
    ~StatusProgress();
    StatusProgress(const StatusProgress&) = delete;
    StatusProgress& operator=(const StatusProgress&) = delete;

    /// Takes a percent that is within 0 .. 100 and greater than the current progress and shows
    /// it; returns false (and changes nothing) for any other value, so callers may report as
    /// often as they like.
    bool update(int percent);
    /// The same with the percent rounded down.
    bool update(double percent);
    /// The same with done / total * 100; a total of 0, or done above total, reports 0.
    bool update(int done, int total);

    int getProgress() const { return progress_; }

private:
    wxString label_;
    bool show_;
    int progress_ = 0;
};
