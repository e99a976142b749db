#include "controls/KaExtendedLabel.h"
#include "preferences/PreferencePanel.h"

#include "common/gui_test_app.h"
#include "common/language_texts.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

namespace {

// The import and export heading is written for a toolkit label in some languages ("&&" for one
// ampersand shown) and with a single ampersand in others; the painted heading shows one either
// way.
TEST(PreferencePanelHeading, ShowsOneAmpersandWhetherTheTextDoublesItOrNot) {
    const struct {
        const char* language;
        const char* shown;
    } cases[] = {
        {"en", "Import & Export"},
        {"de", "Im- & Export"},
        {"tr", "İçe & Dışa Aktarma"},
        {"pt", "Importação & Exportação"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        katest::LanguageTexts texts(c.language);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "page", wxPoint(60, 40), wxSize(600, 400));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        auto* page = new PreferencePanel(frame);
        frame->GetSizer()->Add(page, 1, wxEXPAND);
        const int id = wxWindow::NewControlId();
        page->addCategory(id, "IMPORT_AND_EXPORT_LABEL", wxNullColour);
        ASSERT_TRUE(katest::showAndWait(frame));
        auto* heading = dynamic_cast<KaExtendedLabel*>(page->getHeaderPanel()->FindWindow(id));
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->getLabelText(), wxString::FromUTF8(c.shown));
        EXPECT_GT(heading->GetSize().GetHeight(), 0) << "the heading is laid out";
        frame->Destroy();
        katest::processEvents();
    }
}

} // namespace
