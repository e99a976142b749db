#pragma once

#include <wx/string.h>

#include <cstdio>
#include <optional>
#include <vector>

class FeatureController;
struct wxCmdLineEntryDesc;

/// The service addresses in effect when the command line names none.
struct CommandLineDefaults {
    wxString recognitionServer;
    wxString recognitionFallbackServer;
    wxString updateServer;
};

/// What start-up takes from the command line. Nothing of it is stored.
struct CommandLineSettings {
    /// Positional parameters in command-line order.
    std::vector<wxString> filesToOpen;
    wxString recognitionServer;
    /// Empty when option "r" named a server, so that only that one is used.
    wxString recognitionFallbackServer;
    wxString updateServer;
    /// The user part of option "r" (possibly empty), which replaces the e-mail of the client
    /// account. A password given there is never kept.
    std::optional<wxString> accountUser;
    bool disableAnalysis = false;
    bool disableAI = false;
    bool disableRyn = false;
    bool disableFootSwitch = false;
    bool disableAsserts = false;
    bool enableTestHotkeys = false;
    /// Test-only: the FIFO from which the foot pedal's reports are replayed (empty: the
    /// system's HID devices).
    wxString testPedalFifo;
    bool enablePersonHighlight = false;
    /// The parser met an unknown option, a missing value or a help request and wrote its
    /// usage text; everything it recognised still applies.
    bool usageShown = false;
};

/// The command line of the program: its description table, parsing and evaluation.
class CommandLine {
public:
    /// The description table in the order of the usage text, ended by the toolkit's end marker.
    static const wxCmdLineEntryDesc* cmdLineDesc();

    /// Parses `args` (the program name first) and evaluates them against the defaults, logging
    /// what start-up logs ("File to load: ...", "use another recognition Server: ...", "use
    /// another update Server: ...", "Disabling assertions"). Usage and error texts go to
    /// `usageOut` (standard error by default), never to a window. A password in option "r" is
    /// dropped with a warning that does not repeat it: other local users can read command lines.
    /// An invalid server string has no effect and is not logged. GUI thread, once at start-up.
    static CommandLineSettings parse(const std::vector<wxString>& args,
                                     const CommandLineDefaults& defaults,
                                     std::FILE* usageOut = stderr);

    /// Whether the arguments (the program name first) ask for the usage text: "-h" or "--help"
    /// before any "--".
    static bool isHelpRequest(const std::vector<wxString>& args);
    /// The usage text of the table, naming the program as the first argument does.
    static wxString usageText(const std::vector<wxString>& args);

    /// Sets the command-line condition of the five features it governs: AI impulses and AI
    /// dialogs unless "disableAI", the online service unless "disableRyn", the foot switch
    /// unless "disableFootSwitch", person highlighting exactly with "enablePersonHighlight".
    static void evaluateCmdLineForFeatures(const CommandLineSettings& settings,
                                           FeatureController& features);
};
