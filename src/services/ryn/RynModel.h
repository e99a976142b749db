#pragma once

#include "utils/kastr.h"

#include <cstdint>
#include <string>

enum class ModelCategory : std::int32_t { PRIMARY = 0, SECONDARY = 1, OTHER = 2 };

/// One speech-recognition language model the transcription service offers.
class RynModel {
public:
    /// "PRIMARY" and "SECONDARY" name their categories; any other text (an empty one too) is
    /// OTHER.
    RynModel(kastr locale, kastr language, const std::string& category);

    const kastr& getLocale() const { return locale; }
    const kastr& getLanguage() const { return language; }
    ModelCategory getModelCategory() const { return modelCategory; }

private:
    kastr locale;
    kastr language;
    ModelCategory modelCategory;
};
