// projtool: checks and makes project files for tests, benchmarks and reviews.
//
//   projtool generate OUT --texts N --words W --codes C --codings K --seed S
//                         --ai-dialogs D --dialog-turns T --ai-comments A --analysis
//       Writes a synthetic project (texts with paragraphs and speakers, a code tree, codings,
//       comments with memos, groups; with D or A above 0 also AI dialogs of T turns, AI
//       impulses, A AI comments and AI meta information with prompts) to OUT through the
//       program's project writer. --analysis adds what the code tables count (AI comments with
//       impulses, AI dialogs with codings in both documents, coded memos, touching and
//       zero-length codings).
//   projtool validate FILE
//       Reads FILE through the program's validating XML reader (no model is built).
//   projtool roundtrip IN OUT
//       Loads IN through the program's project reader and saves the project to OUT.
//   projtool dump IN [--quotes]
//       Loads IN and prints a JSON summary of the model (see ProjectDump.h); with --quotes each
//       coding and comment also shows its text.
//   projtool dump IN
//       Loads IN and prints a JSON summary of the model (see ProjectDump.h).
//   projtool table IN [--calc N] [--agg] [--filter F.json]
//       Loads IN, computes a code table (calculation N, default 1; --agg: aggregation by codes)
//       and prints it as JSON (see TableDump.h).
//   projtool refi-export IN OUT.qdpx|OUT.qdc
//       Loads IN and exports it as a REFI-QDA project archive or codebook (kind from OUT's
//       extension).
//   projtool xlsx IN OUT.xlsx
//       Loads IN and exports the absolute frequencies of all codes in all texts as an XLSX
//       workbook (a number sheet and a text sheet, English sheet names). Errors and warnings of
//       the export go to standard error, one a line.
//   projtool refi-import IN.qdpx|IN.qdc OUT [--speakers] [--timestamps] [--outside-sources]
//       Reads a REFI-QDA project archive or codebook into a new project and saves it to OUT;
//       --speakers turns speaker designators into speakers, --timestamps written timestamps into
//       timestamp markers (every question answered yes); files outside the archive that its
//       sources name are read only with --outside-sources. Warnings go to standard error.
//   projtool import PROJECT OUT [--undo] [--redo] FILE...
//       Imports the text files (.txt, .rtf, .docx) as new texts into PROJECT ("-": a new empty
//       project), as the program's text import does (person detection on, the timestamp
//       question answered yes), and saves the project to OUT. --undo takes the last import back
//       again before saving, --redo (after --undo) brings it back.
//
//   projtool merge TARGET SOURCE OUT [--ident TEXT] [--undo-check]
//       Loads TARGET, loads SOURCE as a merge source, merges SOURCE into TARGET as one undo step
//       (the identificator defaults to SOURCE's file name without extension), removes the
//       source project and saves OUT. With --undo-check it also undoes the merge, checks that
//       the target then saves exactly as TARGET loaded, and redoes it before saving.
//
//   projtool --language ID COMMAND ...
//       Runs the command as a user of that UI language would (its texts, the program's locale
//       steps), for example "--language tr".
//
// Exit status 0 on success; otherwise 1 (2 for a usage error) with one line on standard error.
#include "ProjectDump.h"
#include "ProjectGenerator.h"
#include "TableDump.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/FusionProjectCommand.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "export/KaProjectWriter.h"
#include "export/RefiExport.h"
#include "export/docx/DocxOptions.h"
#include "export/xlsx/ExcelExporter.h"
#include "import/KaProjectLoader.h"
#include "import/RefiProjectLoader.h"
#include "import/TextImporter.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/AsciiCase.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"
#include "xml/KaSchemaResolver.h"
#include "xml/XercesLibrary.h"
#include "xml/XmlTree.h"

#include <wx/defs.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// The program's language step, once per run: the UI texts of the tool's LANGUAGE preference
// (none: English) and the process's locale categories as the program has them.
void languageStep() {
    static const bool done = [] {
        registerUiTextTables();
        Inits::setLanguage();
        return true;
    }();
    (void)done;
}

