#pragma once

#include "analysis/FrequenceAbsoluteData.h"

/// Occurrence per text (calculation 4): the rows and columns of the absolute frequencies, but a
/// cell only says whether the code occurs in the row's item ("Yes"); the totals count the
/// occurrences (in how many rows a code occurs, how many codes occur in a row). A cell entry is
/// boolean with the integer value 1 and the ids of everything the base counted. GUI thread
/// only.
class OccurencePerTextData : public FrequenceAbsoluteData {
public:
    OccurencePerTextData();

    void setCellValue(int column, int row, int count, const std::vector<int>& ids) override;
    using FrequenceAbsoluteData::setCellValue;
    wxString getLabel(int column, int row) override;
    wxString getToolTip(int column, int row) override;

protected:
    void beginFullComputation() override;
    void endFullComputation() override;

private:
    /// The store is empty during the full computation: no lookup before an insert.
    bool fullComputation_ = false;
};
