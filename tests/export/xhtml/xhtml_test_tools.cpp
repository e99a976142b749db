/*
 * Builds small in-memory projects for the print view's tests and runs the XHTML validity check on
 * files. A fixture creates a project and makes it the active one. Its helpers then create texts,
 * codes, passages and memos, attaching them to that project or to an owner passed in.
 * buildRichText chains these helpers, so it needs a fixture that outlives the calls, and the order
 * matters where one piece hangs on another: text before passages, comment before memo, impulse
 * before its AI source. xhtmlValidate stands apart and only runs a shell command.
 */
#include "xhtml_test_tools.h"

#include "data/CodeRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/ProjectRegistry.h"
#include "data/StyleList.h"

namespace katest {

XhtmlFixture::XhtmlFixture() : project(ProjectRegistry::create()) {
    Project::setActiveProject(project);
}

XhtmlFixture::~XhtmlFixture() {
    ProjectRegistry::remove(project);
}

std::shared_ptr<Text> XhtmlFixture::addText(const kastr& title, const kastr& content) {
    auto text =
        DocumentRegistry::createText(title, content, Document::computeParaStarts(content), project);
    DocumentRegistry::insert(text, -1, project, false);
    text->setTitle(title);
    return text;
}

std::shared_ptr<Code> XhtmlFixture::addCode(const std::shared_ptr<Code>& parent, const kastr& name,
                                            CoreColour colour) {
    auto code = CodeRegistry::create(parent, name, -1, false);
    code->setColour(colour);
    return code;
}

// A code without a given parent goes directly under the project's root code, which makes it a
// top-level code.
std::shared_ptr<Code> XhtmlFixture::addCode(const kastr& name, CoreColour colour) {
    return addCode(project->getRootCode(), name, colour);
}

std::shared_ptr<Coding> XhtmlFixture::code(const std::shared_ptr<Document>& doc, const Range& range,
                                           const std::shared_ptr<Code>& c) {
    auto coding = PassageRegistry::create(doc, range, c);
    PassageRegistry::insert(coding, false);
    return coding;
}

std::shared_ptr<Comment> XhtmlFixture::comment(const std::shared_ptr<Document>& doc,
                                               const Range& range) {
    auto result = PassageRegistry::create(doc, range);
    PassageRegistry::insert(result, false);
    return result;
}

std::shared_ptr<Comment> XhtmlFixture::aiComment(const std::shared_ptr<Document>& doc,
                                                 const Range& range) {
    // Held as a pointer to the base type, so the insertion below sees the same static type as for
    // a plain comment.
    std::shared_ptr<Comment> result = std::make_shared<AIComment>(doc, range);
    PassageRegistry::insert(result, false);
    return result;
}

std::shared_ptr<Memo> XhtmlFixture::memo(const std::shared_ptr<Memoable>& owner,
                                         const kastr& content) {
    auto m = DocumentRegistry::createMemo(std::weak_ptr<Memoable>(owner), content,
                                          Document::computeParaStarts(content));
    // Attaching to the owner is the only registration here; unlike a text from addText, the memo
    // is not passed to DocumentRegistry::insert.
    owner->insertMemo(m, -1);
    return m;
}

std::shared_ptr<Memo> XhtmlFixture::impulse(const std::shared_ptr<Memoable>& owner,
                                            const kastr& content) {
    std::shared_ptr<Memo> m = DocumentRegistry::createImpuls(std::weak_ptr<Memoable>(owner));
    // The impulse is created without content, so the text and its paragraph starts are set
    // together afterwards and stay consistent.
    m->setContent(content, Document::computeParaStarts(content));
    owner->insertMemo(m, -1);
    return m;
}

void XhtmlFixture::aiSource(const std::shared_ptr<Memo>& memo, const std::string& name,
                            const std::string& model) {
    auto llm = std::make_shared<LLM>();
    llm->id = 1;
    llm->name = name;
    llm->model = model;
    auto info = MetaInfoRegistry::createAndInsertAIMetaInfo(llm, project);
    // The range takes the memo's length at this moment, so the content must be set before the
    // call; text added later would lie outside it.
    PassageRegistry::insert(
        PassageRegistry::createMetaInfoRange(memo, Range(0, memo->getContentLength()), info),
        false);
}

void XhtmlFixture::speaker(const std::shared_ptr<Text>& text, const kastr& name,
                           const std::vector<Range>& ranges) {
    auto person = std::make_shared<Person>(name, text, project);
    PersonRegistry::insert(person, text, -1, false);
    // One person and one meta information serve all the ranges. With no ranges the speaker is
    // still registered but marks no passage.
    auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
    for (const auto& range : ranges)
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, range, info), false);
}

