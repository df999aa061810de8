#pragma once

#include <string>

#include "ScopedEnv.h"
#include "TestSupport.h"

namespace testsupport {

// A home of its own for one test: HOME and XDG_CONFIG_HOME point into a
// fresh temporary folder, the preferences store is opened there, and the
// file types (the built-in ones and the instrument's content types) are
// registered. Everything is undone again when the object goes, so nothing a
// test does reaches the real home or outlives the test. Make it before the
// instances that use it.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::string& path() const { return dir.path(); }
    // A path below the home; folder() also creates it (and its parents) and
    // ends in '/'.
    std::string file(const std::string& relative) const { return dir.file(relative); }
    std::string folder(const std::string& relative) const;

    // The preferences store closed and opened again, as the next process
    // would find it.
    void reopenPreferences();

private:
    TempDir dir;
    ScopedEnv home;
    ScopedEnv config;
};

} // namespace testsupport
