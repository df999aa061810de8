/*
 * Follows the volume list through its whole life: calls before init, the first list, removals and
 * arrivals, rescans and exit. The steps form one test because the list is static and each step
 * starts from what the last one left. HOME is replaced so that the expected roots are known.
 */
#include "Files/VolumeManager_GP.h"

#include "ScopedEnv.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> roots()
{
    std::vector<std::string> out;
    for (const VolumeInfo_GP& v : VolumeManager_GP::getVolumes()) {
        EXPECT_EQ(v.kindFlags, VolumeInfo_GP::kKindFixed) << v.root;
        EXPECT_EQ(v.driveLetter, 0) << v.root;
        out.push_back(v.root);
    }
    return out;
}

using Roots = std::vector<std::string>;

} // namespace

TEST(VolumeManager, TheRootAndTheHomeFolder)
{
    testsupport::TempDir tmp;
    // The two closing slashes must be reduced to one in the volume's root.
    ScopedEnv home("HOME", (tmp.path() + "//").c_str());

    VolumeInfo_GP homeVolume;
    homeVolume.root = tmp.path() + "/";
    // Nothing happens before init.
    EXPECT_FALSE(VolumeManager_GP::rescan());
    VolumeManager_GP::volumeChanged(0, homeVolume);
    EXPECT_EQ(roots(), Roots{});

    EXPECT_TRUE(VolumeManager_GP::init());
    EXPECT_EQ(roots(), (Roots{"/", tmp.path() + "/"}));

    VolumeInfo_GP other;
    other.root = "/elsewhere/";
    VolumeManager_GP::volumeChanged(1, other); // not in the list
    EXPECT_EQ(roots(), (Roots{"/", tmp.path() + "/"}));
    // Event 1 removes the entry whose root matches the one passed.
    VolumeManager_GP::volumeChanged(1, homeVolume);
    EXPECT_EQ(roots(), Roots{"/"});
    // The volume passed with event 0 is not added itself: the rebuilt list regains the home folder
    // but does not hold "/elsewhere/".
    VolumeManager_GP::volumeChanged(0, other); // an arrival rebuilds the list
    EXPECT_EQ(roots(), (Roots{"/", tmp.path() + "/"}));

    {
        // With the home folder at the root, both volumes coincide and are listed once. The old
        // HOME returns when this block ends, which the next init relies on.
        ScopedEnv rootHome("HOME", "/");
        EXPECT_TRUE(VolumeManager_GP::rescan());
        EXPECT_EQ(roots(), Roots{"/"});
    }
    EXPECT_TRUE(VolumeManager_GP::init()); // a second init rebuilds
    EXPECT_EQ(roots().size(), 2u);

    VolumeManager_GP::exit();
    EXPECT_EQ(roots(), Roots{});
    EXPECT_FALSE(VolumeManager_GP::rescan());
    VolumeManager_GP::exit(); // a second exit does nothing
}
