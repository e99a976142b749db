#pragma once

// The English UI texts for tests that show or check program texts.

#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"

#include <memory>

namespace katest {

/// Installs the English UI text table as `languagePrefs` while it lives.
class EnglishTexts {
public:
    EnglishTexts() : previous_(languagePrefs) {
        table_ = std::make_unique<PreferenceManager>(wxString());
        table_->SetPreferences(get_en_lang());
        languagePrefs = table_.get();
    }
    ~EnglishTexts() { languagePrefs = previous_; }
    EnglishTexts(const EnglishTexts&) = delete;
    EnglishTexts& operator=(const EnglishTexts&) = delete;

private:
    PreferenceManager* previous_;
    std::unique_ptr<PreferenceManager> table_;
};

} // namespace katest
