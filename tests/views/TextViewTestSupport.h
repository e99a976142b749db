#pragma once

// The ground of the text view's tests: a project with texts (one with a 30 s sine as media),
// headless players, the English texts, a fresh preference store and a frame holding one text
// view, shown; both working modes enabled.

#include "analysis/SingleFilter.h"
#include "controllers/AutoPlayPauseController.h"
#include "data/DocumentRegistry.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "gui/KaBook.h"
#include "prefs/GlobalSwitch.h"
#include "views/TextViewArea.h"

#include "common/gui_test_app.h"
#include "common/window_pixels.h"
#include "common/word_time_workers_join.h"
#include "mediagui/MediaProjectFixture.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>
#include <string>
#include <vector>

namespace katest {

/// `count` paragraphs of about 90 UTF-16 units each, separated by the paragraph separator.
inline kastr longContent(int count) {
    kastr content;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            content += u'\u2029';
        content += u"Paragraph " + Converter::int2kastr(i) +
                   u" of a long interview, typed by hand and read again in the analysis.";
    }
    return content;
}

/// Puts the texts into the filter as one record (the single filter keeps the newest).
inline void feed(FilterDataInterface& filter, const std::vector<std::shared_ptr<Text>>& texts) {
    FilterData data;
    data.setTexts(texts);
    filter.setFilterData(data);
}

/// The working mode of the process-wide switch, both modes enabled.
inline void useMode(GlobalMode mode) {
    GlobalSwitch* modes = GlobalSwitch::getInstance();
    modes->enabledMode(TRANSCRIPTION);
    modes->enabledMode(ANALYSIS);
    modes->setMode(mode);
}

/// What the display shows of the window's client area once the event loop has gone idle, read
/// from the X server as it is (the window is not made to repaint).
inline wxImage grabWindow(wxWindow* window) {
    waitForIdle();
    return screenImage(window);
}

inline void saveArtifact(const wxImage& image, const std::string& name) {
    image.SaveFile(wxString::FromUTF8((artifactDir() / name).string()), wxBITMAP_TYPE_PNG);
}

class TextViewFixture : public MediaProjectFixture {
public:
    void SetUp() override {
        MediaProjectFixture::SetUp();
        useMode(TRANSCRIPTION);
        frame = new wxFrame(nullptr, wxID_ANY, "text view", wxPoint(20, 20), wxSize(1000, 760));
        view = TextViewArea::create(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        ASSERT_TRUE(showAndWait(frame));
        frame->Layout();
        processEvents();
    }
    void TearDown() override {
        if (frame)
            frame->Destroy();
        frame = nullptr;
        view = nullptr;
        processEvents();
        // The view's automatic play/pause computes word times on workers: each is joined as the
        // program's end joins them, before the waveform jobs end.
        AutoPlayPauseController::joinWorkers();
        MediaProjectFixture::TearDown();
    }
    std::shared_ptr<Text> makeLongText(const kastr& title, int paragraphs = 200) {
        const kastr content = longContent(paragraphs);
        auto made = DocumentRegistry::createText(title, content,
                                                 Document::computeParaStarts(content), project);
        DocumentRegistry::insert(made, -1, project, false);
        return made;
    }
    TextViewAreaPages page() const { return view->getBook()->getCurrentPage(); }
    Editor* editor() const { return view->getEditor(); }
    void show(const std::shared_ptr<Text>& shown) { feed(*view->getSingleFilter(), {shown}); }
    /// The documents the editor's blocks show, in order (the null document left out).
    std::vector<const Document*> shownDocuments() const {
        std::vector<const Document*> documents;
        for (Block* b = editor()->getModel().getStartBlock(); b; b = b->getNextBlock())
            if (b->getDocument() && !b->hasNoDocument() &&
                (documents.empty() || documents.back() != b->getDocument().get()))
                documents.push_back(b->getDocument().get());
        return documents;
    }

    wxFrame* frame = nullptr;
    TextViewArea* view = nullptr;
};

} // namespace katest
