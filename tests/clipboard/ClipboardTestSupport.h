#pragma once

#include "commands/SpeakerTestSupport.h"

#include "clipboard/ClipboardCapture.h"
#include "clipboard/ClipboardMaterializer.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

#include <memory>
#include <string>

namespace cliptest {

/// Test text notation: '@' the speaker marker, '§' the timestamp marker, '¶' the paragraph
/// separator; everything else as written (UTF-8).
inline kastr k(const std::string& notation) {
    kastr out;
    for (char16_t c : Converter::str2kastr(notation))
        out += c == u'@' ? PERSON_CHAR : c == u'\u00a7' ? TS_CHAR : c == u'\u00b6' ? PAR_CHAR : c;
    return out;
}

/// The notation of a text (the inverse of `k`).
inline std::string n(const kastr& text) {
    kastr out;
    for (char16_t c : text)
        out += c == PERSON_CHAR ? u'@' : c == TS_CHAR ? u'\u00a7' : c == PAR_CHAR ? u'\u00b6' : c;
    return Converter::kastr2str(out);
}

inline std::string starts(const std::vector<int32_t>& list) {
    std::string out;
    for (int32_t s : list)
        out += (out.empty() ? "" : ",") + std::to_string(s);
    return out;
}

/// "style@start+length" for every range, styles in their fixed order.
inline std::string styles(const StyleList& list) {
    std::string out;
    for (int style : StyleList::styleTypes)
        for (const Range& r : list.getStyleRanges(style))
            out += (out.empty() ? "" : " ") + std::to_string(style) + "@" +
                   std::to_string(r.getStart()) + "+" + std::to_string(r.getLength());
    return out;
}

/// Materialized content in one line: text, paragraph starts, styles, timestamps and persons.
inline std::string describe(const MaterializedClipboardSelection& m) {
    std::string out = n(m.text) + " | starts " + starts(m.paragraphStarts) + " | styles " +
                      styles(m.styles) + " | ts";
    for (const auto& [pos, timestamp] : m.timestamps)
        out += " " + std::to_string(pos) + "=" + std::to_string(timestamp.getMillis());
    out += " | persons";
    for (const auto& person : m.persons)
        out += " " + std::to_string(person.position) + "=" + Converter::kastr2str(person.name);
    return out + (m.rich ? "" : " | plain");
}

/// A project with the English UI texts, texts written in the notation and their speakers.
class ClipboardFixture : public cmdtest::SpeakerFixture {
protected:
    void SetUp() override {
        SpeakerFixture::SetUp();
        registerUiTextTables();
        Inits::setLanguage();
    }

public:
    // Public, so that the lambdas of case tables can call them through the fixture.
    std::shared_ptr<Text> text(const std::string& content, const kastr& title = u"Interview") {
        const kastr value = k(content);
        auto t =
            DocumentRegistry::createText(title, value, Document::computeParaStarts(value), project);
        DocumentRegistry::insert(t, -1, project, false);
        return t;
    }
    /// A speaker over [start, start + length) of the text.
    std::shared_ptr<Person> speaker(const std::shared_ptr<Text>& t, const kastr& name, int start,
                                    int length) {
        auto person = addPerson(t, name);
        addRange(t, person, start, length);
        return person;
    }
    std::shared_ptr<Memo> memoOf(const std::shared_ptr<Text>& owner, const std::string& content) {
        const kastr value = k(content);
        auto memo = DocumentRegistry::createMemo(owner, value, Document::computeParaStarts(value));
        owner->addMemo(memo);
        return memo;
    }
    static std::shared_ptr<Selection> sel(const std::shared_ptr<Document>& document, int start,
                                          int length) {
        return std::make_shared<Selection>(document, Range(start, length));
    }

    const wxString notation = "#HH:MM:SS#";
};

} // namespace cliptest
