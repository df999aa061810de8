#pragma once

#include <cstring>

// One resource compiled into the library: its type tag ("FRM", "PICTURE",
// "PM", "FM", "FNT", ...), its numeric id and its bytes.
struct ResourceEntry_GP
{
    const char* type;
    int id;
    const unsigned char* data;
    unsigned long size;
};

// The table the build generates from the files under resources/.
class ResourceTable_GP
{
public:
    // The resource of this type and id, or null when the library has none.
    static const ResourceEntry_GP* find(const char* type, int id);
};
