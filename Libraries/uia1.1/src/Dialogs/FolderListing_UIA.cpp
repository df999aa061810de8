/*
 * Orders, filters and rewrites names and paths purely as text; nothing here asks the file system.
 * Paths go through resolve, which yields a leading slash and no trailing one except for the root,
 * and parentOf and leafOf rely on that form when they cut at the last slash. Sorting and pattern
 * matching share one ASCII-only case fold. No state is kept, so calls can come in any order.
 */
#include "Dialogs/FolderListing_UIA.h"

#include <algorithm>

namespace {

char lower(char c)
{
    // Only A to Z change, whatever the locale, so the bytes of a multi-byte UTF-8 character pass
    // through untouched.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// One pattern against a whole name; '*' is any run of characters, '?' any
// one. Greedy with one back-off point, so it never recurses and stays linear
// in practice.
bool matchOne(const std::string& name, const std::string& pattern)
{
    std::size_t n = 0, p = 0;
    std::size_t starAt = std::string::npos, resumeAt = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n])))
        {
            ++n;
            ++p;
        }
        else if (p < pattern.size() && pattern[p] == '*')
        {
            starAt = p++;
            resumeAt = n;
        }
        else if (starAt != std::string::npos)
        {
            // The last star takes in one more character and the pattern after it is tried again:
            // with "*.txt" on "a.b.txt", the dot at 1 is followed by 'b' instead of 't', and the
            // retries go on until the dot at 3 fits.
            p = starAt + 1;
            n = ++resumeAt;
        }
        else
            return false;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

void FolderListing_UIA::sort(std::vector<Entry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder)
            return a.folder;
        const std::size_t length = std::min(a.name.size(), b.name.size());
        for (std::size_t i = 0; i < length; ++i)
        {
            const char x = lower(a.name[i]);
            const char y = lower(b.name[i]);
            if (x != y)
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        }
        if (a.name.size() != b.name.size())
            return a.name.size() < b.name.size();
        // Names that differ only in case still get a fixed order: "A" comes before "a".
        return a.name < b.name;
    });
}

bool FolderListing_UIA::matches(const std::string& name, const std::string& patterns)
{
    if (patterns.empty())
        return true;
    std::size_t start = 0;
    while (start <= patterns.size())
    {
        const std::size_t end = std::min(patterns.find(';', start), patterns.size());
        const std::string pattern = patterns.substr(start, end - start);
        // The system's "all files": names without a dot match it too.
        if (pattern == "*.*" || pattern == "*" || (!pattern.empty() && matchOne(name, pattern)))
            return true;
        // After the last pattern end is the size, so start passes it and the loop ends. An empty
        // piece, as in "*.a;;*.b", matches nothing.
        start = end + 1;
    }
    return false;
}

std::string FolderListing_UIA::resolve(const std::string& folder, const std::string& path)
{
    const std::string whole = (!path.empty() && path[0] == '/') ? path : asFolder(folder) + path;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= whole.size())
    {
        const std::size_t end = std::min(whole.find('/', start), whole.size());
        const std::string part = whole.substr(start, end - start);
        // At the root there is nothing left to remove: "/a" with "../../b//c" gives "/b/c".
        if (part == "..")
        {
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

std::string FolderListing_UIA::parentOf(const std::string& path)
{
    const std::string clean = resolve("/", path);
    const std::size_t slash = clean.rfind('/');
    // A slash at 0 means a child of the root or the root itself: "/a" gives "/", while "/a/b"
    // gives "/a".
    return slash == 0 || slash == std::string::npos ? "/" : clean.substr(0, slash);
}

std::string FolderListing_UIA::leafOf(const std::string& path)
{
    const std::string clean = resolve("/", path);
    const std::size_t slash = clean.rfind('/');
    return slash == std::string::npos ? clean : clean.substr(slash + 1);
}

std::string FolderListing_UIA::asFolder(const std::string& path)
{
    if (path.empty())
        return "/";
    return path.back() == '/' ? path : path + "/";
}
