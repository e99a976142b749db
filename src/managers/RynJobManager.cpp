/*
 * Shows the client's transcription jobs as rows and runs what a user can do with them: upload
 * media, take over finished transcripts and delete jobs. Client events drive the display: a
 * changed job list rebuilds the rows, a changed job state updates the rows that are there. Actions
 * run the other way, from the buttons and row clicks to tasks of the client. The end callbacks of
 * those tasks reach the panel through a weak pointer to `self` and do nothing once the panel is
 * destroyed. The flags `creating` and `takingOver` keep a second run from starting and share one
 * busy cursor.
 */
#include "managers/RynJobManager.h"

#include "controls/KaButton.h"
#include "dialogs/KaDialogBase.h"
#include "dialogs/MessageDlg.h"
#include "dialogs/upload/RynUploadDlg.h"
#include "entityrows/PaintedRynFile.h"
#include "gui/CursorManager.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "gui/Styles.h"
#include "managers/PaintedRynJob.h"
#include "pgf/ButtonStyles.h"
#include "pgf/KaCanvas.h"
#include "pgf/KaCanvasPanel.h"
#include "pgf/PaintedSizer.h"
#include "pgf/PaintedToolBar.h"
#include "services/ryn/RynJob.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <utility>

namespace {

// Used twice, as the bottom padding of the panel's styles and as the top border of the button row
// below the canvas, so both gaps scale alike.
const BaseSize<int> RYN_RELATED_CONTENT_SPACE_BASE = BaseSize<int>(16).xsmall(10);

/// UTF-8 of a wide text, whatever the process locale says.
std::string utf8Of(const std::wstring& text) {
    return wxString(text).utf8_string();
}

// The state as a plain number, for the comparison in `useOnPaintedEntered`.
int stateOf(const RynJob& job) {
    return static_cast<int>(job.getState());
}

} // namespace

// The component steps are virtual, so they are called on the finished object and not from the
// constructor. Their order matters: `connectComponents` uses the canvas that `createComponents`
// sets up, and `initComponents` changes the head button.
RynJobManager* RynJobManager::create(wxWindow* parent, RynClient* client) {
    auto* manager = new RynJobManager(parent, client ? client : RynClient::getInstance());
    manager->SetBackgroundColour(MANAGER_BG_CLR);
    manager->initControllers();
    manager->createComponents();
    manager->connectComponents();
    manager->initComponents();
    manager->initialized = true;
    manager->updatePPI();
    return manager;
}

// `self` points to a small shared block that holds the panel's address. The panel is its lasting
// owner; task callbacks keep weak pointers and lock them just for the length of a call.
RynJobManager::RynJobManager(wxWindow* parent, RynClient* client)
    : Manager(parent, wxID_ANY, -1000, wxString(), wxDefaultPosition, wxDefaultSize,
              uiText("RYN_SPEECH_RECOGNITION")),
      client(client), self(std::make_shared<RynJobManager*>(this)) {}

RynJobManager::~RynJobManager() {
    // Unhooked first, so that no client event or button press arrives while the parts below are
    // taken down.
    disconnectComponents();
    // The ends of work still running on the client's workers find the panel gone.
    *self = nullptr;
    // With the owner gone, `lock()` fails in later callbacks. The null written before also covers
    // a callback that has already locked the block.
    self.reset();
    // The busy cursor is registered under this panel's address. The callbacks that would reset it
    // find the panel gone, so it has to be released here.
    if (creating || takingOver)
        CursorManager::getInstance().reset(this);
    // The dialog was created for the main window and not for this panel, so it does not go with
    // the panel's own child windows.
    if (uploadDlg)
        uploadDlg->Destroy();
    uploadDlg = nullptr;
    rows.clear();
}

// --- Composition ---

wxTopLevelWindow* RynJobManager::mainWindow() {
    // Looked up anew on each call. The result is null when no window has this id or when the one
    // found is no top-level window, so callers must cope with null.
    return dynamic_cast<wxTopLevelWindow*>(wxWindow::FindWindowById(100));
}

// No event is connected yet at this point, so the rows are filled directly from the client's
// present list. `update` then empties them again if nobody is logged in.
void RynJobManager::createComponents() {
    uploadDlg = RynUploadDlg::create(mainWindow(), client);
    createManagerComponents();
    canvas->setMaxClickCount(1);
    layoutCanvas();
    update();
}

