#include "System/Registry_GP_POSIX.h"

#include "Allocators/TryNew_GP.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// ---------------------------------------------------------------------------
// The file format
//
//   # Software\Brimwell\Ostrune
//   isolate volume=dword:00000001
//   pitchbend range=dword:40400000
//   presets dir=sz:/home/me/Ostrune
//
// A 32-bit value is written as exactly eight hexadecimal digits, so a
// float's bit pattern survives unchanged. Names and strings are escaped:
// backslash, '=', newline, carriage return, tab, other control bytes and
// bytes that are not part of valid UTF-8 become \\, \=, \n, \r, \t and \xHH.
// So a folder name can never end its line or start another value.
// A line that does not parse, and a last line without its newline (a file
// cut short), are ignored: those values read as their defaults.
// ---------------------------------------------------------------------------

namespace {

struct Entry
{
    bool isString = false;
    std::uint32_t dword = 0;
    std::string text;
};

// Value names compare without regard to ASCII case, as the registry's do;
// the spelling of the first write is kept.
struct NoCaseLess
{
    static unsigned char lower(char c)
    {
        unsigned char u = static_cast<unsigned char>(c);
        return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
    }
    bool operator()(const std::string& a, const std::string& b) const
    {
        const std::size_t n = a.size() < b.size() ? a.size() : b.size();
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char ca = lower(a[i]);
            const unsigned char cb = lower(b[i]);
            if (ca != cb)
                return ca < cb;
        }
        return a.size() < b.size();
    }
};

using Values = std::map<std::string, Entry, NoCaseLess>;

const char kDwordTag[] = "dword:";
const char kStringTag[] = "sz:";
const char kHex[] = "0123456789abcdef";

// Length of the valid UTF-8 sequence starting at text[i], or 0.
std::size_t utf8SequenceLength(const std::string& text, std::size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length;
    std::uint32_t codePoint;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        codePoint = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        codePoint = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        codePoint = c & 0x07;
    } else {
        return 0;
    }
    if (text.size() - i < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000))
        return 0;
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        return 0;
    return length;
}

std::string escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\\': out += "\\\\"; ++i; continue;
        case '=': out += "\\="; ++i; continue;
        case '\n': out += "\\n"; ++i; continue;
        case '\r': out += "\\r"; ++i; continue;
        case '\t': out += "\\t"; ++i; continue;
        default: break;
        }
        const std::size_t length = (c < 0x20 || c == 0x7F) ? 0 : utf8SequenceLength(text, i);
        if (length == 0) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Unescapes text[from, to); with stopAtEquals it ends at the first '=' that
// is not escaped and reports where in *end. False on a broken escape.
bool unescape(const std::string& text, std::size_t from, std::size_t to, bool stopAtEquals,
              std::string* out, std::size_t* end)
{
    out->clear();
    std::size_t i = from;
    while (i < to) {
        const char c = text[i];
        if (c == '=' && stopAtEquals) {
            *end = i;
            return true;
        }
        if (c != '\\') {
            *out += c;
            ++i;
            continue;
        }
        if (i + 1 >= to)
            return false;
        const char e = text[i + 1];
        switch (e) {
        case '\\': *out += '\\'; break;
        case '=': *out += '='; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'x': {
            if (i + 3 >= to)
                return false;
            const int hi = hexDigit(text[i + 2]);
            const int lo = hexDigit(text[i + 3]);
            if (hi < 0 || lo < 0)
                return false;
            *out += static_cast<char>((hi << 4) | lo);
            i += 4;
            continue;
        }
        default:
            return false;
        }
        i += 2;
    }
    *end = to;
    return !stopAtEquals; // a name must be followed by its '='
}

bool parseLine(const std::string& text, std::size_t from, std::size_t to, std::string* name, Entry* entry)
{
    std::size_t equals = 0;
    if (!unescape(text, from, to, true, name, &equals))
        return false;
    const std::size_t payload = equals + 1;
    const std::size_t dwordTagLength = sizeof(kDwordTag) - 1;
    const std::size_t stringTagLength = sizeof(kStringTag) - 1;
    if (to - payload >= dwordTagLength && text.compare(payload, dwordTagLength, kDwordTag) == 0) {
        const std::size_t digits = payload + dwordTagLength;
        if (to - digits != 8)
            return false;
        std::uint32_t value = 0;
        for (std::size_t k = digits; k < to; ++k) {
            const int d = hexDigit(text[k]);
            if (d < 0)
                return false;
            value = (value << 4) | static_cast<std::uint32_t>(d);
        }
        entry->isString = false;
        entry->dword = value;
        entry->text.clear();
        return true;
    }
    if (to - payload >= stringTagLength && text.compare(payload, stringTagLength, kStringTag) == 0) {
        std::size_t end = 0;
        entry->isString = true;
        entry->dword = 0;
        return unescape(text, payload + stringTagLength, to, false, &entry->text, &end);
    }
    return false;
}

