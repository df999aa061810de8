// Opening documents and web addresses on this platform: xdg-open, started
// with an argument vector and no shell, so the text reaches it as one
// argument whatever characters it holds.

#include "App/AppModule_UIA.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <type_traits>

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char** environ;

static_assert(std::is_same_v<pid_t, int>, "process ids are kept as int");

namespace {

const char* const opener = "xdg-open";

// Spawn attributes for a program that must not inherit what the host set up
// for its own threads: the child starts with no signal blocked and every
// signal at its default action.
class SpawnSetup
{
public:
    SpawnSetup()
    {
        attributesOk = posix_spawnattr_init(&attributes) == 0;
        actionsOk = posix_spawn_file_actions_init(&actions) == 0;
        if (attributesOk)
        {
            sigset_t none;
            sigset_t all;
            sigemptyset(&none);
            sigfillset(&all);
            posix_spawnattr_setsigmask(&attributes, &none);
            posix_spawnattr_setsigdefault(&attributes, &all);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        }
        // The host's open files (audio devices, sockets, project files) stay
        // with the host, not with the browser the opener starts.
        if (actionsOk)
            posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    }
    ~SpawnSetup()
    {
        if (attributesOk)
            posix_spawnattr_destroy(&attributes);
        if (actionsOk)
            posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawnattr_t* getAttributes() const { return attributesOk ? &attributes : nullptr; }
    const posix_spawn_file_actions_t* getActions() const { return actionsOk ? &actions : nullptr; }

private:
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    bool attributesOk = false;
    bool actionsOk = false;
};

} // namespace

bool AppModule_UIA::shellOpen(const char* pathOrAddress)
{
    reapOpeners_();
    if (!pathOrAddress || !*pathOrAddress)
        return false;

    std::string program(opener);
    std::string argument(pathOrAddress);
    char* argv[] = {program.data(), argument.data(), nullptr};

    // Room for the new id first: once the child runs, keeping its id must not fail.
    openers.reserve(openers.size() + 1);
    SpawnSetup setup;
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), setup.getActions(), setup.getAttributes(), argv, environ) != 0)
        return false;

    // The opener usually hands the document on and ends at once, but with a
    // plain browser it runs as long as the browser does, so it is not waited
    // for here: it is reaped by a later call or when the module goes.
    openers.push_back(pid);
    reapOpeners_();
    return true;
}

void AppModule_UIA::reapOpeners_()
{
    std::erase_if(openers, [](int pid) {
        int status = 0;
        pid_t result;
        do
            result = waitpid(pid, &status, WNOHANG);
        while (result < 0 && errno == EINTR);
        // 0: still running. An error means it is not ours to reap any more
        // (a host that ignores SIGCHLD has it reaped by the system).
        return result != 0;
    });
}
