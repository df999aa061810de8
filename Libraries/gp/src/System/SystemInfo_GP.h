#pragma once

#include <cstdint>

// Process-wide system and processor information, filled by init() at library
// start-up.
//
// On this platform the operating system counts as the NT class, with the
// kernel version from uname; the user's language comes from the locale
// variables (LC_ALL, then LC_MESSAGES, then LANG; "C" and "POSIX" are
// English); the processor data comes from CPUID.
class SystemInfo_GP
{
public:
    enum Platform : int
    {
        platformWin32s = 0,
        platform9x = 1,
        platformNT = 2,
    };

    enum OsClass : int
    {
        osUnknown = 0,
        osWin32s = 1,
        osWindows95 = 2,
        osWindows98 = 3,
        osWindowsMe = 4,   // also any 9x version whose major number is not 4
        osNT4 = 5,         // NT with major version below 5
        osNT5 = 6,         // major 5 or more, minor 0
        osNT5x = 7,        // major 5 or more, another minor
    };

    enum Language : int
    {
        languageEnglish = 0,
        languageFrench = 1,
        languageGerman = 2,
        languageJapanese = 3,
        languageSpanish = 4,
        languageOther = 5,
    };

    enum ProcessorFamily : int
    {
        familyUnknown = 0,
        family386 = 1,
        family486 = 2,
        familyPentium = 3,
        familyPentiumPro = 4,
        familyPentium4 = 5,
        familyIA64 = 6,
    };

    enum Feature : uint32_t
    {
        featureMMX = 1,
        featureSSE = 2,
        feature3DNow = 4,
        featureSSE2 = 8,
    };

    // Fills the values; false when the OS version cannot be read or the
    // processor architecture is not one the library knows.
    static bool init();
    // Nothing to release. True.
    static bool exit();

    static int getOsClass() { return osClass_; }
    static uint32_t getOsMajorVersion() { return osMajor_; }
    static uint32_t getOsMinorVersion() { return osMinor_; }
    static int getLanguageIndex() { return languageIndex_; }
    static int getProcessorFamily() { return processorFamily_; }
    static uint32_t getProcessorCount() { return processorCount_; }
    static uint32_t getProcessorRevision() { return processorRevision_; }
    static uint32_t getFeatures() { return features_; }

    // The mappings init() applies.
    static int osClassFor(int platform, uint32_t major, uint32_t minor);
    // From a Windows primary language id (9 English, 12 French, 7 German,
    // 17 Japanese, 10 Spanish).
    static int languageIndexForPrimaryLanguage(int primaryLanguage);
    // From a locale name such as "de_DE.UTF-8", "C" or "POSIX"; null or
    // empty counts as "C".
    static int languageIndexForLocale(const char* localeName);
    // The first of the three that is set and not empty, else null.
    static const char* chooseLocaleName(const char* lcAll, const char* lcMessages, const char* lang);
    // From the processor level (the CPUID family) and, when the level is 0,
    // the processor type (386, 486, 586, ...).
    static int processorFamilyForLevel(int level, int processorType);
    static uint32_t featureBitsFor(bool mmx, bool sseUsable, bool threeDNow, int processorFamily);

private:
    static int osClass_;
    static uint32_t osMajor_;
    static uint32_t osMinor_;
    static int languageIndex_;
    static int processorFamily_;
    static uint32_t processorCount_;
    static uint32_t processorRevision_;
    static uint32_t features_;
};
