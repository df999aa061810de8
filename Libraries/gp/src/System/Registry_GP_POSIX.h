#pragma once

#include "System/Registry_GP.h"

#include <memory>
#include <mutex>
#include <string>

// The preferences store over text files: the key
// "Software\Brimwell\<application name>" is the file
// ${XDG_CONFIG_HOME:-$HOME/.config}/Brimwell/<application name>.conf, one
// value a line. A sub-key "<key>\X" is the file X.conf in the folder named
// after the key (Brimwell/<application name>/X.conf).
//
// Several plug-in instances share one store, and other processes (another
// host, a bridged plug-in) may use the same file at the same time. So every
// getter reads the file afresh, and every write reads it again under a lock
// on "<file>.lock", changes the one value, and renames a fully written
// temporary file over the old one: values written meanwhile elsewhere are
// kept, and a reader never sees half a file.
class Registry_GP_POSIX final : public Registry_GP
{
public:
    Registry_GP_POSIX();
    ~Registry_GP_POSIX() override;

    // Opens the store on the application's key, creating the folder when it
    // is missing. Without a usable configuration folder the store has no key:
    // getters answer their defaults and setters fail.
    void open(const std::string& applicationName);
    // After close every operation fails at once and getters leave *out as
    // it was.
    void close();

    bool getFloat(const char* name, float defaultValue, float* out) override;
    bool getBool(const char* name, bool defaultValue, bool* out) override;
    bool getInt(const char* name, std::int32_t defaultValue, std::int32_t* out) override;
    bool getString(const char* name, const char* defaultValue, std::string* out) override;
    bool setFloat(const char* name, float value) override;
    bool setBool(const char* name, bool value) override;
    bool setInt(const char* name, std::int32_t value) override;
    bool setString(const char* name, const std::string& value) override;
    bool deleteValue(const char* name) override;
    bool deleteKey(const char* name) override;

private:
    struct KeyHolder;
    enum class Lookup { Closed, Missing, Found };

    // Read the file afresh and look the value up; a value of the other
    // type is Missing.
    Lookup findDword_(const char* name, std::uint32_t* value);
    Lookup findString_(const char* name, std::string* value);
    // Writes one value (text null: the 32-bit value) through the merge.
    bool store_(const char* name, const std::string* text, std::uint32_t dword);

    std::mutex mutex_;             // guards everything below
    bool open_ = false;
    std::unique_ptr<KeyHolder> key_; // null while closed
};