int usage() {
    std::fputs("usage: projtool [--language ID] COMMAND ...\n"
               "       projtool generate OUT [--texts N] [--words W] [--codes C] [--codings K] "
               "[--seed S]\n"
               "                        [--ai-dialogs D] [--dialog-turns T] [--ai-comments A]\n"
               "                        [--analysis]\n"
               "       projtool validate FILE\n"
               "       projtool roundtrip IN OUT\n"
               "       projtool refi-export IN OUT.qdpx|OUT.qdc\n"
               "       projtool xlsx IN OUT.xlsx\n"
               "       projtool refi-import IN.qdpx|IN.qdc OUT [--speakers] [--timestamps]\n"
               "                            [--outside-sources]\n"
               "       projtool import PROJECT|- OUT [--undo] [--redo] FILE...\n"
               "       projtool merge TARGET SOURCE OUT [--ident TEXT] [--undo-check]\n"
               "       projtool dump IN [--quotes]\n"
               "       projtool table IN [--calc N] [--agg] [--filter F.json]\n",
               stderr);
    return 2;
}

int fail(const std::string& line) {
    std::fprintf(stderr, "projtool: %s\n", line.c_str());
    return 1;
}

bool parseCount(const std::string& text, long long max, int& out) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > max)
        return false;
    out = static_cast<int>(value);
    return true;
}

int generate(const std::vector<std::string>& args) {
    if (args.empty() || args[0].starts_with("--"))
        return usage();
    ProjectGeneratorOptions options;
    for (std::size_t i = 1; i < args.size(); i += 2) {
        if (args[i] == "--analysis") {
            options.analysis = true;
            --i; // a flag without value
            continue;
        }
        if (i + 1 >= args.size())
            return usage();
        int value = 0;
        if (!parseCount(args[i + 1], 100000000, value))
            return fail("not a count: " + args[i + 1]);
        if (args[i] == "--texts")
            options.texts = value;
        else if (args[i] == "--words")
            options.words = value;
        else if (args[i] == "--codes")
            options.codes = value;
        else if (args[i] == "--codings")
            options.codings = value;
        else if (args[i] == "--ai-dialogs")
            options.aiDialogs = value;
        else if (args[i] == "--dialog-turns")
            options.dialogTurns = value;
        else if (args[i] == "--ai-comments")
            options.aiComments = value;
        else if (args[i] == "--seed")
            options.seed = static_cast<unsigned>(value);
        else
            return usage();
    }
    const auto project = generateProject(options);
    std::string error;
    const bool written = KaProjectWriter::writeKaProjectFile(project, args[0], &error);
    ProjectRegistry::remove(project);
    if (!written)
        return fail(args[0] + ": " + error);
    return 0;
}

int validate(const std::vector<std::string>& args) {
    if (args.size() != 1)
        return usage();
    KaSchemaResolver resolver;
    XmlTree tree(resolver);
    if (!tree.importFile(args[0]))
        return fail(args[0] + ": " + tree.getLastError());
    return 0;
}

/// Loads the file into a new project; empty (after printing the error line) on failure.
std::shared_ptr<Project> load(const std::string& path, int& status) {
    KaProjectLoader loader;
    if (!loader.loadProject(path)) {
        status = fail(path + ": " + loader.getLastError());
        return nullptr;
    }
    return loader.getProject();
}

int roundtrip(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return usage();
    int status = 0;
    const auto project = load(args[0], status);
    if (!project)
        return status;
    std::string error;
    const bool written = KaProjectWriter::writeKaProjectFile(project, args[1], &error);
    ProjectRegistry::remove(project);
    if (!written)
        return fail(args[1] + ": " + error);
    return 0;
}

int merge(const std::vector<std::string>& args) {
    if (args.size() < 3)
        return usage();
    bool undoCheck = false;
    bool hasIdent = false;
    std::string ident;
    for (std::size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--undo-check") {
            undoCheck = true;
        } else if (args[i] == "--ident" && i + 1 < args.size()) {
            hasIdent = true;
            ident = args[++i];
        } else {
            return usage();
        }
    }
    kastr identificator;
    try {
        identificator = Converter::str2kastr(ident);
    } catch (const std::exception&) {
        return fail("the identificator is not UTF-8");
    }
    int status = 0;
    const auto target = load(args[0], status);
    if (!target)
        return status;
    // The source is a project of its own kind that never becomes active.
    KaProjectLoader loader(ProjectRegistry::create(ProjectType::FUSION_SOURCE));
    if (!loader.loadProject(args[1])) {
        ProjectRegistry::remove(target);
        return fail(args[1] + ": " + loader.getLastError());
    }
    const auto source = loader.getProject();
    if (!hasIdent)
        identificator = loader.getProjectName();
    const std::string before = undoCheck ? KaProjectWriter::printProject(target) : std::string();
    std::string problem;
    try {
        Command::execute(
            FusionProjectCommand::createFusionProjectCommand(target, source, identificator));
    } catch (const std::exception& e) {
        problem = std::string("the merge failed: ") + e.what();
    }
    ProjectRegistry::remove(source);
    if (problem.empty() && undoCheck) {
        CommandRegistry::undo(target);
        if (KaProjectWriter::printProject(target) != before)
            problem = "undoing the merge does not give back " + args[0];
        else
            CommandRegistry::redo(target);
    }
    std::string error;
    if (problem.empty() && !KaProjectWriter::writeKaProjectFile(target, args[2], &error))
        problem = args[2] + ": " + error;
    ProjectRegistry::remove(target);
    return problem.empty() ? 0 : fail(problem);
}

