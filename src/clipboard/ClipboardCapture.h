#pragma once

#include "utils/Range.h"
#include "utils/Timestamp.h"
#include "utils/kastr.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

class Document;
class Selection;

/// Where a captured selection came from. Refers to the document weakly: a clipboard never keeps
/// a deleted document alive.
struct ClipboardSource {
    std::weak_ptr<Document> document;

    /// True when the source is that document; once the source is gone (or was never set) only
    /// an empty pointer matches.
    bool matches(const std::shared_ptr<Document>& other) const;
};

/// A speaker marker of a captured range.
struct ClipboardPersonChange {
    int32_t position = 0; ///< offset of the marker in the range
    kastr name;           ///< the person's name
    kastr label;          ///< the name, ":" and a blank: the speaker in plain text

    bool operator==(const ClipboardPersonChange&) const = default;
};

/// A visible timestamp of a captured range.
struct ClipboardTimestamp {
    int32_t position = 0; ///< offset of the marker in the range
    Timestamp timestamp;  ///< the value as stored in the text (without its time offset)
    kastr text;           ///< the displayed value in the caller's notation
};

/// The captured content of a range. Copies share the snapshot, which nothing changes after
/// capture.
struct ClipboardPayload {
    /// The range detached from its document: content with markers and paragraph separators,
    /// paragraph starts and styles, all relative to the range's start. A `Text` when the source
    /// is one, else a plain `Document`.
    std::shared_ptr<const Document> snapshot;
    std::vector<ClipboardPersonChange> personChanges; ///< in position order
    std::vector<ClipboardTimestamp> timestamps;       ///< in position order; texts only
    kastr prefix;    ///< put before the selection when copied or pasted (set by the clipboard)
    kastr suffix;    ///< put after it
    kastr plainText; ///< the range as plain text: speakers as labels, timestamps as their text
};

/// One captured selection: self-contained, so it pastes after its source changed or went.
struct ClipboardSelection {
    ClipboardSource source;
    Range range; ///< the selected range in the source at capture time
    ClipboardPayload payload;
};

/// Captures editor selections for the clipboard. Reads the document and the registries and
/// changes nothing. Stateless; GUI thread.
class ClipboardCapture {
public:
    /// The selection's content, snapshot, speakers and timestamps. Speaker markers without a
    /// person are kept as markers and give no person change. When a text holds more than one
    /// timestamp at a position, the first one stands for the marker.
    static ClipboardSelection capture(const std::shared_ptr<Selection>& selection,
                                      const wxString& notation);
    /// A detached copy of the range (see `ClipboardPayload::snapshot`).
    static std::shared_ptr<Document> createSnapshot(const std::shared_ptr<Document>& document,
                                                    const Range& range);
    /// The range's content (clamped to the document) with every visible timestamp written in
    /// the notation (time offset added) and every speaker marker that has a person written as
    /// "Name: ". Nothing else changes: U+2029, line feeds, tabs and markers without a person
    /// stay.
    static kastr createPlainContent(const std::shared_ptr<Document>& document, const Range& range,
                                    const wxString& notation);
};
