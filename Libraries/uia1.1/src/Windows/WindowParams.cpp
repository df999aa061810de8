/*
 * Copies window creation parameters so that each record owns and frees its own title buffer.
 */
#include "Windows/WindowParams.h"

#include <cstring>

// The default member initialisers run first, so the assignment starts from a null title with
// capacity 0.
WindowParams::WindowParams(const WindowParams& other)
{
    *this = other;
}

WindowParams& WindowParams::operator=(const WindowParams& other)
{
    if (this == &other)
        return *this;
    const bool hadTitle = (other.flags & titleGiven) != 0;
    flags = other.flags;
    dialogStyle = other.dialogStyle;
    left = other.left;
    top = other.top;
    right = other.right;
    bottom = other.bottom;
    colour = other.colour;
    parent = other.parent;
    templateId = other.templateId;
    if (other.title)
        setTitle(other.title);
    else if (title)
        title[0] = 0;
    // setTitle sets the flag; the copy keeps the source's own.
    if (!hadTitle)
        flags &= ~static_cast<std::uint32_t>(titleGiven);
    return *this;
}

WindowParams::~WindowParams()
{
    delete[] title;
}

void WindowParams::setTitle(const char* text)
{
    if (!text)
        text = "";
    const std::size_t length = std::strlen(text);
    // The buffer only grows: "abc" allocates 4 bytes, and a later "ab" reuses them.
    if (!title || titleCapacity < length + 1)
    {
        // Allocating before freeing keeps the old title and capacity intact if new throws.
        char* grown = new char[length + 1];
        delete[] title;
        title = grown;
        titleCapacity = static_cast<std::uint32_t>(length + 1);
    }
    std::memcpy(title, text, length + 1);
    flags |= titleGiven;
}
