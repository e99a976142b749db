/*
 * Checks on real windows how the cursor manager sets, locks and resets cursors. The manager is one
 * instance for the whole process, so the fixture force-resets it around each test. A cursor set
 * for a window lands on that window, while one set for nullptr is application-wide and reaches the
 * cursor-aware panel, whose two counters tell the tests what it was asked to do.
 */
#include "gui/CursorManager.h"

#include "common/gui_test_app.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

namespace {

// A cursor-aware panel that counts what the manager asks of it.
class AwarePanel : public wxPanel, public CursorAwareness {
public:
    explicit AwarePanel(wxWindow* parent) : wxPanel(parent) { initCursorAwareness(this); }
    void overrideCursor(const wxCursor& cursor) override {
        ++overrides;
        CursorAwareness::overrideCursor(cursor);
    }
    void restoreCursor() override {
        ++restores;
        CursorAwareness::restoreCursor();
    }
    int overrides = 0;
    int restores = 0;
};

class CursorManagerTest : public ::testing::Test {
protected:
    CursorManagerTest() {
        // Done before the panels exist, so a restore caused by a cursor left over from earlier is
        // not counted in aware.
        manager.forceReset();
        frame = new wxFrame(nullptr, 100, "main");
        a = new wxPanel(frame);
        b = new wxPanel(frame);
        aware = new AwarePanel(frame);
    }
    ~CursorManagerTest() override {
        // The manager lets go of the windows while they still exist. Destroy() on a frame only
        // schedules the deletion, so events are processed afterwards.
        manager.forceReset();
        frame->Destroy();
        katest::processEvents();
    }
    CursorManager& manager = CursorManager::getInstance();
    wxFrame* frame;
    wxPanel* a;
    wxPanel* b;
    AwarePanel* aware;
    const int tokenT = 0;
    // The address serves as the token; the value of tokenT is never read.
    const void* const T = &tokenT;
};

TEST_F(CursorManagerTest, TokensLockTheCursor) {
    manager.busy(nullptr, T);
    EXPECT_TRUE(manager.isLocked());
    EXPECT_EQ(aware->overrides, 1);
    EXPECT_TRUE(aware->GetCursor().IsOk());

    manager.text(a, nullptr);
    EXPECT_EQ(manager.getCursorWindow(), nullptr) << "the busy cursor stays";
    EXPECT_FALSE(a->GetCursor().IsOk());

    // A reset without the token is refused under the lock as well.
    manager.reset(nullptr);
    EXPECT_TRUE(manager.isCursorSet());
    manager.text(a, T);
    EXPECT_EQ(manager.getCursorWindow(), a);
    EXPECT_EQ(aware->restores, 1) << "the application-wide cursor was reset first";
    EXPECT_FALSE(aware->GetCursor().IsOk());
    EXPECT_TRUE(a->GetCursor().IsOk());
    EXPECT_TRUE(manager.isLocked());

    manager.reset(T);
    EXPECT_FALSE(manager.isLocked());
    EXPECT_FALSE(manager.isCursorSet());
    EXPECT_FALSE(a->GetCursor().IsOk());

    manager.busy(nullptr, T);
    manager.forceReset();
    EXPECT_FALSE(manager.isLocked());
    EXPECT_FALSE(manager.isCursorSet());
    // Same value as tokenT but another address, so a comparison by value would wrongly accept it.
    const int foreign = 0;
    manager.setLock(T);
    manager.reset(&foreign);
    EXPECT_TRUE(manager.isLocked()) << "a foreign token resets nothing";
    manager.setLock(nullptr);
}

TEST_F(CursorManagerTest, AnotherWindowResetsTheFirst) {
    manager.hand(a, nullptr);
    EXPECT_TRUE(a->GetCursor().IsOk());
    manager.hand(b, nullptr);
    EXPECT_FALSE(a->GetCursor().IsOk());
    EXPECT_TRUE(b->GetCursor().IsOk());
    EXPECT_EQ(aware->restores, 0);

    // A destroyed cursor window: the reset is application-wide.
    b->Destroy();
    // Destroy() deletes a child window at once, so no events need processing before this check.
    EXPECT_EQ(manager.getCursorWindow(), nullptr);
    manager.reset(nullptr);
    EXPECT_EQ(aware->restores, 1);
    EXPECT_FALSE(manager.isCursorSet());

    {
        ScopedCursor busy;
        EXPECT_TRUE(manager.isCursorSet());
        EXPECT_EQ(aware->overrides, 1);
    }
    EXPECT_FALSE(manager.isCursorSet());
}

TEST_F(CursorManagerTest, SplitterArrows) {
    // A horizontal flag wins over a vertical one, and no flag at all gives the plain arrow.
    const struct {
        int direction;
        wxStockCursor expected;
    } cases[] = {{wxLEFT | wxRIGHT | wxUP, wxCURSOR_SIZEWE},
                 {wxUP, wxCURSOR_SIZENS},
                 {wxUP | wxDOWN, wxCURSOR_SIZENS},
                 {wxLEFT, wxCURSOR_SIZEWE},
                 {0, wxCURSOR_ARROW}};
    for (const auto& c : cases)
        EXPECT_EQ(CursorManager::splitterCursor(c.direction), c.expected) << c.direction;

    // Locked by another token, the splitter shows nothing.
    manager.busy(nullptr, T);
    // The busy cursor has already raised the count, so the checks compare with this saved value.
    const int overrides = aware->overrides;
    manager.splitterArrows(nullptr, nullptr, wxUP);
    EXPECT_EQ(aware->overrides, overrides);
    manager.splitterArrows(nullptr, T, wxUP);
    EXPECT_EQ(aware->overrides, overrides + 1);
}

} // namespace