void RynJobManager::connectComponents() {
    Bind(wxEVT_BUTTON, &RynJobManager::onCommandEvent, this, ID_UPLOAD);
    Bind(wxEVT_BUTTON, &RynJobManager::onCommandEvent, this, ID_TAKE_OVER_ALL);
    bound = true;
    RynEventObserveable& hub = *client;
    using M = RynJobManager;
    rynConnections += hub.connectRynEvent(RynEvent::LOGGED_IN, &M::onLoggedIn, this);
    rynConnections += hub.connectRynEvent(RynEvent::LOGGED_OUT, &M::onLoggedOut, this);
    rynConnections += hub.connectRynEvent(RynEvent::MEDIA_VANISHED, &M::onMediaVanished, this);
    rynConnections += hub.connectRynEvent(RynEvent::CREATE_JOB_FAILED, &M::onCreateJobFailed, this);
    rynConnections += hub.connectRynEvent(RynEvent::UPLOAD_JOB_FAILED, &M::onUploadJobFailed, this);
    // These three events change which jobs exist and so share the slot that rebuilds the rows. A
    // mere change of state has its own slot, which keeps them.
    rynConnections += hub.connectRynEvent(RynEvent::BULK_CREATED, &M::onJobListUpdate, this);
    rynConnections += hub.connectRynEvent(RynEvent::JOB_DELETED, &M::onJobListUpdate, this);
    rynConnections += hub.connectRynEvent(RynEvent::JOB_VANISHED, &M::onJobListUpdate, this);
    rynConnections += hub.connectRynEvent(RynEvent::JOB_STATE_CHANGED, &M::onJobStateChanged, this);
    rynConnections +=
        canvas->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK, &M::onClickOnEntity, this);
}

// May be called by hand before the destructor calls it again: `bound` lets the unbinding happen
// once, and clearing empty connections does nothing.
void RynJobManager::disconnectComponents() {
    rynConnections.clear();
    if (bound) {
        Unbind(wxEVT_BUTTON, &RynJobManager::onCommandEvent, this, ID_UPLOAD);
        Unbind(wxEVT_BUTTON, &RynJobManager::onCommandEvent, this, ID_TAKE_OVER_ALL);
        bound = false;
    }
}

void RynJobManager::initComponents() {
    // The press of the head button matches the binding for `ID_UPLOAD` only through this id. The
    // binding itself is made earlier, which is fine because ids are compared when the event
    // arrives.
    headButton->SetId(ID_UPLOAD);
    setHeadHotkeyToolTip(uiText("RYN_TRANSCRIBE_TEXTS"));
}

void RynJobManager::defineStyles() {
    // The base comes first, because the code below changes entity and tool bar styles that this
    // class does not create itself.
    Manager::defineStyles();
    getStyles()->setScaledPaddingBottom(RYN_RELATED_CONTENT_SPACE_BASE);
    entityStyles->setProportion(1)
        .setForegroundColor(TEXT_MANAGER_TEXTLABEL_TEXT_CLR)
        .setForegroundColorDisabled(TEXT_MANAGER_PERSONLABEL_DISABLED_TEXT_CLR)
        .setDragHandleType(StylesDragHandleType::NO_DRAG);
    entityStyles->setScaledPaddingRight(BaseSize<int>(0));
    for (Styles* styles : {toolBarBackgroundStyles, toolBarButtonStyles})
        styles->setBackgroundColor(TEXT_MANAGER_BG_CLR)
            .setBackgroundColorSelected(TEXT_MANAGER_TEXTLABEL_SELECTED_BG_CLR)
            .setForegroundColor(TEXT_MANAGER_TEXTLABEL_TEXT_CLR)
            .setForegroundColorSelected(TEXT_MANAGER_TEXTLABEL_SELECTED_TEXT_CLR)
            .setForegroundColorDisabled(TEXT_MANAGER_TEXTLABEL_DISABLED_TEXT_CLR);
    toolBarButtonSizerStyles->setScaledMarginLeft(BaseSize<int>(90));
    rowStyles = addStyles(std::make_unique<Styles>());
    rowStyles->setBackgroundColor(TEXT_MANAGER_BG_CLR);
    rowSizerStyles = addStyles(std::make_unique<Styles>());
    rowSizerStyles->setScaledSpace(MANAGER_ENTITY_PADDING_LEFT_RIGHT + BUTTON_SPACE_BASE)
        .setExpand(true);
    rowButtonStyles = addStyles(std::make_unique<ButtonStyles>(Theme::JOB_ROW_BUTTON));
    // Half the difference between row and button height goes above and below the button and
    // centres it: a row of 40 and a button of 24 would give margins of 8.
    rowButtonStyles->setScaledMarginTopBottom((ITEM_HEIGHT_BASE - SWITCH_BASED_BUTTON_HEIGHT) / 2);
    rowButtonStyles->applyTheme();
}

