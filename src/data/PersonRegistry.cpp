#include "data/PersonRegistry.h"

#include "data/Document.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRangeQueries.h"
#include "data/ModelLog.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/Project.h"
#include "data/ProjectKeyedRegistries.h"
#include "utils/Converter.h"
#include "utils/Markers.h"
#include "utils/TimestampFormatDetector.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

/// Persons in order with each one's place, so that a lookup, an append and a removal from the
/// end cost no walk of the list (a transcript may have many thousands of speakers).
struct OrderedPersons {
    std::vector<std::shared_ptr<Person>> persons;
    std::unordered_map<const Person*, std::size_t> positions;

    bool contains(const Person* person) const { return positions.contains(person); }
    /// −1 when absent.
    int indexOf(const Person* person) const {
        const auto at = positions.find(person);
        return at == positions.end() ? -1 : static_cast<int>(at->second);
    }
    /// Before the index-th person; negative or too large: appended.
    void insert(const std::shared_ptr<Person>& person, int index) {
        if (index < 0 || index >= static_cast<int>(persons.size())) {
            positions.emplace(person.get(), persons.size());
            persons.push_back(person);
            return;
        }
        persons.insert(persons.begin() + index, person);
        renumberFrom(static_cast<std::size_t>(index));
    }
    /// False when absent.
    bool erase(const Person* person) {
        const auto at = positions.find(person);
        if (at == positions.end())
            return false;
        const std::size_t from = at->second;
        positions.erase(at);
        persons.erase(persons.begin() + static_cast<std::ptrdiff_t>(from));
        renumberFrom(from);
        return true;
    }
    void renumberFrom(std::size_t from) {
        for (std::size_t i = from; i < persons.size(); ++i)
            positions[persons[i].get()] = i;
    }
};

struct DocumentPersons : OrderedPersons {
    std::weak_ptr<Document> document;
};

struct ProjectPersons : OrderedPersons {
    std::weak_ptr<Person> recent;
};

struct PersonRegistryState {
    std::shared_mutex mutex;
    std::map<const Document*, DocumentPersons> documents;
    std::map<const Project*, ProjectPersons> projects;
    /// The documents whose lists hold each person (one, but for a person inserted into a
    /// second document), so that no lookup walks every document's list.
    std::unordered_map<const Person*, std::vector<const Document*>> holders;
};

PersonRegistryState& personRegistryState() {
    static PersonRegistryState* s = [] {
        ProjectKeyedRegistries::add("person", [](const Project* project) {
            std::shared_lock lock(personRegistryState().mutex);
            auto it = personRegistryState().projects.find(project);
            return it != personRegistryState().projects.end() && !it->second.persons.empty();
        });
        return new PersonRegistryState;
    }();
    return *s;
}

/// The document entry holding the person (under the caller's lock); end() when none. Of
/// several, the first in the map's order.
std::map<const Document*, DocumentPersons>::iterator findHolder(const Person* person) {
    auto& docs = personRegistryState().documents;
    const auto held = personRegistryState().holders.find(person);
    if (held == personRegistryState().holders.end() || held->second.empty())
        return docs.end();
    return docs.find(
        *std::min_element(held->second.begin(), held->second.end(), std::less<const Document*>()));
}

bool isHeldBy(const Person* person, const Document* document) {
    const auto held = personRegistryState().holders.find(person);
    return held != personRegistryState().holders.end() &&
           std::find(held->second.begin(), held->second.end(), document) != held->second.end();
}

void dropHolder(const Person* person, const Document* document) {
    auto& holders = personRegistryState().holders;
    const auto held = holders.find(person);
    if (held == holders.end())
        return;
    std::erase(held->second, document);
    if (held->second.empty())
        holders.erase(held);
}

std::shared_ptr<Person> personOf(const MetaInfoRange& range) {
    auto info = std::dynamic_pointer_cast<PersonMetaInfo>(range.getMetaInfo());
    return info ? info->getPerson() : nullptr;
}

std::vector<std::shared_ptr<MetaInfoRange>> personRanges(const Document* document) {
    return PassageRegistry::getMetaInfoRanges(document, PassageRegistry::isPersonRange);
}

