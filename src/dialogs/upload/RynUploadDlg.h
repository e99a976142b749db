#pragma once

#include "dialogs/KaDialogBase.h"
#include "pgf/KaCanvas.h"
#include "services/ryn/RynClient.h"
#include "services/ryn/RynJob.h"
#include "utils/SignalHub.h"

#include <wx/arrstr.h>
#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <string>

class DropDownCtrl;
class Editor;
class FileDialogResult;
class KaButton;
class KaCanvasPanel;
class KaExtendedLabel;
class PaintedBoxSizer;
class Project;
class Styles;
class Text;
class wxPGFComponent;

/// The modal dialog in which media files are prepared for automatic transcription: the list of
/// files (no duplicates), the language model, where timestamps go, how pauses are written and
/// an optional word list. It sends nothing and checks no quota: the job panel reads the five
/// getters after `chooseFilesAndOpen` returned 197. It keeps its model list current with the
/// service client's login and language models; a logout empties it and cancels an open dialog.
/// Lives as long as its owner; GUI thread only.
class RynUploadDlg : public wxDialog, public KaDialogBase {
public:
    static constexpr int UPLOAD_CODE = 197;
    static constexpr int REMOVE_SCOPE = 5001;

    /// Asks for media files over the parent; the chooser's result.
    using FileChooser = std::function<FileDialogResult(wxWindow* parent)>;

    /// Built over the parent, listening to the client (the process's client when null).
    static RynUploadDlg* create(wxWindow* parent, RynClient* client = nullptr);
    ~RynUploadDlg() override;

    /// Empties the lists, asks for files and, when some were chosen, opens the dialog: its close
    /// code (197 Upload, 5101 cancel); 5101 without showing when none were chosen.
    int chooseFilesAndOpen();
    /// Runs the file chooser and appends what it returned; false when it was cancelled or
    /// returned nothing.
    bool chooseFiles();
    /// Appends each path not yet listed (exact comparison of the full path), in the given
    /// order; lays the list out again while the dialog is shown. True when a path was given.
    bool addFiles(const wxArrayString& paths);
    /// Takes the path out of the list (as the row's remove icon does).
    void removeFile(const wxString& path);

    const wxArrayString& getFiles() const { return files; }
    /// The locale of the selected model as the service lists it; empty without a selection.
    std::wstring getLanguage() const;
    RynJobOptions::TsPosition getTimestampPosition() const;
    RynJobOptions::PauseType getPauseType() const;
    /// The word list being typed while the dialog is open, else the one captured at its close.
    std::string getWordList() const;

    /// Empties the file list and the word list.
    void clear();
    /// `clear`, removes the models and cancels the dialog when it is shown.
    void reset();
    /// Rebuilds the language options from the client's models (nothing when it has none).
    void fillModels();
    /// Lays the file list and the dialog out again.
    void relayout() override;

    /// A chooser in the place of the toolkit's media file dialog (tests); an empty one brings
    /// the dialog back.
    void setFileChooser(FileChooser chooser) { fileChooser = std::move(chooser); }

    DropDownCtrl* getLanguageDropDown() const { return languageDropDown; }
    DropDownCtrl* getTimestampDropDown() const { return timestampDropDown; }
    DropDownCtrl* getPauseDropDown() const { return pauseDropDown; }
    KaCanvasPanel* getFilePanel() const { return filePanel; }
    KaButton* getUploadButton() const { return uploadButton; }
    KaButton* getCloseButton() const { return closeButton; }
    wxPGFComponent* getAddFilesLink() const { return addFilesLink; }
    Editor* getWordListEditor() const { return wordListEditor; }
    KaExtendedLabel* getHintLabel() const { return hintLabel; }

protected:
    void beforeOpen() override;
    void beforeClose() override;

private:
    RynUploadDlg(wxWindow* parent, RynClient* client);
    void createComponents();
    void layoutComponents();
    void connectComponents();
    void disconnectComponents();
    void prepareWordListEditor();
    void cleanupWordListEditor();
    void updateUploadButton();

    SlotResult onLoggedIn(RynEventSlotData data);
    SlotResult onLoggedOut(RynEventSlotData data);
    SlotResult onModelsChanged(RynEventSlotData data);
    SlotResult onAddFiles(KaCanvasActionSlotData data);
    SlotResult onRemoveFile(KaCanvasActionSlotData data);
    SlotResult onCloseButton(KaButtonActionSlotData data);
    SlotResult onUploadButton(KaButtonActionSlotData data);

    RynClient* client;
    KaCanvasPanel* filePanel = nullptr;
    KaCanvas* fileCanvas = nullptr;
    PaintedBoxSizer* rowSizer = nullptr;
    Styles* rowStyles = nullptr;
    Styles* sizerStyles = nullptr;
    std::shared_ptr<Project> wordListProject;
    std::shared_ptr<Text> wordListText;
    std::string wordList;
    wxArrayString files;

    KaExtendedLabel* headingLabel = nullptr;
    KaButton* closeButton = nullptr;
    KaExtendedLabel* filesCaption = nullptr;
    wxPGFComponent* addFilesLink = nullptr;
    KaExtendedLabel* languageCaption = nullptr;
    DropDownCtrl* languageDropDown = nullptr;
    KaExtendedLabel* timestampCaption = nullptr;
    DropDownCtrl* timestampDropDown = nullptr;
    KaExtendedLabel* pausesCaption = nullptr;
    DropDownCtrl* pauseDropDown = nullptr;
    KaExtendedLabel* wordListCaption = nullptr;
    Editor* wordListEditor = nullptr;
    KaExtendedLabel* hintLabel = nullptr;
    KaButton* uploadButton = nullptr;
    FileChooser fileChooser;
    bool connected = false;
    ScopedConnections connections;
};