int refiExport(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return usage();
    const std::string extension = ascii::lower(std::filesystem::path(args[1]).extension().string());
    if (extension != ".qdpx" && extension != ".qdc")
        return fail(args[1] + ": the target must end in .qdpx or .qdc");
    int status = 0;
    const auto project = load(args[0], status);
    if (!project)
        return status;
    std::string error;
    const bool written =
        extension == ".qdpx"
            ? RefiExport::writeQdpxFile(
                  project, args[1], RefiExport::docxWriter(DocxOptions::fromPreferences()), &error)
            : RefiExport::writeQdcFile(project, args[1], &error);
    ProjectRegistry::remove(project);
    if (!written)
        return fail(args[1] + ": " + error);
    return 0;
}

int xlsx(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return usage();
    languageStep();
    int status = 0;
    const auto project = load(args[0], status);
    if (!project)
        return status;
    Project::setActiveProject(project);
    ExcelExporter exporter(project, nullptr);
    exporter.doExport(args[1], ExcelExportType::ALL_CODES_AND_TEXTS);
    Project::setActiveProject(nullptr);
    ProjectRegistry::remove(project);
    for (const std::string& warning : exporter.getWarnings())
        std::fprintf(stderr, "projtool: warning: %s\n", warning.c_str());
    const std::set<std::string> errors = exporter.getErrors();
    for (const std::string& error : errors)
        std::fprintf(stderr, "projtool: %s\n", error.c_str());
    return errors.empty() ? 0 : 1;
}

/// Answers every question of the core with yes.
/// Answers every question of the REFI-QDA import with yes, except whether files outside the
/// archive are read, which gets `outside`.
class RefiAnswers : public UserMessages {
public:
    explicit RefiAnswers(bool outside) : outside_(outside) {}
    int ask(const UserMessage& message) override {
        if (message.text == RefiProjectLoader::outsideSourcesQuestion())
            return outside_ ? wxID_YES : wxID_NO;
        return wxID_YES;
    }
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return std::nullopt;
    }

private:
    bool outside_;
};

int refiImport(const std::vector<std::string>& args) {
    if (args.size() < 2)
        return usage();
    RefiProjectLoader::Options options;
    options.replaceTimestamps = false;
    bool outside = false;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--speakers")
            options.detectSpeakers = true;
        else if (args[i] == "--timestamps")
            options.replaceTimestamps = true;
        else if (args[i] == "--outside-sources")
            outside = true;
        else
            return usage();
    }
    RefiAnswers answers(outside);
    UserMessages* previous = UserMessages::install(&answers);
    RefiProjectLoader loader(options);
    const bool loaded = loader.loadProject(args[0]);
    UserMessages::install(previous);
    if (!loaded)
        return fail(args[0] + ": " + loader.getLastError());
    for (const std::string& warning : loader.getWarnings())
        std::fprintf(stderr, "projtool: warning: %s\n", warning.c_str());
    const auto project = loader.getProject();
    std::string error;
    const bool written = KaProjectWriter::writeKaProjectFile(project, args[1], &error);
    ProjectRegistry::remove(project);
    if (!written)
        return fail(args[1] + ": " + error);
    return 0;
}

/// Answers every question with yes and keeps the messages that are not questions (the file
/// errors).
class YesAndRecord : public UserMessages {
public:
    int ask(const UserMessage& message) override {
        if (message.buttons != MessageButtons::YES_NO)
            notices.push_back(message.text.utf8_string());
        return wxID_YES;
    }
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return std::nullopt;
    }
    std::vector<std::string> notices;
};

