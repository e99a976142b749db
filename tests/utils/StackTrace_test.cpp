/*
 * Pins the exact text that stack frames and traces produce, then checks one trace captured live.
 * The first two tests build StackFrame and StackTrace values by hand, so the addresses and offsets
 * in the expected text are known. The last test captures a trace through a helper function and
 * checks just what holds wherever the program is loaded.
 */
#include "utils/StackTrace.h"

#include <gtest/gtest.h>

TEST(StackTraceTextTest, FrameForms) {
    struct Case {
        const char* name;
        StackFrame frame;
        const char* text;
    };
    const Case cases[] = {
        {"function, file and line",
         {"ns::run()", "src/a.cpp", 42, "kat", 0x55d0c0a01234, 0x1234},
         "ns::run() at src/a.cpp:42 (kat+0x55d0c0a01234, offset 0x1234)"},
        {"line 0", {"run", "a.cpp", 0, "kat", 0xabc, 0}, "run at a.cpp (kat+0xabc)"},
        {"function without file",
         {"run", "", 7, "libc.so.6", 0x7f00, 0x10},
         "run (libc.so.6+0x7f00, offset 0x10)"},
        {"module only",
         {"", "", 0, "libwx_baseu-3.2.so.0", 0xDEADBEEF, 0},
         "(libwx_baseu-3.2.so.0+0xdeadbeef)"},
        {"unknown module", {"", "", 0, "", 0x1F, 0}, "(unknown module+0x1f)"},
        {"address 0", {"", "", 0, "", 0, 0}, ""},
        {"module and address 0", {"f", "", 0, "kat", 0, 0}, "f (kat)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.frame.toString(), c.text) << c.name;
}

TEST(StackTraceTextTest, TraceForms) {
    const StackFrame a{"main", "m.cpp", 3, "kat", 0x10, 0x10};
    const StackFrame b{"", "", 0, "", 0x20, 0};
    struct Case {
        const char* name;
        StackTrace trace;
        std::string text;
    };
    // 101 frames reach index 100, where the two-digit padding of [00] to [99] has to give way to
    // three digits.
    std::vector<StackFrame> many(101, b);
    std::string manyText = "M\n";
    for (int i = 0; i < 101; ++i)
        manyText += std::string("  [") + (i < 10 ? "0" : "") + std::to_string(i) +
                    "] (unknown module+0x20)\n";
    manyText += "\nAddresses:";
    for (int i = 0; i < 101; ++i)
        manyText += " 0x20";
    manyText += "\n\n";
    const Case cases[] = {
        {"no frame", StackTrace("Header", {}, ""), "Header\nno frame\n\n"},
        {"no message", StackTrace("", {}, ""), "Stack trace: \nno frame\n\n"},
        {"two frames and a trailer", StackTrace("H1\nH2", {a, b}, "end"),
         "H1\nH2\n  [00] main at m.cpp:3 (kat+0x10, offset 0x10)\n  [01] (unknown module+0x20)\n"
         "\nAddresses: 0x10 0x20\n\nend\n"},
        {"numbering past 99", StackTrace("M", many, ""), manyText},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.trace.toString(), c.text) << c.name;
}

// Without noinline the function could be merged into its caller, and the first frame would then
// carry another name.
[[gnu::noinline]] StackTrace captureHere() {
    return StackTraceUtils::captureStackTrace("here");
}

TEST(StackTraceTextTest, CaptureNamesModuleAndOffset) {
    const StackTrace trace = captureHere();
    // The front frame is read next, which needs a non-empty list, so the count is asserted and not
    // just expected.
    ASSERT_GE(trace.size(), 2u);
    const StackFrame& first = trace.frames().front();
    EXPECT_NE(first.function.find("captureHere"), std::string::npos) << trace.toString();
    EXPECT_EQ(first.module, "utils_tests");
    EXPECT_NE(first.offset, 0u);
    EXPECT_LT(first.offset, first.address);
}
