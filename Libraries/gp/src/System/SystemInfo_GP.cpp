/*
 * Holds the process-wide system values and the mappings that turn raw platform facts into the
 * library's own codes. The mappings depend only on their arguments and touch none of the static
 * fields, so they can be called in any order, before init() as well. init() feeds them and stores
 * what they return. Input that matches no case gets a fallback code, not an error.
 */
#include "System/SystemInfo_GP.h"

#include <cstring>
#include <initializer_list>

int SystemInfo_GP::osClass_ = SystemInfo_GP::osUnknown;
uint32_t SystemInfo_GP::osMajor_ = 0;
uint32_t SystemInfo_GP::osMinor_ = 0;
int SystemInfo_GP::languageIndex_ = SystemInfo_GP::languageOther;
int SystemInfo_GP::processorFamily_ = SystemInfo_GP::familyUnknown;
uint32_t SystemInfo_GP::processorCount_ = 0;
uint32_t SystemInfo_GP::processorRevision_ = 0;
uint32_t SystemInfo_GP::features_ = 0;

bool SystemInfo_GP::exit()
{
    return true;
}

// From major 5 on only the minor number counts: NT 6.1 gives osNT5x, while 10.0 gives osNT5.
int SystemInfo_GP::osClassFor(int platform, uint32_t major, uint32_t minor)
{
    switch (platform) {
    case platformWin32s:
        return osWin32s;
    case platform9x:
        if (major != 4)
            return osWindowsMe;
        if (minor < 10)
            return osWindows95;
        if (minor < 90)
            return osWindows98;
        return osWindowsMe;
    case platformNT:
        if (major < 5)
            return osNT4;
        return minor == 0 ? osNT5 : osNT5x;
    default:
        return osUnknown;
    }
}

int SystemInfo_GP::languageIndexForPrimaryLanguage(int primaryLanguage)
{
    switch (primaryLanguage) {
    case 9:
        return languageEnglish;
    case 12:
        return languageFrench;
    case 7:
        return languageGerman;
    case 17:
        return languageJapanese;
    case 10:
        return languageSpanish;
    default:
        return languageOther;
    }
}

int SystemInfo_GP::languageIndexForLocale(const char* localeName)
{
    if (!localeName || !*localeName)
        return languageEnglish;
    // The language is the part before the territory, codeset or modifier.
    const std::size_t length = std::strcspn(localeName, "_.@");
    struct Entry
    {
        const char* language;
        int index;
    };
    static constexpr Entry entries[] = {
        {"C", languageEnglish},      {"POSIX", languageEnglish}, {"en", languageEnglish},
        {"fr", languageFrench},      {"de", languageGerman},     {"ja", languageJapanese},
        {"es", languageSpanish},
    };
    // The lengths must agree as well as the characters, or "d" would pass for "de". "fr_CA.UTF-8"
    // is cut to length 2 and matches "fr"; "eng" has length 3 and ends as languageOther. Case
    // matters.
    for (const Entry& entry : entries)
        if (std::strlen(entry.language) == length && std::strncmp(localeName, entry.language, length) == 0)
            return entry.index;
    return languageOther;
}

// Returns one of the pointers passed in, not a copy, so the text must stay alive while the result
// is used.
const char* SystemInfo_GP::chooseLocaleName(const char* lcAll, const char* lcMessages, const char* lang)
{
    for (const char* name : {lcAll, lcMessages, lang})
        if (name && *name)
            return name;
    return nullptr;
}

int SystemInfo_GP::processorFamilyForLevel(int level, int processorType)
{
    // Without a level the type must match exactly up to 586; anything above that counts as Pentium
    // Pro.
    if (level == 0) {
        if (processorType == 386)
            return family386;
        if (processorType == 486)
            return family486;
        if (processorType == 586)
            return familyPentium;
        return processorType > 586 ? familyPentiumPro : familyUnknown;
    }
    switch (level) {
    case 3:
        return family386;
    case 4:
        return family486;
    case 5:
        return familyPentium;
    case 6:
        return familyPentiumPro;
    case 15:
        return familyPentium4;
    default:
        // Levels 7 to 14 and 16 upwards land here, so 23 gives familyPentiumPro, not
        // familyPentium4.
        return level > 6 ? familyPentiumPro : familyUnknown;
    }
}

uint32_t SystemInfo_GP::featureBitsFor(bool mmx, bool sseUsable, bool threeDNow, int processorFamily)
{
    uint32_t bits = 0;
    if (mmx)
        bits |= featureMMX;
    if (sseUsable) {
        bits |= featureSSE;
        // SSE2 is taken for granted on the Pentium 4 family.
        if (processorFamily == familyPentium4)
            bits |= featureSSE2;
    }
    if (threeDNow)
        bits |= feature3DNow;
    return bits;
}