Values parse(const std::string& text)
{
    Values values;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t newline = text.find('\n', start);
        if (newline == std::string::npos)
            break; // cut short: the unfinished line is not trusted
        if (newline > start && text[start] != '#') {
            std::string name;
            Entry entry;
            if (parseLine(text, start, newline, &name, &entry))
                values[name] = std::move(entry);
        }
        start = newline + 1;
    }
    return values;
}

std::string format(const std::string& keyPath, const Values& values)
{
    // The header is a comment: no control byte may end it early.
    std::string out = "# ";
    for (const char c : keyPath)
        out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    out += '\n';
    for (const auto& [name, entry] : values) {
        out += escape(name);
        out += '=';
        if (entry.isString) {
            out += kStringTag;
            out += escape(entry.text);
        } else {
            out += kDwordTag;
            for (int shift = 28; shift >= 0; shift -= 4)
                out += kHex[(entry.dword >> shift) & 0x0F];
        }
        out += '\n';
    }
    return out;
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

class Fd
{
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now and tells whether the close succeeded.
    bool closeChecked()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

enum class ReadResult { Ok, Missing, Unreadable };

ReadResult readWhole(const std::string& path, std::string* out)
{
    out->clear();
    // Non-blocking, so that a FIFO put in the file's place cannot hang us.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    struct stat info;
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return ReadResult::Unreadable;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n > 0) {
            out->append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            return ReadResult::Ok;
        } else if (errno != EINTR) {
            return ReadResult::Unreadable;
        }
    }
}

bool writeAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return false;
    }
    return true;
}

// Writes the file whole under a temporary name in its folder, then renames
// it over the old one; on any failure the old file stays as it was.
bool replaceFile(const std::string& path, const std::string& data)
{
    std::string temporary = path + ".XXXXXX";
    Fd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    const bool written = writeAll(fd.get(), data) && ::fsync(fd.get()) == 0;
    const bool closed = fd.closeChecked();
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool makeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    struct stat info;
    return errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every folder from the first '/' after 'from' on, then the path itself.
bool makeFolders(const std::string& path, std::size_t from)
{
    for (std::size_t slash = path.find('/', from); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (slash > 0 && !makeFolder(path.substr(0, slash)))
            return false;
    }
    return makeFolder(path);
}

// Removes a folder with everything in it, never following a link.
bool removeTree(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0)
            return false;
        const bool removed = S_ISDIR(info.st_mode) ? removeTree(path) : ::unlink(path.c_str()) == 0;
        if (!removed)
            return false;
    }
    return ::rmdir(folder.c_str()) == 0;
}

// The configuration folder of the XDG rules: $XDG_CONFIG_HOME when it is an
// absolute path (a relative one is ignored), else $HOME/.config, with the
// password database standing in for an unset or relative HOME.
std::string configHome()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.config";
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return std::string(found->pw_dir) + "/.config";
    return std::string();
}

// A key path below "Software\Brimwell\" as folder segments: each must be a
// plain file name (not empty, not . or .., no '/'), so that the file lies
// inside the preferences folder.
bool splitKeyPath(const std::string& keyPath, std::vector<std::string>* segments)
{
    segments->clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = keyPath.find('\\', start);
        const std::string segment = keyPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (segment.empty() || segment == "." || segment == ".." || segment.find('/') != std::string::npos ||
            segment.find('\0') != std::string::npos)
            return false;
        segments->push_back(segment);
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

std::string joinSegments(const std::vector<std::string>& segments)
{
    std::string out;
    for (const std::string& segment : segments) {
        out += '/';
        out += segment;
    }
    return out;
}

const char kKeyPrefix[] = "Software\\Brimwell\\";

} // namespace

