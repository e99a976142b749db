#pragma once

#include "common/test_env.h"

#include "data/Project.h"
#include "data/Text.h"
#include "utils/Range.h"

#include <memory>
#include <string>
#include <vector>

class Person;

namespace katest {

/// Adds a text with the content to the project.
std::shared_ptr<Text> addText(const std::shared_ptr<Project>& project, const kastr& title,
                              const kastr& content);
/// Adds a speaker to the text and marks the ranges as spoken by it.
std::shared_ptr<Person> addSpeaker(const std::shared_ptr<Project>& project,
                                   const std::shared_ptr<Text>& text, const kastr& name,
                                   const std::vector<Range>& ranges);

} // namespace katest
