#pragma once

// Speakers for a text made in a test: its persons and one speaker range per speaker marker.

#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/Text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace katest {

/// Registers persons of the text with the names, in that order, and gives each speaker marker
/// of the text the turn of the person at that index of `speakers` (up to the next marker or the
/// end). Returns the persons.
inline std::vector<std::shared_ptr<Person>>
addSpeakerTurns(const std::shared_ptr<Text>& text, const std::shared_ptr<Project>& project,
                const std::vector<std::u16string>& names, const std::vector<int>& speakers) {
    std::vector<std::shared_ptr<Person>> persons;
    for (const auto& name : names) {
        persons.push_back(std::make_shared<Person>(name, text, project));
        PersonRegistry::insert(persons.back(), text, -1, false);
    }
    const std::vector<int> markers = text->getPersonCharPositions();
    EXPECT_EQ(markers.size(), speakers.size()) << "one speaker per marker";
    for (std::size_t i = 0; i < markers.size() && i < speakers.size(); ++i) {
        const int end = i + 1 < markers.size() ? markers[i + 1] : text->getContentLength();
        auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(
            persons.at(static_cast<std::size_t>(speakers[i])), project);
        PassageRegistry::insert(
            PassageRegistry::createMetaInfoRange(text, Range(markers[i], end - markers[i]), info),
            false);
    }
    return persons;
}

} // namespace katest
