#pragma once

#include "managers/Manager.h"
#include "services/ryn/RynClient.h"
#include "utils/Component.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class KaButton;
class PaintedRynJob;
class RynJob;
class RynUploadDlg;
class Styles;
class wxCommandEvent;
class wxTopLevelWindow;
struct KaCanvasActionSlotData;

struct RynJobManagerData {};
struct RynJobManagerState {};

/// The side panel of automatic transcription: one row per job of the service client's job list,
/// the upload of new media from its head button, the take-over of one or of all finished
/// transcripts into new texts and the deletion of jobs. The panel keeps no job data: it shows a
/// snapshot of the client's list and follows the client's events, which reach it on the GUI
/// thread. Job creation and the download of a take-over run on the client's workers, so the
/// window stays responsive; their ends come back to the GUI thread, and a take-over's new text
/// is made from the top of the main loop. The job list belongs to the account, not to the
/// project: a new or closed project leaves it as it is. GUI thread only.
class RynJobManager : public Manager, public Component<RynJobManagerData, RynJobManagerState> {
public:
    static constexpr int ID_UPLOAD = 280;
    static constexpr int ID_TAKE_OVER_ALL = 196;

    /// The full start: construction, background, the component steps, ready flag, scaling.
    /// `client` null: the program's service client. The client must outlive the panel.
    static RynJobManager* create(wxWindow* parent, RynClient* client = nullptr);
    ~RynJobManager() override;

    // Component steps.
    void initControllers() override {}
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override;
    /// Undoes every connection and binding of `connectComponents`.
    void disconnectComponents();

    // Manager hooks.
    void clear() override {}
    void updateModelAndLayout() override {}
    void layoutCanvas() override;
    bool updateSelectInLayout() override { return false; }
    using Manager::updateSelectInLayout;
    bool doDeselectAll() override { return false; }

    /// Applies the login state: the head button, the list, the take-over-all button.
    void update();
    /// The number of jobs whose transcript waits to be taken over.
    int countReadyForDownloadJobs() const;
    static wxString getTakeOverAllButtonLabel(int count);
    void updateTakeOverAllButton();

    /// The user's actions, as the buttons and rows call them.
    void startUpload();
    void takeOver(const std::shared_ptr<RynJob>& job);
    void transferReadyForDownloadJobs();
    /// Deletes the job at the service and here on a worker; its row goes when the deletion is
    /// announced. A second press while the job's deletion runs does nothing.
    void deleteJob(const std::shared_ptr<RynJob>& job);
    /// Whether the job's deletion started here has not ended yet.
    bool isDeleting(const std::shared_ptr<RynJob>& job) const {
        return deleting.count(job.get()) > 0;
    }
    /// Whether a job creation or a take-over started here has not ended yet.
    bool isBusy() const { return creating || takingOver; }
    /// Whether the file chooser or the upload dialog of a press is open.
    bool isChoosing() const { return choosing; }

    RynUploadDlg* getUploadDlg() const { return uploadDlg; }
    KaButton* getTakeOverAllButton() const { return takeOverAllButton; }
    const std::map<int, PaintedRynJob*>& getRows() const { return rows; }
    RynClient& getClient() const { return *client; }

    // Slots.
    SlotResult onLoggedIn(RynEventSlotData data);
    SlotResult onLoggedOut(RynEventSlotData data);
    SlotResult onMediaVanished(RynEventSlotData data);
    SlotResult onCreateJobFailed(RynEventSlotData data);
    SlotResult onUploadJobFailed(RynEventSlotData data);
    SlotResult onJobListUpdate(RynEventSlotData data);
    SlotResult onJobStateChanged(RynEventSlotData data);
    SlotResult onClickOnEntity(KaCanvasActionSlotData data);
    void onCommandEvent(wxCommandEvent& event);

protected:
    void useCreateToolBars() override;
    void useAddContentBelowCanvas(wxBoxSizer* sizer) override;
    void defineStyles() override;
    void useOnPaintedEntered(const PaintedScope& scope) override;

private:
    RynJobManager(wxWindow* parent, RynClient* client);

    PaintedRynJob* addEntityLabel(const std::shared_ptr<RynJob>& job);
    /// Collects the upload dialog's choices and starts the creation on a worker.
    void upload();
    /// Shows the error of a signal: the first or the last recorded one, over the main window.
    void showRecordedError(RynEvent event, bool last);
    /// The jobs still to take over in a take-over-all run, one after the other.
    void takeOverNext();
    void endTakeOver();
    PaintedRynJob* rowOf(int businessId) const;
    static wxTopLevelWindow* mainWindow();

    RynClient* client;
    std::map<int, PaintedRynJob*> rows;
    RynUploadDlg* uploadDlg = nullptr;
    KaButton* takeOverAllButton = nullptr;
    Styles* rowStyles = nullptr;
    Styles* rowSizerStyles = nullptr;
    Styles* rowButtonStyles = nullptr;
    ScopedConnections rynConnections;
    bool bound = false;
    /// The file chooser or the upload dialog of a press is open.
    bool choosing = false;
    bool creating = false;
    bool takingOver = false;
    /// The jobs whose deletion runs on a worker.
    std::set<const RynJob*> deleting;
    /// The jobs a take-over-all run still has to take over, in list order.
    std::vector<std::weak_ptr<RynJob>> takeOverQueue;
    /// Lives as long as the panel: the ends of the workers' work find the panel gone without it.
    std::shared_ptr<RynJobManager*> self;
};
