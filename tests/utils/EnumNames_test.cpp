/*
 * Compares the comma-separated name lists of the header with the enumerations they describe. The
 * real enumerator names are obtained at compile time from function signatures and collected,
 * together with the list and the helper results, in one plain record per enumeration. A single
 * loop then checks these records, after counting the lists in the header's source so that none is
 * left out. The remaining tests cover the splitting of lists and the lookup of single names.
 */
#include "utils/EnumNames.h"

#include "common/test_paths.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Reads an enumerator's name from the compiler's function signature: a valid value prints as
// "E::NAME", a number without an enumerator as "(E)n". This lets the test compare each name list
// with the enumeration itself, so adding, removing or reordering a value without updating its
// list fails here.
template <auto V> constexpr std::string_view signatureOf() {
    // The text has static storage, so the views cut from it stay valid for the whole run.
    return __PRETTY_FUNCTION__;
}

// Cuts the value out of the signature. From "[with auto V = SlotResult::BREAK_HANDLING; ...]" it
// takes "SlotResult::BREAK_HANDLING" and returns the part after the last "::". A value without an
// enumerator is printed as a cast and gives an empty view.
template <auto V> constexpr std::string_view enumeratorName() {
    constexpr std::string_view sig = signatureOf<V>();
    // The 4 is the length of "V = ", so the parameter of signatureOf() must keep the name V.
    constexpr std::size_t start = sig.find("V = ") + 4;
    // GCC puts a semicolon after the value when it lists further types; otherwise the closing
    // bracket ends it. Both are searched for.
    constexpr std::size_t stop = sig.find_first_of(";]", start);
    constexpr std::string_view value = sig.substr(start, stop - start);
    if constexpr (value.empty() || value.front() == '(') {
        return {};
    } else {
        return value.substr(value.rfind("::") + 2);
    }
}

// An enumeration may have at most 63 values, since the check needs an unnamed one behind the last.
// Raise this when one grows beyond that.
constexpr int kProbedValues = 64;

// The value is a template argument and must be a constant, so the numbers come from an index
// sequence expanded in place and not from a loop.
template <class E, std::size_t... I>
std::vector<std::string_view> enumeratorNames(std::index_sequence<I...>) {
    return {enumeratorName<static_cast<E>(I)>()...};
}

// Holds what was learnt about one enumeration without its type, so that different enumerations fit
// in one vector and share one check.
struct EnumCase {
    const char* enumeration;
    std::vector<std::string_view> enumerators; // probed names of values 0..kProbedValues-1
    std::string_view nameList;
    int countFromList;
    std::vector<std::string_view> namesFromHelper; // enumName() of values 0..kProbedValues-1
};

// E{} serves only to select the enumNamesOf() overload; its value does not matter. The loop
// deliberately goes past the last enumerator, because enumName() has to cope with such numbers
// too.
template <class E> EnumCase makeCase(const char* name) {
    EnumCase c{name,
               enumeratorNames<E>(std::make_index_sequence<kProbedValues>{}),
               enumNamesOf(E{}),
               enumCount<E>(),
               {}};
    for (int i = 0; i < kProbedValues; ++i)
        c.namesFromHelper.push_back(enumName(static_cast<E>(i)));
    return c;
}

// Passes the type and its spelling together, so the trace of a failure names the enumeration.
#define ENUM_CASE(E) makeCase<E>(#E)

