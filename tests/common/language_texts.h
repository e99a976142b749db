#pragma once

// A compiled UI language for tests that show or check program texts in that language.

#include "prefs/LanguageTables.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"

#include <memory>
#include <string>

namespace katest {

/// Installs, while it lives, the texts a user of `language` sees: the English table with that
/// language's compiled table laid over it through the program's own overlay, as `languagePrefs`,
/// and that language as the active one (numbers and dates follow it). A language without a
/// compiled table gives English.
class LanguageTexts {
public:
    explicit LanguageTexts(const std::string& language)
        : previous_(languagePrefs), previousLanguage_(LanguageTables::getActiveLanguage()) {
        registerUiTextTables();
        const wxString id = wxString::FromUTF8(language);
        table_ = std::make_unique<PreferenceManager>(wxString());
        table_->SetPreferences(LanguageTables::buildOverlay(id));
        languagePrefs = table_.get();
        LanguageTables::setActiveLanguage(LanguageTables::isOverlayLanguage(id) &&
                                                  LanguageTables::isRegistered(id)
                                              ? id
                                              : wxString("en"));
    }
    ~LanguageTexts() {
        languagePrefs = previous_;
        LanguageTables::setActiveLanguage(wxString::FromUTF8(previousLanguage_));
    }
    LanguageTexts(const LanguageTexts&) = delete;
    LanguageTexts& operator=(const LanguageTexts&) = delete;

private:
    PreferenceManager* previous_;
    std::string previousLanguage_;
    std::unique_ptr<PreferenceManager> table_;
};

} // namespace katest
