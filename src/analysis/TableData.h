#pragma once

#include "analysis/FilterData.h"
#include "analysis/RelationalData.h"
#include "analysis/TableCell.h"
#include "commands/CommandEvent.h"
#include "data/ProjectRegistryObserver.h"
#include "utils/ObserverRegistration.h"
#include "utils/TableCellProviders.h"

#include <wx/string.h>

#include <map>
#include <memory>
#include <vector>

class Passage;

/// The common base of the table calculations: which items are the rows and columns and at which
/// positions (four maps between item ids and indexes), the value store, and the switches for
/// aggregation by codes, for handling registry notifications (off while a project is cleared
/// and loaded) and for being active (incremental updates run only then). Registered with the
/// project registry while it lives. GUI thread only.
///
/// Changes that a command makes are applied once, when its outermost command, command chain or
/// undo context has ended (nested ones end nothing): one user action sends many registry
/// notifications (a merge, a paste, every passage that an insertion moves), and each would
/// otherwise be a recount. Notifications outside commands are applied at once.
class TableData : public RelationalData<BaseTypeDataEntry>,
                  public TableCellLabelProvider,
                  public TableCellToolTipProvider,
                  public ProjectRegistryObserver,
                  public CommandObserver {
public:
    TableData();
    ~TableData() override;

    void clear(bool deleteEntries) override;
    void beforeClearRegistries(Project*) override { handleNotifications_ = false; }
    void afterInitProject(Project*) override { handleNotifications_ = true; }

    /// The passages behind a cell (none for totals and keys without value).
    virtual std::vector<std::shared_ptr<Passage>> getPassages(int column, int row) = 0;
    /// Takes rows and columns from the filter data and fills the four maps; whether the table
    /// has at least one row and one column.
    virtual bool applyFilterData(const TableFilterData& filter) = 0;
    /// Brings the row (column) of the item id up to date; initial is true during the full
    /// computation. Ids that are not rows (columns) are ignored.
    virtual void updateRow(int itemId, bool initial) = 0;
    virtual void updateCol(int itemId, bool initial) = 0;
    virtual void updateGlobal(bool initial) = 0;
    /// Applies the changes collected from registry notifications.
    virtual void doUpdate() = 0;

    /// The full computation: clear, take the rows and columns, and when there are both compute
    /// every cell and total. Raises no signal.
    void calculateCells(const TableFilterData& filter);
    /// Columns in ascending id order, then row totals in ascending id order, then the grand
    /// total.
    void initCells();
    /// `doUpdate` when active and no command is running.
    void update() {
        if (active_ && !isDeferring())
            doUpdate();
    }
    /// While a command or a command chain runs or an undo context is open, changes only
    /// collect.
    bool isDeferring() const { return commandRunning_ || contextDepth_ > 0 || chainDepth_ > 0; }
    /// Follows the outermost commands and the undo contexts of the active project.
    void onCommandEvent(CommandEvent* event) override;
    /// Stops hearing the command registry itself: from now on its owner hands it every command
    /// event through `onCommandEvent`, before acting on the event itself, and so knows whether
    /// the table has applied the changes of a command when it reads it.
    void takeCommandsFromOwner() { commandRegistration_.reset(); }
    void setActive(bool active) {
        active_ = active;
        if (active_)
            update();
    }
    bool isActive() const { return active_; }
    void setAggregationByCodes(bool aggregation) { aggregation_ = aggregation; }
    bool isAggregationByCodes() const { return aggregation_; }
    void setHandleNotifications(bool handle) { handleNotifications_ = handle; }
    bool isHandleNotifications() const { return handleNotifications_; }

    const std::map<int, int>& getItemsToCol() const { return itemsToCol_; }
    const std::map<int, int>& getItemsToRow() const { return itemsToRow_; }
    const std::map<int, int>& getColToItems() const { return colToItems_; }
    const std::map<int, int>& getRowToItems() const { return rowToItems_; }
    bool containsColItems() const { return !colToItems_.empty(); }
    bool containsRowItems() const { return !rowToItems_.empty(); }
    /// The item id at the index, 0 when the index is not in the map.
    int getColItem(int column) const;
    int getRowItem(int row) const;
    int getColCount() const { return static_cast<int>(colToItems_.size()); }
    int getRowCount() const { return static_cast<int>(rowToItems_.size()); }

    Calculation getCalculation() const { return calculation_; }
    int getCalculationType() const { return calculationType_; }

protected:
    /// Around the cells' and totals' computation of `initCells` (the store is empty then).
    virtual void beginFullComputation() {}
    virtual void endFullComputation() {}

    Calculation calculation_ = Calculation::NONE;
    int calculationType_ = 0;
    std::map<int, int> itemsToCol_;
    std::map<int, int> itemsToRow_;
    std::map<int, int> colToItems_;
    std::map<int, int> rowToItems_;

private:
    bool aggregation_ = false;
    bool handleNotifications_ = true;
    bool active_ = false;
    /// Between an outermost command's BEFORE_EXECUTE and AFTER_EXECUTE. A flag suffices: only
    /// outermost commands send them, and a command that failed is followed by the events of
    /// the inverses that take it back, or by the next command.
    bool commandRunning_ = false;
    /// Open undo contexts: a counter, so that the end of a nested context ends nothing early.
    int contextDepth_ = 0;
    /// Running command chains (a recode that merges, a paste): their steps are outermost
    /// commands of one user action.
    int chainDepth_ = 0;
    ObserverRegistration projectRegistration_;
    ObserverRegistration commandRegistration_;
};

/// Replaces every placeholder of the template in one pass: an inserted value is never scanned
/// again, so a name holding a placeholder appears as written.
wxString fillPlaceholders(const wxString& text,
                          const std::vector<std::pair<wxString, wxString>>& values);
