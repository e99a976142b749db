#include "managers/PaintedRynJob.h"

#include "entityrows/PaintedRynFile.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "gui/Styles.h"
#include "pgf/PGFItemType.h"
#include "pgf/PaintedArea.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedButton.h"
#include "pgf/PaintedExpandableSizer.h"
#include "prefs/PreferenceManager.h"
#include "services/ryn/RynJob.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/DateUtils.h"
#include "utils/PrefIds.h"

namespace {

/// The UI language's code, as the time of day is formatted for it.
std::string uiLanguage() {
    return mainPrefs != nullptr ? Converter::wxstr2str(mainPrefs->GetPref(PREFID_LANGUAGE))
                                : std::string();
}

} // namespace

PaintedRynJob::PaintedRynJob(PaintedPanel* parent, Styles* backgroundStyles, Styles* rowStyles,
                             Styles* entityStyles, Styles* buttonStyles,
                             const std::shared_ptr<RynJob>& job)
    : PaintedPanel(parent), background(new PaintedArea(backgroundStyles)),
      jobEntity(
          new PaintedRynFile(entityStyles, false, job ? wxString(job->getFilePath()) : wxString())),
      takeOverButton(new PaintedButton(buttonStyles, TAKE_OVER_SCOPE, uiText("RYN_TAKE_OVER"),
                                       uiText("RYN_TAKE_OVER_LONG"))),
      deleteButton(new PaintedButton(buttonStyles, DELETE_SCOPE, wxString(), uiText("DELETE"))),
      sizer(new PaintedExpandableSizer(2)),
      rowSizer(new PaintedBoxSizer(rowStyles, 2, wxHORIZONTAL)),
      buttonSizer(new PaintedBoxSizer(2, wxHORIZONTAL)), job(job) {
    initType(pgfMask(PGFItemType::PAINTED_RYN_JOB, getTypeMask()), PGFItemType::PAINTED_RYN_JOB);
    background->getStyles()->setExpand(true);
    sizer->addPainted(background);
    sizer->addSizer(rowSizer);
    setSizer(sizer);
    jobEntity->setTagAlignment(wxALIGN_RIGHT);
    deleteButton->setImage(ImageResources::DELETE_WHITE, RYN_JOB_ACTION_IMAGE_SIZE_BASE);
    deleteButton->setStraightSides(wxLEFT);
    buttonSizer->addPainted(takeOverButton);
    buttonSizer->addPainted(deleteButton);
    rowSizer->addPainted(jobEntity);
    rowSizer->addSizer(buttonSizer);
    updateState(job);
}

bool PaintedRynJob::updateState() {
    const std::shared_ptr<RynJob> alive = job.lock();
    if (!alive)
        return false;
    return updateState(alive);
}

bool PaintedRynJob::updateState(const std::shared_ptr<RynJob>& shown) {
    jobEntity->setTag(wxString());
    jobEntity->setToolTip(wxString());
    if (!shown) {
        buttonSizer->setDisplay(false);
        deleteButton->setDisplay(false);
        return false;
    }
    const auto state = static_cast<int>(shown->getState());
    switch (state) {
    case 2:
    case 3:
        buttonSizer->setDisplay(false);
        deleteButton->setDisplay(false);
        // A job whose creation the user cancelled is never uploaded: it has no progress.
        jobEntity->setTag(
            shown->isCreationStopped()
                ? wxString(shown->getStateText())
                : wxString(shown->getStateText()) +
                      wxString::Format(" (%i%%)", static_cast<int>(shown->getProgressPercent())));
        return false;
    case 6:
    case 7: {
        const bool again = state == 7;
        takeOverButton->setLabel(uiText(again ? "RYN_TAKE_OVER_AGAIN" : "RYN_TAKE_OVER"));
        takeOverButton->setToolTip(
            uiText(again ? "RYN_TAKE_OVER_AGAIN_LONG" : "RYN_TAKE_OVER_LONG"));
        takeOverButton->setStraightSides(again ? wxRIGHT : 0);
        takeOverButton->setDisplay(true);
        deleteButton->setDisplay(again);
        buttonSizer->setDisplay(true);
        takeOverButton->markDirty();
        return true;
    }
    case 5:
        if (const std::string end = shown->getIsoFinishedAroundDateTime();
            !end.empty() && DateUtils::toDateTime(end)) {
            jobEntity->setToolTip(jobEntity->getLabel() + " " +
                                  uiText("RYN_APPROXIMATELY_FINISHED") + " " +
                                  wxString::FromUTF8(DateUtils::formatTime(end, uiLanguage())));
        }
        [[fallthrough]];
    default:
        buttonSizer->setDisplay(false);
        deleteButton->setDisplay(false);
        jobEntity->setTag(wxString(shown->getStateText()));
        return false;
    }
}

void PaintedRynJob::useSetBusinessId(int id) {
    background->setBusinessId(id);
    jobEntity->setBusinessId(id);
    takeOverButton->setBusinessId(id);
    deleteButton->setBusinessId(id);
}
