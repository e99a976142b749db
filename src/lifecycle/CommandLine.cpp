/*
 * Turns the argument list into CommandLineSettings with wxCmdLineParser and one description table.
 * parse first runs the parser over all arguments with its texts sent to the given stream; if that
 * does not succeed, it runs a second, silent pass over the arguments the table knows. The results
 * are then read from the parser and laid over the defaults. isHelpRequest and usageText work
 * without parse, and evaluateCmdLineForFeatures hands four of the switches on to the
 * FeatureController.
 */
#include "lifecycle/CommandLine.h"

#include "lifecycle/ParseUtils.h"
#include "prefs/FeatureController.h"

#include <wx/cmdline.h>
#include <wx/log.h>
#include <wx/msgout.h>

#include <string>

namespace {

// Drives the parser, the usage text and withoutUnknownOptions alike, so a new entry here takes
// effect in all three. The end marker must stay last, since the loop over the table stops at it.
const wxCmdLineEntryDesc DESCRIPTION[] = {
    {wxCMD_LINE_OPTION, "r", "recognitionServer",
     "use recognition Server: [user:password@]host:port", wxCMD_LINE_VAL_STRING, wxCMD_LINE_HIDDEN},
    {wxCMD_LINE_OPTION, "u", "updateServer", "use update Server: host:port", wxCMD_LINE_VAL_STRING,
     wxCMD_LINE_HIDDEN},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "input file", wxCMD_LINE_VAL_STRING,
     wxCMD_LINE_PARAM_OPTIONAL | wxCMD_LINE_PARAM_MULTIPLE},
    {wxCMD_LINE_SWITCH, nullptr, "disableAnalysis", "Use to disabled mode analysis",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, nullptr, "disableAI", "Disable AI Features", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, nullptr, "disableAsserts", "Disable assertions (debug builds only)",
     wxCMD_LINE_VAL_NONE, wxCMD_LINE_HIDDEN},
    {wxCMD_LINE_SWITCH, nullptr, "disableRyn", "Disable ryn", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, nullptr, "disableFootSwitch", "Disable foot switch support",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, nullptr, "enableTestHotkeys", "Enable test hotkeys (Ctrl+Alt+Shift+Key)",
     wxCMD_LINE_VAL_NONE, wxCMD_LINE_HIDDEN},
    {wxCMD_LINE_OPTION, nullptr, "testPedalFifo", "Replay the foot pedal from a FIFO (tests)",
     wxCMD_LINE_VAL_STRING, wxCMD_LINE_HIDDEN},
    {wxCMD_LINE_SWITCH, "h", "help", "Show this text and end", wxCMD_LINE_VAL_NONE,
     wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, nullptr, "enablePersonHighlight",
     "Enable Highligth of Person-MetaInfoRanges ", wxCMD_LINE_VAL_NONE, wxCMD_LINE_HIDDEN},
    wxCMD_LINE_DESC_END,
};

// Routes the parser's usage and error texts to a stream for the lifetime of this object.
class UsageToStream {
public:
    /// A null stream swallows the texts.
    explicit UsageToStream(std::FILE* out)
        : previous_(wxMessageOutput::Set(
              out ? static_cast<wxMessageOutput*>(new wxMessageOutputStderr(out)) : new Silent)) {}
    // Set returns the output installed by the constructor, which this object owns, and puts the
    // earlier one back. Objects of this class must therefore end in reverse order of their
    // creation.
    ~UsageToStream() { delete wxMessageOutput::Set(previous_); }
    UsageToStream(const UsageToStream&) = delete;
    UsageToStream& operator=(const UsageToStream&) = delete;

private:
    class Silent : public wxMessageOutput {
    public:
        void Output(const wxString&) override {}
    };
    wxMessageOutput* previous_;
};

// wxCmdLineParser takes a C-style argv, so the wide strings are all stored first and their
// addresses taken afterwards. An address taken while the vector could still grow might be left
// dangling.
void setArguments(wxCmdLineParser& parser, const std::vector<wxString>& args) {
    std::vector<std::wstring> wide;
    wide.reserve(args.size());
    for (const auto& arg : args)
        wide.push_back(arg.ToStdWstring());
    std::vector<wchar_t*> argv;
    for (auto& arg : wide)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    parser.SetCmdLine(static_cast<int>(wide.size()), argv.data());
}

