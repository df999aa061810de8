/*
 * Supplies the volume list from the root and the user's home folder, taken from HOME or else from
 * the password database.
 */
#include "Files/VolumeManager_GP.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    // The strings of entry live in buffer, so pw_dir is copied into the result before buffer goes.
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return std::string();
}

} // namespace

// The root and the user's home folder, both fixed disks. Other mount points
// are reached through the root.
void VolumeManager_GP::listVolumes_(std::vector<VolumeInfo_GP>& out)
{
    out.push_back(VolumeInfo_GP{std::string(1, '/'), VolumeInfo_GP::kKindFixed, 0});

    std::string home = homeFolder();
    // "/home/me//" is cut to "/home/me" and gets one slash back; "//" is cut to "/" and adds no
    // second root.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    if (home.empty() || home == "/")
        return;
    out.push_back(VolumeInfo_GP{home + "/", VolumeInfo_GP::kKindFixed, 0});
}
