#include "mainframe/FileDropPanel.h"

#include "utils/MainLoopGate.h"

FileDropPanel::FileDropPanel(wxWindow* parentWindow, int windowId)
    : parent(parentWindow), id(windowId) {
    initControllers();
    createComponents();
    connectComponents();
    initComponents();
    initialized = true;
}

FileDropPanel::~FileDropPanel() = default;

bool FileDropPanel::OnDropFiles(wxCoord, wxCoord, const wxArrayString& fileNames) {
    state.fileNames = fileNames;
    // Opening what was dropped may ask about unsaved changes and load for seconds: the source
    // would stay in its drag that long. The drop returns first.
    MainLoopGate::runAtTop([this, weak = std::weak_ptr<bool>(alive)] {
        if (weak.lock() && !state.fileNames.empty())
            notifyFileDropPanelAction(FileDropPanelAction::FILES_DROPPED);
    });
    return true;
}