struct Registry_GP_POSIX::KeyHolder
{
    bool hasKey = false;
    std::string keyPath;     // Software\Brimwell\<name>, for the file's header line
    std::string file;        // <config>/Brimwell/<name>.conf
    std::string lockFile;    // the same with ".lock"
    std::string childFolder; // <config>/Brimwell/<name>: the sub-keys' files
    Values values;           // as last read from or written to the file

    // Reads the file into values. A missing file is an empty key; an
    // unreadable one gives no values and answers false.
    bool reload()
    {
        std::string text;
        const ReadResult result = readWhole(file, &text);
        values = result == ReadResult::Ok ? parse(text) : Values();
        return result != ReadResult::Unreadable;
    }
};

Registry_GP* Registry_GP::createStore_(const std::string& applicationName)
{
    Registry_GP_POSIX* store = tryNew_GP<Registry_GP_POSIX>();
    if (store != nullptr)
        store->open(applicationName);
    return store;
}

Registry_GP_POSIX::Registry_GP_POSIX() = default;

Registry_GP_POSIX::~Registry_GP_POSIX()
{
    close();
}

void Registry_GP_POSIX::open(const std::string& applicationName)
{
    std::lock_guard<std::mutex> hold(mutex_);
    key_.reset(tryNew_GP<KeyHolder>());
    open_ = true;
    if (!key_)
        return;

    std::vector<std::string> segments;
    const std::string home = configHome();
    if (home.empty() || !splitKeyPath(applicationName, &segments))
        return;
    const std::string base = home + "/Brimwell";
    key_->keyPath = std::string(kKeyPrefix) + applicationName;
    key_->childFolder = base + joinSegments(segments);
    key_->file = key_->childFolder + ".conf";
    key_->lockFile = key_->file + ".lock";
    // The key is created when missing: its folder, not yet the file.
    const std::size_t folderEnd = key_->file.rfind('/');
    key_->hasKey = makeFolders(key_->file.substr(0, folderEnd), 1);
}

void Registry_GP_POSIX::close()
{
    std::lock_guard<std::mutex> hold(mutex_);
    if (!open_)
        return;
    key_.reset();
    open_ = false;
}

Registry_GP_POSIX::Lookup Registry_GP_POSIX::findDword_(const char* name, std::uint32_t* value)
{
    std::lock_guard<std::mutex> hold(mutex_);
    if (!key_)
        return Lookup::Closed;
    if (!key_->hasKey)
        return Lookup::Missing;
    key_->reload();
    const auto found = key_->values.find(name != nullptr ? name : "");
    if (found == key_->values.end() || found->second.isString)
        return Lookup::Missing;
    *value = found->second.dword;
    return Lookup::Found;
}

Registry_GP_POSIX::Lookup Registry_GP_POSIX::findString_(const char* name, std::string* value)
{
    std::lock_guard<std::mutex> hold(mutex_);
    if (!key_)
        return Lookup::Closed;
    if (!key_->hasKey)
        return Lookup::Missing;
    key_->reload();
    const auto found = key_->values.find(name != nullptr ? name : "");
    if (found == key_->values.end() || !found->second.isString)
        return Lookup::Missing;
    // The stored string with its terminating zero must fit the 256 bytes a
    // reader has room for; a longer one reads as missing.
    const std::string& text = found->second.text;
    if (text.size() > kMaxStringLength)
        return Lookup::Missing;
    // The text ends at its first zero byte, as a C string read back would.
    *value = text.substr(0, text.find('\0'));
    return Lookup::Found;
}

bool Registry_GP_POSIX::getInt(const char* name, std::int32_t defaultValue, std::int32_t* out)
{
    if (out == nullptr)
        return false;
    std::uint32_t value = 0;
    switch (findDword_(name, &value)) {
    case Lookup::Closed:
        return false;
    case Lookup::Missing:
        *out = defaultValue;
        return false;
    case Lookup::Found:
        break;
    }
    *out = static_cast<std::int32_t>(value);
    return true;
}

bool Registry_GP_POSIX::getFloat(const char* name, float defaultValue, float* out)
{
    if (out == nullptr)
        return false;
    std::uint32_t value = 0;
    switch (findDword_(name, &value)) {
    case Lookup::Closed:
        return false;
    case Lookup::Missing:
        *out = defaultValue;
        return false;
    case Lookup::Found:
        break;
    }
    std::memcpy(out, &value, sizeof *out);
    return true;
}

