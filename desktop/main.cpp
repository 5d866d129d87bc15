// The `mellowpine` program: the game in a window, or headless under a script.
#include <cstdio>
#include <string>
#include <vector>

#include "desktop/host.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    HostOptions options;
    std::string error;
    if (!parseHostOptions(args, options, error)) {
        std::fprintf(stderr, "mellowpine: %s\n%s", error.c_str(), hostUsage());
        return 1;
    }
    return runHost(options);
}