// A name list added to the header needs a line here, or the count comparison in the test fails.
// The order of the lines is irrelevant.
std::vector<EnumCase> allEnumerations() {
    return {
        ENUM_CASE(SlotResult),
        ENUM_CASE(ProjectType),
        ENUM_CASE(ProjectState),
        ENUM_CASE(RelationalDataAction),
        ENUM_CASE(HideAction),
        ENUM_CASE(KaButtonAction),
        ENUM_CASE(ButtonStyle),
        ENUM_CASE(CodeFilterOperator),
        ENUM_CASE(FilterAction),
        ENUM_CASE(AIDialogAction),
        ENUM_CASE(AIDialogFilterAction),
        ENUM_CASE(KaDialogAction),
        ENUM_CASE(DragElementUpdaterAction),
        ENUM_CASE(DropSourceAction),
        ENUM_CASE(KaCanvasAction),
        ENUM_CASE(DropDownPopupAction),
        ENUM_CASE(CodeFilterAction),
        ENUM_CASE(GroupFilterAction),
        ENUM_CASE(TextFilterAction),
        ENUM_CASE(CustomProjectEvent),
        ENUM_CASE(ExtendedMouseAction),
        ENUM_CASE(CodeAssignmentDlgAction),
        ENUM_CASE(FeatureAction),
        ENUM_CASE(PersonAction),
        ENUM_CASE(RynJobEvent),
        ENUM_CASE(RynEvent),
        ENUM_CASE(EditorAction),
        ENUM_CASE(CodeManagerAction),
        ENUM_CASE(ScrollPanelWindowAction),
        ENUM_CASE(DropTargetAction),
        ENUM_CASE(DnDAction),
        ENUM_CASE(GroupManagerAction),
        ENUM_CASE(MnemonicsAction),
        ENUM_CASE(FileDropPanelAction),
        ENUM_CASE(TextManagerAction),
        ENUM_CASE(SwitchAction),
        ENUM_CASE(GlobalSwitchAction),
        ENUM_CASE(FileHistoryAction),
        ENUM_CASE(ToolBarAction),
        ENUM_CASE(AIDialogManagerAction),
        ENUM_CASE(AIDialogEditDlgAction),
        ENUM_CASE(ViewSelectorAction),
        ENUM_CASE(KaButtonVisibilityControllerAction),
        ENUM_CASE(SearchFilterAction),
        ENUM_CASE(SearchFilterResultMode),
        ENUM_CASE(FootSwitchAction),
        ENUM_CASE(CommentSelectorAction),
        ENUM_CASE(SearchAction),
        ENUM_CASE(SelectiveFilterAction),
        ENUM_CASE(PlayerEvent),
        ENUM_CASE(KaMediaPlayerAction),
        ENUM_CASE(SelectorAction),
        ENUM_CASE(SelectiveViewPages),
        ENUM_CASE(KaSliderAction),
        ENUM_CASE(WaveformGeneratorEvent),
        ENUM_CASE(MediaBarAction),
        ENUM_CASE(TextViewAreaPages),
        ENUM_CASE(KaWSEvent),
        ENUM_CASE(AIStreamingClientEvent),
        ENUM_CASE(StreamMessageHandlerEvent),
        ENUM_CASE(KaAIStreamingSupportEvent),
        ENUM_CASE(KaAIDlgClientEvent),
        ENUM_CASE(KaAIQueryClientEvent),
        ENUM_CASE(LLMEvent),
        ENUM_CASE(AIDialogViewAreaPages),
        ENUM_CASE(AIDialogPromptPages),
        ENUM_CASE(PinPopupAction),
        ENUM_CASE(MainFrameAction),
        ENUM_CASE(LeftManagerPages),
        ENUM_CASE(PreferencePage),
        ENUM_CASE(KaServiceStatusEvent),
        ENUM_CASE(KaServerConfigEvent),
    };
}

} // namespace

TEST(EnumNamesTest, ProbeSeesEnumeratorsOnly) {
    // Guards the probing itself: without it, a compiler that prints signatures differently
    // would make the consistency test below pass vacuously.
    EXPECT_EQ(enumeratorName<SlotResult::BREAK_HANDLING>(), "BREAK_HANDLING");
    EXPECT_EQ(enumeratorName<static_cast<SlotResult>(3)>(), "");
}

