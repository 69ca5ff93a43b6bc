/*
 * Entry point. It answers help and version requests before Qt is started. On Linux it refuses when
 * no display is configured and no platform argument is given. Otherwise it hands the arguments to
 * ProgramStart.
 */
#include "app/Startup.h"
#include "face/WindowOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool IsSet(const char *name)
{
    // A variable set to an empty value counts as unset.
    const char *value = std::getenv(name);
    return value && *value;
}

// Qt aborts with a long message when it finds no display; say it plainly.
bool DisplayMissing(int argc, char **argv)
{
#if defined(__linux__)
    // An explicit platform argument leaves the choice of display to Qt, whatever the environment
    // says.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return false;
    }
    // Any one of the three variables, set and non-empty, is enough to let Qt try to start.
    return !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("QT_QPA_PLATFORM");
#else
    (void)argc;
    (void)argv;
    return false;
#endif
}

} // namespace

int main(int argc, char **argv)
{
    // Asked for without a display as well.
    const WindowOptions options = ParseWindowOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.Help || options.Version) {
        std::fputs(options.Help ? WindowUsage().c_str() : (WindowVersion() + "\n").c_str(), stdout);
        return 0;
    }
    if (DisplayMissing(argc, argv)) {
        std::fprintf(stderr,
                     "tq5520: there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                     "Run it from a desktop session, or on a virtual display: xvfb-run %s\n",
                     argv[0]);
        return 1;
    }
    return ProgramStart(argc, argv);
}