// White space between the words of a speaker label: blanks, tabs and the other spaces of
// Unicode, but no line break.
bool isLabelBlank(kachar c) {
    if (c == WHITESPACE_CHAR || c == TAB_CHAR)
        return true;
    if (c == NEW_LIGN_CHAR || c == u'\r' || c == u'\n' || c == PAR_CHAR || c == u'\u2028')
        return false;
    return u_isUWhiteSpace(c) != 0;
}

bool isLineBreak(kachar c) {
    return c == NEW_LIGN_CHAR || c == u'\r' || c == u'\n' || c == u'\u2028';
}

// Dashes and bullets that open a list item.
bool isListMark(kachar c) {
    switch (c) {
    case u'-':
    case u'\u2010': // hyphen
    case u'\u2013': // en dash
    case u'\u2014': // em dash
    case u'\u2022': // bullet
    case u'\u2023': // triangular bullet
    case u'\u25AA': // small black square
    case u'\u25E6': // white bullet
    case u'\u00B7': // middle dot
    case u'*':
        return true;
    default:
        return false;
    }
}

// A label's colon ends its word: a blank, a line end or the paragraph's end follows it.
bool endsWord(const kastr& content, int pos, int paragraphEnd) {
    if (pos >= paragraphEnd)
        return true;
    const kachar c = content[static_cast<size_t>(pos)];
    return isLabelBlank(c) || isLineBreak(c) || c == PAR_CHAR;
}

// Whether a name holds at least one letter of any script; digits and punctuation alone
// ("1", "3") are a number, not a speaker.
bool containsLetter(const kastr& name) {
    const auto* units = reinterpret_cast<const UChar*>(name.data());
    const int32_t length = static_cast<int32_t>(name.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U16_NEXT(units, i, length, c);
        if (u_isalpha(c))
            return true;
    }
    return false;
}

// Longest wrapped notation: four groups of up to three digits, three separators, two wrappers.
constexpr std::ptrdiff_t maxWrappedLength = 17;

// Where a paragraph's label may begin: after the timestamp markers and the one written
// timestamp ("#00:01:01#", "[00:00:09] ", "(1:02.5)") that open it, so that the notation stays
// in front of the speaker marker and becomes a timestamp of its own.
int skipLeadingTimestamp(const kastr& content, int start, int end) {
    int pos = start;
    while (pos < end && content[static_cast<size_t>(pos)] == TS_CHAR)
        ++pos;
    static const TimestampFormatDetector detector;
    const auto begin = content.begin() + pos;
    const auto stop = content.begin() + end;
    auto written = detector.readCandidate(begin, begin, stop);
    // A name written right after a wrapped notation ("#00:01:01#Anna:") is no boundary for
    // the recognition, so the notation is read again as if the text ended at its wrapper.
    if (!written && pos < end && TimestampFormatDetector::isOpeningWrapper(*begin)) {
        const kachar closing = TimestampFormatDetector::closingWrapperFor(*begin);
        const auto limit = begin + std::min<std::ptrdiff_t>(stop - begin, maxWrappedLength);
        const auto close = std::find(begin + 1, limit, closing);
        if (close != limit)
            written = detector.readCandidate(begin, begin, close + 1);
    }
    if (written)
        pos += static_cast<int>(written->length);
    return pos;
}

} // namespace

std::shared_ptr<Project> PersonActionData::getProject() const {
    return person ? person->getProject() : nullptr;
}

void PersonNotifier::notify(PersonAction action, const std::shared_ptr<Person>& person,
                            const std::shared_ptr<Document>& document) {
    auto project = person ? person->getProject() : nullptr;
    if (project && project->getProjectState() == ProjectState::LOADING)
        return;
    PersonRegistry::actions().notify(action, PersonActionData{person, document});
}

void PersonNotifier::doNotifyOnModify(const std::shared_ptr<Person>& person,
                                      const std::shared_ptr<Document>& document) {
    notify(PersonAction::MODIFIED, person, document);
}

PersonRegistry::Hub& PersonRegistry::actions() {
    static Hub* hub = new Hub(5);
    return *hub;
}

