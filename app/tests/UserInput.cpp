/*
 * Runs xdotool as a child process to press a key or click at a screen point, and waits for it to
 * finish before returning to the caller. If xdotool cannot be started, the test run aborts with a
 * hint on how to install it.
 */
#include "UserInput.h"

#include <cstdio>
#include <cstdlib>

#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

void Xdotool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "xdotool");
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "xdotool could not be run: install it (scripts/setup test)\n");
        std::abort();
    }
    int status = 0;
    waitpid(child, &status, 0);
}

} // namespace

void PressKey(const std::string &key)
{
    Xdotool({"key", "--clearmodifiers", key});
}

void ClickAt(QPoint place)
{
    Xdotool({"mousemove", "--sync", std::to_string(place.x()), std::to_string(place.y()), "click", "1"});
}
