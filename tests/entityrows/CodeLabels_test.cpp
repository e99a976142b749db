/*
 * Checks snippedCodeLabel with a real font on a memory DC. A width of -1 gives the whole path
 * without the root code, while a narrow width shortens the front of the path and leaves the code's
 * own name whole.
 */
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "entityrows/CodeLabels.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/font.h>

namespace {

const wxString ELLIPSIS(wxUniChar(0x2026));

} // namespace

TEST(CodeLabelsTest, SnippedLabelOfAModelCode) {
    auto project = ProjectRegistry::create();
    Project::setActiveProject(project);
    auto top = CodeRegistry::create(project->getRootCode(), u"Emotions", -1, false);
    auto leaf = CodeRegistry::create(top, u"Joy", -1, false);
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    const wxFont font(wxFontInfo(10).FaceName("DejaVu Sans"));
    const wxString sep = wxString(" ") + wxUniChar(0x2014) + " ";
    EXPECT_EQ(snippedCodeLabel(&dc, *leaf, font, -1), "Emotions" + sep + "Joy");
    EXPECT_EQ(snippedCodeLabel(&dc, *top, font, 500), "Emotions");
    // The ellipsis needs room too, so the test fixes the first letter and the ending, not how much
    // of "Emotions" is left.
    const wxString cut =
        snippedCodeLabel(&dc, *leaf, font, dc.GetTextExtent("Joy").x + dc.GetTextExtent("Emo").x);
    EXPECT_TRUE(cut.StartsWith("E")) << cut;
    EXPECT_TRUE(cut.EndsWith(ELLIPSIS + "Joy")) << cut;
    ProjectRegistry::remove(project);
}