// The arguments without options and switches that the table does not know, and without a
// value option that lacks its value. The program name stays first.
std::vector<wxString> withoutUnknownOptions(const std::vector<wxString>& args) {
    // For {"kat", "--foo", "-u", "a:1", "x"} the result is {"kat", "-u", "a:1", "x"}.
    std::vector<wxString> kept;
    bool onlyParameters = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const wxString& arg = args[i];
        if (i == 0 || onlyParameters || !arg.StartsWith("-") || arg == "-") {
            kept.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyParameters = true;
            kept.push_back(arg);
            continue;
        }
        // Extracts the name to look up in the table: "--updateServer=a:1" gives "updateServer",
        // "-ra:1" gives "r". Both carry their value inline, the second because it is longer than
        // two characters.
        const wxString name = arg.StartsWith("--") ? arg.Mid(2).BeforeFirst('=') : arg.Mid(1, 1);
        const bool hasInlineValue = arg.StartsWith("--") ? arg.Contains("=") : arg.length() > 2;
        for (const wxCmdLineEntryDesc* d = DESCRIPTION; d->kind != wxCMD_LINE_NONE; ++d) {
            const bool matches = (d->shortName && name == d->shortName && !arg.StartsWith("--")) ||
                                 (d->longName && name == d->longName && arg.StartsWith("--"));
            if (!matches)
                continue;
            if (d->kind == wxCMD_LINE_SWITCH) {
                kept.push_back(arg);
            } else if (hasInlineValue) {
                kept.push_back(arg);
            } else if (i + 1 < args.size()) {
                kept.push_back(arg);
                // Takes the following argument as the value and skips it, so a value that starts
                // with a dash is not examined as an option. With "-r" as the last argument there
                // is nothing to take and the option is dropped.
                kept.push_back(args[++i]);
            }
            break;
        }
    }
    return kept;
}

} // namespace

const wxCmdLineEntryDesc* CommandLine::cmdLineDesc() {
    return DESCRIPTION;
}

CommandLineSettings CommandLine::parse(const std::vector<wxString>& args,
                                       const CommandLineDefaults& defaults, std::FILE* usageOut) {
    CommandLineSettings settings;
    wxCmdLineParser parser(DESCRIPTION);
    setArguments(parser, args);
    {
        UsageToStream usage(usageOut);
        // Parse gives 0 on success, -1 after a help request and a positive number for a syntax
        // error, so both other outcomes count as usage shown.
        settings.usageShown = parser.Parse(true) != 0;
    }
    if (settings.usageShown) {
        // The parser stops at the first entry it does not know; what it would have recognised
        // still applies, so it reads the arguments again without the unknown ones.
        setArguments(parser, withoutUnknownOptions(args));
        // Without this the parser could write its error text a second time.
        UsageToStream quiet(nullptr);
        parser.Parse(false);
    }

    for (std::size_t i = 0; i < parser.GetParamCount(); ++i) {
        settings.filesToOpen.push_back(parser.GetParam(i));
        wxLogMessage("File to load: %s", parser.GetParam(i));
    }

    // Defaults go in first, so an absent option, or a recognition server text that cannot be
    // parsed, leaves them in place.
    settings.recognitionServer = defaults.recognitionServer;
    settings.recognitionFallbackServer = defaults.recognitionFallbackServer;
    settings.updateServer = defaults.updateServer;

    wxString value;
    if (parser.Found("r", &value)) {
        if (auto info = ParseUtils::parseServerString(value.utf8_string())) {
            settings.recognitionServer = wxString::FromUTF8(ParseUtils::getHostPortString(*info));
            settings.recognitionFallbackServer.clear();
            wxLogMessage("use another recognition Server: %s", settings.recognitionServer);
            if (info->user)
                settings.accountUser = wxString::FromUTF8(*info->user);
            if (info->password && !info->password->empty())
                wxLogWarning("The password given with the recognition server is ignored, since "
                             "other users of this computer can read command lines; the user, "
                             "host and port still apply.");
        }
        value.clear();
    }
    if (parser.Found("u", &value)) {
        settings.updateServer = value;
        wxLogMessage("use another update Server: %s", value);
    }

    settings.disableAnalysis = parser.Found("disableAnalysis");
    settings.disableAsserts = parser.Found("disableAsserts");
    if (settings.disableAsserts)
        wxLogMessage("Disabling assertions");
    settings.disableAI = parser.Found("disableAI");
    settings.disableRyn = parser.Found("disableRyn");
    settings.disableFootSwitch = parser.Found("disableFootSwitch");
    settings.enablePersonHighlight = parser.Found("enablePersonHighlight");
    settings.enableTestHotkeys = parser.Found("enableTestHotkeys");
    if (parser.Found("testPedalFifo", &value))
        settings.testPedalFifo = value;
    return settings;
}

bool CommandLine::isHelpRequest(const std::vector<wxString>& args) {
    // Starts behind the program name. Arguments are compared whole and "--" ends the search, so
    // {"kat", "--", "-h"} names a file called "-h" and gives false.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--")
            return false;
        if (args[i] == "-h" || args[i] == "--help")
            return true;
    }
    return false;
}

wxString CommandLine::usageText(const std::vector<wxString>& args) {
    wxCmdLineParser parser(DESCRIPTION);
    // The parser takes the program name from the first argument, so an empty list needs a
    // substitute.
    setArguments(parser, args.empty() ? std::vector<wxString>{"kat"} : args);
    return parser.GetUsageString();
}

void CommandLine::evaluateCmdLineForFeatures(const CommandLineSettings& settings,
                                             FeatureController& features) {
    // All four values are switches passed by position, so their order must match the declaration
    // of setCommandLineConditions.
    features.setCommandLineConditions(settings.disableAI, settings.disableRyn,
                                      settings.disableFootSwitch, settings.enablePersonHighlight);
}
