#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "TestSupport.h"

namespace testsupport {

// Puts a stand-in xdg-open first (and alone) on PATH while it lives. The
// stand-in writes its argument count, its arguments and whether the probe
// descriptor was inherited into a file named after the run.
class OpenerOnPath
{
public:
    explicit OpenerOnPath(bool install)
    {
        if (install)
        {
            const std::string script = folder.file("xdg-open");
            std::ofstream out(script);
            out << "#!/bin/sh\n"
                   "PATH=/usr/bin:/bin\n"
                   "dir=$(dirname \"$0\")\n"
                   "run=$(ls \"$dir\" | grep -c '^run')\n"
                   "{ printf '%s\\n' \"$#\" \"$@\"\n"
                   "  if [ -e /proc/$$/fd/$OSTRUNE_PROBE_FD ]; then echo inherited; else echo closed; fi\n"
                   "} > \"$dir/tmp$run\" && mv \"$dir/tmp$run\" \"$dir/run$run\"\n";
            out.close();
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        const char* path = std::getenv("PATH");
        oldPath = path ? path : "";
        setenv("PATH", folder.path().c_str(), 1);
    }
    ~OpenerOnPath() { setenv("PATH", oldPath.c_str(), 1); }

    // What run n wrote, once it has finished (empty when it never does).
    std::string waitForRun(int n) const
    {
        const std::string file = folder.file("run" + std::to_string(n));
        for (int i = 0; i < 1000 && !std::filesystem::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    testsupport::TempDir folder;
    std::string oldPath;
};

} // namespace testsupport
