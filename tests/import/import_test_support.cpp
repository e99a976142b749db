/*
 * Gives import tests their raw material: project XML built by hand, a densely populated in-memory
 * project, re-encoded documents and child processes whose results can be checked. Both XML layers
 * are plain concatenation, the longer projectXml handing its joined sections to the shorter one.
 * buildRichProject leans on addText and addMemo, and its ranges are offsets into the literals it
 * has just stored. The two process runners read the child's pipe to its end before reaping the
 * child.
 */
#include "import_test_support.h"

#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "utils/Converter.h"
#include "utils/Range.h"
#include "utils/Timestamp.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace importtest {

// Sections are inserted verbatim, so the caller supplies whole, already escaped elements. An empty
// string leaves just the two version elements under the root.
std::string projectXml(const std::string& sections) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ka:project xmlns:ka=\"http://ka.example.org/2026/kaprojectV3\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:schemaLocation=\"http://ka.example.org/2026/kaprojectV3 "
           "kaproject-V3-project.xsd\">\n"
           "<ka:version>2026</ka:version><ka:projectVersion>3</ka:projectVersion>\n" +
           sections + "</ka:project>\n";
}

// The dialogs element is always written empty here, so a file with dialogs has to go through the
// one-argument overload. The tail is not wrapped: it follows the groups as further children of the
// root.
std::string projectXml(const std::string& persons, const std::string& metaInfos,
                       const std::string& texts, const std::string& codes,
                       const std::string& groups, const std::string& tail) {
    return projectXml("<ka:persons>" + persons + "</ka:persons>\n<ka:metaInfos>" + metaInfos +
                      "</ka:metaInfos>\n<ka:texts>" + texts +
                      "</ka:texts>\n<ka:dialogs/>\n<ka:codes>" + codes +
                      "</ka:codes>\n<ka:groups>" + groups + "</ka:groups>\n" + tail);
}

