#pragma once

// What the tests of the views' DOCX exports share: a project made with commands, editor models
// that fill block chains as the views fill their editors, and the written documents read back
// paragraph by paragraph.

#include "../ooxml_validate.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "commands/PassageCommand.h"
#include "common/memo_commands.h"
#include "common/test_env.h"
#include "common/test_paths.h"
#include "data/Code.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "editorcore/EditorTestSupport.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace viewexport {

/// One paragraph as python-docx reads it: its style with the properties report_check.py
/// prints ("kaKommentar frame=FF0000 keep"), its runs ("b|Show ") and their joined text.
struct Paragraph {
    std::string style;
    std::vector<std::string> runs;
    std::string text;
    /// "style|text", the style without its properties.
    std::string brief() const { return style.substr(0, style.find(' ')) + "|" + text; }
};

inline std::vector<Paragraph> readBack(const std::filesystem::path& file) {
    const auto result =
        katest::runCommand("/usr/bin/python3 " + katest::shellQuote(KA_REPORT_CHECK) + " " +
                           katest::shellQuote(file.string()) + " 2>&1");
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<Paragraph> paragraphs;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("P ", 0) == 0) {
            paragraphs.push_back({line.substr(2), {}, {}});
        } else if (line.rfind("R ", 0) == 0 && !paragraphs.empty()) {
            paragraphs.back().runs.push_back(line.substr(2));
            paragraphs.back().text += line.substr(line.find('|') + 1);
        }
    }
    return paragraphs;
}

inline std::vector<std::string> briefs(const std::vector<Paragraph>& paragraphs) {
    std::vector<std::string> out;
    for (const auto& p : paragraphs)
        out.push_back(p.brief());
    return out;
}

/// Fails the test when the package does not pass the schema checker (where it is present).
inline void expectValidPackage(const std::filesystem::path& file) {
    if (katest::ooxmlValidator().empty())
        return;
    const auto check = katest::ooxmlValidate(file);
    EXPECT_EQ(check.status, 0) << file << ": " << check.output;
}

/// A project made with commands and an editor model filled as a view fills its editor.
class ViewExportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        registerUiTextTables();
        Inits::setLanguage();
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        model = std::make_unique<EditorModel>(view);
        model->resetViewRect();
    }
    void TearDown() override {
        model.reset();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    std::shared_ptr<Text> text(const kastr& title, const kastr& content) {
        Command::execute(DocumentCommand::createNewTextCommand(
            title, content, Document::computeParaStarts(content), nullptr, project));
        return DocumentRegistry::getText(project, title);
    }
    std::shared_ptr<Code> code(const kastr& name, CoreColour colour,
                               const std::shared_ptr<Code>& parent = nullptr) {
        auto made = katest::newCode(project, name, parent);
        made->setColour(colour);
        return made;
    }
    std::shared_ptr<Group> group(const kastr& name) {
        Command::execute(GroupCommand::createNewGroupCommand(name, project, -1));
        return GroupRegistry::getRecent(project);
    }
    static void write(const std::shared_ptr<Document>& document, const kastr& content) {
        Command::execute(DocumentCommand::createInsertPlainTextCommand(
            document, 0, content, Document::computeParaStarts(content)));
    }
    /// A comment by command (an AI comment with ai), its fresh memo holding the memo text.
    std::shared_ptr<Comment> comment(const std::shared_ptr<Document>& doc, const Range& range,
                                     const kastr& memoText, bool ai = false) {
        auto made = ai ? PassageCommand::executeNewAIComment(doc, range)
                       : PassageCommand::executeNewComment(doc, range);
        EXPECT_TRUE(made);
        if (made)
            write(firstMemo(made), memoText);
        return made;
    }
    static std::shared_ptr<Memo> firstMemo(const std::shared_ptr<Memoable>& owner) {
        const auto memos = owner->getMemos(Memoable::memosAndImpulses());
        return memos.empty() ? nullptr : memos.front();
    }
    /// The blocks of the model's shown chain, in order.
    std::vector<Block*> chain() const {
        std::vector<Block*> blocks;
        for (Block* b = model->getStartBlock(); b; b = b->getNextBlock())
            blocks.push_back(b);
        return blocks;
    }

    katest::TempDir dir;
    std::shared_ptr<Project> project;
    FakeView view;
    std::unique_ptr<EditorModel> model;
};

} // namespace viewexport
