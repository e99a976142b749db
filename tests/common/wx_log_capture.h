#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <wx/log.h>

namespace katest {

/// Catches the toolkit's log records while it lives (it becomes the active log target and
/// restores the previous one when it dies). Records from other threads arrive when the
/// toolkit flushes them; call flush() before looking.
class WxLogCapture : public wxLog {
public:
    struct Entry {
        wxLogLevel level;
        std::string text; // UTF-8
    };

    WxLogCapture() : previous_(wxLog::SetActiveTarget(this)) {}
    ~WxLogCapture() override { wxLog::SetActiveTarget(previous_); }
    WxLogCapture(const WxLogCapture&) = delete;
    WxLogCapture& operator=(const WxLogCapture&) = delete;

    std::vector<Entry> entries() {
        flush();
        std::lock_guard lock(mutex_);
        return entries_;
    }
    /// Number of records whose text contains the piece (at any level, or at one level).
    int count(const std::string& piece, int level = -1) {
        int n = 0;
        for (const Entry& e : entries())
            if (e.text.find(piece) != std::string::npos && (level < 0 || int(e.level) == level))
                ++n;
        return n;
    }
    bool contains(const std::string& piece, int level = -1) { return count(piece, level) > 0; }
    void clear() {
        flush();
        std::lock_guard lock(mutex_);
        entries_.clear();
    }
    void flush() { wxLog::FlushActive(); }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
        std::lock_guard lock(mutex_);
        entries_.push_back({level, msg.utf8_string()});
    }

private:
    wxLog* previous_;
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

} // namespace katest
