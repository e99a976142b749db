/*
 * Ties the status line to its `UiHook` and drives it from a progress that only rises. The three
 * `update` forms narrow to the int one, which alone changes the value.
 */
#include "uihooks/StatusProgress.h"

#include "uihooks/UiHook.h"

#include <cmath>

namespace {

class NoStatusLine final : public StatusDisplay {
public:
    void setStatusText(const wxString&, int, int) override {}
};

using StatusProgressHook = UiHook<StatusDisplay, NoStatusLine>;

} // namespace

StatusDisplay& StatusDisplay::get() {
    return StatusProgressHook::get();
}
StatusDisplay* StatusDisplay::install(StatusDisplay* impl) {
    return StatusProgressHook::install(impl);
}

StatusProgress::StatusProgress(const wxString& label, bool show) : label_(label), show_(show) {
    if (show_)
        StatusDisplay::get().setStatusText(label_, StatusDisplay::UNTIL_REPLACED, 0);
}

StatusProgress::~StatusProgress() {
    // Shows 100 even if the last update was lower, for example after an early exit.
    if (show_)
        StatusDisplay::get().setStatusText(label_, StatusDisplay::PROGRESS_DONE_MS, 100);
}

bool StatusProgress::update(int percent) {
    // After 40, another 40 or a 30 is refused, so the display is called only for a real step.
    if (percent < 0 || percent > 100 || percent <= progress_)
        return false;
    progress_ = percent;
    if (show_)
        StatusDisplay::get().setStatusText(label_, StatusDisplay::UNTIL_REPLACED, progress_);
    return true;
}

bool StatusProgress::update(double percent) {
    // NaN and values far outside the range must not reach the int conversion.
    if (!(percent >= 0.0 && percent <= 100.0))
        return false;
    return update(static_cast<int>(std::floor(percent)));
}

// 1 of 3 gives 33.3 and is stored as 33; the division is done in double because 1 / 3 in int would
// be 0.
bool StatusProgress::update(int done, int total) {
    if (total != 0 && done <= total)
        return update(static_cast<double>(done) / static_cast<double>(total) * 100.0);
    // Reporting 0 never lowers the progress: it is not above the current value, so the result is
    // false.
    return update(0);
}
