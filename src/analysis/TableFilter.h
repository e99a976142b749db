#pragma once

#include "analysis/FilterBase.h"

/// The filter part of the code table: its codes are the table's columns, its left items (texts,
/// groups, AI dialogs in entry order) the rows. `setFilterData` records per axis how the content
/// changed (`codesChange`, `leftItemsChange`), calls `applyFilter` and announces the changed
/// kinds, then FILTER_CHANGED. Observes no registry. Registers with the four filter-manager
/// controllers while it lives. GUI thread only.
class TableFilter : public FilterBase<TableFilterData, FilterState>,
                    public FilterDataInterface,
                    public TextFilterActionObserveable,
                    public TextFilterDataInterface,
                    public CodeFilterActionObserveable,
                    public CodeFilterDataInterface,
                    public GroupFilterActionObserveable,
                    public GroupFilterDataInterface,
                    public AIDialogFilterActionObserveable,
                    public AIDialogFilterDataInterface {
public:
    /// Change kinds of an axis.
    enum Change { NONE = 0, UNCHANGED = 1, ONE_REMOVED = 2, ONE_ADDED = 3, OTHER = 4 };

    TableFilter();
    ~TableFilter() override;

    /// The kind of change from the old to the new list of live objects (identity): 1 the same
    /// list; 2 (3) when the new list is one shorter (longer) and the two line up with one skip
    /// per mismatch in the longer list (after which the entries must be the same); 4 otherwise.
    template <class T>
    static int compareLists(const std::vector<const T*>& before,
                            const std::vector<const T*>& after);

    void setCodeFilterData(CodeFilterData codes) override;
    CodeFilterData getCodeFilterData() const override;
    void setFilterData(FilterData incoming) override;
    FilterData getFilterData() const override { return data; }
    void setGroupFilterData(GroupFilterData groups) override;
    GroupFilterData getGroupFilterData() const override;
    void setAIDialogFilterData(AIDialogFilterData dialogs) override;
    AIDialogFilterData getAIDialogFilterData() const override;
    void setTextFilterData(TextFilterData texts) override;
    TextFilterData getTextFilterData() const override;
    TableFilterData getData() const override { return data; }
    void setData(TableFilterData incoming) override { setFilterData(incoming); }
    /// Called by `setFilterData` after the record changed, before the announcements.
    virtual void applyFilter() {}
    void initControllers() override {}
    void createComponents() override {}
    void connectComponents() override {}
    void initComponents() override {}

    void clear() { setData(TableFilterData()); }
    int getCodesChange() const { return codesChange; }
    int getLeftItemsChange() const { return leftItemsChange; }

protected:
    int codesChange = NONE;
    int leftItemsChange = NONE;
};

template <class T>
int TableFilter::compareLists(const std::vector<const T*>& before,
                              const std::vector<const T*>& after) {
    if (before.size() == after.size())
        return before == after ? UNCHANGED : OTHER;
    const bool removed = before.size() == after.size() + 1;
    const bool added = after.size() == before.size() + 1;
    if (!removed && !added)
        return OTHER;
    // Walk both from the front; on a mismatch skip one entry of the longer list, after which
    // the entries must agree. The walk ends at the end of either list.
    std::size_t i = 0, j = 0;
    while (i < before.size() && j < after.size()) {
        if (before[i] != after[j]) {
            if (removed)
                ++i;
            else
                ++j;
            // A skip past the end leaves nothing the entry could be the same as.
            if (i >= before.size() || j >= after.size() || before[i] != after[j])
                return OTHER;
        }
        ++i;
        ++j;
    }
    return removed ? ONE_REMOVED : ONE_ADDED;
}
