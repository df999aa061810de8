#pragma once

#include "Windows/WindowParams.h"
#include "Windows/Window_UIA.h"

#include <cstdint>

class AEffGUIEditor;
struct VstKeyCode;

// The creation parameters of the editor window: a WindowParams followed by
// the host's editor window and the editor.
struct VSTWindowParams : WindowParams
{
    HWND hostWindow = 0;
    AEffGUIEditor* editor = nullptr;
};

// The editor's window inside the host's editor window: a library window in
// the editor's frame, which lives in the host's window (the X window id the
// host passed to the editor's open). Keys the host reports through the
// editor calls arrive here converted to the library's key codes.
class VSTWindow_UIA : public Window_UIA
{
public:
    VSTWindow_UIA() = default;
    ~VSTWindow_UIA() override;

    // The frame at (left, top) with the given size (each 0 when not given),
    // the window inside it. A window that exists already is closed first
    // (hosts open the editor twice without a close). False when there is no
    // display or the host's window does not exist.
    bool create(const VSTWindowParams& p);

    // 1 when the key was consumed, 0 when not, -1 without a window.
    std::int32_t onHostKeyDown(VstKeyCode& key);
    std::int32_t onHostKeyUp(VstKeyCode& key);
    // The wheel comes as window events instead: false.
    bool onHostWheel(float distance);

    // The library key (with its modifier bits) of a key the host reports;
    // false for a key without one.
    static bool convertHostKey(const VstKeyCode& key, std::uint32_t* out);
    // The character a host key stands for (0 for none).
    static std::uint8_t hostKeyCharacter(const VstKeyCode& key);
};