void RynJobManager::useCreateToolBars() {
    toolBar = new PaintedToolBar(canvas->getOverlayPanel(), toolBarBackgroundStyles,
                                 toolBarButtonSizerStyles);
    // Starts disabled. Hovering over a suitable row brings it up through `useOnPaintedEntered`,
    // and a press on its button comes back to `onClickOnEntity` as `DELETE_SCOPE`.
    toolBar->setEnabled(false);
    toolBar->setImageSize(MANAGER_TOOLPOPUP_BUTTON_SIZE_BASE);
    toolBar->addToolBarButton(DELETE_SCOPE, ImageResources::DELETE_WHITE, uiText("DELETE"),
                              toolBarButtonStyles);
    addToolBarToOverlay(toolBar);
    canvas->updateOverlay();
}

void RynJobManager::useAddContentBelowCanvas(wxBoxSizer* below) {
    // A further call keeps the button and builds just the sizer row around it anew.
    if (!takeOverAllButton) {
        takeOverAllButton = KaButton::createImageLabelButton(
            this, ID_TAKE_OVER_ALL, wxString(), Theme::JOB_LIST_BUTTON,
            ImageResources::DOWNLOAD_PINK, BUTTON_DEFAULT_IMAGE_SIZE);
        takeOverAllButton->Hide();
        takeOverAllButton->setBestSizeAsMinSize(true);
        takeOverAllButton->SetToolTip(uiText("RYN_TAKE_OVER_ALL_LONG"));
    }
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(takeOverAllButton, 1, wxEXPAND);
    addScalableSpacer(row, SCROLLBAR_DEFAULT_WIDTH);
    wxSizerItem* item = below->Add(row, 0, wxEXPAND | wxTOP);
    addScalableBorderItem(item, RYN_RELATED_CONTENT_SPACE_BASE);
}

// --- Rows ---

PaintedRynJob* RynJobManager::addEntityLabel(const std::shared_ptr<RynJob>& job) {
    auto* row = new PaintedRynJob(canvas->getPaintedPanel(), rowStyles, rowSizerStyles,
                                  entityStyles, rowButtonStyles, job);
    row->getStyles()->setExpand(true);
    PaintedRynFile* entity = row->getJobEntity();
    entity->setLevel(1);
    entity->setWithLevelIndent(true);
    entity->setMaxLines(static_cast<unsigned>(maxLines));
    sizer->addPanel(row);
    return row;
}

// Numbers the rows from 0 in list order. Null entries are skipped without a gap: job, null, job
// gives the ids 0 and 1. An id therefore holds only until the next rebuild, and a click is
// resolved through `rows` at once.
void RynJobManager::layoutCanvas() {
    FreezeScope frozen(canvasPanel);
    countRebuild();
    disableToolBars();
    canvas->clear();
    // The map holds plain pointers to rows of the canvas, so it is emptied together with the
    // canvas.
    rows.clear();
    int index = 0;
    for (const std::shared_ptr<RynJob>& job : client->getJobList().getJobs()) {
        if (!job)
            continue;
        PaintedRynJob* row = addEntityLabel(job);
        row->setBusinessId(index);
        rows[index] = row;
        ++index;
    }
    canvas->layout(false, LayoutMode::Force);
    // The pointer may now stand over a different row without having moved; the pushed event lets
    // the hover state follow.
    canvas->pushMouseMotionEvent();
    updateTakeOverAllButton();
    canvas->refresh();
}

