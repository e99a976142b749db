/*
 * Decides which files the program's dialogs offer and accept, and turns their outcome into
 * cancelled, error or ok results. The descriptor lists feed both the extension tests and the
 * filter strings, so a type added to a list reaches both. Open dialogs that return a
 * FileDialogResult run through runOpenDialog, save dialogs through choseSavePath and then
 * finishSavePath. Along the way the folder in use is stored as a preference, and the next dialog
 * starts there unless an existing project folder takes precedence.
 */
#include "filedialogs/Files.h"

#include "commands/DocumentCommand.h"
#include "data/Media.h"
#include "data/Text.h"
#include "filedialogs/ExportOptionsHook.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/AsciiCase.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stdpaths.h>
#include <wx/toplevel.h>

#include <utility>

using enum DescriptorEnum;

namespace {

std::vector<FileDescriptor> descriptorsOf(std::initializer_list<DescriptorEnum> kinds) {
    std::vector<FileDescriptor> list;
    for (DescriptorEnum k : kinds)
        list.push_back(FileDescriptor::getDescriptor(k));
    return list;
}

// An empty list fails the test, unlike with std::all_of. Otherwise an empty selection would count
// as "only media files" and pass isValidOpenFileSelection.
template <typename Test> bool all(const wxArrayString& paths, Test test) {
    if (paths.empty())
        return false;
    for (const wxString& p : paths)
        if (!test(p))
            return false;
    return true;
}

std::vector<FileDescriptor> concat(std::initializer_list<std::vector<FileDescriptor>> lists) {
    std::vector<FileDescriptor> out;
    for (const auto& l : lists)
        out.insert(out.end(), l.begin(), l.end());
    return out;
}

} // namespace

const std::vector<FileDescriptor>& Files::getProjectFileDescriptors() {
    // Built on the first call and kept for the life of the program, so callers may hold on to the
    // returned reference. The other descriptor lists work the same way.
    static const auto list = descriptorsOf({PROJECT, KAV2_PROJECT, KAV3_PROJECT});
    return list;
}

const std::vector<FileDescriptor>& Files::getRefiFileDescriptors() {
    static const auto list = descriptorsOf({QDC, QDPX});
    return list;
}

const std::vector<FileDescriptor>& Files::getImportDocumentFileDescriptors() {
    static const auto list = descriptorsOf({DOCX, RTF, TXT});
    return list;
}

const std::vector<FileDescriptor>& Files::getMediaFileDescriptors() {
    static const auto list =
        descriptorsOf({AAC, AIF,  AIFF, AVI,  FLAC, FLV,  M4A, M4V, MKV,  MOV, MP3,
                       MP4, MPGA, MPG,  MPEG, MTS,  OPUS, OGG, WAV, WEBM, WMA, WMV});
    return list;
}

bool Files::hasPathOneOfFileDescriptors(const wxString& path, const DescriptorProvider& provider) {
    // Both sides are compared in lower case and with the leading dot, so "Talk.MP3" becomes
    // ".mp3". Only the name is looked at; the file need not exist and its content is not checked.
    const wxString key = "." + ascii::lower(wxFileName(path).GetExt());
    for (const FileDescriptor& d : provider())
        if (ascii::lower(d.getExtension()) == key)
            return true;
    return false;
}

bool Files::isMediaFile(const wxString& path) {
    return hasPathOneOfFileDescriptors(path, &getMediaFileDescriptors);
}
bool Files::isProjectFile(const wxString& path) {
    return hasPathOneOfFileDescriptors(path, &getProjectFileDescriptors);
}
bool Files::isImportDocumentFile(const wxString& path) {
    return hasPathOneOfFileDescriptors(path, &getImportDocumentFileDescriptors);
}
bool Files::isRefiFile(const wxString& path) {
    return hasPathOneOfFileDescriptors(path, &getRefiFileDescriptors);
}
bool Files::isOnlyMediaFiles(const wxArrayString& paths) {
    return all(paths, &Files::isMediaFile);
}
bool Files::isOnlyImportDocumentFiles(const wxArrayString& paths) {
    return all(paths, &Files::isImportDocumentFile);
}
bool Files::isOnlyOneProjectFile(const wxArrayString& paths) {
    return paths.size() == 1 && isProjectFile(paths[0]);
}
bool Files::isOnlyOneRefiFile(const wxArrayString& paths) {
    return paths.size() == 1 && isRefiFile(paths[0]);
}
// A selection must be of one kind: several media files or several texts pass, but two projects, or
// a text next to a media file, do not.
bool Files::isValidOpenFileSelection(const wxArrayString& paths) {
    return isOnlyOneProjectFile(paths) || isOnlyMediaFiles(paths) ||
           isOnlyImportDocumentFiles(paths) || isOnlyOneRefiFile(paths);
}