std::string textXml(const std::string& id, const std::string& title, const std::string& paragraphs,
                    const std::string& inner) {
    std::string content = "<ka:content>";
    std::size_t start = 0;
    while (true) {
        // There is always one paragraph more than there are '|' separators: "a||b" gives "a", an
        // empty one and "b", and an empty string gives a single empty paragraph. For the last
        // piece bar is npos, and substr clips the huge count to what remains.
        const std::size_t bar = paragraphs.find('|', start);
        content += "<ka:p>" + paragraphs.substr(start, bar - start) + "</ka:p>";
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    content += "</ka:content>";
    return "<ka:text id=\"" + id + "\" title=\"" + title + "\">" + content + inner + "</ka:text>\n";
}

std::shared_ptr<Text> addText(const std::shared_ptr<Project>& project, const kastr& title,
                              const kastr& content) {
    // The paragraph starts are computed from the same content that is stored, so the two agree.
    auto text =
        DocumentRegistry::createText(title, content, Document::computeParaStarts(content), project);
    DocumentRegistry::insert(text, -1, project, false);
    return text;
}

std::shared_ptr<Memo> addMemo(const std::shared_ptr<Memoable>& owner, const kastr& content) {
    auto memo = DocumentRegistry::createMemo(owner, content, Document::computeParaStarts(content));
    owner->addMemo(memo);
    return memo;
}

void buildRichProject(const std::shared_ptr<Project>& project) {
    auto root = project->getRootCode();
    // "Joy & <fun>" is nested under "Feelings" and holds characters that XML has to escape, so it
    // covers both the code hierarchy and escaping.
    auto feelings = CodeRegistry::create(root, u"Feelings", -1, false);
    feelings->setColour(std::string("#FF8000"));
    auto joy = CodeRegistry::create(feelings, u"Joy & <fun>", -1, false);
    auto work = CodeRegistry::create(root, u"Work", -1, false);
    addMemo(feelings, u"About feelings");
    auto codeMemo = addMemo(work, u"Work memo with a coding");
    PassageRegistry::insert(PassageRegistry::create(codeMemo, Range(0, 4), joy), false);

    // Offsets below count UTF-16 units: the first turn's markers are at 0 and 1, "Hello" at 3 to
    // 7, "world" at 9 to 13, two paragraph separators at 14 and 15, the second turn's markers at
    // 16 and 17, and "Second" at 19 to 24. Editing this literal means recomputing the timestamps,
    // styles and ranges on t1.
    auto t1 = addText(project, u"Interview \"one\"",
                      u"\uF475\uF476 Hello world\u2029\u2029\uF475\uF476 Second \U0001F600 part");
    t1->setMediaFile(u"/media/interview.mp3");
    t1->setTimeOffset(-1500);
    // The keys 0 and 16 are the positions of the two U+F475 characters in the content.
    t1->bulkInsertTimestamps({{0, Timestamp(1500)}, {16, Timestamp(62003)}});
    t1->getStyles().addStyle(Range(3, 5), STYLE_BOLD);
    t1->getStyles().addStyle(Range(9, 5), STYLE_ITALIC | STYLE_EMPHASIS);
    // t2 shares its media file with t1 and its title with t3, so neither value identifies a text.
    // With "\r\n" counted as two units, "text" starts at 7, which is where Range(7, 4) points.
    auto t2 = addText(project, u"Two", u"Other\r\ntext \U0001F600 end\ttab");
    t2->setMediaFile(u"/media/interview.mp3");
    auto t3 = addText(project, u"Two", u"Same title, no media");
    addMemo(t1, u"Text memo");
    t1->addMemo(DocumentRegistry::createImpuls(t1, u"An impulse", {0}));

    PassageRegistry::insert(PassageRegistry::create(t1, Range(3, 5), joy), false);
    PassageRegistry::insert(PassageRegistry::create(t1, Range(19, 6), work), false);
    PassageRegistry::insert(PassageRegistry::create(t2, Range(0, 5), work), false);
    // Covers exactly the span already coded with joy and later used as the anchor's source, so
    // three passages coincide on "Hello". One of its two memos is empty.
    auto comment = PassageRegistry::create(t1, Range(3, 5));
    addMemo(comment, u"A comment");
    addMemo(comment, u"");
    PassageRegistry::insert(comment, false);
    auto aiComment = PassageRegistry::createAIComment(t2, Range(7, 4));
    aiComment->addMemo(DocumentRegistry::createImpuls(aiComment, u"AI says", {0}));
    PassageRegistry::insert(aiComment, false);

    auto anna = std::make_shared<Person>(u"Anna", t1, project);
    PersonRegistry::insert(anna, t1, -1, false);
    addMemo(anna, u"Speaks first");
    auto ben = std::make_shared<Person>(u"Ben", t1, project);
    PersonRegistry::insert(ben, t1, -1, false);
    // Unlike Anna and Ben, this person gets no meta info and no range.
    auto silent = std::make_shared<Person>(u"Silent", t3, project);
    PersonRegistry::insert(silent, t3, -1, false);
    auto annaInfo = MetaInfoRegistry::createAndInsertPersonMetaInfo(anna, project);
    auto benInfo = MetaInfoRegistry::createAndInsertPersonMetaInfo(ben, project);
    // Each turn opens with a timestamp; its range starts at the speaker marker after it.
    PassageRegistry::insert(PassageRegistry::createMetaInfoRange(t1, Range(1, 13), annaInfo),
                            false);
    PassageRegistry::insert(PassageRegistry::createMetaInfoRange(t1, Range(17, 15), benInfo),
                            false);

    auto llm = std::make_shared<LLM>();
    llm->id = 7, llm->name = "Model", llm->model = "m-1", llm->apiVersion = "v1";
    llm->temperature = "0.2";
    auto ai = MetaInfoRegistry::createAndInsertAIMetaInfo(llm, project);
    auto prompt = std::make_shared<AIMetaInfoText>(project);
    // "Summarise" fills units 0 to 8 and "feelings" 14 to 21, which the style and the coding below
    // rely on.
    prompt->setContent(std::vector<kastr>{u"Summarise the feelings."});
    prompt->getStyles().addStyle(Range(0, 9), STYLE_UNDERLINE);
    ai->setPromptText(prompt);
    prompt->setAIMetaInfo(ai);
    PassageRegistry::insert(PassageRegistry::create(prompt, Range(14, 8), feelings), false);

    auto dialog = AIDialogRegistry::create(u"Dialog", project);
    dialog->setDlgId("abc");
    dialog->setSpeakerName(u"Me");
    // 7 is the id of the model created above; no model with id 9 is created here.
    dialog->setLLMsToUse({7, 9});
    dialog->getOriginal()->setContent(std::vector<kastr>{u"Source text"});
    // The first entry is 10 units long, marker included, and Range(0, 10) below covers just that
    // entry.
    dialog->getDialogText()->setContent(std::vector<kastr>{u"\uF476 Question", u"Answer"});
    addMemo(dialog, u"Dialog memo");
    addMemo(dialog->getOriginal(), u"Memo of the original");
    addMemo(dialog->getDialogText(), u"Memo of the chat");
    std::shared_ptr<Document> original = dialog->getOriginal();
    PassageRegistry::insert(PassageRegistry::createMetaInfoRange(original, Range(0, 6), ai), false);
    PassageRegistry::insert(PassageRegistry::create(original, Range(0, 6), feelings), false);
    auto me = std::make_shared<Person>(u"Me", dialog->getDialogText(), project);
    PersonRegistry::insert(me, dialog->getDialogText(), -1, false);
    PassageRegistry::insert(PassageRegistry::createMetaInfoRange(
                                dialog->getDialogText(), Range(0, 10),
                                MetaInfoRegistry::createAndInsertPersonMetaInfo(me, project)),
                            false);
    AIDialogRegistry::create(u"Empty dialog", project);

    // The anchor joins a range in t1 to one in t2. Both ranges are built with the anchor, then set
    // on it as source and destination before the anchor itself is inserted.
    auto anchor = MetaInfoRegistry::createAnchor(u"Interview \"one\", 1\ttab", project);
    auto source = PassageRegistry::createMetaInfoRange(t1, Range(3, 5), anchor);
    auto destination = PassageRegistry::createMetaInfoRange(t2, Range(7, 4), anchor);
    PassageRegistry::insert(source, false);
    PassageRegistry::insert(destination, false);
    anchor->setSrcMetaInfoRange(source);
    anchor->setDstMetaInfoRange(destination);
    MetaInfoRegistry::insert(anchor, -1, false);

    auto group = GroupRegistry::create(u"G", project, -1, false);
    group->add(t1);
    group->add(joy);
    group->add(dialog);
    group->add(t3);
    addMemo(group, u"Group memo");
    GroupRegistry::create(u"Empty group", project, -1, false);
    addMemo(project->getMemoCode(), u"All memos\u2029second paragraph");
    addMemo(project->getMemoCode(), u"Another");
    project->getAIMemoCode()->addMemo(
        DocumentRegistry::createImpuls(project->getAIMemoCode(), u"All impulses", {0}));
}

int run(const std::string& command, std::string* output) {
    // popen goes through the shell, so quoting is up to the caller, and standard error is not
    // captured.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::array<char, 4096> buffer;
    std::size_t n;
    // Reads to the end even without an output string, since a child writing more than the pipe
    // holds would otherwise block. Output is appended, so earlier contents of the string stay.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        if (output)
            output->append(buffer.data(), n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string encodedDocument(std::string utf8, const char* name, int unit, bool bigEndian,
                            bool mark) {
    // Only the first match of each spelling is replaced; a document without such a declaration
    // keeps its text.
    for (const char* declared : {"encoding=\"UTF-8\"", "encoding=\"utf-8\""})
        if (const auto at = utf8.find(declared); at != std::string::npos)
            utf8.replace(at, std::strlen(declared), std::string("encoding=\"") + name + "\"");
    // The mark is added as an ordinary character, so it takes the byte order of the rest: U+FEFF
    // with unit 2 becomes FE FF big-endian and FF FE little-endian.
    const kastr units = (mark ? kastr(1, u'\uFEFF') : kastr()) + Converter::str2kastr(utf8);
    std::vector<std::uint32_t> values;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t u = units[i];
        // UTF-32 needs one value per character, so a surrogate pair is merged: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. For UTF-16 the pair stays as two units.
        if (unit == 4 && u >= 0xD800 && u < 0xDC00 && i + 1 < units.size())
            values.push_back(0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00));
        else
            values.push_back(u);
    }
    std::string bytes;
    for (const std::uint32_t v : values)
        for (int k = 0; k < unit; ++k)
            bytes.push_back(static_cast<char>(v >> (8 * (bigEndian ? unit - 1 - k : k)) & 0xFF));
    return bytes;
}

MeasuredRun runMeasured(const std::vector<std::string>& arguments) {
    // execv wants mutable, null-terminated strings, so argv points into this copy, which must
    // neither change nor go away before the fork.
    std::vector<std::string> all = arguments;
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    MeasuredRun measured;
    int errors[2];
    // With no arguments argv holds only the null pointer, and the test stops before a pipe is
    // opened. The result then keeps its default exit of -1.
    if (argv.size() < 2 || ::pipe(errors) != 0)
        return measured;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child calls only _exit if execv fails, so the parent's exit handlers and buffered
        // output are not run twice; the parent then sees 127. execv does not search PATH.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(errors[1], 2);
        ::close(errors[0]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(errors[1]);
    std::array<char, 4096> buffer;
    ssize_t n;
    // End of file arrives only once every write end is closed, hence the parent's close just
    // above. Reading comes before waiting so that a child with much error output cannot stall on a
    // full pipe; an interrupted read is retried.
    while ((n = ::read(errors[0], buffer.data(), buffer.size())) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            measured.errors.append(buffer.data(), static_cast<std::size_t>(n));
    ::close(errors[0]);
    int status = 0;
    struct rusage usage {};
    // After a failed fork pid is -1, which wait4 would take as "any child", so the call is
    // skipped. wait4 reports this child's usage, whereas getrusage for children would give the
    // largest of all those reaped so far.
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
        measured.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Linux gives ru_maxrss in kilobytes, so 51200 becomes 50.0.
        measured.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    return measured;
}

} // namespace importtest
