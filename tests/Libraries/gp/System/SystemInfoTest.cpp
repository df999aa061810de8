/*
 * Checks how platform, locale and processor facts are reduced to the small codes that
 * SystemInfo_GP reports. The first tests call the mapping functions directly with table rows,
 * which needs no setup and covers systems other than the one running. The last test runs init()
 * against the real kernel and processor under a controlled environment, then reads the stored
 * results through the getters. ScopedEnv puts the environment back afterwards, so later tests in
 * the same process see it as it was.
 */
#include "System/SystemInfo_GP.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

TEST(SystemInfo, OsClassFromPlatformAndVersion)
{
    struct Case
    {
        int platform;
        uint32_t major, minor;
        int expected;
    };
    // The 9x rows test the edges of the minor version: 9 is still Windows 95, 10 to 89 is Windows
    // 98, and 90 is Me. For NT from 5.0 on, the minor version decides, so 6.0 falls in the same
    // class as 5.0 and 6.1 in that of 5.1. Platform 3 is none of the named ones and gives
    // osUnknown.
    const Case cases[] = {
        {SystemInfo_GP::platformWin32s, 3, 10, SystemInfo_GP::osWin32s},
        {SystemInfo_GP::platform9x, 4, 0, SystemInfo_GP::osWindows95},
        {SystemInfo_GP::platform9x, 4, 9, SystemInfo_GP::osWindows95},
        {SystemInfo_GP::platform9x, 4, 10, SystemInfo_GP::osWindows98},
        {SystemInfo_GP::platform9x, 4, 89, SystemInfo_GP::osWindows98},
        {SystemInfo_GP::platform9x, 4, 90, SystemInfo_GP::osWindowsMe},
        {SystemInfo_GP::platform9x, 5, 0, SystemInfo_GP::osWindowsMe},
        {SystemInfo_GP::platformNT, 4, 0, SystemInfo_GP::osNT4},
        {SystemInfo_GP::platformNT, 5, 0, SystemInfo_GP::osNT5},
        {SystemInfo_GP::platformNT, 5, 1, SystemInfo_GP::osNT5x},
        {SystemInfo_GP::platformNT, 6, 0, SystemInfo_GP::osNT5},
        {SystemInfo_GP::platformNT, 6, 1, SystemInfo_GP::osNT5x},
        {3, 5, 0, SystemInfo_GP::osUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemInfo_GP::osClassFor(c.platform, c.major, c.minor), c.expected)
            << "platform " << c.platform << " version " << c.major << "." << c.minor;
}

TEST(SystemInfo, LanguageFromLocaleNamesAndLanguageIds)
{
    struct Case
    {
        const char* locale;
        int expected;
    };
    // The language is a two-letter code that ends at the end of the name or at a separator such as
    // an underscore. That is why "de" is German while "deu" and "e" are other languages. A null or
    // empty name counts as English, as do the C and POSIX locales.
    const Case cases[] = {
        {"C", SystemInfo_GP::languageEnglish},
        {"POSIX", SystemInfo_GP::languageEnglish},
        {"C.UTF-8", SystemInfo_GP::languageEnglish},
        {"", SystemInfo_GP::languageEnglish},
        {nullptr, SystemInfo_GP::languageEnglish},
        {"en_GB.UTF-8", SystemInfo_GP::languageEnglish},
        {"fr_CA", SystemInfo_GP::languageFrench},
        {"de_DE@euro", SystemInfo_GP::languageGerman},
        {"de", SystemInfo_GP::languageGerman},
        {"ja_JP.eucJP", SystemInfo_GP::languageJapanese},
        {"es_ES.UTF-8", SystemInfo_GP::languageSpanish},
        {"it_IT.UTF-8", SystemInfo_GP::languageOther},
        {"deu", SystemInfo_GP::languageOther},
        {"e", SystemInfo_GP::languageOther},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemInfo_GP::languageIndexForLocale(c.locale), c.expected) << (c.locale ? c.locale : "(null)");

    // Pairs of a primary language id and the expected index. Ids 16 and 0 have no index of their
    // own and share 5.
    const int ids[][2] = {{9, 0}, {12, 1}, {7, 2}, {17, 3}, {10, 4}, {16, 5}, {0, 5}};
    for (const auto& id : ids)
        EXPECT_EQ(SystemInfo_GP::languageIndexForPrimaryLanguage(id[0]), id[1]) << "language id " << id[0];

    // The first argument that is neither null nor empty wins. When none qualifies the result is
    // null, which languageIndexForLocale() maps to English.
    EXPECT_STREQ(SystemInfo_GP::chooseLocaleName("fr_FR", "de_DE", "es_ES"), "fr_FR");
    EXPECT_STREQ(SystemInfo_GP::chooseLocaleName("", "de_DE", "es_ES"), "de_DE");
    EXPECT_STREQ(SystemInfo_GP::chooseLocaleName(nullptr, nullptr, "es_ES"), "es_ES");
    EXPECT_EQ(SystemInfo_GP::chooseLocaleName(nullptr, "", nullptr), nullptr);
}

TEST(SystemInfo, ProcessorFamilyFromLevelAndType)
{
    struct Case
    {
        int level, type, expected;
    };
    // A nonzero level picks the family, and level 0 falls back to the processor type, so type 586
    // gives Pentium. Levels 7 and 23 count as Pentium Pro, while 15 stands apart as Pentium 4.
    const Case cases[] = {
        {1, 0, SystemInfo_GP::familyUnknown},   {2, 0, SystemInfo_GP::familyUnknown},
        {3, 0, SystemInfo_GP::family386},       {4, 0, SystemInfo_GP::family486},
        {5, 0, SystemInfo_GP::familyPentium},   {6, 0, SystemInfo_GP::familyPentiumPro},
        {15, 0, SystemInfo_GP::familyPentium4}, {7, 0, SystemInfo_GP::familyPentiumPro},
        {23, 0, SystemInfo_GP::familyPentiumPro},
        {0, 386, SystemInfo_GP::family386},     {0, 486, SystemInfo_GP::family486},
        {0, 586, SystemInfo_GP::familyPentium}, {0, 686, SystemInfo_GP::familyPentiumPro},
        {0, 0, SystemInfo_GP::familyUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemInfo_GP::processorFamilyForLevel(c.level, c.type), c.expected)
            << "level " << c.level << " type " << c.type;
}

TEST(SystemInfo, FeatureBits)
{
    // The three flags add 1, 2 and 4, and the assumed SSE2 adds 8. The Pentium 4 result of 11
    // below is therefore 1 + 2 + 8, where the Pentium Pro gets 3 from the same flags.
    EXPECT_EQ(SystemInfo_GP::featureBitsFor(false, false, false, SystemInfo_GP::familyPentium4), 0u);
    EXPECT_EQ(SystemInfo_GP::featureBitsFor(true, false, false, SystemInfo_GP::familyPentium4), 1u);
    EXPECT_EQ(SystemInfo_GP::featureBitsFor(true, true, false, SystemInfo_GP::familyPentiumPro), 3u);
    // SSE2 is assumed only for the Pentium 4 family, and only with SSE.
    EXPECT_EQ(SystemInfo_GP::featureBitsFor(true, true, false, SystemInfo_GP::familyPentium4), 11u);
    EXPECT_EQ(SystemInfo_GP::featureBitsFor(false, false, true, SystemInfo_GP::familyPentium4), 4u);
}

namespace {

// Sets or clears one environment variable for a scope.
class ScopedEnv
{
public:
    // A null value removes the variable for the scope. Only the name's pointer is kept, so the
    // name must outlive this object; the callers pass string literals.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // The old value is copied before the change, because setenv() and unsetenv() may
        // invalidate the pointer that getenv() returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        // An empty optional means the variable did not exist, which differs from one set to an
        // empty string, so it is removed and not set to "".
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

TEST(SystemInfo, InitReadsTheKernelVersionTheLocaleAndTheProcessor)
{
    struct Case
    {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        int expected;
    };
    // The name is chosen first, in the order LC_ALL, LC_MESSAGES, LANG, and only then mapped. In
    // the first row it_IT therefore gives languageOther, although the later variables name
    // languages that have an index. Null leaves a variable unset and "" sets it empty; both are
    // passed over.
    const Case cases[] = {
        {"it_IT.UTF-8", "de_DE", "fr_FR", SystemInfo_GP::languageOther},
        {nullptr, "de_DE.UTF-8", "fr_FR", SystemInfo_GP::languageGerman},
        {"", "", "ja_JP.UTF-8", SystemInfo_GP::languageJapanese},
        {nullptr, nullptr, nullptr, SystemInfo_GP::languageEnglish},
        {"POSIX", nullptr, "es_ES", SystemInfo_GP::languageEnglish},
    };
    utsname name{};
    ASSERT_EQ(uname(&name), 0);
    unsigned major = 0, minor = 0;
    // A release such as 6.8.0 gives major 6 and minor 8. One match is enough, and the minor
    // version then stays 0.
    ASSERT_GE(std::sscanf(name.release, "%u.%u", &major, &minor), 1);

    for (const Case& c : cases) {
        // These must be alive when init() reads the environment. They restore it at the end of
        // each pass, and also when the assertion below returns early.
        ScopedEnv a("LC_ALL", c.lcAll), m("LC_MESSAGES", c.lcMessages), l("LANG", c.lang);
        ASSERT_TRUE(SystemInfo_GP::init());
        EXPECT_EQ(SystemInfo_GP::getLanguageIndex(), c.expected);
    }
    // The getters still report what the last init() stored, since exit() has not run yet.
    EXPECT_EQ(SystemInfo_GP::getOsMajorVersion(), major);
    EXPECT_EQ(SystemInfo_GP::getOsMinorVersion(), minor);
    // A 6.0 kernel is expected as osNT5 and a 6.8 kernel as osNT5x, in line with the NT rows of
    // the class table.
    EXPECT_EQ(SystemInfo_GP::getOsClass(), minor == 0 && major >= 5 ? SystemInfo_GP::osNT5 : SystemInfo_GP::osNT5x);
    EXPECT_GE(SystemInfo_GP::getProcessorCount(), 1u);
#if defined(__x86_64__)
    // Every x86-64 processor has MMX and SSE and is of the Pentium Pro family
    // or later.
    EXPECT_GE(SystemInfo_GP::getProcessorFamily(), SystemInfo_GP::familyPentiumPro);
    EXPECT_EQ(SystemInfo_GP::getFeatures() & 3u, 3u);
#endif
    EXPECT_TRUE(SystemInfo_GP::exit());
}