int importTexts(const std::vector<std::string>& args) {
    if (args.size() < 3)
        return usage();
    bool undo = false;
    bool redo = false;
    std::vector<std::string> files;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--undo")
            undo = true;
        else if (args[i] == "--redo")
            redo = true;
        else if (args[i].starts_with("--"))
            return usage();
        else
            files.push_back(args[i]);
    }
    if (files.empty() || (redo && !undo))
        return usage();
    int status = 0;
    const auto project = args[0] == "-" ? ProjectRegistry::create() : load(args[0], status);
    if (!project)
        return status;
    Project::setActiveProject(project);
    const auto finish = [&project](int result) {
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
        return result;
    };
    YesAndRecord answers;
    UserMessages* previous = UserMessages::install(&answers);
    {
        TextImporter importer(project);
        for (const std::string& file : files) {
            if (!importer.import(std::filesystem::path(file))) {
                UserMessages::install(previous);
                return finish(fail(file + ": " +
                                   (answers.notices.empty() ? std::string("not a text file")
                                                            : answers.notices.back())));
            }
        }
    }
    UserMessages::install(previous);
    const auto stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
    if (undo && stack)
        stack->undo();
    if (redo && stack)
        stack->redo();
    std::string error;
    if (!KaProjectWriter::writeKaProjectFile(project, args[1], &error))
        return finish(fail(args[1] + ": " + error));
    return finish(0);
}

int dump(const std::vector<std::string>& args) {
    DumpOptions options;
    if (args.size() == 2 && args[1] == "--quotes")
        options.quotes = true;
    else if (args.size() != 1)
        return usage();
    int status = 0;
    const auto project = load(args[0], status);
    if (!project)
        return status;
    const std::string text = dumpProject(project, options);
    ProjectRegistry::remove(project);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : fail("standard output could not be written");
}

int table(const std::vector<std::string>& args) {
    if (args.empty())
        return usage();
    TableDumpOptions options;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--agg") {
            options.aggregation = true;
        } else if (args[i] == "--calc" && i + 1 < args.size()) {
            if (!parseCount(args[++i], 100, options.calculation))
                return fail("not a calculation: " + args[i]);
        } else if (args[i] == "--filter" && i + 1 < args.size()) {
            const std::string path = args[++i];
            std::FILE* file = std::fopen(path.c_str(), "rb");
            if (!file)
                return fail(path + ": cannot be read");
            char buffer[65536];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
                options.filterJson.append(buffer, n);
            std::fclose(file);
        } else {
            return usage();
        }
    }
    int status = 0;
    const auto project = load(args[0], status);
    if (!project)
        return status;
    Project::setActiveProject(project);
    // Labels such as "Yes" come from the text table of the tool's language (English by default).
    languageStep();
    std::string text;
    try {
        text = dumpTable(project, options);
    } catch (const std::exception& e) {
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
        return fail(e.what());
    }
    Project::setActiveProject(nullptr);
    ProjectRegistry::remove(project);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : fail("standard output could not be written");
}

} // namespace

int main(int argc, char** argv) {
    wxInitializer wx;
    if (!wx.IsOk())
        return fail("the toolkit's base library could not be initialised");
    wxLogNull quiet; // the one-line result is the tool's whole output
    XercesLibrary::Scope xerces;
    if (!xerces.ok())
        return fail("the XML library could not be initialised");
    CommandRegistry::installProjectHooks();
    Inits::setGlobalLocale();
    std::vector<std::string> words(argv + 1, argv + argc);
    if (!words.empty() && words[0] == "--language") {
        if (words.size() < 2)
            return usage();
        // The tool's own preferences, never the user's file.
        if (mainPrefs == nullptr)
            mainPrefs = new PreferenceManager("prefs.pref");
        preferenceMap language;
        language[PREFID_LANGUAGE] = wxString::FromUTF8(words[1]);
        mainPrefs->SetPreferences(language);
        languageStep();
        words.erase(words.begin(), words.begin() + 2);
    }
    if (words.empty())
        return usage();
    const std::string command = words[0];
    const std::vector<std::string> args(words.begin() + 1, words.end());
    if (command == "generate")
        return generate(args);
    if (command == "validate")
        return validate(args);
    if (command == "roundtrip")
        return roundtrip(args);
    if (command == "dump")
        return dump(args);
    if (command == "merge")
        return merge(args);
    if (command == "table")
        return table(args);
    if (command == "refi-export")
        return refiExport(args);
    if (command == "xlsx")
        return xlsx(args);
    if (command == "refi-import")
        return refiImport(args);
    if (command == "import")
        return importTexts(args);
    return usage();
}