// The stored folder may have been deleted or sit on a drive that is not mounted, so it is used
// only while it exists. The user's documents folder is the fallback, also when mainPrefs is not
// set.
wxString Files::getValidatedLastPath() {
    wxString last = mainPrefs ? mainPrefs->GetPref(PREFID_LAST_PATH) : wxString();
    if (!last.empty() && wxFileName::DirExists(last))
        return last;
    return wxStandardPaths::Get().GetDocumentsDir();
}

namespace {

// One value for the whole process, created on first use. It is empty until setProjectFolder is
// called, and setting an empty folder switches the preference for it off again.
wxString& projectFolder() {
    static wxString folder;
    return folder;
}

} // namespace

void Files::setProjectFolder(const wxString& folder) {
    projectFolder() = folder;
}

// The project folder is tested on each call, not when it is set, because it can disappear while
// the program runs.
wxString Files::getStartFolder() {
    const wxString& folder = projectFolder();
    if (!folder.empty() && wxFileName::DirExists(folder))
        return folder;
    return getValidatedLastPath();
}

wxString Files::buildMediaFilter() {
    // The label is fetched on the first call only; a later change of the interface texts does not
    // reach this filter. This holds for the other filters too.
    static const wxString filter = FileDescriptor::buildCombinedAndWildcardFilters(
        uiText("FILE_DESCRIPTION_MEDIA_FILES"), getMediaFileDescriptors());
    return filter;
}

wxString Files::buildDocumentImportFilter() {
    static const wxString filter = FileDescriptor::buildCombinedAndWildcardFilters(
        uiText("FILE_DESCRIPTION_TEXTS"), getImportDocumentFileDescriptors());
    return filter;
}

wxString Files::buildFusionFilter() {
    // A filter string alternates descriptions and patterns separated by "|", so each part joined
    // here needs that separator, or the following pairs would shift. The combined entry comes
    // first because a dialog preselects its first filter, which makes project and exchange files
    // visible together.
    static const wxString filter =
        FileDescriptor::buildCombinedWildcardFilter(
            uiText("FILE_DESCRIPTION_PROJECTS"),
            concat({getProjectFileDescriptors(), getRefiFileDescriptors()})) +
        "|" + FileDescriptor::buildWildcardFilters(getProjectFileDescriptors()) + "|" +
        FileDescriptor::buildWildcardFilters(getRefiFileDescriptors());
    return filter;
}

wxString Files::buildOpenFilter() {
    // Starts with one entry for everything that can be opened. Texts and media then get one
    // collective entry each, while the project and exchange formats are listed singly.
    static const wxString filter =
        FileDescriptor::buildCombinedWildcardFilter(
            uiText("FILE_DESCRIPTION_ALL_FOR_OPEN"),
            concat({getProjectFileDescriptors(), getImportDocumentFileDescriptors(),
                    getRefiFileDescriptors(), getMediaFileDescriptors()})) +
        "|" + FileDescriptor::buildWildcardFilters(getProjectFileDescriptors()) + "|" +
        FileDescriptor::buildCombinedWildcardFilter(uiText("FILE_DESCRIPTION_TEXTS"),
                                                    getImportDocumentFileDescriptors()) +
        "|" +
        FileDescriptor::buildCombinedWildcardFilter(uiText("FILE_DESCRIPTION_MEDIA_FILES"),
                                                    getMediaFileDescriptors()) +
        "|" + FileDescriptor::buildWildcardFilters(getRefiFileDescriptors());
    return filter;
}

