#include <wx/init.h>

#include <cstdio>

int main(int argc, char** argv) {
    wxInitializer init(argc, argv);
    if (!init.IsOk()) {
        std::fputs("The toolkit could not be initialised.\n", stderr);
        return 1;
    }
    std::puts("The core libraries are built; the main window is not part of this build yet.");
    return 0;
}
