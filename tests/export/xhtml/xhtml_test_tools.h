#pragma once

#include "common/test_env.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/Memo.h"
#include "data/Project.h"
#include "data/Text.h"
#include "utils/CoreColour.h"
#include "utils/Range.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace katest {

/// Model pieces for the print view's tests, made as the model's registries make them.
struct XhtmlFixture {
    XhtmlFixture();
    ~XhtmlFixture();
    XhtmlFixture(const XhtmlFixture&) = delete;
    XhtmlFixture& operator=(const XhtmlFixture&) = delete;

    std::shared_ptr<Text> addText(const kastr& title, const kastr& content);
    std::shared_ptr<Code> addCode(const std::shared_ptr<Code>& parent, const kastr& name,
                                  CoreColour colour);
    std::shared_ptr<Code> addCode(const kastr& name, CoreColour colour);
    std::shared_ptr<Coding> code(const std::shared_ptr<Document>& doc, const Range& range,
                                 const std::shared_ptr<Code>& c);
    std::shared_ptr<Comment> comment(const std::shared_ptr<Document>& doc, const Range& range);
    std::shared_ptr<Comment> aiComment(const std::shared_ptr<Document>& doc, const Range& range);
    std::shared_ptr<Memo> memo(const std::shared_ptr<Memoable>& owner, const kastr& content);
    std::shared_ptr<Memo> impulse(const std::shared_ptr<Memoable>& owner, const kastr& content);
    /// A language model's meta information over the whole memo.
    void aiSource(const std::shared_ptr<Memo>& memo, const std::string& name,
                  const std::string& model);
    void speaker(const std::shared_ptr<Text>& text, const kastr& name,
                 const std::vector<Range>& ranges);

    std::shared_ptr<Project> project;
};

/// The rich text of the validity and browser checks: overlapping codings across paragraph
/// ends, comments with memos, an AI comment with an impulse, style runs, timestamps, speakers,
/// code names with & < > ", control characters and a lone surrogate in a title and a memo, and
/// two memos of the text.
std::shared_ptr<Text> buildRichText(XhtmlFixture& fixture);

/// `xmllint --noout --nonet --valid` against the XHTML 1.0 Strict DTD of w3c-sgml-lib.
CommandResult xhtmlValidate(const std::filesystem::path& file);

} // namespace katest
