#pragma once

#include "clipboard/ClipboardBackend.h"
#include "clipboard/ClipboardCapture.h"
#include "clipboard/ClipboardMaterializer.h"
#include "data/SelectionUtils.h"
#include "utils/kastr.h"

#include <wx/string.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class Document;
class Selection;

/// The content of the program's last rich copy, held in memory.
struct ClipboardContent {
    std::vector<ClipboardSelection> selections; ///< in copy order, prefixes and suffixes set
    kastr plainText;                            ///< the joined plain text (U+2029 kept)
    kastr separator;                            ///< put between selections by a combined paste
};

/// What a paste finds on the clipboard.
struct ClipboardReadResult {
    kastr text; ///< the clipboard's plain text; empty when there is none
    /// A copy of the held content, only while the clipboard still carries this program
    /// clipboard's last copy.
    std::optional<ClipboardContent> content;
};

/// The program's clipboard. A copy writes plain text, RTF and the program's own format to the
/// backend; the own format carries only a token, and the captured content stays here. A paste
/// gets the held content back only while the backend still carries exactly that token; after
/// a copy anywhere else (another program, or another running instance of this one) it gets the
/// plain text.
///
/// Tokens are "ka-clipboard-", a random part drawn once per process from the system's random
/// source, "-" and a process-wide counter: no other program or instance can make or predict
/// one. GUI thread; only the token counter is safe from any thread.
class KaClipboard {
public:
    explicit KaClipboard(std::unique_ptr<ClipboardBackend> backend);

    /// Copies the selections (empty ones and those without a document are passed over) with
    /// the timestamp notation; `lineEnding` goes between selections and, in the plain text
    /// offered to other programs, in place of paragraph breaks. `ONLY_REFERENCE` writes only
    /// the references and empties this clipboard. True when the backend took the data; on
    /// failure the clipboard is empty, so no later paste is rich.
    bool copy(const std::vector<std::shared_ptr<Selection>>& selections, const wxString& notation,
              SelectionCopyType type, const kastr& lineEnding);
    /// The backend's text, with the held content when the backend's own-format bytes equal the
    /// token. Changes nothing.
    ClipboardReadResult read() const;
    /// One record per held selection for the target, or one plain record of the backend's text
    /// when the content is not (or no longer) on the clipboard.
    std::vector<MaterializedClipboardSelection>
    materializeFor(const std::shared_ptr<Document>& target) const;
    /// All held selections for the target joined by the content's separator (none before a
    /// selection that begins with a paragraph separator), or the plain record.
    MaterializedClipboardSelection
    materializeCombinedFor(const std::shared_ptr<Document>& target) const;

    /// The next token as bytes. Throws when the system's random source cannot be read.
    static std::string createToken();

    /// The token of the held content; empty when none is held.
    const std::string& getToken() const { return token_; }

private:
    static MaterializedClipboardSelection plainRecord(const kastr& text);
    /// What `read` finds, with the held content by address instead of copied (null when the
    /// clipboard holds another copy's data).
    const ClipboardContent* readHeld(kastr& text) const;

    std::unique_ptr<ClipboardBackend> backend_;
    std::optional<ClipboardContent> content_;
    std::string token_;
    /// The record last handed to the backend; its strings are reused by the next copy.
    ClipboardBackendData outgoing_;
};