// Takes the rows away after a logout but does not bring them back after a login; `onLoggedIn`
// calls `layoutCanvas` for that.
void RynJobManager::update() {
    FreezeScope frozen(this);
    const bool loggedIn = client->isLoggedIn();
    headButton->Enable(loggedIn);
    if (!loggedIn) {
        disableToolBars();
        canvas->clear();
        rows.clear();
        canvas->refresh();
    }
    updateTakeOverAllButton();
    Layout();
}

PaintedRynJob* RynJobManager::rowOf(int businessId) const {
    const auto at = rows.find(businessId);
    return at == rows.end() ? nullptr : at->second;
}

int RynJobManager::countReadyForDownloadJobs() const {
    int count = 0;
    for (const std::shared_ptr<RynJob>& job : client->getJobList().getJobs())
        if (job && job->getState() == RynJob::State::TRANSCRIPT_PROVIDED)
            ++count;
    return count;
}

wxString RynJobManager::getTakeOverAllButtonLabel(int count) {
    return wxString::Format(uiText("RYN_TAKE_OVER_ALL"), count);
}

void RynJobManager::updateTakeOverAllButton() {
    if (!takeOverAllButton)
        return;
    // Counts as zero while nobody is logged in, so the button disappears even if the client still
    // lists finished jobs.
    const int ready = client->isLoggedIn() ? countReadyForDownloadJobs() : 0;
    takeOverAllButton->setLabel(getTakeOverAllButtonLabel(ready), FontName::BUTTON, wxNullColour);
    // A single transcript is taken over from its own row, so the button appears from a count of 2
    // on.
    const bool show = ready > 1;
    // The panel is laid out again only when the visibility flips, not on each change of the count.
    if (takeOverAllButton->IsShown() != show) {
        takeOverAllButton->Show(show);
        Layout();
    }
}

// --- Signals of the client ---

SlotResult RynJobManager::onLoggedIn(RynEventSlotData) {
    update();
    layoutCanvas();
    return SlotResult::NEXT_SLOT;
}

SlotResult RynJobManager::onLoggedOut(RynEventSlotData) {
    update();
    return SlotResult::NEXT_SLOT;
}

SlotResult RynJobManager::onJobListUpdate(RynEventSlotData) {
    layoutCanvas();
    updateTakeOverAllButton();
    return SlotResult::NEXT_SLOT;
}

SlotResult RynJobManager::onJobStateChanged(RynEventSlotData) {
    if (rows.empty()) {
        disableToolBars();
        canvas->refresh();
        updateTakeOverAllButton();
        return SlotResult::NEXT_SLOT;
    }
    bool withButtons = false;
    // `|=` does not short-circuit, so each row updates its state. One true result is enough for a
    // new layout; otherwise repainting will do.
    for (const auto& [index, row] : rows)
        withButtons |= row->updateState();
    // The bar may belong to a job whose new state no longer allows it. The next hover decides
    // again.
    disableToolBars();
    if (withButtons)
        canvas->reLayout(LayoutMode::Force);
    else
        canvas->refresh();
    updateTakeOverAllButton();
    return SlotResult::NEXT_SLOT;
}

void RynJobManager::showRecordedError(RynEvent event, bool last) {
    // Taken over before the box opens: a second delivery of the signal while the box's loop
    // runs finds nothing left to show.
    const std::vector<KaRestError> errors = client->getErrors(event);
    if (errors.empty())
        return;
    client->clearErrors(event);
    // Just one error is shown, though all recorded ones for this event have been cleared.
    const KaRestError& shown = last ? errors.back() : errors.front();
    if (wxTopLevelWindow* main = mainWindow())
        MessageDlg::notifyKaError(main, shown);
    else
        MessageDlg::notifyKaError(shown);
}

SlotResult RynJobManager::onCreateJobFailed(RynEventSlotData) {
    showRecordedError(RynEvent::CREATE_JOB_FAILED, false);
    return SlotResult::NEXT_SLOT;
}

SlotResult RynJobManager::onUploadJobFailed(RynEventSlotData) {
    // The row keeps its state and its delete bar: the next login resumes the upload.
    showRecordedError(RynEvent::UPLOAD_JOB_FAILED, false);
    return SlotResult::NEXT_SLOT;
}

SlotResult RynJobManager::onMediaVanished(RynEventSlotData) {
    showRecordedError(RynEvent::MEDIA_VANISHED, true);
    // Unlike the other slots of this panel, this one ends the handling of the event here.
    return SlotResult::BREAK_HANDLING;
}

