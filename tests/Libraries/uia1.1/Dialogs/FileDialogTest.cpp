/*
 * Tests the file dialog from the filter lines it builds to the file name it hands back, without a
 * real chooser on screen. The fixture's scripted dialog answers instead: a test sets the path, the
 * filter line and whether the user confirms, calls run() with mode 0 for open, 1 for save or 2 for
 * a folder, and reads the newest entry of requests to see what was asked for. The scripted object
 * lives for a whole test, so a setting made for one case stays in force until it is set again.
 */
#include <gtest/gtest.h>

#include "Dialogs/FileDialog_UIA.h"
#include "Files/FileTypeGroup_GP.h"
#include "Files/FileTypeManager_GP.h"
#include "Files/FileType_GP.h"
#include "ScriptedFileDialog.h"
#include "System/Message_GP.h"
#include "TestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testsupport::ScriptedFileDialog;

// Turns the manager's out-parameter call into a plain value, so that the case tables can use
// groups directly in their initialisers.
FileTypeGroupHandle_GP builtInGroup(int index)
{
    FileTypeGroupHandle_GP group;
    FileTypeManager_GP::getBuiltInGroup(&group, index);
    return group;
}

FileTypeHandle_GP builtInType(int index)
{
    FileTypeHandle_GP type;
    FileTypeManager_GP::getBuiltInType(&type, index);
    return type;
}

