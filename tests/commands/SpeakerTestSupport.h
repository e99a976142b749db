/*
 * Lets speaker tests write texts in a readable notation and read the model back as strings.
 * speakerText turns the notation into content and notation turns it back; the fixture builds
 * texts, persons and ranges directly in the registries, without commands. The order of calls is
 * makeText, then addPerson for that text, then addRange with that person. The string helpers
 * ranges, persons and dump serve for comparing the state before and after a command.
 */
#pragma once

#include "CommandTestSupport.h"

#include "data/DocumentRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

#include <string>

namespace cmdtest {

/// Test text notation: '#' stands for the speaker marker, '|' for the paragraph separator and
/// '~' for the timestamp marker.
inline kastr speakerText(const std::string& notation) {
    kastr out;
    // Each character is replaced by exactly one, so positions in the notation are positions in the
    // content: in #aa|#bb the second marker is at 4 in both. The three signs cannot be used as
    // ordinary text.
    for (char16_t c : Converter::str2kastr(notation))
        out += c == u'#' ? PERSON_CHAR : c == u'|' ? PAR_CHAR : c == u'~' ? TS_CHAR : c;
    return out;
}

inline std::string notation(const kastr& content) {
    kastr out;
    for (char16_t c : content)
        out += c == PERSON_CHAR ? u'#' : c == PAR_CHAR ? u'|' : c == TS_CHAR ? u'~' : c;
    return Converter::kastr2str(out);
}

/// A project fixture with texts whose speakers and speaker ranges are set up directly in the
/// model, and a dump of everything a speaker command may change.
class SpeakerFixture : public CommandFixture {
protected:
    std::shared_ptr<Text> makeText(const std::string& content) {
        const kastr text = speakerText(content);
        auto t =
            DocumentRegistry::createText(u"T", text, Document::computeParaStarts(text), project);
        DocumentRegistry::insert(t, -1, project, false);
        return t;
    }
    std::shared_ptr<Person> addPerson(const std::shared_ptr<Text>& text, const kastr& name) {
        auto person = std::make_shared<Person>(name, text, project);
        PersonRegistry::insert(person, text, -1, false);
        return person;
    }
    std::shared_ptr<MetaInfoRange> addRange(const std::shared_ptr<Text>& text,
                                            const std::shared_ptr<Person>& person, int start,
                                            int length) {
        // Start and length are not compared with the markers here, so a test can also build ranges
        // that are empty, overlap or start in the wrong place.
        auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
        auto range = PassageRegistry::createMetaInfoRange(text, Range(start, length), info);
        PassageRegistry::insert(range, false);
        return range;
    }
    static std::shared_ptr<Person> personOf(const MetaInfoRange& range) {
        // The cast gives null for meta information of another kind, and the caller then gets a
        // null person; ranges() prints that as a question mark and dump() as -1.
        auto* info = dynamic_cast<PersonMetaInfo*>(range.getMetaInfo().get());
        return info ? info->getPerson() : nullptr;
    }
    static std::vector<std::shared_ptr<MetaInfoRange>>
    personRanges(const std::shared_ptr<Text>& text) {
        return PassageRegistry::getMetaInfoRanges(text.get(), PassageRegistry::isPersonRange);
    }
    /// Speaker ranges as "name[start,length]" in text order.
    static std::string ranges(const std::shared_ptr<Text>& text) {
        // Entries follow each other without a separator: A on 1 to 6 and B on 9 to 14 give
        // A[1,6]B[9,6].
        std::string out;
        for (const auto& r : personRanges(text)) {
            auto person = personOf(*r);
            out += (person ? Converter::kastr2str(person->getName()) : "?") + "[" +
                   std::to_string(r->getStart()) + "," + std::to_string(r->getLength()) + "]";
        }
        return out;
    }
    static std::string persons(const std::shared_ptr<Text>& text) {
        // Each name is followed by a blank, the last one too, so A and B give "A B " with a blank
        // at the end.
        std::string out;
        for (const auto& p : PersonRegistry::getPersons(text.get()))
            out += Converter::kastr2str(p->getName()) + " ";
        return out;
    }
    /// Content, paragraph starts, styles, persons (with ids) and speaker ranges (with ids).
    static std::string dump(const std::shared_ptr<Text>& text) {
        // A style is written as type@start+length and a range as id:person id[start,length]. With
        // the ids in it, the dump tells two persons of one name apart and shows when an object was
        // replaced by an equal one.
        std::string out = notation(text->getContent()) + "\nstarts:";
        for (int s : text->getParaStarts())
            out += " " + std::to_string(s);
        out += "\nstyles:";
        for (int style : StyleList::styleTypes)
            for (const Range& r : text->getStyles().getStyleRanges(style))
                out += " " + std::to_string(style) + "@" + std::to_string(r.getStart()) + "+" +
                       std::to_string(r.getLength());
        out += "\npersons:";
        for (const auto& p : PersonRegistry::getPersons(text.get()))
            out += " " + Converter::kastr2str(p->getName()) + "#" + std::to_string(p->getId());
        out += "\nranges:";
        for (const auto& r : personRanges(text))
            out += " " + std::to_string(r->getId()) + ":" +
                   std::to_string(personOf(*r) ? personOf(*r)->getId() : -1) + "[" +
                   std::to_string(r->getStart()) + "," + std::to_string(r->getLength()) + "]";
        return out;
    }
};

} // namespace cmdtest