void PersonRegistry::insert(const std::shared_ptr<Person>& person,
                            const std::shared_ptr<Document>& document, int index, bool notify) {
    if (!person || !document)
        return;
    {
        std::unique_lock lock(personRegistryState().mutex);
        DocumentPersons& d = personRegistryState().documents[document.get()];
        d.document = document;
        if (d.contains(person.get()))
            return;
        d.insert(person, index);
        personRegistryState().holders[person.get()].push_back(document.get());
        person->setParent(document);
        ProjectPersons& p = personRegistryState().projects[person->getProject().get()];
        if (!p.contains(person.get()))
            p.insert(person, -1);
        p.recent = person;
    }
    if (notify)
        PersonNotifier::notify(PersonAction::CREATED, person, document);
}

void PersonRegistry::remove(const std::shared_ptr<Person>& person) {
    if (!person)
        return;
    std::shared_ptr<Document> document = getDocument(person.get());
    if (document)
        PersonNotifier::notify(PersonAction::BEFORE_DELETE, person, document);
    {
        std::unique_lock lock(personRegistryState().mutex);
        auto it = findHolder(person.get());
        if (it != personRegistryState().documents.end()) {
            dropHolder(person.get(), it->first);
            it->second.erase(person.get());
            if (it->second.persons.empty())
                personRegistryState().documents.erase(it);
        }
        auto p = personRegistryState().projects.find(person->getProject().get());
        if (p != personRegistryState().projects.end())
            p->second.erase(person.get());
    }
    if (document)
        PersonNotifier::notify(PersonAction::DELETED, person, document);
}

// The removals below go from the last person to the first: the lists stay in order and each
// removal takes the end, so that clearing many persons costs no shifting of the rest.

void PersonRegistry::removeAll(const Document* document) {
    const auto persons = getPersons(document);
    for (auto p = persons.rbegin(); p != persons.rend(); ++p)
        remove(*p);
}

void PersonRegistry::removeAll(const std::shared_ptr<Project>& project) {
    if (!project)
        return;
    const auto persons = getProjectPersons(project);
    for (auto p = persons.rbegin(); p != persons.rend(); ++p)
        remove(*p);
    std::vector<std::shared_ptr<Person>> held;
    {
        std::shared_lock lock(personRegistryState().mutex);
        for (const auto& [document, entry] : personRegistryState().documents)
            for (const auto& p : entry.persons)
                if (p->getProject() == project)
                    held.push_back(p);
    }
    for (auto p = held.rbegin(); p != held.rend(); ++p)
        remove(*p);
    std::unique_lock lock(personRegistryState().mutex);
    personRegistryState().projects.erase(project.get());
}

std::vector<std::shared_ptr<Person>> PersonRegistry::getPersons(const Document* document) {
    std::shared_lock lock(personRegistryState().mutex);
    auto it = personRegistryState().documents.find(document);
    return it == personRegistryState().documents.end() ? std::vector<std::shared_ptr<Person>>{}
                                                       : it->second.persons;
}

std::vector<std::shared_ptr<Person>>
PersonRegistry::getProjectPersons(const std::shared_ptr<Project>& project) {
    std::shared_lock lock(personRegistryState().mutex);
    auto it = personRegistryState().projects.find(project.get());
    return it == personRegistryState().projects.end() ? std::vector<std::shared_ptr<Person>>{}
                                                      : it->second.persons;
}

std::shared_ptr<Person> PersonRegistry::getRecent(const std::shared_ptr<Project>& project) {
    std::shared_lock lock(personRegistryState().mutex);
    auto it = personRegistryState().projects.find(project.get());
    return it == personRegistryState().projects.end() ? nullptr : it->second.recent.lock();
}

bool PersonRegistry::hasPersons(const Document* document) {
    std::shared_lock lock(personRegistryState().mutex);
    const auto it = personRegistryState().documents.find(document);
    return it != personRegistryState().documents.end() && !it->second.persons.empty();
}

bool PersonRegistry::hasPerson(const Document* document, const Person* person) {
    std::shared_lock lock(personRegistryState().mutex);
    return isHeldBy(person, document);
}

std::shared_ptr<Person> PersonRegistry::getNthPerson(const Document* document, int n) {
    std::shared_lock lock(personRegistryState().mutex);
    const auto it = personRegistryState().documents.find(document);
    if (it == personRegistryState().documents.end() || n < 1 ||
        n > static_cast<int>(it->second.persons.size()))
        return nullptr;
    return it->second.persons[static_cast<std::size_t>(n - 1)];
}