TEST(EnumNamesTest, EveryNameListMatchesItsEnumeration) {
    const auto cases = allEnumerations();
    // Every name list of the header is checked here: count its overloads in the source.
    std::ifstream header(std::string(KA_SOURCE_DIR) + "/utils/EnumNames.h");
    ASSERT_TRUE(header) << "cannot read utils/EnumNames.h";
    std::size_t lists = 0;
    // Only lines that begin with exactly this text are counted, since rfind() with position 0
    // looks at the start alone. A declaration that is indented or wrapped differently drops out of
    // the count and makes the comparison fail.
    for (std::string line; std::getline(header, line);)
        lists += line.rfind("constexpr std::string_view enumNamesOf(", 0) == 0;
    EXPECT_EQ(cases.size(), lists) << "a name list of utils/EnumNames.h is missing here";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enumeration);
        // The first unnamed number ends the count. The loop after the assertions then requires the
        // rest to be unnamed too, which catches an enumeration with gaps: values 0, 1 and 5 would
        // count as 2 and fail at 5.
        int values = 0;
        while (values < kProbedValues && !c.enumerators[values].empty())
            ++values;
        // Zero means that the value 0 has no enumerator. A failed ASSERT leaves the test function,
        // so later enumerations are not checked in that run.
        ASSERT_GT(values, 0);
        ASSERT_LT(values, kProbedValues) << "enumeration larger than the probe";
        for (int i = values; i < kProbedValues; ++i)
            EXPECT_TRUE(c.enumerators[i].empty()) << "values are not numbered 0, 1, 2, ...";

        EXPECT_EQ(c.countFromList, values);
        EXPECT_EQ(enumNameCount(c.nameList), values);
        for (int i = 0; i < values; ++i)
            EXPECT_EQ(c.namesFromHelper[i], c.enumerators[i]) << "value " << i;
        // Numbers behind the last enumerator must give an empty name; a surplus entry at the end
        // of a list would surface here.
        for (int i = values; i < kProbedValues; ++i)
            EXPECT_EQ(c.namesFromHelper[i], "") << "value " << i;
    }
}

TEST(EnumNamesTest, NamesAreSplitOnCommasWithOrWithoutBlanks) {
    struct Row {
        std::string_view list;
        int index;
        std::string_view name;
    };
    // Blanks and tabs around a name are removed, so index 2 of " A ,B,  C\t" is "C". An index that
    // is negative or past the end gives an empty name, as does an empty list.
    const Row rows[] = {
        {KaDialogActionString, 2, "CLOSE"},
        {KaDialogActionString, 1, "OK"},
        {KaDialogActionString, 3, "OPEN"},
        {SearchActionString, 0, "VALUE_CHANGED"},
        {SearchActionString, 9, "REPLACE_ALL"},
        {MnemonicsActionString, 3, "MNEMONICS_SET"},
        {EditorActionString, 15, "EDITOR_CLICK_STARTED"},
        {EditorActionString, 16, "EDITOR_CLICKED"},
        {HideActionString, 0, "HIDE"},
        {" A ,B,  C\t", 0, "A"},
        {" A ,B,  C\t", 2, "C"},
        {"A, B", 2, ""},
        {"A, B", -1, ""},
        {"", 0, ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(enumNameAt(r.list, r.index), r.name) << r.list << " @" << r.index;
}

TEST(EnumNamesTest, CountsAndNamesOfValues) {
    // The counts themselves are compared with the enumerations above.
    EXPECT_EQ(enumNameCount(""), 0);

    EXPECT_EQ(enumName(SlotResult::BREAK_HANDLING), "BREAK_HANDLING");
    EXPECT_EQ(enumName(KaDialogAction::CLOSE), "CLOSE");
    EXPECT_EQ(enumName(EditorAction::EDITOR_CLICKED), "EDITOR_CLICKED");
    EXPECT_EQ(enumName(static_cast<SlotResult>(7)), "");
    // Fails to compile if enumName() can no longer be evaluated at compile time.
    static_assert(enumName(SearchAction::REPLACE_ALL) == "REPLACE_ALL");
}
