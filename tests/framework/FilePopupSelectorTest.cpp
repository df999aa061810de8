// The content file lists: the scan of a folder tree into entries and menus,
// the morph-kind sorting, the lookups and the stepping with wrap-around.
#include "framework/FilePopupSelector.h"

#include "Files/FileTypeGroupHandle_GP.h"
#include "Files/FileTypeManager_GP.h"
#include "Lumivant APP/SibrantApp.h"
#include "Lumivant APP/SibrantAppFiles.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Item = FilePopupSelector::MenuItem;

namespace {

void touch(const std::string& path, const std::string& bytes = "")
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The head of a morph file as far as its kind: the tag, the program-data
// header, the name (version 16) and the kind byte.
std::string morphHead(const char* header, int kind, bool swappedTag = false)
{
    std::string bytes = swappedTag ? std::string("\x3A\x02\x02\x00\x00", 5) : std::string("\x3A\x01\x01\x00\x00", 5);
    bytes += static_cast<char>(std::strlen(header));
    bytes += header;
    if (std::strcmp(header, "BWKR_PROGRAM_DATA-VER-16") == 0)
        bytes += std::string("\x04Name", 5);
    if (kind >= 0)
        bytes += static_cast<char>(kind);
    return bytes;
}

// The menu as text: "label#id" for files, "label{...}" for sub-menus.
std::string describe(const std::vector<Item>& items)
{
    std::string text;
    for (const Item& item : items) {
        if (!text.empty())
            text += ' ';
        if (item.isSubMenu)
            text += item.label + "{" + describe(item.items) + "}";
        else
            text += item.label + "#" + std::to_string(item.commandId);
    }
    return text;
}

std::vector<std::string> entryNames(const FilePopupSelector& list)
{
    std::vector<std::string> names;
    for (const FileListEntry& e : list.getEntries())
        names.push_back(e.file.getName() + e.file.getExtension() + "#" + std::to_string(e.id));
    return names;
}

FileName_GP folderName(const std::string& path)
{
    FileName_GP name;
    name.setFolder(path);
    return name;
}

class FilePopupSelectorTest : public ::testing::Test
{
protected:
    testsupport::TemporaryHome home;
    SibrantApp app; // answers the morph-kind queries
};

TEST_F(FilePopupSelectorTest, ScanListsTwoLevelsOfSubMenusAndDeeperFilesFlatWithoutFollowingLinks)
{
    const std::string root = home.folder("presets");
    for (const char* f : {"b.kra", "a.kra", "notes.txt", "Pads/p1.kra", "Pads/Deep/d.kra", "Pads/Deep/Deeper/x.kra",
                          "Pads/Deep/Deeper/Deepest/y.kra", "Pads/Deep/skip.txt"})
        touch(root + f);
    fs::create_directories(root + "Empty");
    // Links to folders, looping back up: never entered, never listed.
    fs::create_directory_symlink(".", root + "Loop");
    fs::create_directory_symlink("..", root + "Pads/Back");
    fs::create_directory_symlink("../../..", root + "Pads/Deep/Deeper/Up");
    // A link to a file is a file like any other.
    fs::create_symlink("a.kra", root + "link.kra");

    FilePopupSelector list(&app, 4000);
    list.setSource(&presetFileGroup, folderName(root), false, false);
    list.scan();

    EXPECT_EQ(describe(list.getMenu()),
              "a#1 b#2 link#3 Empty{} Pads{p1#4 Deep{d#5 y#6 x#7}}");
    EXPECT_EQ(entryNames(list),
              (std::vector<std::string>{"a.kra#1", "b.kra#2", "link.kra#3", "p1.kra#4", "d.kra#5", "y.kra#6",
                                        "x.kra#7"}));
    EXPECT_EQ(list.getEntries()[6].file.getFullPath(), root + "Pads/Deep/Deeper/x.kra");
    EXPECT_EQ(list.getLastId(), 7);
    EXPECT_EQ(list.getCurrentId(), 0);
    EXPECT_EQ(list.getProgress(), 1.0f);
    EXPECT_EQ(list.getLastFoundName(), root + "Pads/Deep/Deeper/x.kra");
    EXPECT_FALSE(list.isBusy());
    EXPECT_FALSE(list.isTruncated());
    EXPECT_EQ(list.getFirstMenuId(), 4000);

    // A rescan gives the same list again.
    list.scan();
    EXPECT_EQ(describe(list.getMenu()), "a#1 b#2 link#3 Empty{} Pads{p1#4 Deep{d#5 y#6 x#7}}");
}

TEST_F(FilePopupSelectorTest, NoFolderGivesTheFourEmptyListItems)
{
    const std::string root = home.folder("empty");
    const FileName_GP roots[] = {FileName_GP(), folderName(home.file("missing")), folderName(root)};
    for (const FileName_GP& r : roots) {
        FilePopupSelector list(&app, 8000);
        list.setSource(&presetFileGroup, r, false, false);
        list.scan();
        EXPECT_TRUE(list.getEntries().empty()) << r.getFullPath();
        EXPECT_EQ(describe(list.getMenu()),
                  "no files found#900 either press the 'dir' button#901 or the 'options' button#902 "
                  "to set up your Ostrune paths#903")
            << r.getFullPath();
        FileName_GP file("/untouched");
        EXPECT_FALSE(list.selectNext(&file));
        EXPECT_FALSE(list.selectPrevious(&file));
        EXPECT_FALSE(list.selectById(&file, 900));
        EXPECT_FALSE(list.popup(&file, nullptr));
        EXPECT_FALSE(list.findByName(FileName_GP("/x/a.kra"), &file));
        EXPECT_EQ(file.getFullPath(), "/untouched");
    }
}

TEST_F(FilePopupSelectorTest, AGroupWithoutTypesLeavesTheListAsItWas)
{
    const std::string root = home.folder("presets");
    touch(root + "Pad.kra");
    FilePopupSelector list(&app, 4000);
    list.setSource(&presetFileGroup, folderName(root), false, false);
    list.scan();
    FileName_GP chosen;
    ASSERT_TRUE(list.selectNext(&chosen));

    FileTypeRegistration_GP registration;
    FileTypeManager_GP::beginRegistration(&registration);
    FileTypeGroupHandle_GP nothing;
    FileTypeManager_GP::registerGroup(&nothing, "Nothing", "Nothings");
    FileTypeManager_GP::endRegistration(registration);
    list.setSource(&nothing, folderName(home.file("elsewhere")), false, false);
    list.scan();
    FileTypeManager_GP::unregister(registration);

    EXPECT_EQ(entryNames(list), std::vector<std::string>{"Pad.kra#1"});
    EXPECT_EQ(list.getCurrentId(), 1);
    EXPECT_EQ(list.getLastId(), 1);
}

TEST_F(FilePopupSelectorTest, StepsWrapAroundBothWays)
{
    const std::string root = home.folder("morphs");
    for (const char* f : {"1.kra", "2.kra", "3.kra"})
        touch(root + f);
    FilePopupSelector list(&app, 4000);
    list.setSource(&presetFileGroup, folderName(root), false, false);
    list.scan();

    struct Step
    {
        bool next;
        const char* expected;
    };
    // From no selection next gives the first, previous the last.
    const Step steps[] = {{true, "1"}, {true, "2"}, {true, "3"}, {true, "1"}, {false, "3"}, {false, "2"},
                          {false, "1"}, {false, "3"}};
    for (const Step& s : steps) {
        FileName_GP file;
        ASSERT_TRUE(s.next ? list.selectNext(&file) : list.selectPrevious(&file)) << s.expected;
        EXPECT_EQ(file.getName(), s.expected);
        EXPECT_EQ(list.getCurrentId(), std::stoi(s.expected));
    }
    FilePopupSelector fresh(&app, 4000);
    fresh.setSource(&presetFileGroup, folderName(root), false, false);
    fresh.scan();
    FileName_GP file;
    ASSERT_TRUE(fresh.selectPrevious(&file));
    EXPECT_EQ(file.getName(), "3");

    // With one entry selected there is nowhere else to go.
    const std::string single = home.folder("single");
    touch(single + "only.kra");
    FilePopupSelector one(&app, 4000);
    one.setSource(&presetFileGroup, folderName(single), false, false);
    one.scan();
    ASSERT_TRUE(one.selectNext(&file));
    EXPECT_FALSE(one.selectNext(&file));
    EXPECT_FALSE(one.selectPrevious(&file));
    EXPECT_EQ(one.getCurrentId(), 1);
    // Ids that no entry has select nothing.
    for (int id : {0, -1, 2, 900})
        EXPECT_FALSE(one.selectById(&file, id)) << id;
}

TEST_F(FilePopupSelectorTest, LookupsCompareTheNameWithoutExtensionExactly)
{
    const std::string root = home.folder("samples");
    for (const char* f : {"Pad.aif", "Pad.wav", "pad.wav", "Lead.aiff", "text.txt"})
        touch(root + f);
    FileTypeGroupHandle_GP audio;
    FileTypeManager_GP::getBuiltInGroup(&audio, FileTypeManager_GP::kAudioGroup);
    FilePopupSelector list(&app, 24000);
    list.setSource(&audio, folderName(root), false, false);
    list.scan();
    // The group's order: the WAV files, then the AIFF files.
    EXPECT_EQ(entryNames(list),
              (std::vector<std::string>{"Pad.wav#1", "pad.wav#2", "Lead.aiff#3", "Pad.aif#4"}));

    struct Lookup
    {
        const char* wanted;
        const char* found; // null: not found
    };
    const Lookup lookups[] = {
        {"/elsewhere/Pad.aif", "Pad.wav"}, // the extension is not compared; the first entry wins
        {"/elsewhere/pad.aif", "pad.wav"},
        {"/Lead.wav", "Lead.aiff"},
        {"/elsewhere/PAD.wav", nullptr},   // letter case counts
        {"/elsewhere/text.txt", nullptr},  // not an audio file
        {"/elsewhere/Pa.wav", nullptr},
    };
    for (const Lookup& l : lookups) {
        FileName_GP found("/kept");
        EXPECT_EQ(list.findByName(FileName_GP(l.wanted), &found), l.found != nullptr) << l.wanted;
        EXPECT_EQ(found.getFullPath(), l.found ? root + l.found : "/kept") << l.wanted;
    }
    EXPECT_EQ(list.getCurrentId(), 0) << "a lookup selects nothing";
    EXPECT_TRUE(list.containsName("Pad"));
    EXPECT_TRUE(list.containsName("pad"));
    EXPECT_FALSE(list.containsName("Pad.wav"));
    EXPECT_FALSE(list.containsName("PAD"));
    EXPECT_FALSE(list.containsName(nullptr));
}

TEST_F(FilePopupSelectorTest, MorphListsKeepTheirKindAndTheOldestMorphsGoToTheSampler)
{
    const std::string root = home.folder("morphs");
    touch(root + "osc.krm", morphHead("BWKR_PROGRAM_DATA-VER-16", 0));
    touch(root + "wave.krm", morphHead("BWKR_PROGRAM_DATA-VER-16", 1));
    touch(root + "wave15.krm", morphHead("BWKR_PROGRAM_DATA-VER-15", 1));
    touch(root + "osc15big.krm", morphHead("BWKR_PROGRAM_DATA-VER-15", 0, true));
    touch(root + "old.krm", morphHead("BWKR_PROGRAM_DATA-VER-12", -1));
    touch(root + "Sub/deepwave.krm", morphHead("BWKR_PROGRAM_DATA-VER-16", 1));
    // Unreadable ones are left out of both lists.
    touch(root + "badtag.krm", "\x3A\x01\x02\x00\x00" + morphHead("BWKR_PROGRAM_DATA-VER-16", 0).substr(5));
    touch(root + "snapshot.krm", std::string("\x3A\x01\x01\x00\x00\x18", 6) + "BWKR_SNAPSHOT_DATA-VER-3");
    touch(root + "cut.krm", morphHead("BWKR_PROGRAM_DATA-VER-16", -1));
    touch(root + "empty.krm");
    touch(root + "kind7.krm", morphHead("BWKR_PROGRAM_DATA-VER-16", 7));

    FilePopupSelector synthList(&app, 12000);
    synthList.setSource(&morphFileGroup, folderName(root), true, false);
    synthList.scan();
    EXPECT_EQ(entryNames(synthList), (std::vector<std::string>{"osc.krm#1", "osc15big.krm#2"}));
    EXPECT_EQ(describe(synthList.getMenu()), "osc#1 osc15big#2 Sub{}");

    FilePopupSelector samplerList(&app, 16000);
    samplerList.setSource(&morphFileGroup, folderName(root), true, true);
    samplerList.scan();
    EXPECT_EQ(entryNames(samplerList),
              (std::vector<std::string>{"old.krm#1", "wave.krm#2", "wave15.krm#3", "deepwave.krm#4"}));
}

// ---- the bounds of a scan ----

// Files named so that their name order is their number order.
std::string numbered(const std::string& folder, std::uint32_t i, const char* extension)
{
    char name[32];
    std::snprintf(name, sizeof name, "f%06u%s", i, extension);
    return folder + name;
}

// The note that ends the menu of a list cut short.
void expectCutNote(const FilePopupSelector& list)
{
    EXPECT_TRUE(list.isTruncated());
    ASSERT_FALSE(list.getMenu().empty());
    const Item& last = list.getMenu().back();
    EXPECT_EQ(last.label, FilePopupSelector::truncatedText);
    EXPECT_TRUE(last.disabled);
    EXPECT_FALSE(last.isSubMenu);
    EXPECT_EQ(last.commandId, 0u);
}

TEST_F(FilePopupSelectorTest, AListKeepsAtMostItsBoundOfFilesAndSaysSo)
{
    const std::string root = home.folder("presets");
    const std::uint32_t files = FilePopupSelector::maxListedFiles + 5;
    for (std::uint32_t i = 1; i <= files; ++i)
        touch(numbered(root, i, ".kra"));
    FilePopupSelector list(&app, 4000);
    list.setSource(&presetFileGroup, folderName(root), false, false);
    list.scan();

    ASSERT_EQ(list.getEntries().size(), FilePopupSelector::maxListedFiles);
    EXPECT_EQ(list.getLastId(), static_cast<std::int32_t>(FilePopupSelector::maxListedFiles));
    EXPECT_EQ(list.getEntries().back().file.getFullPath(), numbered(root, FilePopupSelector::maxListedFiles, ".kra"));
    EXPECT_EQ(list.getMenu().size(), FilePopupSelector::maxListedFiles + 1);
    expectCutNote(list);
    // The note selects nothing, and stepping stays inside the entries.
    FileName_GP file("/untouched");
    EXPECT_FALSE(list.selectById(&file, 0));
    EXPECT_EQ(file.getFullPath(), "/untouched");
    ASSERT_TRUE(list.selectPrevious(&file));
    EXPECT_EQ(list.getCurrentId(), static_cast<std::int32_t>(FilePopupSelector::maxListedFiles));
}

TEST_F(FilePopupSelectorTest, AScanReadsAtMostItsBoundOfFolderEntries)
{
    // Three folders, read in name order: A and B hold more entries between
    // them than a scan reads, so C is never reached. Their other files are
    // of no listed type: only the reading bound can stop the scan.
    const std::string root = home.folder("presets");
    const std::uint32_t half = FilePopupSelector::maxVisitedEntries / 2;
    for (const char* f : {"A/a.kra", "B/b.kra", "C/c.kra", "notes.txt"})
        touch(root + f);
    // Hard links of one file: the cheapest way to fill a folder.
    for (const char* folder : {"A/", "B/"})
        for (std::uint32_t i = 0; i < half; ++i)
            ASSERT_EQ(::link((root + "notes.txt").c_str(), numbered(root + folder, i, ".txt").c_str()), 0);
    FilePopupSelector list(&app, 4000);
    list.setSource(&presetFileGroup, folderName(root), false, false);
    list.scan();

    EXPECT_TRUE(list.containsName("a"));
    EXPECT_FALSE(list.containsName("c"));
    expectCutNote(list);
    EXPECT_EQ(list.getProgress(), 1.0f);
}

TEST_F(FilePopupSelectorTest, AScanEntersFoldersDownToItsDepthBound)
{
    // One file on every level of a chain of folders deeper than the bound.
    const std::string root = home.folder("presets");
    const int levels = FilePopupSelector::maxFolderDepth + 8;
    std::string folder = root;
    for (int depth = 0; depth <= levels; ++depth) {
        touch(folder + "level" + std::to_string(depth) + ".kra");
        folder += "L" + std::to_string(depth + 1) + "/";
    }
    FilePopupSelector list(&app, 4000);
    list.setSource(&presetFileGroup, folderName(root), false, false);
    list.scan();

    for (int depth = 0; depth <= levels; ++depth)
        EXPECT_EQ(list.containsName(("level" + std::to_string(depth)).c_str()),
                  depth <= FilePopupSelector::maxFolderDepth)
            << depth;
    expectCutNote(list);

    // A chain that ends on the deepest level a scan enters is listed whole.
    std::string last = root;
    for (int depth = 1; depth <= FilePopupSelector::maxFolderDepth; ++depth)
        last += "L" + std::to_string(depth) + "/";
    fs::remove_all(last + "L" + std::to_string(FilePopupSelector::maxFolderDepth + 1));
    list.scan();
    EXPECT_EQ(list.getEntries().size(), static_cast<std::size_t>(FilePopupSelector::maxFolderDepth) + 1);
    EXPECT_FALSE(list.isTruncated());
    EXPECT_EQ(describe(list.getMenu()).rfind("level0#1 L1{level1#2 L2{", 0), 0u);
}

// The ids of a scan run 1..lastId in entry order, and the menu holds each
// of them once, as the command of the entry's file.
void expectConsistent(const FilePopupSelector& list)
{
    const auto& entries = list.getEntries();
    ASSERT_EQ(static_cast<std::int32_t>(entries.size()), list.getLastId());
    for (std::size_t i = 0; i < entries.size(); ++i)
        ASSERT_EQ(entries[i].id, i + 1);
    std::vector<std::uint32_t> commands;
    std::vector<const std::vector<Item>*> open{&list.getMenu()};
    while (!open.empty()) {
        const std::vector<Item>* items = open.back();
        open.pop_back();
        for (const Item& item : *items) {
            if (item.isSubMenu)
                open.push_back(&item.items);
            else if (item.commandId >= 1 && item.commandId <= entries.size())
                commands.push_back(item.commandId);
        }
    }
    std::sort(commands.begin(), commands.end());
    ASSERT_EQ(commands.size(), entries.size());
    for (std::size_t i = 0; i < commands.size(); ++i)
        ASSERT_EQ(commands[i], i + 1);
}

// Folders too big, too deep to open, folders that come and go while the scan
// runs, and file names with any byte in them: the scan lists what it can
// reach and its list stays whole.
TEST_F(FilePopupSelectorTest, AFolderOfFiftyThousandFilesIsListed)
{
    const std::string root = home.folder("many");
    for (int i = 0; i < 50000; ++i)
        std::ofstream(root + "s" + std::to_string(i) + ".kra");
    FilePopupSelector list(&app, 4000);
    list.setSource(&presetFileGroup, folderName(root), false, false);
    list.scan();
    ASSERT_FALSE(list.getEntries().empty());
    EXPECT_LE(list.getEntries().size(), 50000u);
    expectConsistent(list);
}

TEST_F(FilePopupSelectorTest, FoldersThatCannotBeOpenedAreLeftOut)
{
    const std::string root = home.folder("deep");
    touch(root + "top.kra");
    touch(root + "Reachable/r.kra");
    // A folder whose path is longer than any path the system opens: it is
    // listed by its parent but cannot be opened itself, as an unreadable
    // folder cannot (permissions do not hold for the tests' user).
    std::string path = root + "Reachable/";
    const std::string component(200, 'd');
    while (path.size() < 4200) {
        path += component + "/";
        errno = 0;
        const bool made = mkdir(path.c_str(), 0700) == 0;
        ASSERT_TRUE(made || errno == ENAMETOOLONG) << std::strerror(errno);
        if (!made)
            break;
    }
    FilePopupSelector list(&app, 4000);
    list.setSource(&presetFileGroup, folderName(root), false, false);
    list.scan();
    EXPECT_EQ(entryNames(list), (std::vector<std::string>{"top.kra#1", "r.kra#2"}));
    expectConsistent(list);
}

TEST_F(FilePopupSelectorTest, FoldersThatComeAndGoDuringTheScanLeaveTheListWhole)
{
    const std::string root = home.folder("moving");
    touch(root + "stay.kra");
    std::atomic<bool> running{true};
    std::thread mover([&] {
        for (int round = 0; running.load(); ++round) {
            const std::string folder = root + "Come" + std::to_string(round % 3) + "/";
            std::error_code ignored;
            fs::create_directories(folder + "Deeper", ignored);
            std::ofstream(folder + "a.kra");
            std::ofstream(folder + "Deeper/b.kra");
            fs::remove_all(folder, ignored);
        }
    });
    for (int scan = 0; scan < 50; ++scan) {
        FilePopupSelector list(&app, 4000);
        list.setSource(&presetFileGroup, folderName(root), false, false);
        list.scan();
        ASSERT_FALSE(list.getEntries().empty());
        EXPECT_EQ(list.getEntries()[0].file.getName(), "stay");
        expectConsistent(list);
    }
    running.store(false);
    mover.join();
}

TEST_F(FilePopupSelectorTest, NamesWithBackslashesAndLineBreaksAreListedAsTheyAre)
{
    const std::string root = home.folder("names");
    touch(root + "back\\slash.kra");
    touch(root + "line\nbreak.kra");
    touch(root + "Pa\\ds/in.kra");
    FilePopupSelector list(&app, 4000);
    list.setSource(&presetFileGroup, folderName(root), false, false);
    list.scan();
    EXPECT_EQ(describe(list.getMenu()), "back\\slash#1 line\nbreak#2 ds{in#3}");
    FileName_GP found;
    ASSERT_TRUE(list.findByName(FileName_GP(root + "line\nbreak.kra"), &found));
    EXPECT_EQ(found.getFullPath(), root + "line\nbreak.kra");
    expectConsistent(list);
}

TEST(FilePopupSelectorLabels, TheLastPartOfTheDirectory)
{
    const std::pair<const char*, const char*> labels[] = {
        {"/a/b/Pads/", "Pads"}, {"/Pads", "Pads"}, {"Pads/", "Pads"}, {"", ""}, {"/", ""},
        {"C:\\Content\\Pads\\", "Pads"}, {"/a/b\\Keys/", "Keys"}, {"\\Pads", "Pads"}};
    for (const auto& [directory, label] : labels)
        EXPECT_EQ(FilePopupSelector::folderLabel(directory), label) << directory;
}

} // namespace
