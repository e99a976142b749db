#pragma once

#include <wx/string.h>

/// Start-up operations of the preference stores.
class Inits {
public:
    /// Creates `mainPrefs` bound to configDir + "prefs.pref" (configDir ends with the path
    /// separator), registers every default in its fixed order, merges the file over them and
    /// fills the remove list with the hint keys. A store made earlier is replaced. Writes no
    /// file. The proxy password is never written to the file: it is kept in the system keyring
    /// under SECRET_KA + "/proxy" (for the run only where there is no keyring; see
    /// PreferenceManager::setCredentialKeeper).
    static void setMainPrefs(const wxString& configDir);

    /// The C++ global locale of a start: the user's (or the first of "C.UTF-8", "en_US.UTF-8",
    /// "C" that exists) with numbers written without digit grouping. The program and the tools
    /// call it first.
    static void setGlobalLocale();

    /// Fills `languagePrefs` (creating it when start-up has not) with the English texts and the
    /// texts of the language in PREFID_LANGUAGE over them (compared exactly), records that
    /// language as the active one and, when the system has it, makes the toolkit locale of that
    /// language. The toolkit locale changes only the language of messages: every other C
    /// library category is put back to what it was, and the numeric one is "C" afterwards for
    /// the whole process (the media library requires it), so files and protocols are written
    /// and read the same in every language. Runs once per process, on the GUI thread.
    static void setLanguage();

    /// Sets up a process without windows (tools, tests): `mainPrefs` from the user
    /// configuration folder's "ka" subfolder, `languagePrefs` (made anew) with the UI texts,
    /// and one new empty project that becomes the active project, with its command stack, the
    /// shared null code and the group-membership updater in place. Defined in the command
    /// layer (it needs the project registry and the command stacks): callers link ka_commands.
    static void initBasicProject();
};
