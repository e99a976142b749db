#pragma once

#include "utils/kastr.h"

#include <optional>
#include <string>

/// The record that passes through a clipboard backend: what the program offers to every other
/// program (plain text), the payload of its own content format and the rich-text form.
struct ClipboardBackendData {
    kastr plainText;          ///< the text any program can paste
    std::string internalData; ///< the bytes of the program's own format (its clipboard token)
    std::string rtf;          ///< a complete RTF document, or empty

    bool operator==(const ClipboardBackendData&) const = default;
};

/// Where the program clipboard puts its data and reads it back: the system clipboard in the
/// program, memory in tests and tools. A backend copies the record it is given and hands out
/// fresh copies. GUI thread.
class ClipboardBackend {
public:
    virtual ~ClipboardBackend() = default;

    /// Publishes the record; true when it was taken, false when the clipboard refused it.
    virtual bool write(const ClipboardBackendData& data) = 0;
    /// The record now available; nothing when the clipboard holds no text.
    virtual std::optional<ClipboardBackendData> read() const = 0;
};

/// A clipboard held in memory, with the same contract as the system clipboard. Several program
/// clipboards may share one to stand for several running instances of the program.
class MemoryClipboardBackend : public ClipboardBackend {
public:
    /// Replaces the held record by a copy of the given one; always true.
    bool write(const ClipboardBackendData& data) override;
    /// A copy of the held record; nothing when none is held.
    std::optional<ClipboardBackendData> read() const override;
    /// What a copy in another program looks like: the text alone, no own format, no RTF.
    void setExternalText(const kastr& text);
    /// Drops the held record; `read` then returns nothing.
    void clear();

private:
    std::optional<ClipboardBackendData> data_;
};
