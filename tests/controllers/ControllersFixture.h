#pragma once

// A frame with a real editor showing the fixture's text (30 s sine as media) and a headless
// player, both working modes enabled, short stop time and seek interval.

#include "data/Text.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "mediagui/MediaPlayer.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

#include "common/focused_window.h"
#include "common/gui_test_app.h"
#include "common/word_time_workers_join.h"
#include "mediagui/MediaProjectFixture.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdlib>

namespace katest {

class ControllersFixture : public MediaProjectFixture {
public:
    void SetUp() override {
        MediaProjectFixture::SetUp();
        mainPrefs->ChangePref(PREFID_AUTO_PLAYPAUSE_STOPTIME, 300);
        mainPrefs->ChangePref(PREFID_PLAYER_SEEK, 1000);
        setMode(TRANSCRIPTION);
        frame = new wxFrame(nullptr, wxID_ANY, "controllers", wxPoint(30, 30), wxSize(700, 500));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        editor = new Editor(frame, 372);
        other = new wxTextCtrl(frame, wxID_ANY);
        sizer->Add(editor, 1, wxEXPAND);
        sizer->Add(other, 0, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        ASSERT_TRUE(showAndWait(frame));
        frame->Layout();
        editor->addText(text);
        editor->renderAll(false, kastr());
        editor->setCaretPosition(0, text, false);
        player = MediaPlayer::create(frame, "ControllersTestPlayer");
        processEvents();
    }
    void TearDown() override {
        delete player;
        player = nullptr;
        if (frame)
            frame->Destroy();
        frame = nullptr;
        editor = nullptr;
        processEvents();
        MediaProjectFixture::TearDown();
    }
    static void setMode(GlobalMode mode) {
        GlobalSwitch* modes = GlobalSwitch::getInstance();
        modes->enabledMode(TRANSCRIPTION);
        modes->enabledMode(ANALYSIS);
        modes->setMode(mode);
    }
    /// Loads the text's media into the active player, plays from `startMs` and waits for it. A
    /// playing player is paused first: its state would meet the wait at once, before the pause
    /// and play of the new start arrive from the player.
    bool playFrom(long startMs) {
        if (player->isPlaying()) {
            player->pause();
            if (!paused())
                return false;
        }
        player->setActive(true);
        player->setData(KaMediaPlayerData(text, startMs, true, PlaybackRange()));
        return waitFor(
            [&] { return player->isPlaying() && player->getMediaPosMillis() >= startMs; });
    }
    bool focusEditor() {
        editor->SetFocus();
        if (waitFor([&] { return editor->hasEditorFocus(); }, std::chrono::milliseconds(500)))
            return true;
        // An earlier test's X client took the focus after this program's last input.
        giveKeyboardTo(frame->GetTitle().utf8_string());
        editor->SetFocus();
        return waitFor([&] { return editor->hasEditorFocus(); });
    }
    bool paused() {
        return waitFor([&] { return !player->isPlaying(); }, std::chrono::milliseconds(1000));
    }

    wxFrame* frame = nullptr;
    Editor* editor = nullptr;
    wxTextCtrl* other = nullptr;
    MediaPlayer* player = nullptr;
};

} // namespace katest
