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

// A heading of several words takes the height of the one line it needs once the page has its
// width, and the header with it: no empty band is left of the narrow measure the label starts
// with (one word a line).
TEST(PreferencePanelHeading, AHeadingOfSeveralWordsTakesOneLineAndTheHeaderWithIt) {
    katest::LanguageTexts texts("en");
    // A page in a frame of its own with the heading of the key: the frame, the page, the heading.
    struct Shown {
        wxFrame* frame;
        PreferencePanel* page;
        wxWindow* heading;
    };
    const auto headerOf = [](const char* key) {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "page", wxPoint(60, 40), wxSize(600, 400));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        auto* page = new PreferencePanel(frame);
        frame->GetSizer()->Add(page, 1, wxEXPAND);
        const int id = wxWindow::NewControlId();
        page->addCategory(id, key, wxNullColour);
        EXPECT_TRUE(katest::showAndWait(frame));
        return Shown{frame, page, page->getHeaderPanel()->FindWindow(id)};
    };
    const Shown one = headerOf("LANGUAGE");
    ASSERT_NE(one.heading, nullptr);
    // The one-word heading settles at its line (its start measure is one line already).
    ASSERT_TRUE(katest::waitFor([&] { return one.heading->GetSize().y > 0; }));
    const int lineHeight = one.heading->GetSize().y;
    const int headerHeight = one.page->getHeaderPanel()->GetSize().y;
    for (const char* key : {"PREF_CAT_INFO", "PREF_BOOKINGS_TITLE", "AVV_NAV_LABEL"}) {
        SCOPED_TRACE(key);
        const Shown several = headerOf(key);
        ASSERT_NE(several.heading, nullptr);
        PreferencePanel* page = several.page;
        wxWindow* heading = several.heading;
        EXPECT_TRUE(katest::waitFor([&] {
            return heading->GetSize().y == lineHeight &&
                   page->getHeaderPanel()->GetSize().y == headerHeight;
        })) << "heading "
            << heading->GetSize().y << " (one line: " << lineHeight << "), header "
            << page->getHeaderPanel()->GetSize().y << " (" << headerHeight << ")";
        several.frame->Destroy();
        katest::processEvents();
    }
    one.frame->Destroy();
    katest::processEvents();
}

} // namespace
