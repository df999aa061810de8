/*
 * Walks two texts in step until a character differs or both end, with the case-blind loop also
 * serving the std::string overloads.
 */
#include "Common/CString_GP.h"

#include <cctype>

namespace {

int upper(char c)
{
    // Without the cast a negative char other than EOF would be undefined input for toupper.
    return std::toupper(static_cast<unsigned char>(c));
}

} // namespace

int CString_GP::compareNoCase(const char* a, const char* b)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    for (;; ++a, ++b) {
        const int ca = upper(*a);
        const int cb = upper(*b);
        // A shorter text stops here, its 0 differing from the other's character: "ab" against
        // "abc" gives 0 - 67 = -67.
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

int CString_GP::compare(const char* a, const char* b, bool caseSensitive)
{
    if (!caseSensitive)
        return compareNoCase(a, b);
    if (!a)
        a = "";
    if (!b)
        b = "";
    for (;; ++a, ++b) {
        const unsigned char ca = static_cast<unsigned char>(*a);
        const unsigned char cb = static_cast<unsigned char>(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

int CString_GP::compare(const std::string& a, const char* b)
{
    // A NUL inside the string ends the comparison there.
    return compareNoCase(a.c_str(), b);
}

int CString_GP::compare(const char* a, const std::string& b)
{
    return compareNoCase(a, b.c_str());
}
