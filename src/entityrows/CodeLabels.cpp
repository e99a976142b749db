/*
 * Splits a code's full path into the part before its name and the name itself, and lets GuiUtils
 * shorten the two to the width.
 */
#include "entityrows/CodeLabels.h"

#include "data/Code.h"
#include "gui/GuiUtils.h"
#include "utils/Converter.h"

wxString snippedCodeLabel(wxDC* dc, const Code& code, const wxFont& font, int maxWidth,
                          wxSize* outSize) {
    const wxString name = Converter::kastr2wxstr(code.getName());
    const wxString full = Converter::kastr2wxstr(code.getPath());
    // A path that does not end in the name yields an empty prefix, so the name stands alone.
    const wxString path =
        full.EndsWith(name) ? full.Left(full.length() - name.length()) : wxString();
    return GuiUtils::getSnippedPathLabel(dc, name, path, font, maxWidth, outSize);
}
