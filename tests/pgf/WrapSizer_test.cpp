/*
 * Checks how a wrapping sizer breaks its children into rows, measures them and places them, and
 * how user data attached to a sizer item keeps an outside list of items up to date. Spacers stand
 * in for windows, so rows follow from plain numbers: children are added, collectRows() groups them
 * for a given width, and SetDimension() turns the rows into positions. The list test relies on the
 * sizer item owning its user data, so that destroying the item also runs the info's cleanup.
 */
#include "gui/ScalingSizerInfo.h"
#include "pgf/WrapSizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(WrapSizerTest, RowStart) {
    WrapSizer centred(wxALIGN_CENTER_HORIZONTAL);
    // Free space is halved in whole numbers: (11 - 10) / 2 gives 0 and (17 - 10) / 2 gives 3. A
    // row wider than the sizer starts at 0, not at a negative x.
    EXPECT_EQ(centred.getRowStartX(11, 10), 0);
    EXPECT_EQ(centred.getRowStartX(17, 10), 3);
    EXPECT_EQ(centred.getRowStartX(5, 10), 0);
    WrapSizer right(wxALIGN_RIGHT);
    EXPECT_EQ(right.getRowStartX(50, 20), 30);
    EXPECT_EQ(right.getRowStartX(50, 70), 0);
    WrapSizer left;
    EXPECT_EQ(left.getRowStartX(50, 20), 0);
}

TEST(WrapSizerTest, FlowsChildrenInRows) {
    WrapSizer sizer(wxALIGN_CENTER_HORIZONTAL);
    sizer.setGaps(10, 4);
    std::vector<wxSizerItem*> items;
    for (int i = 0; i < 3; ++i)
        items.push_back(sizer.Add(40, 12 + i));
    sizer.SetDimension(wxPoint(0, 0), wxSize(100, 60));
    const auto rows = sizer.collectRows(100, true);
    ASSERT_EQ(rows.size(), 2u);
    // Two children take 40 + 10 + 40 = 90 of 100; a third would need 140. The second row starts at
    // y = 13 + 4 = 17.
    EXPECT_EQ(rows[0].width, 90);
    EXPECT_EQ(rows[0].height, 13);
    EXPECT_EQ(rows[1].items.size(), 1u);
    EXPECT_EQ(items[0]->GetPosition(), wxPoint(5, 0));
    EXPECT_EQ(items[1]->GetPosition(), wxPoint(55, 0));
    EXPECT_EQ(items[2]->GetPosition(), wxPoint(30, 17));
    EXPECT_EQ(sizer.CalcMin(), wxSize(90, 31));

    // Width 0: every child has a row of its own.
    EXPECT_EQ(sizer.collectRows(0, false).size(), 3u);
}

TEST(WrapSizerTest, ZeroWidthAndHiddenChildren) {
    WrapSizer sizer;
    sizer.setGaps(10, 0);
    wxSizerItem* empty = sizer.Add(0, 10);
    wxSizerItem* next = sizer.Add(30, 10);
    const auto rows = sizer.collectRows(40, false);
    ASSERT_EQ(rows.size(), 1u) << "a 0-wide first child adds no gap";
    EXPECT_EQ(rows[0].width, 30);
    sizer.SetDimension(wxPoint(2, 3), wxSize(40, 10));
    EXPECT_EQ(empty->GetPosition(), wxPoint(2, 3));
    EXPECT_EQ(next->GetPosition(), wxPoint(12, 3)) << "placement advances by the gap";

    WrapSizer hidden;
    wxSizerItem* a = hidden.Add(20, 20);
    a->Show(false);
    EXPECT_EQ(hidden.CalcMin(), wxSize(0, 0));
    EXPECT_TRUE(hidden.collectRows(100, true).empty());
    WrapSizer none;
    EXPECT_EQ(none.CalcMin(), wxSize(0, 0));
}

TEST(ScalingSizerInfoTest, ADestroyedItemLeavesTheList) {
    std::vector<wxSizerItem*> spacers;
    wxBoxSizer sizer(wxVERTICAL);
    for (int i = 0; i < 2; ++i) {
        wxSizerItem* item = sizer.AddSpacer(10);
        // The info keeps a pointer to spacers, so the vector is declared before the sizer and
        // outlives its items.
        item->SetUserData(
            new ScalingSizerInfo(item, BaseSize<int>(10).xsmall(6), wxVERTICAL, &spacers));
        spacers.push_back(item);
    }
    auto* info = static_cast<ScalingSizerInfo*>(spacers[0]->GetUserData());
    EXPECT_EQ(info->getOrientation(), wxVERTICAL);
    EXPECT_EQ(info->getSize().get(ElementStyle::xsmall), 6);
    wxSizerItem* second = spacers[1];
    sizer.Remove(0);
    ASSERT_EQ(spacers.size(), 1u);
    EXPECT_EQ(spacers[0], second);

    static_cast<ScalingSizerInfo*>(second->GetUserData())->prepareDestroy();
    sizer.Remove(0);
    // The remaining entry now points to a destroyed item, so just the size may be read.
    EXPECT_EQ(spacers.size(), 1u) << "after prepareDestroy the list is left alone";
}

} // namespace
