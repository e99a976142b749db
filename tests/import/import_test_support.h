#pragma once

#include "data/Project.h"
#include "utils/kastr.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class Memo;
class Memoable;
class Text;

namespace importtest {

/// The root element of a version 3 file around the given sections (everything between
/// "ka:projectVersion" and the end of the root), for hand-written test files.
std::string projectXml(const std::string& sections);
/// The same with the seven sections, each given its inner XML.
std::string projectXml(const std::string& persons, const std::string& metaInfos,
                       const std::string& texts, const std::string& codes,
                       const std::string& groups = "", const std::string& tail = "");

/// A text element with one paragraph per "\n"-free string joined by the given separator.
std::string textXml(const std::string& id, const std::string& title, const std::string& paragraphs,
                    const std::string& inner = "");

std::shared_ptr<Text> addText(const std::shared_ptr<Project>& project, const kastr& title,
                              const kastr& content);
std::shared_ptr<Memo> addMemo(const std::shared_ptr<Memoable>& owner, const kastr& content);

/// One of everything the format holds.
void buildRichProject(const std::shared_ptr<Project>& project);

/// Runs a program and gives its exit status and standard output.
int run(const std::string& command, std::string* output = nullptr);

/// The UTF-8 document in another encoding (`unit` bytes per code unit: 2 for UTF-16, 4 for
/// UTF-32), its declaration naming `encoding`, with or without a byte-order mark.
std::string encodedDocument(std::string utf8, const char* encoding, int unit, bool bigEndian,
                            bool mark);

/// A program's run as `runMeasured` saw it.
struct MeasuredRun {
    int exit = -1;      ///< -1 when it did not end by itself (a signal)
    double peakMB = 0;  ///< its own peak resident set
    std::string errors; ///< its standard error
};
/// Runs the program (the first argument, no shell) with its standard output discarded, and
/// measures its peak resident set through wait4.
MeasuredRun runMeasured(const std::vector<std::string>& arguments);

} // namespace importtest
