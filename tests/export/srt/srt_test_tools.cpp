/*
 * Fills a project with texts and speakers through the registries, so that a test can state its
 * input as a few literals. A speaker belongs to a text, so addText has to come first.
 */
#include "srt_test_tools.h"

#include "data/DocumentRegistry.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"

namespace katest {

std::shared_ptr<Text> addText(const std::shared_ptr<Project>& project, const kastr& title,
                              const kastr& content) {
    // The paragraph starts are computed from the same content, so the two agree.
    auto text =
        DocumentRegistry::createText(title, content, Document::computeParaStarts(content), project);
    DocumentRegistry::insert(text, -1, project, false);
    text->setTitle(title);
    return text;
}

std::shared_ptr<Person> addSpeaker(const std::shared_ptr<Project>& project,
                                   const std::shared_ptr<Text>& text, const kastr& name,
                                   const std::vector<Range>& ranges) {
    auto person = std::make_shared<Person>(name, text, project);
    PersonRegistry::insert(person, text, -1, false);
    // One meta info is shared by all ranges, which makes them the turns of one person.
    auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
    for (const auto& range : ranges)
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, range, info), false);
    return person;
}

} // namespace katest
