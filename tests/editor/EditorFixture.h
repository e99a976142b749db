/*
 * Gives every test its own registered and active project plus a wxFrame that owns the editors made
 * in it. The usual order is SetUp, makeEditor, show, then makeText and fill. makeText registers
 * the text with the project and fill gives it to an editor. makeEditor returns a raw pointer that
 * the frame deletes in TearDown.
 */
#pragma once

// A frame with editors over a fresh active project, and texts made in it.

#include "commands/CommandRegistry.h"
#include "common/gui_test_app.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <initializer_list>
#include <memory>

namespace katest {

// Joins the parts with U+2029 between them: "one two" and "three four" give a separator at 7 and a
// second part starting at 8. Leading empty parts add no separator.
inline kastr paragraphs(std::initializer_list<const char16_t*> parts) {
    kastr out;
    for (const char16_t* p : parts) {
        if (!out.empty())
            out += u'\u2029';
        out += p;
    }
    return out;
}

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        frame = new wxFrame(nullptr, wxID_ANY, "editor", wxPoint(20, 20), wxSize(820, 620));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    }
    void TearDown() override {
        frame->Destroy();
        // Destroy only queues a top-level window, so events must run for the frame and its editors
        // to go while the project is still registered.
        processEvents();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    /// An editor filling the frame, shown.
    Editor* makeEditor(int style = 0x434) {
        auto* editor = new Editor(frame, wxID_ANY);
        editor->setEditorStyle(style);
        frame->GetSizer()->Add(editor, 1, wxEXPAND);
        frame->Layout();
        return editor;
    }
    bool show() {
        frame->Layout();
        return showAndWait(frame);
    }
    std::shared_ptr<Text> makeText(const kastr& title, const kastr& content) {
        auto text = DocumentRegistry::createText(title, content,
                                                 Document::computeParaStarts(content), project);
        DocumentRegistry::insert(text, -1, project, false);
        return text;
    }
    /// Shows the whole text in the editor, laid out.
    void fill(Editor* editor, const std::shared_ptr<Document>& document) {
        editor->setData({DocRange(document, Range(0, 0))});
        editor->renderAll(false, kastr());
    }

    std::shared_ptr<Project> project;
    wxFrame* frame = nullptr;
};

} // namespace katest
