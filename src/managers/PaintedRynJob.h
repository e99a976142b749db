#pragma once

#include "pgf/PaintedPanel.h"

#include <memory>

class PaintedArea;
class PaintedBoxSizer;
class PaintedButton;
class PaintedRynFile;
class PaintedSizer;
class RynJob;
class Styles;

/// The row of one transcription job in the job panel: the job's file with its state as tag,
/// and at its right end a take-over button and a delete button that show only while the
/// transcript can be taken over. The children are made once; `updateState` only changes their
/// texts and which of them are displayed. The row holds its job weakly. It lives here, beside
/// its only user, because it reads the service client's job record. GUI thread only.
class PaintedRynJob : public PaintedPanel {
public:
    static constexpr int TAKE_OVER_SCOPE = 5003;
    static constexpr int DELETE_SCOPE = 5006;

    /// The styles of the background, of the row's inner sizer, of the file entry and of the
    /// buttons; none is owned.
    PaintedRynJob(PaintedPanel* parent, Styles* backgroundStyles, Styles* rowStyles,
                  Styles* entityStyles, Styles* buttonStyles, const std::shared_ptr<RynJob>& job);

    /// Sets the texts and what is displayed from the job's state; whether the buttons show.
    bool updateState(const std::shared_ptr<RynJob>& job);
    /// The same for the row's own job; false, and nothing changed, when it is gone.
    bool updateState();

    std::weak_ptr<RynJob> getJob() const { return job; }
    PaintedRynFile* getJobEntity() const { return jobEntity; }
    PaintedButton* getTakeOverButton() const { return takeOverButton; }
    PaintedButton* getDeleteButton() const { return deleteButton; }
    PaintedBoxSizer* getButtonSizer() const { return buttonSizer; }

protected:
    void useSetBusinessId(int id) override;

private:
    PaintedArea* background;
    PaintedRynFile* jobEntity;
    PaintedButton* takeOverButton;
    PaintedButton* deleteButton;
    PaintedSizer* sizer;
    PaintedBoxSizer* rowSizer;
    PaintedBoxSizer* buttonSizer;
    std::weak_ptr<RynJob> job;
};