// --- The user's actions ---

void RynJobManager::onCommandEvent(wxCommandEvent& event) {
    if (event.GetId() == ID_UPLOAD)
        startUpload();
    else if (event.GetId() == ID_TAKE_OVER_ALL)
        transferReadyForDownloadJobs();
    else
        event.Skip();
}

void RynJobManager::startUpload() {
    // A second press while the file chooser or the upload dialog is open (a quick second click
    // on the text view's card reaches the panel inside their loops) opens nothing more.
    if (!client->isLoggedIn() || creating || choosing)
        return;
    KaDialogBase::cancelAllDialogs();
    // Covers the time in which the chooser and the dialog run their own loops. It is cleared
    // whatever the answer, so a cancelled upload does not block the next press.
    choosing = true;
    const int answer = uploadDlg->chooseFilesAndOpen();
    choosing = false;
    if (answer != RynUploadDlg::UPLOAD_CODE)
        return;
    upload();
}

// Copies the dialog's choices on the GUI thread and hands them to the task by value, so the worker
// touches neither the dialog nor the panel.
void RynJobManager::upload() {
    std::vector<std::wstring> paths;
    for (const wxString& file : uploadDlg->getFiles())
        paths.push_back(file.ToStdWstring());
    if (paths.empty())
        return;
    // The model code goes to the service as UTF-8: the process locale follows the UI language
    // and must not decide how its letters are written.
    const std::string language = utf8Of(uploadDlg->getLanguage());
    RynJobOptions options;
    options.setTsPlacement(uploadDlg->getTimestampPosition());
    options.setPauseType(uploadDlg->getPauseType());
    const std::string wordList = uploadDlg->getWordList();
    // Set before the task starts, since the end callback is what clears it.
    creating = true;
    CursorManager::getInstance().busy(this, this);
    // The worker gets the client's pointer rather than `this`, because the client outlives the
    // panel while the panel may go during the task.
    RynClient* owner = client;
    const std::weak_ptr<RynJobManager*> panel = self;
    const auto task = client->startTask(
        "job creation",
        [owner, paths, language, options, wordList](RynTask&) {
            owner->getUploads().createNewJobs(paths, language, options, wordList);
        },
        [panel] {
            const auto alive = panel.lock();
            if (!alive || !*alive)
                return;
            RynJobManager& manager = **alive;
            manager.creating = false;
            // A take-over that still runs keeps the cursor busy; `endTakeOver` resets it later.
            if (!manager.takingOver)
                CursorManager::getInstance().reset(&manager);
        },
        false);
    // Without a task no end callback clears the flag, and `startUpload` would turn down each later
    // press.
    if (!task) {
        creating = false;
        CursorManager::getInstance().reset(this);
    }
}

// Takes over a single job. It shares `takingOver` with the take-over-all run, so the two exclude
// each other. Success and failure are handled alike here, hence the unnamed parameter of the
// callback.
void RynJobManager::takeOver(const std::shared_ptr<RynJob>& job) {
    if (!job || takingOver)
        return;
    takeOverQueue.clear();
    takingOver = true;
    CursorManager::getInstance().busy(this, this);
    const std::weak_ptr<RynJobManager*> panel = self;
    const std::shared_ptr<RynTask> started =
        client->getTakeOver().startTakeOver(job, [panel](bool) {
            const auto alive = panel.lock();
            if (alive && *alive)
                (*alive)->endTakeOver();
        });
    // A null result counts as the end of the take-over, otherwise the panel would stay locked.
    if (!started)
        endTakeOver();
}

// Notes the jobs that are finished at the moment of the press; one that finishes later waits for
// another press. The queue holds weak pointers, so it does not keep a deleted job alive.
void RynJobManager::transferReadyForDownloadJobs() {
    if (takingOver)
        return;
    takeOverQueue.clear();
    for (const std::shared_ptr<RynJob>& job : client->getJobList().getJobs())
        if (job && job->getState() == RynJob::State::TRANSCRIPT_PROVIDED)
            takeOverQueue.push_back(job);
    if (takeOverQueue.empty()) {
        updateTakeOverAllButton();
        return;
    }
    takingOver = true;
    CursorManager::getInstance().busy(this, this);
    takeOverNext();
}

