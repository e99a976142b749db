// The absolute-frequency table of projtool against the independent computation of
// tools/table_oracle.py, on a generated project with everything the tables count.
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(TableOracleTest, TheOracleAgreesWithTheProgram) {
    katest::TempDir dir;
    const std::string tool = KA_PROJTOOL;
    const std::string tools = KA_TOOLS_DIR;
    const std::string project = (dir / "analysis.kaproject").string();
    ASSERT_EQ(run(tool + " generate " + project +
                  " --texts 20 --words 1500 --codes 60 --codings 5000 --seed 3 --analysis"),
              0);
    ASSERT_EQ(run(tool + " dump " + project + " > " + (dir / "dump.json").string()), 0);
    for (const std::string agg : {"", " --agg"}) {
        SCOPED_TRACE(agg.empty() ? "without aggregation" : "with aggregation");
        const std::string oracle = (dir / "oracle.json").string();
        const std::string table = (dir / "table.json").string();
        const std::string report = (dir / "report.txt").string();
        ASSERT_EQ(run("python3 " + tools + "/table_oracle.py " + (dir / "dump.json").string() +
                      agg + " > " + oracle),
                  0);
        ASSERT_EQ(run(tool + " table " + project + agg + " > " + table), 0);
        const int compared =
            run("python3 " + tools + "/compare_tables.py " + oracle + " " + table + " > " + report);
        EXPECT_EQ(compared, 0) << katest::readFile(report);
        // The table is not trivially empty.
        EXPECT_NE(katest::readFile(table).find("\"passages\": 3"), std::string::npos);
    }
}