std::shared_ptr<Person> PersonRegistry::getLastPerson(const Document* document) {
    std::shared_lock lock(personRegistryState().mutex);
    const auto it = personRegistryState().documents.find(document);
    return it == personRegistryState().documents.end() || it->second.persons.empty()
               ? nullptr
               : it->second.persons.back();
}

int PersonRegistry::getPersonPosition(const Person* person) {
    std::shared_lock lock(personRegistryState().mutex);
    auto it = findHolder(person);
    return it == personRegistryState().documents.end() ? -1 : it->second.indexOf(person);
}

std::shared_ptr<Document> PersonRegistry::getDocument(const Person* person) {
    std::shared_lock lock(personRegistryState().mutex);
    auto it = findHolder(person);
    return it == personRegistryState().documents.end() ? nullptr : it->second.document.lock();
}

bool PersonRegistry::movePerson(const std::shared_ptr<Person>& person,
                                const std::shared_ptr<Person>& relative,
                                RelativePosition position) {
    std::shared_ptr<Document> document;
    {
        std::unique_lock lock(personRegistryState().mutex);
        auto it = person ? findHolder(person.get()) : personRegistryState().documents.end();
        if (it == personRegistryState().documents.end()) {
            lock.unlock();
            logModelWarning("PersonRegistry::moveBefore: Person not in registry");
            return false;
        }
        DocumentPersons& list = it->second;
        const int from = list.indexOf(person.get());
        const int rel = relative ? list.indexOf(relative.get()) : -1;
        if (rel < 0 || person == relative)
            return false;
        if (position == RelativePosition::BEFORE ? from + 1 == rel : from == rel + 1)
            return false;
        list.erase(person.get());
        const int target = list.indexOf(relative.get());
        list.insert(person, position == RelativePosition::BEFORE ? target : target + 1);
        document = it->second.document.lock();
    }
    PersonNotifier::notify(PersonAction::MOVED, person, document);
    return true;
}

std::shared_ptr<MetaInfoRange> PersonRegistry::getPersonRange(const Document* document, int pos) {
    // Only the ranges around the position: a styled block asks this for every speaker marker,
    // and copying every range of a long transcript for each one made typing grow with its length.
    for (const auto& r : PassageRegistry::getMetaInfoRanges(document, Range(pos, 1),
                                                            PassageRegistry::isPersonRange))
        if (r->inRange(pos))
            return r;
    return nullptr;
}

std::shared_ptr<Person> PersonRegistry::getPerson(const Document* document, int pos) {
    auto range = getPersonRange(document, pos);
    return range ? personOf(*range) : nullptr;
}

std::shared_ptr<Person> PersonRegistry::getActivePersonAtCaret(const Document* document, int pos) {
    const Range caret(pos, 0);
    // Only a range reaching the position can hold it or take text appended there.
    for (const auto& r :
         MetaInfoRangeQueries::getMeeting(document, pos, pos, PassageRegistry::isPersonRange))
        if (r->inRange(pos) || r->appendPolicyMet(caret))
            if (auto p = personOf(*r))
                return p;
    return nullptr;
}

std::vector<std::shared_ptr<Person>> PersonRegistry::getPersonsInRange(const Document* document,
                                                                       const Range& range) {
    std::vector<std::shared_ptr<Person>> result;
    for (const auto& r : MetaInfoRangeQueries::getMeeting(
             document, range.getStart(), range.getEnd(), PassageRegistry::isPersonRange)) {
        if (!r->intersects(range))
            continue;
        auto p = personOf(*r);
        if (p && std::find(result.begin(), result.end(), p) == result.end())
            result.push_back(p);
    }
    return result;
}

std::vector<std::pair<std::shared_ptr<Person>, Range>>
PersonRegistry::getPersonTextRanges(const Document* document) {
    std::vector<std::pair<std::shared_ptr<Person>, Range>> result;
    for (const auto& r : personRanges(document))
        result.emplace_back(personOf(*r), r->getRange());
    return result;
}

void PersonRegistry::adjustRangeToPersons(const Document* document, Range& range) {
    if (!document)
        return;
    if (document->isPersonCharAt(range.getStart() - 1))
        range = Range(range.getStart() - 1, range.getLength() + 1);
    if (range.getLength() > 0 && document->isPersonCharAt(range.getEnd() - 1))
        range.setLength(range.getLength() - 1);
}

