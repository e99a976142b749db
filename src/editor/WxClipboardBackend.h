#pragma once

#include "clipboard/ClipboardBackend.h"

class KaClipboard;

/// The system clipboard as the program clipboard's backend. A write offers the plain text
/// (UTF-8 and the toolkit's other text forms), the RTF document under "text/rtf" (the name
/// programs here ask for) and "Rich Text Format", and the program's own format
/// "application/x-ka-editor-content" (offered also when empty), each form made only when a
/// program asks for it. A read takes back only the plain text and the own format; while the
/// clipboard still holds what this process offered, it is read from there, not through the
/// display. The clipboard is not flushed after a write: on GTK a flush runs a nested event
/// loop, so it runs once when the program shuts down (`flush`). GUI thread.
class WxClipboardBackend : public ClipboardBackend {
public:
    static constexpr const char* OWN_FORMAT = "application/x-ka-editor-content";
    static constexpr const char* RTF_FORMAT = "text/rtf";
    static constexpr const char* RTF_FORMAT_NAME = "Rich Text Format";

    bool write(const ClipboardBackendData& data) override;
    std::optional<ClipboardBackendData> read() const override;
    /// Whether the system clipboard holds text (another program's or ours), read as `read` does.
    static bool holdsText();
    /// Leaves the last copy with a clipboard manager, where one runs, so that it outlives the
    /// program. Runs a nested event loop on GTK: only from the shutdown steps.
    static void flush();
};

/// The program clipboard every editor shares, over the system clipboard; made on first use and
/// kept until the process ends. GUI thread.
KaClipboard& getEditorClipboard();
