// A model record read from the AI service carries more than the project file keeps: a project
// saved with such a record reads back as one saved with the file's five fields only.
#include "services/ai/LLMFormat.h"

#include "commands/DocumentTestSupport.h"
#include "common/test_env.h"
#include "data/DocumentRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/ProjectRegistry.h"
#include "export/KaProjectWriter.h"
#include "xml/XercesLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

class LLMProjectFileTest : public cmdtest::DocumentFixture {
protected:
    // The writer validates what it writes.
    static void SetUpTestSuite() { ASSERT_TRUE(XercesLibrary::initXerces()); }
    static void TearDownTestSuite() { XercesLibrary::terminateXerces(); }

    /// The project's `projtool dump` after it was saved with an AI meta information of `llm`.
    std::string savedDump(const std::shared_ptr<Project>& target, const std::shared_ptr<LLM>& llm,
                          const std::string& name, std::string* fileText) {
        // An impulse the model wrote: a text range marked with the model's meta information.
        auto ai = MetaInfoRegistry::createAndInsertAIMetaInfo(llm, target);
        auto text = DocumentRegistry::createText(u"Impulse", u"Answer",
                                                 Document::computeParaStarts(u"Answer"), target);
        DocumentRegistry::insert(text, -1, target, false);
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, Range(0, 6), ai), false);
        const auto file = dir_ / (name + ".kaproject");
        std::string error;
        EXPECT_TRUE(KaProjectWriter::writeKaProjectFile(target, file, &error)) << error;
        *fileText = katest::readFile(file);
        const katest::CommandResult result = katest::runCommand(
            katest::shellQuote(KA_PROJTOOL) + " dump " + katest::shellQuote(file.string()));
        EXPECT_EQ(result.status, 0) << result.output;
        const std::string& dump = result.output;
        // The two projects were made at different moments.
        std::string out;
        std::size_t start = 0;
        while (start < dump.size()) {
            const std::size_t end = std::min(dump.find('\n', start), dump.size());
            const std::string line = dump.substr(start, end - start);
            if (line.find("\"created\"") == std::string::npos &&
                line.find("\"modified\"") == std::string::npos)
                out += line + '\n';
            start = end + 1;
        }
        return out;
    }

    katest::TempDir dir_;
};

TEST_F(LLMProjectFileTest, AProjectSavedWithAGrownModelRecordDumpsAsWithTheFiveFields) {
    const auto grown = LLMFormat::createFromJson(
        R"({"id":7,"name":"Sage","model":"sage-2","apiVersion":"v3","temperature":0.7,)"
        R"("type":"DIALOG","category":"ONE_LLM_SERENDIPITY","status":"ACTIVE",)"
        R"("systemPrompt":"Secret house prompt","connectTimeoutSeconds":30,"slot":4,)"
        R"("suspensionStatus":"TOO_SLOW"})");
    ASSERT_TRUE(grown);
    ASSERT_EQ(grown->systemPrompt, "Secret house prompt");
    ASSERT_EQ(grown->slot, 4);
    const auto plain = std::make_shared<LLM>(LLM{7, "Sage", "sage-2", "v3", "0.70"});

    std::string grownFile, plainFile;
    const std::string grownDump = savedDump(project, grown, "grown", &grownFile);
    auto other = ProjectRegistry::create();
    const std::string plainDump = savedDump(other, plain, "plain", &plainFile);
    ProjectRegistry::remove(other);

    EXPECT_EQ(grownDump, plainDump);
    EXPECT_NE(grownDump.find("ai Sage 7 sage-2"), std::string::npos) << grownDump;
    // The five fields are written, the service's extra ones are not.
    for (const char* written : {"Sage", "sage-2", "v3", "0.70"})
        EXPECT_NE(grownFile.find(written), std::string::npos) << written;
    for (const char* left : {"Secret house prompt", "ONE_LLM_SERENDIPITY", "TOO_SLOW", "ACTIVE"})
        EXPECT_EQ(grownFile.find(left), std::string::npos) << left;
}

} // namespace
