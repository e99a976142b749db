#pragma once

#include "utils/Component.h"
#include "utils/SignalHub.h"

#include <wx/arrstr.h>
#include <wx/dnd.h>

#include <memory>

KA_SIGNAL_HUB(FileDropPanelAction);

struct FileDropPanelData {};
/// The dropped file names waiting to be taken, empty when none.
struct FileDropPanelState {
    wxArrayString fileNames;
};

/// The main window's drop target for files from the file manager (window id 208). It keeps the
/// dropped names and raises FILES_DROPPED from the main loop once the drop has returned to the
/// toolkit (the source's drag ends then, whatever the subscriber does: it may ask questions and
/// open projects); the subscriber takes the names and resets the panel.
/// It shows nothing of its own during a drag and accepts every file drop. GUI thread only.
class FileDropPanel : public wxFileDropTarget,
                      public DataTransmitter<FileDropPanelData, FileDropPanelState>,
                      public FileDropPanelActionObserveable {
public:
    static constexpr int WINDOW_ID = 208;

    FileDropPanel(wxWindow* parent, int id);
    ~FileDropPanel() override;

    /// Replaces the stored names with the dropped ones (in the order delivered), accepts the drop
    /// and returns; FILES_DROPPED follows from the top of the main loop.
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& fileNames) override;
    wxArrayString getFileNames() const { return state.fileNames; }
    void reset() { state.fileNames.clear(); }

    wxWindow* getParentWindow() const { return parent; }
    int getId() const { return id; }

    void initControllers() override {}
    void createComponents() override {}
    void connectComponents() override {}
    void initComponents() override {}

private:
    wxWindow* parent;
    int id;
    // Tells the posted notification whether the panel still exists.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
