/*
 * Turns the category text into its enum once, at construction; the comparison is exact, so
 * "primary" in lower case gives OTHER.
 */
#include "services/ryn/RynModel.h"

#include <utility>

namespace {

ModelCategory categoryOf(const std::string& text) {
    if (text == "PRIMARY")
        return ModelCategory::PRIMARY;
    if (text == "SECONDARY")
        return ModelCategory::SECONDARY;
    return ModelCategory::OTHER;
}

} // namespace

RynModel::RynModel(kastr localeText, kastr languageText, const std::string& category)
    : locale(std::move(localeText)), language(std::move(languageText)),
      modelCategory(categoryOf(category)) {}
