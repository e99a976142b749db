#include "srt_test_tools.h"

#include "data/DocumentRegistry.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"

#include <cstdio>
#include <sys/wait.h>

namespace katest {

std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

CommandResult runCommand(const std::string& command) {
    CommandResult result{-1, {}};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::shared_ptr<Text> addText(const std::shared_ptr<Project>& project, const kastr& title,
                              const kastr& content) {
    auto text =
        DocumentRegistry::createText(title, content, Document::computeParaStarts(content), project);
    DocumentRegistry::insert(text, -1, project, false);
    text->setTitle(title);
    return text;
}

std::shared_ptr<Person> addSpeaker(const std::shared_ptr<Project>& project,
                                   const std::shared_ptr<Text>& text, const kastr& name,
                                   const std::vector<Range>& ranges) {
    auto person = std::make_shared<Person>(name, text, project);
    PersonRegistry::insert(person, text, -1, false);
    auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
    for (const auto& range : ranges)
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, range, info), false);
    return person;
}

} // namespace katest