void Files::rememberFolder(const wxString& folder) {
    // The store refuses a folder whose name holds a line break; it is then not remembered.
    if (mainPrefs && !folder.empty())
        mainPrefs->ChangePref(PREFID_LAST_PATH, folder);
}

namespace {

/// Runs an open dialog; nothing when it was cancelled, else the chosen paths (the folder is
/// remembered already).
std::optional<wxArrayString> runOpenDialog(wxWindow* parent, const wxString& title,
                                           const wxString& filter, long style,
                                           const wxString& startFolder = Files::getStartFolder()) {
    wxFileDialog dialog(parent, title, startFolder, wxString(), filter, style);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    wxArrayString paths;
    // With wxFD_MULTIPLE the toolkit delivers the selection through GetPaths; GetPath is meant for
    // single selection only.
    if (style & wxFD_MULTIPLE)
        dialog.GetPaths(paths);
    else if (!dialog.GetPath().empty())
        paths.Add(dialog.GetPath());
    // Stored before the caller judges the selection, so the next dialog starts in this folder even
    // if the chosen files are then rejected.
    if (mainPrefs && !dialog.GetDirectory().empty())
        mainPrefs->ChangePref(PREFID_LAST_PATH, dialog.GetDirectory());
    return paths;
}

} // namespace

