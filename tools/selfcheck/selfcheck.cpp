// The foundation's self-check: exercises what the library can already do and
// says plainly what it did. The demo runs it until the plug-in renders audio.
#include "Streams/ResourceTable_GP.h"

#include <cstdio>

int main()
{
    int failures = 0;
    auto check = [&](bool ok, const char* what) {
        std::printf("  [%s] %s\n", ok ? " ok " : "FAIL", what);
        if (!ok)
            ++failures;
    };

    std::printf("Ostrune foundation self-check\n");
    const ResourceEntry_GP* res = ResourceTable_GP::find("TEST", 1);
    check(res && res->size > 0, "a resource compiled into the library is found by type and id");

    std::printf("%s\n", failures ? "self-check FAILED" : "self-check passed");
    return failures ? 1 : 0;
}
