/*
 * Checks the existence tests for files and folders against a small tree made in a temporary
 * directory for each test. The same two questions are asked with a path text and with a
 * FileName_GP, and the folder question means different things in the two forms.
 */
#include "Files/FileManager_GP.h"
#include "Files/FileName_GP.h"
#include "Files/FileTypeManager_GP.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class FileManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FileTypeManager_GP::init();
        fs::create_directories(tmp.file("folder/inner"));
        std::ofstream(tmp.file("folder/a.wav")) << "x";
        // A link to a folder must count as a folder, while a link to nothing exists only as an
        // entry.
        fs::create_directory_symlink(tmp.file("folder"), tmp.file("folderLink"));
        fs::create_symlink(tmp.file("nowhere"), tmp.file("dangling"));
    }
    testsupport::TempDir tmp;
};

} // namespace

TEST_F(FileManagerTest, ExistsAndFolderExistsOnPathTexts)
{
    // A trailing slash is accepted on a folder, but it makes the path of a file, "folder/a.wav/",
    // name nothing.
    const struct {
        std::string path;
        bool exists;
        bool folder;
    } cases[] = {
        {tmp.file("folder/a.wav"), true, false},
        {tmp.file("folder"), true, true},
        {tmp.file("folder/"), true, true},
        {tmp.file("folder/inner/"), true, true},
        {tmp.file("folderLink"), true, true},
        {tmp.file("dangling"), true, false}, // the entry is there, it points nowhere
        {tmp.file("missing"), false, false},
        {tmp.file("missing/"), false, false},
        {tmp.file("folder/a.wav/"), false, false},
        {"/", true, true},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileManager_GP::exists(c.path.c_str()), c.exists) << c.path;
        EXPECT_EQ(FileManager_GP::folderExists(c.path.c_str()), c.folder) << c.path;
    }
    // A null path is answered with false.
    EXPECT_FALSE(FileManager_GP::exists(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(FileManager_GP::folderExists(static_cast<const char*>(nullptr)));
}

TEST_F(FileManagerTest, FolderExistsLooksAtTheNamesFolder)
{
    // Here the folder column asks for the directory part of the name: "folder/a.wav" gives true,
    // where the path text gave false, and a missing file in an existing folder gives true as well.
    const struct {
        std::string path;
        bool exists;
        bool folder;
    } cases[] = {
        {tmp.file("folder/a.wav"), true, true},
        {tmp.file("folder/missing.wav"), false, true}, // its folder is there
        {tmp.file("folder/inner/"), true, true},
        {tmp.file("missing/a.wav"), false, false},
        {"/", true, true},
        {"", false, false},
    };
    for (const auto& c : cases) {
        const FileName_GP name(c.path);
        EXPECT_EQ(FileManager_GP::exists(name), c.exists) << c.path;
        EXPECT_EQ(FileManager_GP::folderExists(name), c.folder) << c.path;
    }
}
