/*
 * Points the environment at a private folder before the preferences store and file types start.
 * The destructor body ends them in reverse order while the environment still points there, since
 * members are destroyed after it.
 */
#include "TemporaryHome.h"

#include <filesystem>

#include "Files/FileTypeManager_GP.h"
#include "Lumivant APP/SibrantAppFiles.h"
#include "System/Registry_GP.h"

namespace testsupport {

TemporaryHome::TemporaryHome()
    : home("HOME", dir.file("home").c_str()), config("XDG_CONFIG_HOME", dir.file("config").c_str())
{
    std::filesystem::create_directories(dir.file("home"));
    FileTypeManager_GP::init();
    registerFileTypes();
    Registry_GP::init("Ostrune", "BwOs");
}

TemporaryHome::~TemporaryHome()
{
    Registry_GP::exit();
    releaseFileTypes();
    FileTypeManager_GP::exit();
}

std::string TemporaryHome::folder(const std::string& relative) const
{
    // The path counts from the temporary root, so "a" lies beside "home", not inside it.
    const std::string path = dir.file(relative);
    std::filesystem::create_directories(path);
    return path + "/";
}

void TemporaryHome::reopenPreferences()
{
    Registry_GP::init("Ostrune", "BwOs");
}

} // namespace testsupport