// The filter text as (label, pattern) pairs; checks its NUL structure.
std::vector<std::pair<std::string, std::string>> pairsOf(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Cuts the text at each NUL, so a label L with a pattern P, stored as L, NUL, P, NUL, NUL,
    // becomes the parts L, P and an empty one.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\0')
        {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    // start moves to just behind each NUL found, so it equals the length only if the last
    // character is a NUL.
    EXPECT_EQ(start, text.size()) << "the text ends in NUL";
    // The list ends with one more NUL: an empty part (two for no lines).
    EXPECT_FALSE(parts.empty());
    // A failed EXPECT does not leave the function, so this guard keeps back() from being called on
    // an empty vector.
    if (parts.empty())
        return out;
    EXPECT_TRUE(parts.back().empty());
    parts.pop_back();
    // With the closing part removed, an empty list has one empty part left, which must not be
    // taken for a label.
    if (parts.size() == 1 && parts[0].empty())
        return out;
    // An odd count means a label without its pattern. The loop below stops before such a leftover
    // instead of reading past the end.
    EXPECT_EQ(parts.size() % 2, 0u);
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        out.emplace_back(parts[i], parts[i + 1]);
    return out;
}

class FileDialog : public ::testing::Test
{
protected:
    // Has to run before the helpers below, which look their groups up among the manager's built-in
    // ones.
    void SetUp() override { FileTypeManager_GP::init(); }

    FileTypeGroupHandle_GP audio() { return builtInGroup(FileTypeManager_GP::kAudioGroup); }
    FileTypeGroupHandle_GP allFiles() { return builtInGroup(FileTypeManager_GP::kAllFilesGroup); }
    FileTypeGroupHandle_GP midi() { return builtInGroup(FileTypeManager_GP::kMidiGroup); }

    ScriptedFileDialog scripted;
};

TEST_F(FileDialog, FilterLinesByTheRules)
{
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    const std::string wav = "WAV Files (*.wav)", aif = "AIFF Files (*.aif;*.aiff)";
    struct Case
    {
        const char* what;
        std::vector<FileTypeGroupHandle_GP> groups;
        bool save;
        Pairs lines;
        std::string defaultExtension;
    };
    // Opening gives each group a line with all its patterns, followed by one line per type if the
    // group has several. Saving drops the group lines and keeps the type lines, because a saved
    // file needs one definite type. The default extension is that of the first pattern, so
    // "*.wav;*.aif;*.aiff" gives wav, while a bare * gives none.
    const Case cases[] = {
        {"open audio",
         {audio()},
         false,
         {{"Audio Files (*.wav;*.aif;*.aiff)", "*.wav;*.aif;*.aiff"}, {wav, "*.wav"}, {aif, "*.aif;*.aiff"}},
         "wav"},
        {"open with all files: its line comes last",
         {allFiles(), audio()},
         false,
         {{"Audio Files (*.wav;*.aif;*.aiff)", "*.wav;*.aif;*.aiff"},
          {wav, "*.wav"},
          {aif, "*.aif;*.aiff"},
          {"All Files (*.*)", "*.*"}},
         "wav"},
        {"open all files only: no default extension from its *", {allFiles()}, false, {{"All Files (*.*)", "*.*"}}, ""},
        {"save with all files: singular names and no all-files line",
         {audio(), allFiles()},
         true,
         {{"WAV File (*.wav)", "*.wav"}, {"AIFF File (*.aif;*.aiff)", "*.aif;*.aiff"}},
         "wav"},
        {"open a one-type group: its group line only", {midi()}, false, {{"Midi Sequences (*.mid)", "*.mid"}}, "mid"},
        {"save a one-type group: the type's singular name", {midi()}, true, {{"MIDI File (*.mid)", "*.mid"}}, "mid"},
        {"an empty group gives nothing", {builtInGroup(FileTypeManager_GP::kSampleGroup)}, false, {}, ""},
        {"no groups", {}, false, {}, ""},
    };
    for (const Case& c : cases)
    {
        // A new dialog for each case, because addFileType() adds to the groups already there.
        FileDialog_UIA dialog;
        for (const FileTypeGroupHandle_GP& g : c.groups)
            dialog.addFileType(g);
        dialog.buildFilterLines(c.save);
        EXPECT_EQ(pairsOf(dialog.getFilterText()), c.lines) << c.what;
        EXPECT_EQ(dialog.getFilterLines().size(), c.lines.size()) << c.what;
        EXPECT_EQ(dialog.getDefaultExtension(), c.defaultExtension) << c.what;
    }
    FileDialog_UIA none;
    none.buildFilterLines(false);
    EXPECT_EQ(none.getFilterText(), std::string(2, '\0'));
}

TEST_F(FileDialog, TheLineSelectedAtTheStart)
{
    struct Case
    {
        const char* what;
        std::optional<FileTypeGroupHandle_GP> group;
        int type; // built-in type index, -1 none
        std::uint32_t filterIndex;
    };
    // Lines count from 1, and 0 means that no line is preferred. Audio plus all files gives four
    // lines when opening: 1 the audio group, 2 WAV, 3 AIFF, 4 all files.
    const Case cases[] = {
        {"nothing preferred", std::nullopt, -1, 0},
        {"the audio group", audio(), -1, 1},
        {"the AIFF type", std::nullopt, FileTypeManager_GP::kAiff, 3},
        {"WAV: its type line is a later match than the group line", std::nullopt, FileTypeManager_GP::kWav, 2},
        {"all files", allFiles(), -1, 4},
    };
    for (const Case& c : cases)
    {
        FileDialog_UIA dialog;
        dialog.addFileType(audio());
        dialog.addFileType(allFiles());
        dialog.setPreferredGroup(c.group);
        if (c.type >= 0)
            dialog.setPreferredType(builtInType(c.type));
        // Cancelling is enough, as the request is recorded either way. A confirmed run can set a
        // preferred type of its own, which would hide whether the old one was cleared.
        scripted.confirm = false;
        EXPECT_FALSE(dialog.run(0, nullptr));
        ASSERT_FALSE(scripted.requests.empty());
        EXPECT_EQ(scripted.requests.back().filterIndex, c.filterIndex) << c.what;
        EXPECT_TRUE(dialog.getPreferredType().isNull()) << c.what << ": cleared by the run";
    }
}

TEST_F(FileDialog, ASaveCompletesTheNameOnTheLineItEndedOn)
{
    testsupport::TempDir dir;
    struct Case
    {
        const char* what;
        std::string typed;
        std::uint32_t line; // 1 WAV, 2 AIFF, others no line
        std::string want;
        int wantType; // -1: none set
    };
    const Case cases[] = {
        {"no extension on the WAV line", "take", 1, "take.wav", FileTypeManager_GP::kWav},
        {"only a dot", "take.", 1, "take.wav", FileTypeManager_GP::kWav},
        {"an extension of its own", "take.aiff", 1, "take.aiff", FileTypeManager_GP::kWav},
        {"the AIFF line", "take", 2, "take.aif", FileTypeManager_GP::kAiff},
        {"no such line", "take", 7, "take", -1},
    };
    for (const Case& c : cases)
    {
        FileDialog_UIA dialog;
        dialog.addFileType(audio());
        // Nothing is written into this folder, so no question about overwriting comes up.
        scripted.path = dir.file(c.typed);
        scripted.useFilterIndex = true;
        scripted.filterIndex = c.line;
        scripted.confirm = true;
        ASSERT_TRUE(dialog.run(1, nullptr)) << c.what;
        EXPECT_EQ(dialog.getFileName().getFullPath(), dir.file(c.want)) << c.what;
        if (c.wantType < 0)
        {
            EXPECT_TRUE(dialog.getFileName().getFileType().isNull()) << c.what;
            continue;
        }
        EXPECT_EQ(dialog.getFileName().getFileType(), builtInType(c.wantType)) << c.what;
        EXPECT_EQ(dialog.getPreferredType(), builtInType(c.wantType)) << c.what;
    }
    // The chooser gets the same completion to ask about the right file.
    const FileDialogRequest_UIA& request = scripted.requests.back();
    ASSERT_TRUE(request.completeSaveName);
    EXPECT_EQ(request.completeSaveName("/x/y", 1), "/x/y.wav");
    EXPECT_EQ(request.flags, 0x200806u);
}

TEST_F(FileDialog, SavingOverAFileAlwaysAsksWithNoAsTheDefault)
{
    testsupport::TempDir dir;
    // Creates the file that the completed name will meet. The stream is a temporary, so the
    // content is written and the file closed when the statement ends.
    std::ofstream(dir.file("take.wav")) << "old";
    struct Case
    {
        const char* what;
        int answer;
        std::string confirmedByTheDialog;
        bool saved;
        int questions;
    };
    // Only a confirmation for the completed path take.wav spares the question; one for "take", the
    // name as typed, does not count. The third case would answer no, so its save can succeed only
    // if nobody asked.
    const Case cases[] = {
        {"no", Message_GP::answerNo, "", false, 1},
        {"yes", Message_GP::answerYes, "", true, 1},
        {"the dialog asked for this very file", Message_GP::answerNo, dir.file("take.wav"), true, 0},
        {"the dialog asked for another file", Message_GP::answerNo, dir.file("take"), false, 1},
    };
    for (const Case& c : cases)
    {
        std::vector<Message_GP::Box> boxes;
        // Takes the place of the message box until the end of this pass. boxes is declared before
        // it and so outlives the handler that writes to it.
        Message_GP::ScopedHandler handler([&](const Message_GP::Box& box) {
            boxes.push_back(box);
            return c.answer;
        });
        FileDialog_UIA dialog;
        dialog.addFileType(audio());
        scripted.path = dir.file("take"); // completed to take.wav on the WAV line
        scripted.useFilterIndex = true;
        scripted.filterIndex = 1;
        scripted.overwriteConfirmed = c.confirmedByTheDialog;
        EXPECT_EQ(dialog.run(1, nullptr), c.saved) << c.what;
        // A refused overwrite must leave the dialog without a file name, so that a caller cannot
        // pick up the rejected path.
        EXPECT_EQ(dialog.getFileName().getFullPath().empty(), !c.saved) << c.what;
        // Stops the test on a wrong count, because boxes[0] is read below.
        ASSERT_EQ(static_cast<int>(boxes.size()), c.questions) << c.what;
        if (c.questions)
        {
            EXPECT_EQ(boxes[0].buttons, Message_GP::buttonsYesNo) << c.what;
            EXPECT_EQ(boxes[0].defaultAnswer(), Message_GP::answerNo) << c.what;
            EXPECT_NE(boxes[0].text.find("take.wav already exists"), std::string::npos) << c.what;
        }
    }
    scripted.overwriteConfirmed.clear();
}

TEST_F(FileDialog, OpenDetectsTheTypeAndPathsAreNeverCut)
{
    testsupport::TempDir dir;
    // Three names of 200 characters and two slashes make 602 before the folder and the extension
    // are added, while each single name stays below the common limit of 255.
    const std::string longName = std::string(200, 'n') + "/" + std::string(200, 'm') + "/" + std::string(200, 'o');
    std::filesystem::create_directories(dir.file(std::string(200, 'n') + "/" + std::string(200, 'm')));
    std::ofstream(dir.file(longName + ".AIF")) << "x";
    FileDialog_UIA dialog;
    dialog.addFileType(audio());
    dialog.setTitle("Load Sample");
    dialog.setInitialPath(FileName_GP(dir.file("proposed.wav")));
    scripted.path = dir.file(longName + ".AIF");
    ASSERT_TRUE(dialog.run(0, nullptr));
    EXPECT_EQ(dialog.getFileName().getFullPath(), dir.file(longName + ".AIF"));
    EXPECT_GT(dialog.getFileName().getFullPath().size(), 600u);
    // An opened file gets its type from its extension, unlike a saved one, whose type comes from
    // the filter line.
    EXPECT_EQ(dialog.getFileName().getFileType(), builtInType(FileTypeManager_GP::kAiff)) << "case is ignored";

    const FileDialogRequest_UIA& request = scripted.requests.back();
    EXPECT_EQ(request.mode, FileDialogRequest_UIA::open);
    EXPECT_EQ(request.flags, 0x201804u);
    // The proposed path is passed on twice: in full as the initial file, and its folder part, with
    // the closing slash, as the initial folder.
    EXPECT_EQ(request.initialFile, dir.file("proposed.wav"));
    EXPECT_EQ(request.initialFolder, dir.path() + "/");
    ASSERT_TRUE(request.title.has_value());
    EXPECT_EQ(*request.title, "Load Sample");
    EXPECT_EQ(request.defaultExtension, "wav");
    EXPECT_FALSE(request.confirmOverwrite) << "open dialogs do not ask";

    scripted.confirm = false;
    EXPECT_FALSE(dialog.run(1, nullptr)) << "cancel";
    // The same dialog held a name from the successful open, so this shows that a cancelled run
    // clears the old result.
    EXPECT_TRUE(dialog.getFileName().getFullPath().empty());
}

TEST_F(FileDialog, ChoosingAFolderAndModesThatShowNothing)
{
    struct Case
    {
        std::string initial;
        std::string wantInitial;
    };
    // The chooser gets the start folder without its closing slash. The root is the exception, as
    // removing its only slash would leave nothing, and no folder at all stays empty.
    const Case cases[] = {{"/samples/", "/samples"}, {"/", "/"}, {"", ""}};
    for (const Case& c : cases)
    {
        FileDialog_UIA dialog;
        FileName_GP start;
        // For the empty case the name stays untouched, which stands for no start folder.
        if (!c.initial.empty())
            start.setFolder(c.initial);
        dialog.setInitialPath(start);
        scripted.path = "/data/loops";
        scripted.confirm = true;
        ASSERT_TRUE(dialog.run(2, nullptr));
        EXPECT_EQ(scripted.requests.back().initialFolder, c.wantInitial) << c.initial;
        // The chosen path comes without a closing slash and is stored with one, as a folder name
        // and not as a file called loops.
        EXPECT_EQ(dialog.getFileName().getFolder(), "/data/loops/");
        EXPECT_EQ(dialog.getFileName().getKind(), FileName_GP::kKindDirectory);
        EXPECT_EQ(dialog.getFileName().getFileType(), builtInType(FileTypeManager_GP::kDirectory));
    }
    const std::size_t asked = scripted.requests.size();
    FileDialog_UIA dialog;
    // Modes run from 0 to 2. Values on either side of that range must fail before a chooser opens,
    // which the unchanged number of requests confirms.
    for (std::int32_t mode : {-1, 3, 100})
        EXPECT_FALSE(dialog.run(mode, nullptr)) << mode;
    EXPECT_EQ(scripted.requests.size(), asked) << "nothing was shown";
    scripted.confirm = false;
    EXPECT_FALSE(dialog.run(2, nullptr));
    // A cancelled folder choice leaves a name of no kind, so it cannot be mistaken for a chosen
    // directory.
    EXPECT_EQ(dialog.getFileName().getKind(), FileName_GP::kKindNone);
}

} // namespace
