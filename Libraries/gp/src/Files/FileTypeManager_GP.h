#pragma once

#include "Files/FileTypeGroupHandle_GP.h"
#include "Files/FileTypeHandle_GP.h"
#include "Files/FileTypeRegistration_GP.h"

#include <cstdint>
#include <string>

class FileName_GP;
class FileType_GP;
class FileTypeGroup_GP;

// The process-wide registry of file types and type groups. The library
// registers its built-in types when it starts; the program adds its own
// content types in a registration of its own and removes them by it.
//
// Registrations are strictly one at a time and are undone in reverse order:
// only the latest one can be unregistered, and only while none is open.
// There is no lock: types change only during start-up and shutdown, and are
// only read (also from worker threads) in between.
class FileTypeManager_GP
{
public:
    FileTypeManager_GP() = delete;

    // Indices of the built-in types.
    enum BuiltInType : int {
        kUnknown = 0,
        kDirectory,
        kVolume,
        kWav,
        kAiff,
        kSd2,
        kMidi,
        kExecutable,
        kLibrary,
        kGif,
        kBitmap,
        kPicture,
        kBuiltInTypeCount
    };
    // Indices of the built-in groups.
    enum BuiltInGroup : int {
        kAllFilesGroup = 0,
        kAudioGroup,
        kSampleGroup,
        kBitmapGroup,
        kMidiGroup,
        kBuiltInGroupCount
    };

    // Registers the built-in types and groups; later calls return at once.
    static bool init();
    // Removes everything again (after the program removed its own types).
    static void exit();

    static void beginRegistration(FileTypeRegistration_GP* out);
    static void endRegistration(FileTypeRegistration_GP registration);
    static void unregister(FileTypeRegistration_GP registration);
    static bool isRegistering();

    // Null handles unless the manager is initialised and a registration is
    // open. The zero-terminated list of four-character codes is accepted
    // and not kept.
    static void registerType(FileTypeHandle_GP* out, const char* name, const char* pluralName,
                             const char* extension, const std::uint32_t* typeCodes);
    static void registerGroup(FileTypeGroupHandle_GP* out, const char* name,
                              const char* pluralName);
    // Appends without looking for doubles.
    static void addTypeToGroup(FileTypeHandle_GP type, FileTypeGroupHandle_GP group);
    // Appends a further extension (without dot) to a type.
    static void addExtension(FileTypeHandle_GP type, const char* extension);

    // The type, or built-in "Unknown" for null; the group, or built-in
    // group 0 for null. Null before init.
    static FileType_GP* resolveType(FileType_GP* type);
    static FileTypeGroup_GP* resolveGroup(FileTypeGroup_GP* group);

    // Null handles for indices outside the tables or before init.
    static void getBuiltInType(FileTypeHandle_GP* out, int index);
    static void getBuiltInGroup(FileTypeGroupHandle_GP* out, int index);

    // The first extension of the resolved type, without dot ("*" for null).
    static const char* getDefaultExtension(FileTypeHandle_GP type);

    // Case-insensitive over every extension of every type in list order:
    // one match gives that type, none "Unknown", a second match a null
    // handle (the extension is ambiguous).
    static void findTypeByExtension(FileTypeHandle_GP* out, const std::string& extension);

    // For an existing file with an extension: stores the type found for the
    // extension in the name; true when that changed the name's type. An
    // ambiguous extension leaves the name alone and gives false. The second
    // argument has no effect.
    static bool detectType(FileName_GP& name, int unused);
};
