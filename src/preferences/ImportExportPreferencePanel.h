#pragma once

#include "preferences/PreferencePanel.h"

/// The page of text import and of the text and subtitle exports: speaker detection on import,
/// timestamps and paragraph numbers in exported texts, and how subtitles are cut. The two
/// subtitle limits are enabled only while long paragraphs are split, whoever changes that.
class ImportExportPreferencePanel : public PreferencePanel {
public:
    /// Builds the page with its rows; null `prefs`: the user preferences.
    static ImportExportPreferencePanel* create(wxWindow* parent,
                                               PreferenceManager* prefs = nullptr);
    ~ImportExportPreferencePanel() override;

    /// Enables or disables the two limits from the stored split preference (through the store,
    /// which tells their controls; the stored limits stay).
    void updateSrtSplitOptionControls();
    void onPreferenceEvent(wxString key, PreferenceEventType type) override;

private:
    ImportExportPreferencePanel(wxWindow* parent, PreferenceManager* prefs);
};
