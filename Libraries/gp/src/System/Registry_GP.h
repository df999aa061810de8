#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The preferences store: named, typed values under the current user's key
// "Software\Brimwell\<application name>". One store exists per process,
// from Registry_GP::init to Registry_GP::exit, reached through
// Registry_GP::instance.
//
// Every getter takes the caller's default and an out pointer and answers
// whether the stored value was used. A value that is missing, of another
// type, or in a missing or damaged store gives the default. Floats, bools and
// integers are one kind of stored value (32 bits), so a float written with
// setFloat reads back bit for bit through getInt as well.
class Registry_GP
{
public:
    virtual ~Registry_GP();

    virtual bool getFloat(const char* name, float defaultValue, float* out) = 0;
    virtual bool getBool(const char* name, bool defaultValue, bool* out) = 0;
    virtual bool getInt(const char* name, std::int32_t defaultValue, std::int32_t* out) = 0;
    // Strings of up to 255 characters; a longer stored string reads as the
    // default.
    virtual bool getString(const char* name, const char* defaultValue, std::string* out) = 0;
    virtual bool setFloat(const char* name, float value) = 0;
    virtual bool setBool(const char* name, bool value) = 0;
    virtual bool setInt(const char* name, std::int32_t value) = 0;
    virtual bool setString(const char* name, const std::string& value) = 0;
    virtual bool deleteValue(const char* name) = 0;
    // Removes the sub-key of that name with everything below it.
    virtual bool deleteKey(const char* name) = 0;

    // Makes the process-wide store and opens it on the application's key.
    // The id has no effect. True even when the key cannot be opened: the
    // store then answers every getter with its default.
    static bool init(const std::string& applicationName, const std::string& applicationId);
    // Deletes the store; nothing when there is none. True.
    static bool exit();

    // The process-wide store: null before init and after exit. Written only
    // by init and exit, during library start-up and shutdown.
    static Registry_GP* instance;

    // Strings longer than this are kept by the store but read as the default.
    static constexpr std::size_t kMaxStringLength = 255;

protected:
    Registry_GP() = default;

private:
    // Makes the platform's store, opened on the application's key; null
    // when it cannot be allocated (Registry_GP_POSIX.cpp).
    static Registry_GP* createStore_(const std::string& applicationName);

    Registry_GP(const Registry_GP&) = delete;
    Registry_GP& operator=(const Registry_GP&) = delete;
};