FileDialogResult Files::choseFilesForOpen(wxWindow* parent) {
    auto paths = runOpenDialog(parent, uiText("OPEN_PROJECT_OR_TEXT"), buildOpenFilter(),
                               wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
    if (!paths || paths->empty())
        return FileDialogResult::createCancelled();
    // The filter does not enforce a sensible combination: its first entry shows all kinds at once,
    // so a mixed selection is possible and is reported as an error, not as a cancellation.
    return isValidOpenFileSelection(*paths) ? FileDialogResult::createOk(*paths)
                                            : FileDialogResult::createError();
}

FileDialogResult Files::choseFilesForDocumentImport(wxWindow* parent) {
    auto paths = runOpenDialog(parent, uiText("IMPORT_TEXTS"), buildDocumentImportFilter(),
                               wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
    if (!paths || paths->empty())
        return FileDialogResult::createCancelled();
    // Extensions are not tested again here, so callers must be ready for a file of another type.
    return FileDialogResult::createOk(*paths);
}

FileDialogResult Files::choseFilesForProjectFusion(wxWindow* parent) {
    auto paths = runOpenDialog(parent, uiText("FUSION_PROJECT"), buildFusionFilter(),
                               wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (!paths)
        return FileDialogResult::createCancelled();
    // Both tests require exactly one path, which makes the access to element 0 valid. An accepted
    // dialog that yields no path ends as an error here, whereas the dialogs for several files
    // treat it as cancelled.
    if (isOnlyOneProjectFile(*paths) || isOnlyOneRefiFile(*paths))
        return FileDialogResult::createOk((*paths)[0]);
    return FileDialogResult::createError();
}

// Passes the last used folder explicitly, because the default start folder of runOpenDialog would
// prefer the project folder.
FileDialogResult Files::choseMediaFiles(wxWindow* parent, const wxString& title) {
    auto paths =
        runOpenDialog(parent, title, buildMediaFilter(),
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE, getValidatedLastPath());
    if (!paths || paths->empty())
        return FileDialogResult::createCancelled();
    return FileDialogResult::createOk(*paths);
}

namespace {

Files::MediaChooser& installedMediaChooser() {
    static Files::MediaChooser chooser;
    return chooser;
}

} // namespace

// Returns the chooser that was active before, so that a caller can put it back afterwards.
// Installing an empty chooser brings the file dialog back.
Files::MediaChooser Files::installMediaChooser(MediaChooser chooser) {
    return std::exchange(installedMediaChooser(), std::move(chooser));
}

wxString Files::choseMediaFile(wxWindow* parent, const wxString& startFolder) {
    // An installed chooser replaces the dialog completely: it gets the start folder unchanged,
    // even when empty, and its choice does not alter the remembered folder.
    if (const MediaChooser& chooser = installedMediaChooser())
        return chooser(parent, startFolder);
    wxString folder = startFolder.empty() ? getValidatedLastPath() : startFolder;
    wxString path = wxFileSelector(uiText("LOAD_MEDIA_FILE"), folder, wxString(), wxString(),
                                   buildMediaFilter(), wxFD_OPEN | wxFD_FILE_MUST_EXIST, parent);
    // A cancelled dialog gives an empty path, which must leave the remembered folder as it was.
    if (!path.empty())
        rememberFolder(wxFileName(path).GetPath());
    return path;
}

bool Files::checkAndAskForMedia(wxTopLevelWindow* parent,
                                const std::shared_ptr<MediaProvider>& provider) {
    return checkAndAskForMedia(parent, provider, &Files::choseMediaFile);
}

// The question names the file by its name and extension only. The chooser starts in the
// folder of the old media file, when there is one (a file dialog opens folders, not files).
bool Files::checkAndAskForMedia(wxTopLevelWindow* parent,
                                const std::shared_ptr<MediaProvider>& provider,
                                const MediaChooser& choose) {
    // The result is true when the media was usable already or a command to set a new one was
    // executed. A missing provider, a declined question and a cancelled chooser all give false.
    if (!provider)
        return false;
    const Media& media = provider->getMedia();
    if (media.isOk())
        return true;
    const wxString path = Converter::kastr2wxstr(media.getMediaPath());
    const wxFileName file(path);
    UserMessage question;
    question.buttons = MessageButtons::YES_NO;
    // Three situations need different wording: no media was ever assigned, the file is there but
    // cannot be read, or the file is gone. The first has no file name to show.
    if (path.empty())
        question.text = uiText("ERROR_NO_MEDIA_ASSOCIATON");
    else if (file.FileExists())
        question.text = wxString::Format(uiText("ERROR_MEDIA_NOT_READABLE_AND_ASK_FOR_OTHER"),
                                         messageUserText(file.GetFullName()));
    else
        question.text = wxString::Format(uiText("ERROR_MEDIA_NOT_EXISTS_AND_ASK_FOR_OTHER"),
                                         messageUserText(file.GetFullName()));
    if (UserMessages::get().ask(question) != wxID_YES)
        return false;

    // For "/a/b/talk.mp3" the chooser starts in "/a/b"; without an old path it gets an empty
    // folder and picks its own. An empty chooser function counts as a cancelled choice.
    const wxString chosen =
        choose ? choose(parent, path.empty() ? wxString() : file.GetPath()) : wxString();
    // Only a Text can receive the new media, since the command takes one. For another kind of
    // provider the cast gives null and the choice is dropped.
    auto text = std::dynamic_pointer_cast<Text>(provider);
    if (chosen.empty() || !text)
        return false;
    Command::execute(DocumentCommand::createSetMediaCommand(text, Converter::wxstr2kastr(chosen)));
    return true;
}

FileDialogResult Files::finishSavePath(const wxString& dialogPath, const wxString& directory,
                                       int filterIndex, const std::vector<DescriptorEnum>& kinds) {
    // Comes before the checks below, so the folder is remembered even if the save is then
    // cancelled.
    rememberFolder(directory);
    if (kinds.empty() || dialogPath.empty())
        return FileDialogResult::createCancelled();
    // The filter index counts in the order of kinds, because choseSavePath builds its filters from
    // that list. An index outside it, such as -1 or 3 with three kinds, falls back to the first
    // kind; kinds is known to be non-empty at this point.
    std::size_t index =
        filterIndex >= 0 && std::size_t(filterIndex) < kinds.size() ? std::size_t(filterIndex) : 0;
    const FileDescriptor& kind = FileDescriptor::getDescriptor(kinds[index]);
    wxString path = kind.withExtension(dialogPath);
    // The dialog confirmed overwriting only the name the user typed; the extended name may be
    // another file that exists.
    if (path != dialogPath && wxFileName::Exists(path)) {
        UserMessage question;
        question.text = wxString::Format(uiText("FILE_EXISTS_REPLACE"),
                                         messageUserText(wxFileName(path).GetFullName()));
        question.buttons = MessageButtons::YES_NO;
        // Any answer but Yes counts as cancelled, so the caller gets no path to write to.
        if (UserMessages::get().ask(question) != wxID_YES)
            return FileDialogResult::createCancelled();
    }
    return FileDialogResult::createOk(path, kind);
}

FileDialogResult Files::choseSavePath(wxTopLevelWindow* parent, const wxString& title,
                                      const wxString& defaultFileName,
                                      const std::vector<DescriptorEnum>& kinds,
                                      std::unique_ptr<FileDialogCustomizeHook> hook) {
    std::vector<FileDescriptor> descriptors;
    for (DescriptorEnum k : kinds)
        descriptors.push_back(FileDescriptor::getDescriptor(k));
    // wxFD_CHANGE_DIR makes the chosen folder the working directory of the whole process, so
    // relative paths resolve against it from then on.
    wxFileDialog dialog(parent, title, getStartFolder(), defaultFileName,
                        FileDescriptor::buildWildcardFilters(descriptors),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR);
    // The hook has to be set before ShowModal, which is when its controls are created. The dialog
    // does not own it; as a parameter it outlives the local dialog.
    if (hook)
        dialog.SetCustomizeHook(*hook);
    if (dialog.ShowModal() == wxID_CANCEL)
        return FileDialogResult::createCancelled();
    return finishSavePath(dialog.GetPath(), dialog.GetDirectory(), dialog.GetFilterIndex(), kinds);
}

FileDialogResult Files::choseExportPathWithOptionsWIN(wxTopLevelWindow* parent,
                                                      const wxString& title,
                                                      const wxString& defaultFileName,
                                                      const std::vector<DescriptorEnum>& kinds,
                                                      bool subtitles) {
    wxString proposal = defaultFileName;
    // The proposal carries the extension of the first kind, to match the filter that is
    // preselected. An empty name stays empty instead of turning into a bare extension.
    if (!kinds.empty() && !proposal.empty())
        proposal = FileDescriptor::getDescriptor(kinds.front()).withExtension(proposal);
    std::unique_ptr<FileDialogCustomizeHook> hook;
    if (subtitles)
        hook = std::make_unique<SrtExportOptionsHook>();
    else
        hook = std::make_unique<ExportOptionsHook>();
    return choseSavePath(parent, title, proposal, kinds, std::move(hook));
}

wxString Files::stem(const wxString& path) {
    wxString name = path.AfterLast('/');
    // These two names consist of dots only; cutting at the last dot would turn "." into "" and
    // ".." into ".".
    if (name == "." || name == "..")
        return name;
    // Searches from the end, so only the last extension goes: "/a/talk.v2.txt" gives "talk.v2".
    // Dots in folder names do not matter, as the folders are already cut off.
    int dot = name.Find('.', true);
    return dot == wxNOT_FOUND ? name : name.Left(dot); // ".x" gives ""
}

wxString Files::buildProjectFileNameProposal(const wxString& first, const wxString& second) {
    wxString proposal;
    if (!first.empty())
        proposal = stem(first);
    if (second.empty())
        return proposal;
    // Tests the stem, not the given path, because a name like ".x" has an empty stem and would
    // leave a leading separator. "/p/study.abc" and "notes" give "study - notes"; with an empty
    // first path the result is just "notes".
    if (!proposal.empty())
        proposal += " - ";
    return proposal + second;
}

// The parent window owns the panel, and the panel owns the check box and, after SetSizer, the
// sizer. The caller must therefore not delete the returned window while the parent lives on to do
// so.
wxWindow* MyExtraControl(wxWindow* parent) {
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(new wxCheckBox(panel, wxID_ANY, "Option aktivieren", wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, "check"),
               0, wxALL, 5);
    panel->SetSizer(sizer);
    return panel;
}