kastr PersonRegistry::getNewPersonName(const Document* document, const kastr& format) {
    const auto persons = getPersons(document);
    return getNewPersonName(format, static_cast<int>(persons.size()), [&](const kastr& name) {
        return std::any_of(persons.begin(), persons.end(),
                           [&](const auto& p) { return p->getName() == name; });
    });
}

kastr PersonRegistry::getNewPersonName(const kastr& format, int count,
                                       const std::function<bool(const kastr&)>& taken) {
    const size_t at = format.find(u"%d");
    // Counting starts after the persons there are, so a numbered name says roughly how many
    // persons the document has.
    for (int n = count + 1;; ++n) {
        kastr name = format;
        if (at != kastr::npos)
            name.replace(at, 2, Converter::int2kastr(n));
        if (at == kastr::npos || !taken(name))
            return name;
    }
}

void PersonRegistry::findPersonsRanges(const Document* document, const Range& range,
                                       std::vector<Range>& ranges) {
    if (!document)
        return;
    const kastr& content = document->getContent();
    const int from = std::max(0, range.getStart());
    const int to = std::min(document->getContentLength(), range.getEnd());
    for (int p = from; p < to; ++p)
        if (content[static_cast<size_t>(p)] == PERSON_CHAR)
            ranges.emplace_back(p, 1);
}

std::vector<PersonRegistry::PersonDesignator>
PersonRegistry::detectPersonDesignators(const Document* document, int maxWords) {
    std::vector<PersonDesignator> result;
    if (!document || maxWords <= 0)
        return result;
    const kastr& content = document->getContent();
    const int length = static_cast<int>(content.size());
    const std::vector<int> starts = document->getParaStarts();
    const auto at = [&content](int pos) { return content[static_cast<size_t>(pos)]; };
    for (size_t p = 0; p < starts.size(); ++p) {
        const int start = starts[p];
        int end = p + 1 < starts.size() ? starts[p + 1] : length;
        end = std::min(end, length);
        if (start >= end || at(start) == PERSON_CHAR)
            continue;
        if (at(end - 1) == PAR_CHAR)
            --end;
        const int labelStart = skipLeadingTimestamp(content, start, end);
        // A label never reaches across a line break.
        int lineEnd = labelStart;
        while (lineEnd < end && !isLineBreak(at(lineEnd)))
            ++lineEnd;
        std::vector<kastr> words;
        int pos = labelStart;
        int count = 0;
        while (pos < lineEnd && count < maxWords) {
            while (pos < lineEnd && isLabelBlank(at(pos)))
                ++pos;
            if (pos >= lineEnd)
                break;
            int wordEnd = pos;
            while (wordEnd < lineEnd && !isLabelBlank(at(wordEnd)))
                ++wordEnd;
            // A dash or bullet that opens the label ("- I: ...", "\u2022 Anna: ...") marks a
            // list item and is no part of the name.
            if (words.empty()) {
                while (pos < wordEnd && isListMark(at(pos)))
                    ++pos;
                if (pos == wordEnd)
                    continue;
            }
            ++count;
            const kastr word =
                content.substr(static_cast<size_t>(pos), static_cast<size_t>(wordEnd - pos));
            const size_t colon = word.find(u':');
            if (colon == kastr::npos) {
                words.push_back(word);
                pos = wordEnd;
                continue;
            }
            // The first colon decides: one inside a word ("12:00", "3:2") belongs to a time or
            // a number, and the paragraph has no label.
            const int colonPos = pos + static_cast<int>(colon);
            if (!endsWord(content, colonPos + 1, end))
                break;
            if (colon > 0)
                words.push_back(word.substr(0, colon));
            kastr name;
            for (const kastr& w : words) {
                if (!name.empty())
                    name += WHITESPACE_CHAR;
                name += w;
            }
            int labelEnd = colonPos + 1;
            if (labelEnd < end && isLabelBlank(at(labelEnd)))
                ++labelEnd;
            if (containsLetter(name))
                result.push_back({name, Range(labelStart, labelEnd - labelStart)});
            break;
        }
    }
    return result;
}
