// projtool: checks and makes project files for tests, benchmarks and reviews.
//
//   projtool validate FILE
//       Loads FILE through the program's validating XML loader (no model is built).
//
// Exit status 0 on success; otherwise 1 (2 for a usage error) with one line on standard error.
#include "xml/KaSchemaResolver.h"
#include "xml/XercesLibrary.h"
#include "xml/XmlLoader.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fputs("usage: projtool validate FILE\n", stderr);
    return 2;
}

int fail(const std::string& line) {
    std::fprintf(stderr, "projtool: %s\n", line.c_str());
    return 1;
}

int validate(const std::vector<std::string>& args) {
    if (args.size() != 1)
        return usage();
    KaSchemaResolver resolver;
    XmlLoader loader(resolver);
    if (!loader.importFile(args[0], true))
        return fail(args[0] + ": " + loader.getLastError());
    return 0;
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
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "validate")
        return validate(args);
    return usage();
}
