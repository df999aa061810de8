#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Storing a content file under the name the user typed (the header's preset,
// the morph panel's morph), with the instrument's messages: an empty name
// and a name that is not a plain file name are refused with their messages;
// a name in use is overwritten only when the user says Yes (No is the
// default, so a stray Enter keeps the file); a missing folder or a failed
// save asks for the folder.
namespace StoreByName {

// The instrument's store-by-name operation: SibrantApp::storeSaved,
// storeNameExists or storeFailed.
using Store = std::function<std::int32_t(const char* name, bool overwrite)>;

// kind names the file in the messages ("preset", "morph"), folder the folder
// to choose in the options ("presets", "morphs").
void store(const std::string& name, const char* kind, const char* folder, const Store& storeByName);

} // namespace StoreByName