bool Registry_GP_POSIX::getBool(const char* name, bool defaultValue, bool* out)
{
    if (out == nullptr)
        return false;
    // The stored flag is 32 bits wide; it is read whole and only its being
    // non-zero reaches the caller's bool.
    std::uint32_t value = 0;
    switch (findDword_(name, &value)) {
    case Lookup::Closed:
        return false;
    case Lookup::Missing:
        *out = defaultValue;
        return false;
    case Lookup::Found:
        break;
    }
    *out = value != 0;
    return true;
}

bool Registry_GP_POSIX::getString(const char* name, const char* defaultValue, std::string* out)
{
    if (out == nullptr)
        return false;
    std::string value;
    switch (findString_(name, &value)) {
    case Lookup::Closed:
        return false;
    case Lookup::Missing:
        *out = defaultValue != nullptr ? defaultValue : "";
        return false;
    case Lookup::Found:
        break;
    }
    *out = std::move(value);
    return true;
}

namespace {

// Holds an exclusive lock on the key's lock file while a write merges, so
// that two processes writing at once both keep their values.
class FileLock
{
public:
    explicit FileLock(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fd_.get() < 0)
            return;
        int result;
        do {
            result = ::flock(fd_.get(), LOCK_EX);
        } while (result != 0 && errno == EINTR);
        locked_ = result == 0;
    }
    // The lock goes with the descriptor's close.
    bool locked() const { return locked_; }

private:
    Fd fd_;
    bool locked_ = false;
};

} // namespace

bool Registry_GP_POSIX::store_(const char* name, const std::string* text, std::uint32_t dword)
{
    std::lock_guard<std::mutex> hold(mutex_);
    if (!key_ || !key_->hasKey)
        return false;
    FileLock lock(key_->lockFile);
    if (!lock.locked())
        return false;
    // A file that exists but cannot be read is not overwritten: its values
    // would be lost.
    if (!key_->reload())
        return false;
    Values merged = key_->values;
    Entry& entry = merged[name != nullptr ? name : ""];
    entry.isString = text != nullptr;
    entry.dword = text != nullptr ? 0 : dword;
    entry.text = text != nullptr ? *text : std::string();
    if (!replaceFile(key_->file, format(key_->keyPath, merged)))
        return false;
    key_->values = std::move(merged);
    return true;
}

bool Registry_GP_POSIX::setInt(const char* name, std::int32_t value)
{
    return store_(name, nullptr, static_cast<std::uint32_t>(value));
}

bool Registry_GP_POSIX::setFloat(const char* name, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return store_(name, nullptr, bits);
}

bool Registry_GP_POSIX::setBool(const char* name, bool value)
{
    return store_(name, nullptr, value ? 1u : 0u);
}

bool Registry_GP_POSIX::setString(const char* name, const std::string& value)
{
    return store_(name, &value, 0);
}

bool Registry_GP_POSIX::deleteValue(const char* name)
{
    std::lock_guard<std::mutex> hold(mutex_);
    if (!key_ || !key_->hasKey)
        return false;
    FileLock lock(key_->lockFile);
    if (!lock.locked() || !key_->reload())
        return false;
    Values merged = key_->values;
    if (merged.erase(name != nullptr ? name : "") == 0)
        return false;
    if (!replaceFile(key_->file, format(key_->keyPath, merged)))
        return false;
    key_->values = std::move(merged);
    return true;
}

bool Registry_GP_POSIX::deleteKey(const char* name)
{
    std::lock_guard<std::mutex> hold(mutex_);
    if (!key_ || !key_->hasKey || name == nullptr)
        return false;
    std::vector<std::string> segments;
    if (!splitKeyPath(name, &segments))
        return false;
    // The sub-key is its file and the folder of its own sub-keys; it exists
    // when either does.
    const std::string folder = key_->childFolder + joinSegments(segments);
    const std::string file = folder + ".conf";
    struct stat info;
    const bool hasFolder = ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    const bool hasFile = ::lstat(file.c_str(), &info) == 0;
    if (!hasFolder && !hasFile)
        return false;
    if (hasFolder && !removeTree(folder))
        return false;
    if (hasFile && ::unlink(file.c_str()) != 0)
        return false;
    ::unlink((file + ".lock").c_str());
    return true;
}
