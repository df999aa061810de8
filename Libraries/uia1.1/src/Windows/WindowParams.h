#pragma once

#include <cstdint>

class WindowBase_UIA;

// The description of a window or dialog to create, passed by const
// reference to every creation. The title is an owned copy.
struct WindowParams
{
    enum Flag : std::uint32_t {
        sizeGiven = 1,         // right - left and bottom - top are the size
        positionGiven = 2,     // (left, top) is the position
        clientSize = 4,        // the size is that of the client area
        clientOrigin = 8,      // the position is that of the client area
        titleGiven = 16,
        colourGiven = 32,      // background colour
        parentGiven = 64,
        templateResource = 128 // a dialog template from a resource
    };

    WindowParams() = default;
    WindowParams(const WindowParams& other);
    WindowParams& operator=(const WindowParams& other);
    ~WindowParams();

    // Copies text into the record's own buffer (grown to the text's length +
    // 1 when too small) and sets titleGiven. Null counts as empty.
    void setTitle(const char* text);
    // The title, or the empty string without one.
    const char* getTitle() const { return title ? title : ""; }

    std::uint32_t flags = 0;
    std::uint32_t dialogStyle = 0; // dialogs from in-memory templates; windows ignore it
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    char* title = nullptr;
    std::uint32_t titleCapacity = 0;
    std::uint32_t colour = 0; // 0xAARRGGBB, 0 = the system window colour
    WindowBase_UIA* parent = nullptr;
    std::uint32_t templateId = 0;
};