// Starts the next usable job and returns; the callback calls this method again. With A, B and C
// queued and B deleted meanwhile, A starts, its end passes by B and starts C, and the end of C
// finds the queue empty and reaches `endTakeOver`.
void RynJobManager::takeOverNext() {
    while (!takeOverQueue.empty()) {
        const std::shared_ptr<RynJob> job = takeOverQueue.front().lock();
        // Removed before the start, so the callback finds the following job at the front.
        takeOverQueue.erase(takeOverQueue.begin());
        // A job deleted or taken over otherwise meanwhile is passed by.
        if (!job || job->getState() != RynJob::State::TRANSCRIPT_PROVIDED)
            continue;
        const std::weak_ptr<RynJobManager*> panel = self;
        const std::shared_ptr<RynTask> started =
            client->getTakeOver().startTakeOver(job, [panel](bool ok) {
                const auto alive = panel.lock();
                if (!alive || !*alive)
                    return;
                RynJobManager& manager = **alive;
                // The first failure ends the run; the later jobs stay as they are.
                if (!ok)
                    manager.takeOverQueue.clear();
                // After a failure the queue is empty, and this call goes straight to
                // `endTakeOver`.
                manager.takeOverNext();
            });
        if (started)
            return;
        // A take-over that does not start ends the run just as a failed one does.
        takeOverQueue.clear();
    }
    endTakeOver();
}

// The common exit of single take-overs and runs. While a job creation is still going on the cursor
// stays busy, and the creation's end callback resets it.
void RynJobManager::endTakeOver() {
    takeOverQueue.clear();
    takingOver = false;
    updateTakeOverAllButton();
    if (!creating)
        CursorManager::getInstance().reset(this);
}

void RynJobManager::deleteJob(const std::shared_ptr<RynJob>& job) {
    if (!job || isDeleting(job))
        return;
    // The service's request runs on a worker, so the window stays responsive while the service
    // answers; a logout or the program's end stops it.
    RynClient* owner = client;
    const std::weak_ptr<RynJobManager*> panel = self;
    // Serves only as a key in `deleting` and is never dereferenced; the task's function holds the
    // job by its own shared pointer.
    const RynJob* key = job.get();
    // Entered before the start, so a second press returns at the check above. The row stays until
    // `JOB_DELETED` or another list event rebuilds the canvas.
    deleting.insert(key);
    const auto task = client->startTask(
        "job deletion", [owner, job](RynTask&) { owner->getUploads().deleteJob(job); },
        [panel, key] {
            const auto alive = panel.lock();
            if (alive && *alive)
                (*alive)->deleting.erase(key);
        },
        false);
    if (!task)
        deleting.erase(key);
}

// Goes from the clicked element to its row and from there to the job. Each step can come up empty,
// since the canvas shows a snapshot and the row refers to its job weakly.
SlotResult RynJobManager::onClickOnEntity(KaCanvasActionSlotData data) {
    const ClickedElement clicked = clickedElement(data, canvas);
    if (!clicked)
        return SlotResult::NEXT_SLOT;
    PaintedRynJob* row = rowOf(clicked.element->getBusinessId());
    if (!row)
        return SlotResult::NEXT_SLOT;
    const std::shared_ptr<RynJob> job = row->getJob().lock();
    if (!job)
        return SlotResult::NEXT_SLOT;
    const ScopeId scope = clicked.scope.getId();
    if (scope == TAKE_OVER_SCOPE)
        takeOver(job);
    else if (scope == DELETE_SCOPE)
        deleteJob(job);
    return SlotResult::NEXT_SLOT;
}

void RynJobManager::useOnPaintedEntered(const PaintedScope& scope) {
    auto* entity = dynamic_cast<PaintedRynFile*>(scope.getReference().getPainted());
    if (!entity)
        return;
    PaintedRynJob* row = rowOf(entity->getBusinessId());
    if (!row)
        return;
    const std::shared_ptr<RynJob> job = row->getJob().lock();
    if (!job)
        return;
    const int state = stateOf(*job);
    // For the state numbers 9, 2 and 3 the base may bring up the tool bar with the delete button.
    // In other states the hover is ignored.
    if (state == 9 || state == 2 || state == 3)
        Manager::useOnPaintedEntered(scope);
}
