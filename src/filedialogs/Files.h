#pragma once

#include "filekinds/FileDescriptor.h"
#include "filekinds/FileDialogResult.h"

#include <functional>
#include <memory>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

class FileDialogCustomizeHook;
class MediaProvider;
class wxPanel;
class wxTopLevelWindow;
class wxWindow;

/// The program's file dialogs and the file-kind tests behind them: four lists of kinds
/// (projects, REFI-QDA exchange files, importable text documents, media files), the dialogs'
/// filter strings, the start folder remembered in LAST_PATH, validation of what the user chose,
/// and project-based names for exports. GUI thread only.
class Files {
public:
    using DescriptorProvider = std::function<const std::vector<FileDescriptor>&()>;

    static const std::vector<FileDescriptor>& getProjectFileDescriptors();
    static const std::vector<FileDescriptor>& getRefiFileDescriptors();
    static const std::vector<FileDescriptor>& getImportDocumentFileDescriptors();
    static const std::vector<FileDescriptor>& getMediaFileDescriptors();

    /// Whether the path's extension (any letter case) is one of the provider's kinds.
    static bool hasPathOneOfFileDescriptors(const wxString& path,
                                            const DescriptorProvider& provider);
    static bool isMediaFile(const wxString& path);
    static bool isProjectFile(const wxString& path);
    static bool isImportDocumentFile(const wxString& path);
    static bool isRefiFile(const wxString& path);
    static bool isOnlyMediaFiles(const wxArrayString& paths);
    static bool isOnlyImportDocumentFiles(const wxArrayString& paths);
    static bool isOnlyOneProjectFile(const wxArrayString& paths);
    static bool isOnlyOneRefiFile(const wxArrayString& paths);
    /// One project, one REFI-QDA file, any number of media files, or any number of text
    /// documents; mixtures are invalid.
    static bool isValidOpenFileSelection(const wxArrayString& paths);

    /// LAST_PATH when it names an existing folder, else the user's documents folder.
    static wxString getValidatedLastPath();

    /// The folder of the open project's file (empty for a project without a file); the main
    /// window keeps it current. GUI thread.
    static void setProjectFolder(const wxString& folder);
    /// Where the dialogs for projects, texts and exports start: the open project's folder when
    /// it exists, else `getValidatedLastPath` (the folder last used in any dialog, which after
    /// choosing a recording is that recording's folder). The media chooser starts in the last
    /// folder.
    static wxString getStartFolder();

    /// Built once, with the UI texts active at the first call.
    static wxString buildMediaFilter();
    static wxString buildDocumentImportFilter();
    static wxString buildFusionFilter();
    static wxString buildOpenFilter();

    static FileDialogResult choseFilesForOpen(wxWindow* parent);
    static FileDialogResult choseFilesForDocumentImport(wxWindow* parent);
    static FileDialogResult choseFilesForProjectFusion(wxWindow* parent);
    static FileDialogResult choseMediaFiles(wxWindow* parent, const wxString& title);
    /// The chosen path, or "" when the user cancelled.
    static wxString choseMediaFile(wxWindow* parent, const wxString& startFolder);
    /// The save dialog with one filter entry per kind; the result carries the kind of the chosen
    /// filter and the path with that kind's extension. When appending the extension names a
    /// different file that exists, the user is asked again whether to replace it.
    static FileDialogResult choseSavePath(wxTopLevelWindow* parent, const wxString& title,
                                          const wxString& defaultFileName,
                                          const std::vector<DescriptorEnum>& kinds,
                                          std::unique_ptr<FileDialogCustomizeHook> hook = {});
    /// The export dialog: the save dialog with the first kind's extension on the proposed name
    /// and the check boxes of the text export (or of the subtitle export), stored in the
    /// preferences only when the user accepts.
    static FileDialogResult choseExportPathWithOptionsWIN(wxTopLevelWindow* parent,
                                                          const wxString& title,
                                                          const wxString& defaultFileName,
                                                          const std::vector<DescriptorEnum>& kinds,
                                                          bool subtitles);

    /// What the save dialog makes of the user's choice: the path with the kind's extension, the
    /// folder remembered, and a second question when the extended path names another existing
    /// file. `directory` is the dialog's final folder.
    static FileDialogResult finishSavePath(const wxString& dialogPath, const wxString& directory,
                                           int filterIndex,
                                           const std::vector<DescriptorEnum>& kinds);

    /// The final component up to its last dot ("a.b.c" -> "a.b", ".x" -> "", "." stays).
    /// Chooses one media file starting in `startFolder`; "" when the user cancelled.
    using MediaChooser = std::function<wxString(wxWindow* parent, const wxString& startFolder)>;
    /// Puts a chooser in the place of the media file dialog of `choseMediaFile` (tests choose
    /// without a dialog); an empty one brings the dialog back. Returns the chooser installed
    /// before. GUI thread only.
    static MediaChooser installMediaChooser(MediaChooser chooser);

    /// True at once when the provider's media file is readable. Otherwise asks (over the
    /// parent) whether to assign one, naming the file when it has a path, lets the user choose
    /// it with `choseMediaFile` and, for a text, assigns it with an undoable command. False
    /// when the user declines or cancels, or when the provider is not a text; the media then
    /// stays as it was.
    static bool checkAndAskForMedia(wxTopLevelWindow* parent,
                                    const std::shared_ptr<MediaProvider>& provider);
    /// The same with the file chooser given.
    static bool checkAndAskForMedia(wxTopLevelWindow* parent,
                                    const std::shared_ptr<MediaProvider>& provider,
                                    const MediaChooser& choose);

    static wxString stem(const wxString& path);
    /// "Study - Interview 3" from ".../Study.kaproject" and "Interview 3".
    static wxString buildProjectFileNameProposal(const wxString& first, const wxString& second);

private:
    static void rememberFolder(const wxString& folder);
};

/// An extra control for the toolkit's portable file dialog: a panel with one check box.
wxWindow* MyExtraControl(wxWindow* parent);
