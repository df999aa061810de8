#pragma once

#include <string>

// Comparisons of zero-terminated texts. A null pointer compares like "".
class CString_GP
{
public:
    CString_GP() = delete;

    // Compares the characters after toupper; at the first difference the
    // result is toupper(a) - toupper(b), 0 when both end together.
    static int compareNoCase(const char* a, const char* b);

    // Case-sensitive: -1, 0 or 1 from the first differing byte; otherwise as
    // compareNoCase.
    static int compare(const char* a, const char* b, bool caseSensitive);

    // These two never regard case (the file types compare extensions so).
    static int compare(const std::string& a, const char* b);
    static int compare(const char* a, const std::string& b);
};