std::shared_ptr<Text> buildRichText(XhtmlFixture& f) {
    // 0 speaker marker, 1 timestamp, "First words here." 2..18, separator 19;
    // 20 speaker, 21 timestamp, "Second paragraph with more" 22..47, separator 48;
    // "Closing line." 49..61.
    const kastr content = u"\uF476\uF475First words here.\u2029"
                          u"\uF476\uF475Second paragraph with more\u2029"
                          u"Closing line.";
    auto text = f.addText(
        kastr(u"Interview \u0001A\u0007 <\"&\"> ") + kastr(1, char16_t(0xD800)) + u" end", content);
    text->getTimestampsRef() = {{1, Timestamp(1000)}, {21, Timestamp(65000)}};
    f.speaker(text, u"Interviewer", {Range(0, 20)});
    f.speaker(text, u"Anna", {Range(20, 29)});
    text->getStyles().addStyle(Range(8, 5), 1);
    text->getStyles().addStyle(Range(24, 10), 2 | 4);

    auto feelings = f.addCode(u"Feelings & <moods>", CoreColour(0xFF, 0, 0));
    auto joy = f.addCode(feelings, u"Joy \"big\"", CoreColour(0, 0xAA, 0));
    auto work = f.addCode(u"Work\u0002", CoreColour(0, 0, 0xFF));
    f.code(text, Range(2, 30), feelings);
    // Ranges are start and length: this one covers 10 to 54 and so crosses both separators, at 19
    // and 48. It overlaps the Feelings coding, which ends at 31, and contains the later Joy coding
    // of 14 to 17.
    f.code(text, Range(10, 45), joy);
    f.code(text, Range(14, 4), work);
    f.code(text, Range(14, 4), joy);
    auto c1 = f.comment(text, Range(2, 5));
    f.memo(c1, u"Comment memo text");
    // The zero character is appended as a counted string, since a literal converted through a
    // pointer would end at it and lose the rest.
    f.memo(c1, kastr(u"A second ") + kastr(1, char16_t(0xDC00)) + u"memo" + kastr(1, u'\0') +
                   u" with\u2029two lines");
    // Covers 40 to 48, so the comment ends on the separator itself and not on the last visible
    // letter.
    auto c2 = f.comment(text, Range(40, 9));
    f.memo(c2, u"At the paragraph end");
    auto ai = f.aiComment(text, Range(49, 7));
    auto impulse = f.impulse(ai, u"An AI impulse");
    f.aiSource(impulse, "Assistant", "model-7");
    f.memo(text, u"The first memo of the text\u2029with two lines");
    f.memo(text, u"The second memo \u0003of the text");
    return text;
}

CommandResult xhtmlValidate(const std::filesystem::path& file) {
    // The variable assignment applies to this one command. With --nonet the DTD cannot be fetched,
    // so xmllint has to find it through the local catalogue.
    return runCommand("XML_CATALOG_FILES=/usr/share/xml/w3c-sgml-lib/schema/dtd/catalog.xml "
                      "xmllint --noout --nonet --valid " +
                      shellQuote(file.string()));
}

} // namespace katest
