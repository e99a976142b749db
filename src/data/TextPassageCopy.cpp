/*
 * Copies a passage into a temporary project that lives as long as this object. The range is
 * widened to whole speaker markers first, and the content, styles, timestamps and speaker ranges
 * are then taken from the widened range. Positions are made relative to its start. Persons are
 * copied before their ranges, because the map from source person to copy gives each range its new
 * owner.
 */
#include "data/TextPassageCopy.h"

#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"

#include <algorithm>
#include <map>

TextPassageCopy::TextPassageCopy(const std::shared_ptr<Document>& document, const Range& range)
    : source_(document), range_(range) {
    // Leaves the project and the text null, which the destructor checks for.
    if (!document || range.getLength() <= 0)
        return;
    // Changes range_ in place, so the steps below must use range_ and not the parameter.
    PersonRegistry::adjustRangeToPersons(document.get(), range_);
    const int start = std::max(0, range_.getStart());

    kastr title;
    if (auto text = std::dynamic_pointer_cast<Text>(document))
        title = text->getName();
    else if (auto memo = std::dynamic_pointer_cast<Memo>(document))
        if (auto owner = memo->getOwner().lock())
            title = owner->getName();

    project_ = ProjectRegistry::create(ProjectType::TEMP);
    text_ = std::make_shared<Text>(title, project_, *document, range_);
    text_->setUserEditingAllowed(false);
    DocumentRegistry::insert(text_, -1, project_, false);

    if (auto text = std::dynamic_pointer_cast<Text>(document)) {
        Text::TimestampList stamps = text->getTimestampsInRange(range_);
        // The Text constructor has already shifted the styles but takes no timestamps. With start
        // 10, an entry at 14 goes to 4; the equal shift keeps the list sorted.
        for (auto& entry : stamps)
            entry.first -= start;
        text_->getTimestampsRef() = std::move(stamps);
        text_->setTimeOffset(text->getTimeOffset());
        text_->setMedia(text->getMedia());
    }

    // One new person per source person, in the source's order; their ranges clipped.
    std::map<const Person*, std::shared_ptr<Person>> copies;
    for (const auto& source : PersonRegistry::getPersons(document.get())) {
        auto copy = std::make_shared<Person>(source->getName(), text_, project_);
        PersonRegistry::insert(copy, text_, -1, false);
        copies.emplace(source.get(), copy);
    }
    for (const auto& [person, personRange] : PersonRegistry::getPersonTextRanges(document.get())) {
        // For a passage 10 to 30, a speaker range 5 to 15 is cut to 10 to 15 and becomes 0 to 5 in
        // the copy. A person with no part in the passage keeps a copy without a range.
        const int s = std::max(personRange.getStart(), range_.getStart());
        const int e = std::min(personRange.getEnd(), range_.getEnd());
        auto it = copies.find(person.get());
        if (e <= s || it == copies.end())
            continue;
        auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(it->second, project_);
        PassageRegistry::insert(
            PassageRegistry::createMetaInfoRange(text_, Range(s - start, e - s), info), false);
    }
}

TextPassageCopy::~TextPassageCopy() {
    if (project_)
        ProjectRegistry::remove(project_);
}
