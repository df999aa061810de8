#pragma once

#include "Files/FileTypeGroupHandle_GP.h"
#include "Files/FileTypeHandle_GP.h"
#include "Files/FileTypeRegistration_GP.h"

#include <cstdint>
#include <string>

class Stream_GP;

// The instrument's own content files: whole-instrument presets, synthesizer
// morphs and snapshots, and MIDI maps. Their types and groups are
// registered once per loaded library and removed again at its exit; the
// handles stay null ("Unknown" and its group) until then.
//
// The handles are read-only outside this file: only registerFileTypes and
// releaseFileTypes change them.
extern const FileTypeRegistration_GP& contentTypesRegistration;
extern const bool& contentTypesRegistered;

extern const FileTypeGroupHandle_GP& contentFileGroup;  // presets, morphs, snapshots
extern const FileTypeGroupHandle_GP& presetFileGroup;
extern const FileTypeGroupHandle_GP& morphFileGroup;
extern const FileTypeGroupHandle_GP& snapshotFileGroup;
extern const FileTypeGroupHandle_GP& midiMapFileGroup;

extern const FileTypeHandle_GP& presetFileType;   // "kra"
extern const FileTypeHandle_GP& morphFileType;    // "krm"
extern const FileTypeHandle_GP& snapshotFileType; // "krs"
extern const FileTypeHandle_GP& midiMapFileType;  // "kri"

// Every content file, and every whole-instrument preset inside the host
// chunk, begins with these five raw bytes. They are never byte-swapped: a
// file written on a big-endian machine carries the swapped form, and that is
// how a reader knows to read everything after it big-endian.
inline constexpr std::uint32_t kByteOrderTagLength = 5;
inline constexpr std::uint8_t kNativeByteOrderTag[kByteOrderTagLength] = {0x3A, 0x01, 0x01, 0x00, 0x00};
inline constexpr std::uint8_t kSwappedByteOrderTag[kByteOrderTagLength] = {0x3A, 0x02, 0x02, 0x00, 0x00};

// Needs the foundation library's built-in types and no other registration
// open; otherwise the registry hands out null handles.
void registerFileTypes();
// Removes what registerFileTypes added; harmless when repeated.
void releaseFileTypes();

// Writes the native tag, then switches the stream to little-endian.
void writeByteOrderTag(Stream_GP& stream);
// Reads length raw bytes (consumed whatever they are). The native tag sets
// byte order 1, the swapped tag byte order 2; anything else, including a
// stream that ends early, answers false and leaves the byte order alone.
bool readByteOrderTag(Stream_GP& stream, const std::uint8_t* nativeTag,
                      const std::uint8_t* swappedTag, std::uint32_t length);
// readByteOrderTag with the two content-file tags.
bool checkByteOrderTag(Stream_GP& stream);

// Opens the web address in the desktop's browser: "https://" goes in front
// unless the address is complete. The address reaches the browser as one
// argument, with no shell in between. A browser that cannot be started shows
// "Problems when starting the Internet browser.".
void openUrlInBrowser(const std::string& address, bool complete = false);
