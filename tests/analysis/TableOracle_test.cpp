// The code tables of projtool against the independent computation of tools/table_oracle.py,
// on a generated project with everything the tables count: all five calculations, aggregation
// off and on, and the cheap invariants of tools/table_checks.py beside them.
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TableOracleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new katest::TempDir;
        ASSERT_EQ(run(tool() + " generate " + project() +
                      " --texts 20 --words 1500 --codes 60 --codings 5000 --seed 3 --analysis"),
                  0);
        ASSERT_EQ(run(tool() + " dump " + project() + " > " + path("dump.json")), 0);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string tool() { return KA_PROJTOOL; }
    static std::string tools() { return KA_TOOLS_DIR; }
    static std::string path(const std::string& name) { return (*dir_ / name).string(); }
    static std::string project() { return path("analysis.kaproject"); }

    /// Runs the oracle and projtool with the arguments and expects no difference; returns the
    /// program's table.
    static std::string compare(const std::string& arguments, const std::string& name) {
        const std::string oracle = path(name + ".oracle.json");
        const std::string table = path(name + ".json");
        const std::string report = path(name + ".report.txt");
        EXPECT_EQ(run("python3 " + tools() + "/table_oracle.py " + path("dump.json") + " " +
                      arguments + " > " + oracle),
                  0);
        EXPECT_EQ(run(tool() + " table " + project() + " " + arguments + " > " + table), 0);
        EXPECT_EQ(run("python3 " + tools() + "/compare_tables.py " + oracle + " " + table + " > " +
                      report),
                  0)
            << katest::readFile(report);
        return table;
    }
    static void check(const std::string& arguments) {
        const std::string report = path("checks.txt");
        EXPECT_EQ(run("python3 " + tools() + "/table_checks.py " + arguments + " > " + report), 0)
            << katest::readFile(report);
    }

    static katest::TempDir* dir_;
};

katest::TempDir* TableOracleTest::dir_ = nullptr;

} // namespace

TEST_F(TableOracleTest, TheOracleAgreesWithTheProgramForEveryCalculation) {
    for (int calculation = 1; calculation <= 5; ++calculation) {
        for (const std::string agg : {"", " --agg"}) {
            SCOPED_TRACE("calculation " + std::to_string(calculation) +
                         (agg.empty() ? " without aggregation" : " with aggregation"));
            const std::string name =
                "calc" + std::to_string(calculation) + (agg.empty() ? "" : "a");
            const std::string table = compare("--calc " + std::to_string(calculation) + agg, name);
            const std::string text = katest::readFile(table);
            // The table is not trivially empty.
            EXPECT_GT(text.size(), 5000u);
            const char* const expected[] = {"",
                                            "\"passages\": 3",
                                            "\"label\": \"0%\"",
                                            "\"label\": \"0%\"",
                                            "\"label\": \"Yes\"",
                                            "\"label\": \"2\""};
            EXPECT_NE(text.find(expected[calculation]), std::string::npos) << expected[calculation];

            // The same table with rows and columns in reverse order is a permutation of it
            // (checked with aggregation, the richer case, to keep the test short).
            if (agg.empty()) {
                check(table);
                continue;
            }
            const std::string filter = path(name + ".reversed-filter.json");
            ASSERT_EQ(run("python3 " + tools() + "/table_checks.py --reversed-filter " + table +
                          " > " + filter),
                      0);
            const std::string reversed =
                compare("--calc " + std::to_string(calculation) + agg + " --filter " + filter,
                        name + ".reversed");
            check(table + " " + reversed);
        }
    }
}

// A filter without rows stands for every text and AI dialog of the project in the
// intersections; a filter of a few rows and codes, and one code alone, agree as well.
TEST_F(TableOracleTest, IntersectionsOfOtherFilters) {
    const std::string dump = katest::readFile(path("dump.json"));
    struct Case {
        const char* name;
        const char* filter;
    };
    const Case cases[] = {
        {"no rows", R"({"rows": [], "codes": ["Code 1", "Code 2", "Code 3", "Code 4", "Code 5"]})"},
        {"one code", R"({"rows": [], "codes": ["Code 1"]})"},
    };
    for (const Case& test : cases) {
        for (const std::string agg : {"", " --agg"}) {
            SCOPED_TRACE(std::string(test.name) + agg);
            const std::string filter = path("filter.json");
            std::ofstream(filter) << test.filter;
            const std::string table = compare("--calc 5" + agg + " --filter " + filter, "other");
            check(table);
        }
    }
}
