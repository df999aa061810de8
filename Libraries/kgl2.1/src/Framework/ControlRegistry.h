#pragma once

#include <cstddef>
#include <string>
#include <vector>

class Control_KGL;

// Maps the type names written in form resources to factories, so that a form
// creates its controls by name. Process-wide: filled at GUI start-up, in the
// order the program registers its types, and emptied by Exit_KGL. Used on the
// GUI thread only.
class ControlRegistry
{
public:
    using Factory = Control_KGL* (*)();
    using NameFunction = const char* (*)();

    struct Entry
    {
        std::string name;
        Factory factory = nullptr;
    };

    ControlRegistry() = delete;

    // Appends {nameFunction(), factory}. Each control class's registerType
    // goes through here; alias names are added with add.
    static void registerControlType(NameFunction nameFunction, Factory factory);
    // Appends an entry. Duplicates are kept; the first one wins in
    // createControl.
    static void add(const char* name, Factory factory);
    // A new control from the first entry whose name equals name exactly
    // (case matters), with that name as its type name; null when no entry has
    // the name (or its factory gives nothing).
    static Control_KGL* createControl(const char* name);
    // Drops every entry (library shutdown).
    static void clear();

    static std::size_t getEntryCount();
    static const Entry* getEntry(std::size_t index);

private:
    static std::vector<Entry>& entries();
};
