// The program's entry: the toolkit creates the one application object and runs it. A request
// for the usage text is answered before the toolkit starts, so that it needs no display.
#include "app/Velstra.h"
#include "lifecycle/CommandLine.h"

#include <wx/string.h>

#include <cstdio>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(Velstra);

int main(int argc, char** argv) {
    std::vector<wxString> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(wxString::FromUTF8(argv[i]));
    if (CommandLine::isHelpRequest(args)) {
        std::fputs(CommandLine::usageText(args).utf8_str().data(), stdout);
        return 0;
    }
    return wxEntry(argc, argv);
}
