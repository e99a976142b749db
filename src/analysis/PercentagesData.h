#pragma once

#include "analysis/FrequenceAbsoluteData.h"

/// The shares behind the absolute frequencies. Both calculations keep the base's rows, columns,
/// counts and updates and, at the end of every full or incremental update, recompute every
/// percentage from the current counts into the entries' floating values (kind floating-point);
/// the counts stay in the entries for the tool tips. Labels show no decimals, tool tips at most
/// two, both in the locale's decimal separator. GUI thread only.
class PercentagesData : public FrequenceAbsoluteData {
public:
    wxString getLabel(int column, int row) override;

protected:
    /// The percentage at the key as the tool tips write it ("0%" without value).
    wxString percentageText(int column, int row) const;
    /// The count at the key as "%i" (0 without value).
    wxString countText(int column, int row) const;
    /// Sets the entry's percentage and its kind to floating-point.
    static void setPercentage(BaseTypeDataEntry& entry, double percentage);
};

/// Percentages per text (calculation 2): how the coded passages of a row are distributed over
/// the codes. Every row total is 100; a cell is count × 100 / row total (multiplied first); a
/// column total is its count / grand total × 100.
class PercentagesPerTextData : public PercentagesData {
public:
    PercentagesPerTextData();
    void updateGlobal(bool initial) override;
    wxString getToolTip(int column, int row) override;
};

/// Percentages per code (calculation 3): how the coded passages of a column are distributed over
/// the rows. Every column total is 100; a cell is count / column total × 100 (divided first); a
/// row total is its count / grand total × 100.
class PercentagesPerCodeData : public PercentagesData {
public:
    PercentagesPerCodeData();
    void updateGlobal(bool initial) override;
    wxString getToolTip(int column, int row) override;
};

/// A percentage as the tables write it: the number with at most `precision` decimals in the
/// active UI language's notation (no digit grouping, no trailing zeros nor a trailing decimal
/// separator), followed by "%"; "-" for a value that is not finite.
wxString formatPercentage(double percentage, int precision);
