/*
 * Checks a store of named values kept in a text file per application, written and read through
 * Registry_GP_POSIX. The fixture points the environment at a temporary folder before a store is
 * opened, and confFile() gives the path of the file that tests read, damage or replace behind the
 * store's back. Simple cases use one store; later ones share the file between stores, threads and
 * child processes, where a write must keep the values of the others. Children are started with
 * runChild() and report through their exit code, which waitChild() collects. Registry_GP::init()
 * and exit() manage one store for the whole process.
 */
#include "System/Registry_GP.h"
#include "System/Registry_GP_POSIX.h"

#include "TestSupport.h"
#include "ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// "t<thread>_<value>", the names the threaded test writes.
std::string threadValueName(int thread, int value)
{
    char name[32];
    std::snprintf(name, sizeof name, "t%d_%d", thread, value);
    return name;
}

// Binary mode keeps every byte as it lies in the file. A file that cannot be opened gives an empty
// string, not an error.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the missing folders on the way and replaces any earlier contents.
void writeFile(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Lists direct entries, not those of sub-folders. The set makes the comparison independent of the
// order in which the folder returns them.
std::set<std::string> listFolder(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Every test points the store at its own temporary configuration folder;
// HOME goes there as well, so nothing can reach the real home folder.
class RegistryTest : public ::testing::Test
{
protected:
    // Members are initialised in the order of their declaration, and each needs the ones before
    // it: the paths need tmp, and the environment variables need the paths. Keep that order when
    // adding a field.
    RegistryTest()
        : config(tmp.path() + "/config"), home(tmp.path() + "/home"),
          xdg("XDG_CONFIG_HOME", config.c_str()), homeVar("HOME", home.c_str())
    {
        // The configuration folder is not created here; the first write of a store has to do that.
        fs::create_directories(home);
    }

    std::string confFile(const std::string& app = "Ostrune") const { return config + "/Brimwell/" + app + ".conf"; }

    testsupport::TempDir tmp;
    std::string config;
    std::string home;
    ScopedEnv xdg;
    ScopedEnv homeVar;
};

} // namespace

TEST_F(RegistryTest, ValuesRoundTripThroughTheFile)
{
    // Holds what could break a line-based file: backslashes, an equals sign, a line break followed
    // by what looks like a value, control bytes, and bytes that are not valid UTF-8. All must come
    // back unchanged, so the store may not treat the text as decoded characters.
    const std::string tricky = "C:\\x=1\nevil=dword:00000001\r\t\\=\x01\x7f \xc3\xa9 \xff\xfe \xed\xa0\x80 end";
    {
        Registry_GP_POSIX store;
        store.open("Ostrune");
        ASSERT_TRUE(store.setFloat("pitchbend range", 3.0f));
        // The smallest normal float, negated: it comes back exactly only if no digit is lost on
        // the way.
        ASSERT_TRUE(store.setFloat("tiny", -1.17549435e-38f));
        ASSERT_TRUE(store.setBool("isolate volume", false));
        ASSERT_TRUE(store.setBool("isolate bands", true));
        ASSERT_TRUE(store.setInt("vocoder midi chan", -7));
        ASSERT_TRUE(store.setString("presets dir", tricky));
        ASSERT_TRUE(store.setString("empty", ""));
        ASSERT_TRUE(store.setString("na=me\nwith\\odd", "v"));
    }
    const std::string text = readFile(confFile());
    // A float is stored as its 32 bits: 3.0f has the pattern 0x40400000. That is why getInt() on
    // the same name returns this number further down.
    EXPECT_NE(text.find("pitchbend range=dword:40400000\n"), std::string::npos) << text;
    // The injected line stays inside its string: nothing starts a line with it.
    EXPECT_EQ(text.find("\nevil="), std::string::npos) << text;

    Registry_GP_POSIX store; // a fresh store reads the file
    store.open("Ostrune");
    float f = 0;
    // The defaults passed in this test differ from the stored values, so a default cannot pass for
    // a value that was read.
    EXPECT_TRUE(store.getFloat("pitchbend range", 9.0f, &f));
    EXPECT_EQ(f, 3.0f);
    EXPECT_TRUE(store.getFloat("tiny", 0.0f, &f));
    EXPECT_EQ(f, -1.17549435e-38f);
    std::int32_t bits = 0;
    EXPECT_TRUE(store.getInt("pitchbend range", 0, &bits));
    EXPECT_EQ(bits, 0x40400000);
    bool b = true;
    EXPECT_TRUE(store.getBool("isolate volume", true, &b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(store.getBool("isolate bands", false, &b));
    EXPECT_TRUE(b);
    std::int32_t i = 0;
    EXPECT_TRUE(store.getInt("vocoder midi chan", 16, &i));
    EXPECT_EQ(i, -7);
    // If the line break in the string had been written as it is, this name would exist with the
    // value 1.
    EXPECT_FALSE(store.getInt("evil", 42, &i));
    EXPECT_EQ(i, 42);
    std::string s;
    EXPECT_TRUE(store.getString("presets dir", "", &s));
    EXPECT_EQ(s, tricky);
    // Filled first, so the empty result shows that the call wrote to it.
    s = "x";
    EXPECT_TRUE(store.getString("empty", "default", &s));
    EXPECT_EQ(s, "");
    EXPECT_TRUE(store.getString("na=me\nwith\\odd", "", &s));
    EXPECT_EQ(s, "v");
}

TEST_F(RegistryTest, MissingOrMistypedValuesGiveTheDefault)
{
    Registry_GP_POSIX store;
    store.open("Ostrune");
    ASSERT_TRUE(store.setString("text", "abc")); // short enough to fit 32 bits
    ASSERT_TRUE(store.setInt("number", 5));

    std::int32_t i = 0;
    float f = 0;
    bool b = false;
    std::string s;
    // False means that no usable value was found; the default is still written to the out value.
    EXPECT_FALSE(store.getInt("nothing", 16, &i));
    EXPECT_EQ(i, 16);
    EXPECT_FALSE(store.getInt("text", 17, &i));
    EXPECT_EQ(i, 17);
    EXPECT_FALSE(store.getFloat("text", 2.5f, &f));
    EXPECT_EQ(f, 2.5f);
    EXPECT_FALSE(store.getBool("text", true, &b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(store.getString("number", "dflt", &s));
    EXPECT_EQ(s, "dflt");
    // A null default counts as an empty string.
    EXPECT_FALSE(store.getString("nothing", nullptr, &s));
    EXPECT_EQ(s, "");
}

TEST_F(RegistryTest, StringsLongerThan255CharactersReadAsTheDefault)
{
    Registry_GP_POSIX store;
    store.open("Ostrune");
    // The limit applies to reading: setString() accepts all four lengths, but from 256 characters
    // on getString() returns false and the default.
    const struct {
        std::size_t length;
        bool readable;
    } cases[] = {{0, true}, {255, true}, {256, false}, {300, false}};
    for (const auto& c : cases) {
        const std::string value(c.length, 'q');
        ASSERT_TRUE(store.setString("s", value));
        std::string out = "unchanged";
        EXPECT_EQ(store.getString("s", "dflt", &out), c.readable) << c.length;
        EXPECT_EQ(out, c.readable ? value : std::string("dflt")) << c.length;
    }
    // A stored zero byte ends the text, as a C string read back would.
    ASSERT_TRUE(store.setString("z", std::string("ab\0cd", 5)));
    std::string out;
    EXPECT_TRUE(store.getString("z", "", &out));
    EXPECT_EQ(out, "ab");
}

TEST_F(RegistryTest, GetBoolWritesOnlyTheCallersBool)
{
    Registry_GP_POSIX store;
    store.open("Ostrune");
    // Taking over just the lowest byte of this number would give false, so getBool() has to test
    // all 32 bits.
    ASSERT_TRUE(store.setInt("flag", 0x01000200)); // non-zero, low byte zero
    // The bytes behind the flag act as a fence. Writing a 32-bit number through the bool's address
    // would overwrite the first three of them.
    struct {
        bool flag;
        unsigned char after[7];
    } guarded;
    guarded.flag = false;
    std::memset(guarded.after, 0xAA, sizeof guarded.after);
    EXPECT_TRUE(store.getBool("flag", false, &guarded.flag));
    EXPECT_TRUE(guarded.flag);
    for (unsigned char c : guarded.after)
        EXPECT_EQ(c, 0xAA);
}

TEST_F(RegistryTest, DamagedFilesGiveDefaultsAndAreRepairedByTheNextWrite)
{
    // In none of these texts may "v" be readable, as a number or as a string. The cut sample has
    // all eight digits and lacks just the line break, so a last line without one does not count.
    // The garbage sample gives its length because it contains zero bytes.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"binary garbage", std::string("\x00\x01\xff\xfe=\x80\n\x00zz", 10)},
        {"cut in the middle of the value", "v=dword:0000002a"},
        {"short hexadecimal", "v=dword:2a\n"},
        {"long hexadecimal", "v=dword:0000000002a\n"},
        {"not hexadecimal", "v=dword:0000002g\n"},
        {"unknown type", "v=qword:000000000000002a\n"},
        {"no type", "v=0000002a\n"},
        {"no equals sign", "v dword:0000002a\n"},
        {"escape of nothing", "v\\=dword:0000002a\n"},
        {"unknown escape", "v=sz:a\\qb\n"},
        {"short byte escape", "v=sz:a\\x4\n"},
        {"escape at the end", "v=sz:abc\\\n"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(confFile(), c.text);
        Registry_GP_POSIX store;
        store.open("Ostrune");
        std::int32_t i = 0;
        std::string s;
        EXPECT_FALSE(store.getInt("v", 16, &i));
        EXPECT_EQ(i, 16);
        EXPECT_FALSE(store.getString("v", "d", &s));
        EXPECT_EQ(s, "d");
        // The damage must not stop later writes: the same store adds a value and finds it again.
        ASSERT_TRUE(store.setInt("w", 3));
        EXPECT_TRUE(store.getInt("w", 0, &i));
        EXPECT_EQ(i, 3);
    }
}

TEST_F(RegistryTest, ABadLineLosesOnlyItsOwnValue)
{
    // Hexadecimal digits may be upper case: 2A reads as 42. The escape \x21 reads as an
    // exclamation mark. The comment and the blank line do no harm to the values around them.
    writeFile(confFile(), "# comment\ngood=dword:0000002A\nbad=dword:xyz\n\nalso=sz:fine\\x21\n");
    Registry_GP_POSIX store;
    store.open("Ostrune");
    std::int32_t i = 0;
    EXPECT_TRUE(store.getInt("good", 0, &i));
    EXPECT_EQ(i, 42);
    EXPECT_FALSE(store.getInt("bad", 7, &i));
    std::string s;
    EXPECT_TRUE(store.getString("also", "", &s));
    EXPECT_EQ(s, "fine!");
}

TEST_F(RegistryTest, AFileThatIsNoRegularFileGivesDefaultsAndIsNotReplaced)
{
    // mkfifo() does not create missing folders, so the parent must exist first.
    fs::create_directories(config + "/Brimwell");
    const struct {
        const char* what;
        bool fifo;
    } cases[] = {{"folder", false}, {"fifo", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The second round finds the folder of the first in the way; in the first round there is
        // nothing to remove.
        fs::remove_all(confFile());
        if (c.fifo)
            ASSERT_EQ(::mkfifo(confFile().c_str(), 0600), 0);
        else
            fs::create_directories(confFile());
        Registry_GP_POSIX store;
        store.open("Ostrune");
        std::int32_t i = 0;
        EXPECT_FALSE(store.getInt("v", 16, &i)); // must not hang on the fifo
        EXPECT_EQ(i, 16);
        // A write that simply put a new file in this place would succeed and destroy the fifo, so
        // it has to be refused.
        EXPECT_FALSE(store.setInt("v", 1));
        EXPECT_EQ(fs::is_fifo(confFile()), c.fifo);
    }
}

TEST_F(RegistryTest, TheFileLiesWhereTheXdgRulesSay)
{
    {
        Registry_GP_POSIX store;
        store.open("Ostrune");
        ASSERT_TRUE(store.setInt("v", 1));
    }
    EXPECT_TRUE(fs::is_regular_file(confFile()));
    // Only the file and its lock: no temporary file is left behind.
    EXPECT_EQ(listFolder(config + "/Brimwell"), (std::set<std::string>{"Ostrune.conf", "Ostrune.conf.lock"}));
    // Other users of the machine must not be able to read the settings.
    EXPECT_EQ((fs::status(confFile()).permissions() & fs::perms::others_read), fs::perms::none);

    // A relative XDG_CONFIG_HOME is ignored in favour of $HOME/.config.
    ScopedEnv relative("XDG_CONFIG_HOME", "relative/config");
    {
        Registry_GP_POSIX store;
        store.open("Ostrune");
        ASSERT_TRUE(store.setInt("v", 2));
    }
    EXPECT_TRUE(fs::is_regular_file(home + "/.config/Brimwell/Ostrune.conf"));
    // Looked up from the current folder, where a store that used the relative path would have
    // created it.
    EXPECT_FALSE(fs::exists("relative"));

    // An empty one as well.
    ScopedEnv empty("XDG_CONFIG_HOME", "");
    Registry_GP_POSIX store;
    store.open("Ostrune");
    std::int32_t i = 0;
    EXPECT_TRUE(store.getInt("v", 0, &i));
    // The value 2 was written under $HOME/.config, while the file in the first folder holds 1, so
    // this tells which of the two was read.
    EXPECT_EQ(i, 2);
}

TEST_F(RegistryTest, ApplicationNamesThatLeaveTheFolderGiveNoKey)
{
    // Both kinds of slash are refused, not just names that climb out. "a\..\b" would end up as b
    // in the same folder and still gives no key.
    for (const char* name : {"", ".", "..", "../x", "a/b", "a\\..\\b", "a\\"}) {
        SCOPED_TRACE(name);
        Registry_GP_POSIX store;
        store.open(name);
        // Neither the default nor a stored value, so the 16 below shows that the call wrote it.
        std::int32_t i = 5;
        EXPECT_FALSE(store.getInt("v", 16, &i));
        EXPECT_EQ(i, 16); // a store without key answers the default
        EXPECT_FALSE(store.setInt("v", 1));
        EXPECT_FALSE(store.deleteValue("v"));
    }
    EXPECT_FALSE(fs::exists(tmp.path() + "/x"));
    EXPECT_FALSE(fs::exists(config + "/Brimwell/b.conf"));
}

TEST_F(RegistryTest, AClosedStoreFailsAndLeavesTheOutValue)
{
    Registry_GP_POSIX store;
    store.open("Ostrune");
    ASSERT_TRUE(store.setInt("v", 1));
    // A closed store differs from an open one without a key: it leaves the out values alone, where
    // the other fills in the default.
    store.close();
    // The starting values differ from the defaults passed below, so a default written by mistake
    // would be noticed.
    std::int32_t i = 5;
    float f = 5.0f;
    bool b = true;
    std::string s = "kept";
    EXPECT_FALSE(store.getInt("v", 16, &i));
    EXPECT_FALSE(store.getFloat("v", 1.0f, &f));
    EXPECT_FALSE(store.getBool("v", false, &b));
    EXPECT_FALSE(store.getString("v", "x", &s));
    EXPECT_EQ(i, 5);
    EXPECT_EQ(f, 5.0f);
    EXPECT_TRUE(b);
    EXPECT_EQ(s, "kept");
    EXPECT_FALSE(store.setInt("v", 2));
    EXPECT_FALSE(store.deleteValue("v"));
    EXPECT_FALSE(store.deleteKey("v"));
}

TEST_F(RegistryTest, DeleteValue)
{
    Registry_GP_POSIX store;
    store.open("Ostrune");
    ASSERT_TRUE(store.setInt("a", 1));
    ASSERT_TRUE(store.setInt("b", 2));
    EXPECT_TRUE(store.deleteValue("a"));
    // Deleting reports whether there was something to delete, so the second attempt fails like one
    // for an unknown name.
    EXPECT_FALSE(store.deleteValue("a"));
    EXPECT_FALSE(store.deleteValue("never"));
    std::int32_t i = 0;
    EXPECT_FALSE(store.getInt("a", 9, &i));
    EXPECT_TRUE(store.getInt("b", 9, &i));
}

TEST_F(RegistryTest, ValueNamesIgnoreLetterCase)
{
    Registry_GP_POSIX store;
    store.open("Ostrune");
    ASSERT_TRUE(store.setInt("Kra Files", 1));
    // Finds the value under its first spelling and changes the number alone. The file keeps "Kra
    // Files" and gets no second line.
    ASSERT_TRUE(store.setInt("kra files", 2));
    std::int32_t i = 0;
    EXPECT_TRUE(store.getInt("KRA FILES", 0, &i));
    EXPECT_EQ(i, 2);
    const std::string text = readFile(confFile());
    EXPECT_NE(text.find("Kra Files=dword:00000002\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("kra files"), std::string::npos) << text;
}

TEST_F(RegistryTest, DeleteKeyRemovesTheSubKeyWithEverythingBelowIt)
{
    Registry_GP_POSIX store;
    store.open("Ostrune");
    ASSERT_TRUE(store.setInt("kept", 1));
    // Sub-keys lie in a folder named after the application, beside its .conf file. Each key is a
    // .conf file, and its own sub-keys are in a folder of the same name, so Sub has Sub.conf and
    // the folder Sub.
    const std::string keyFolder = config + "/Brimwell/Ostrune";
    writeFile(keyFolder + "/Sub.conf", "a=dword:00000001\n");
    writeFile(keyFolder + "/Sub/Child.conf", "b=dword:00000001\n");
    writeFile(keyFolder + "/Sub/Child/Grand.conf", "c=dword:00000001\n");
    writeFile(keyFolder + "/Other.conf", "d=dword:00000001\n");
    // A link inside the sub-key goes, what it points to stays.
    writeFile(tmp.path() + "/outside/precious", "x");
    // Deleting the tree must remove the link itself; following it would delete the file outside.
    fs::create_directory_symlink(tmp.path() + "/outside", keyFolder + "/Sub/Child/link");

    EXPECT_TRUE(store.deleteKey("Sub"));
    EXPECT_FALSE(fs::exists(keyFolder + "/Sub.conf"));
    EXPECT_FALSE(fs::exists(keyFolder + "/Sub"));
    EXPECT_TRUE(fs::exists(keyFolder + "/Other.conf"));
    EXPECT_TRUE(fs::exists(tmp.path() + "/outside/precious"));
    std::int32_t i = 0;
    EXPECT_TRUE(store.getInt("kept", 0, &i));

    writeFile(keyFolder + "/Other/Deep.conf", "e=dword:00000001\n");
    // A backslash separates the levels, so this names Other/Deep.conf. The parent's own file
    // stays.
    EXPECT_TRUE(store.deleteKey("Other\\Deep"));
    EXPECT_FALSE(fs::exists(keyFolder + "/Other/Deep.conf"));
    EXPECT_TRUE(fs::exists(keyFolder + "/Other.conf"));

    // "Sub" fails because it is already gone. The last name would lead up and back to the
    // application's own key, whose file must survive.
    for (const char* bad : {"Sub", "Missing", "", "..", ".", "a/b", "..\\Ostrune"})
        EXPECT_FALSE(store.deleteKey(bad)) << bad;
    EXPECT_TRUE(fs::exists(confFile()));
}

TEST_F(RegistryTest, InitAndExitManageTheProcessWideStore)
{
    // Holds only if earlier tests that called init() in this process also called exit().
    EXPECT_EQ(Registry_GP::instance, nullptr);
    EXPECT_TRUE(Registry_GP::init("Ostrune", "BwOs"));
    ASSERT_NE(Registry_GP::instance, nullptr);
    EXPECT_TRUE(Registry_GP::instance->setInt("v", 4));
    EXPECT_TRUE(Registry_GP::init("Ostrune", "BwOs")); // replaces the store
    std::int32_t i = 0;
    EXPECT_TRUE(Registry_GP::instance->getInt("v", 0, &i));
    // The new store has read the 4 from the file, so replacing the store loses nothing.
    EXPECT_EQ(i, 4);
    EXPECT_TRUE(Registry_GP::exit());
    EXPECT_EQ(Registry_GP::instance, nullptr);
    // Without a store exit() has nothing to do and still reports success.
    EXPECT_TRUE(Registry_GP::exit());
    // A key that cannot be opened still makes a store that answers defaults.
    EXPECT_TRUE(Registry_GP::init("..", "BwOs"));
    ASSERT_NE(Registry_GP::instance, nullptr);
    EXPECT_FALSE(Registry_GP::instance->getInt("v", 16, &i));
    EXPECT_EQ(i, 16);
    // The instance outlives the test, so it is removed for the tests that follow.
    Registry_GP::exit();
}

TEST_F(RegistryTest, AWriteKeepsWhatAnotherStoreWroteMeanwhile)
{
    Registry_GP_POSIX first;
    Registry_GP_POSIX second;
    first.open("Ostrune");
    second.open("Ostrune");
    ASSERT_TRUE(first.setInt("a", 1));
    ASSERT_TRUE(second.setInt("b", 2));
    // If first wrote back just what it knew from its own writes, "b" would be lost here. A write
    // has to start from the current file.
    ASSERT_TRUE(first.setInt("c", 3));
    std::int32_t i = 0;
    EXPECT_TRUE(first.getInt("b", 0, &i)); // seen at once by the other store
    EXPECT_EQ(i, 2);
    EXPECT_TRUE(second.getInt("c", 0, &i));
    EXPECT_TRUE(second.getInt("a", 0, &i));
    ASSERT_TRUE(second.deleteValue("a"));
    // The same in the other direction: first had written "a" itself, and this write must not bring
    // it back.
    ASSERT_TRUE(first.setInt("d", 4));
    EXPECT_FALSE(first.getInt("a", 0, &i)); // the deletion is kept too
}

namespace {

// Runs the function in a child process; the child's exit code is the
// function's result (0 = success).
pid_t runChild(const std::function<int()>& body)
{
    // In the child the call does not return: _exit() ends it at once, without destructors or exit
    // handlers, so the child does not tear down the fixture that the parent still uses. The parent
    // gets the process number, or -1 if fork() failed.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    return pid;
}

// Returns -1 when waiting fails or the child was ended by a signal. That cannot be mistaken for an
// exit code, which is 0 to 255.
int waitChild(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST_F(RegistryTest, OneProcessWritesAnotherReads)
{
    {
        Registry_GP_POSIX store;
        store.open("Ostrune");
        ASSERT_TRUE(store.setString("kra files", "/presets/a=b\nc"));
        ASSERT_TRUE(store.setFloat("pitchbend range", 12.5f));
    }
    // Test assertions made in the child would not reach the parent's results, so the child returns
    // a number for the step that failed, the last one if there were several. It finds the same
    // folder because it inherits the environment.
    const pid_t child = runChild([] {
        Registry_GP::init("Ostrune", "BwOs");
        std::string s;
        float f = 0;
        int result = 0;
        if (!Registry_GP::instance->getString("kra files", "", &s) || s != "/presets/a=b\nc")
            result = 1;
        if (!Registry_GP::instance->getFloat("pitchbend range", 0, &f) || f != 12.5f)
            result = 2;
        if (!Registry_GP::instance->setInt("from child", 77))
            result = 3;
        Registry_GP::exit();
        return result;
    });
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitChild(child), 0);
    Registry_GP_POSIX store;
    store.open("Ostrune");
    std::int32_t i = 0;
    EXPECT_TRUE(store.getInt("from child", 0, &i));
    EXPECT_EQ(i, 77);
}

TEST_F(RegistryTest, TwoWritingProcessesLeaveAFileWithAllTheirValues)
{
    {
        Registry_GP_POSIX store;
        store.open("Ostrune");
        ASSERT_TRUE(store.setInt("before", 1));
    }
    constexpr int kValuesEach = 40;
    // Both children wait on a pipe, so that their writes really overlap.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (const char* prefix : {"a", "b"}) {
        // The child first closes its own copy of the write end; otherwise it would hold the gate
        // shut for itself and the other child.
        children.push_back(runChild([&, prefix] {
            ::close(gate[1]);
            char c;
            // A negative result means an interrupted or failed read and is tried again; the 0 at
            // the end of the pipe ends the loop.
            while (::read(gate[0], &c, 1) < 0) {
            }
            Registry_GP_POSIX store;
            store.open("Ostrune");
            for (int k = 0; k < kValuesEach; ++k)
                if (!store.setInt((std::string(prefix) + std::to_string(k)).c_str(), k))
                    return 1;
            return 0;
        }));
    }
    ::close(gate[0]);
    ::close(gate[1]); // opens the gate for both
    for (pid_t child : children)
        EXPECT_EQ(waitChild(child), 0);

    Registry_GP_POSIX store;
    store.open("Ostrune");
    std::int32_t i = 0;
    // The value from before the children started must have survived 80 writes.
    EXPECT_TRUE(store.getInt("before", 0, &i));
    for (const char* prefix : {"a", "b"})
        for (int k = 0; k < kValuesEach; ++k) {
            const std::string name = std::string(prefix) + std::to_string(k);
            EXPECT_TRUE(store.getInt(name.c_str(), -1, &i)) << name;
            EXPECT_EQ(i, k) << name;
        }
    // Every line of the file is a comment or a value.
    std::istringstream lines(readFile(confFile()));
    // An empty line has a zero character at line[0] and so counts as a value. The total of 2 * 40
    // + 1 = 81 therefore rules out blank lines and duplicates as well as losses.
    int values = 0;
    for (std::string line; std::getline(lines, line);)
        if (line[0] != '#')
            ++values;
    EXPECT_EQ(values, 2 * kValuesEach + 1);
}

TEST_F(RegistryTest, ThreadsSharingOneStoreKeepAllValues)
{
    Registry_GP_POSIX store;
    store.open("Ostrune");
    constexpr int kValuesEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&store, t] {
            for (int k = 0; k < kValuesEach; ++k) {
                // The names of the two threads do not overlap, so each value has one writer. The
                // results are not checked here but after both threads have ended.
                store.setInt(threadValueName(t, k).c_str(), k);
                std::int32_t ignored;
                // Mixes reads in between the writes. The result does not matter, since thread 1
                // may ask before thread 0 has written this value.
                store.getInt("t0_0", 0, &ignored);
            }
        });
    for (auto& thread : threads)
        thread.join();
    std::int32_t i = 0;
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < kValuesEach; ++k)
            EXPECT_TRUE(store.getInt(threadValueName(t, k).c_str(), -1, &i));
}

TEST_F(RegistryTest, AReaderNeverSeesAHalfWrittenFile)
{
    // Different letters and different lengths, so a mixture of old and new text matches neither.
    // Both stay within the 255 characters that getString() can read.
    const std::string first(200, 'a');
    const std::string second(250, 'b');
    {
        Registry_GP_POSIX store;
        store.open("Ostrune");
        ASSERT_TRUE(store.setString("v", first));
    }
    const pid_t child = runChild([&] {
        Registry_GP_POSIX store;
        store.open("Ostrune");
        // Even rounds write second and odd ones first. Writing "n" as well changes the file once
        // more while "v" must stay whole.
        for (int k = 0; k < 200; ++k)
            if (!store.setString("v", k % 2 ? first : second) || !store.setInt("n", k))
                return 1;
        return 0;
    });
    ASSERT_GT(child, 0);
    Registry_GP_POSIX store;
    store.open("Ostrune");
    // Reads for as long as the child writes.
    int status = 0;
    pid_t done = 0;
    while (done == 0) {
        // Returns 0 while the child is running. The reads below run once more after it has ended,
        // so the final file is checked too.
        done = ::waitpid(child, &status, WNOHANG);
        std::string s;
        ASSERT_TRUE(store.getString("v", "", &s));
        ASSERT_TRUE(s == first || s == second) << s.size();
    }
    // A failed waitpid() also ends the loop, with -1.
    ASSERT_EQ(done, child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
