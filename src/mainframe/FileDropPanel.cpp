#include "mainframe/FileDropPanel.h"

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
    notifyFileDropPanelAction(FileDropPanelAction::FILES_DROPPED);
    return true;
}
