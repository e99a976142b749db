#pragma once

#include "CommandTestSupport.h"

#include "data/DocumentRegistry.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/UiHook.h"
#include "uihooks/UserMessages.h"
#include "utils/PrefIds.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace cmdtest {

/// Everything a content edit may change on a text except its passages.
struct TextState {
    kastr content;
    std::vector<int> paraStarts;
    StyleList styles;
    std::vector<std::pair<int, int>> timestamps; ///< (position, millis)

    static TextState of(const Text& text) {
        TextState state{text.getContent(), text.getParaStarts(), text.getStyles(), {}};
        for (const auto& [pos, stamp] : text.getTimestampsRef())
            state.timestamps.emplace_back(pos, stamp.getMillis());
        return state;
    }
    bool operator==(const TextState& other) const = default;
};

inline std::string narrow(const kastr& text) {
    std::string out;
    for (kachar c : text) {
        if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else {
            char buf[12];
            std::snprintf(buf, sizeof buf, "<%04X>", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

inline void PrintTo(const TextState& state, std::ostream* os) {
    *os << "\"" << narrow(state.content) << "\" starts";
    for (int s : state.paraStarts)
        *os << " " << s;
    *os << " styles";
    for (int flag : StyleList::styleTypes)
        for (const Range& r : state.styles.getStyleRanges(flag))
            *os << " " << flag << ":[" << r.getStart() << "," << r.getEnd() << ")";
    *os << " timestamps";
    for (const auto& [pos, ms] : state.timestamps)
        *os << " " << pos << "=" << ms;
}

/// Answers every question with a fixed button and records the questions. The "do not ask
/// again" memory is read from a preference store as the message box keeps it: the hint key set
/// to true and the key followed by "_ACTION" holding the remembered button.
class FakeUserMessages : public UserMessages {
public:
    int ask(const UserMessage& message) override {
        asked.push_back(message);
        return answer;
    }
    std::optional<int> getSuppressedAnswer(const wxString& hintKey, MessageButtons) override {
        if (hintKey.empty() || !prefs.GetPrefBool(hintKey))
            return std::nullopt;
        return prefs.GetPrefInt(hintKey + PREFSUFFIX_HINT_ACTION);
    }

    int answer = wxID_YES;
    PreferenceManager prefs{"fake-messages.pref"};
    std::vector<UserMessage> asked;
};

/// A registered, active project with a stack and one registered text.
class TextFixture : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        text = makeText(u"0123456789abcdefghij");
    }
    void TearDown() override {
        text.reset();
        CommandFixture::TearDown();
    }

    std::shared_ptr<Text> makeText(const kastr& content) {
        auto made = DocumentRegistry::createText(u"T", content,
                                                 Document::computeParaStarts(content), project);
        DocumentRegistry::insert(made, -1, project, false);
        return made;
    }
    TextState state() const { return TextState::of(*text); }
    std::size_t undoSize() const { return stack()->getUndoList().size(); }

    std::shared_ptr<Text> text;
};

} // namespace cmdtest
