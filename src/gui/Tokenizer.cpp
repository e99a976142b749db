#include "gui/Tokenizer.h"

#include "utils/Markers.h"

#include <wx/tokenzr.h>

namespace {

bool isAsToken(wxUniChar c) { return Tokenizer::DELIMITER_AS_TOKENS.Find(c) != wxNOT_FOUND; }

} // namespace

const wxString Tokenizer::DELIMITER_AS_TOKENS = wxString(wxUniChar(WHITESPACE_CHAR)) +
                                                wxUniChar(TAB_CHAR) + wxUniChar(TS_CHAR) +
                                                wxUniChar(PERSON_CHAR);
const wxString Tokenizer::ALL_DELIMITERS = wxString(".,;:/-\\\r\n") + DELIMITER_AS_TOKENS;

Tokenizer::Tokenizer(const wxString& text)
    : splitter(std::make_unique<wxStringTokenizer>(text, ALL_DELIMITERS, wxTOKEN_RET_EMPTY_ALL)) {
    hasMore = splitter->HasMoreTokens();
}

Tokenizer::~Tokenizer() = default;

wxString Tokenizer::getNextToken() {
    wxString result = pending;
    pending.clear();
    while (markerPending || splitter->HasMoreTokens()) {
        wxString piece;
        wxUniChar delimiter;
        bool runNonEmpty = false;
        if (markerPending) {
            // The marker that ended the previous run becomes a piece of its own.
            delimiter = pendingMarker;
            markerPending = false;
        } else {
            piece = splitter->GetNextToken();
            delimiter = splitter->GetLastDelimiter();
            runNonEmpty = !piece.empty();
            markerPending = runNonEmpty && (delimiter == TS_CHAR || delimiter == PERSON_CHAR);
            if (markerPending)
                pendingMarker = delimiter;
        }
        const bool hasDelimiter = delimiter != wxUniChar(0);
        if (hasDelimiter && !markerPending)
            piece += delimiter;
        if (first) {
            result += piece;
            first = false;
            continue;
        }
        if (runNonEmpty || (hasDelimiter && isAsToken(delimiter)) ||
            (result.length() == 1 && isAsToken(result[0]))) {
            pending = piece;
            break;
        }
        result += piece;
    }
    hasMore = splitter->HasMoreTokens() || !pending.empty() || markerPending;
    return result;
}
