// canvas_demo: renders a canvas of 200 entity-like rows to a PNG file, the way the program
// paints its lists. A developer tool (also run by the GUI tests); needs a display.
//   canvas_demo OUT.png
#include "CanvasDemo.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: canvas_demo OUT.png\n";
        return 2;
    }
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::cerr << "canvas_demo: cannot start the toolkit (no display?)\n";
        return 1;
    }
    wxInitAllImageHandlers();
    int status = 0;
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "canvas demo");
        const wxImage image = canvasdemo::renderRows(frame);
        if (!image.IsOk() || !image.SaveFile(wxString::FromUTF8(argv[1]), wxBITMAP_TYPE_PNG)) {
            std::cerr << "canvas_demo: cannot write " << argv[1] << "\n";
            status = 1;
        }
        frame->Destroy();
    }
    wxEntryCleanup();
    return status;
}
