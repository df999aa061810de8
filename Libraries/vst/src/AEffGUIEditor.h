#pragma once

#include "AEffEditor.h"

class CFrame;

// The editor class of GUI plug-ins: it keeps the editor's rectangle for the
// host and hands the host's idle calls to its frame, where the window
// library pumps its events and timers.
class AEffGUIEditor : public AEffEditor
{
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    // The editor's rectangle (set by the derived editor).
    bool getRect(ERect** rect) override;
    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;

    CFrame* getFrame() const { return frame; }
    // A frame made for this editor attaches itself and detaches when it goes.
    void attachFrame(CFrame* newFrame) { frame = newFrame; }
    void detachFrame(CFrame* oldFrame)
    {
        if (frame == oldFrame)
            frame = nullptr;
    }

protected:
    ERect rect{};
    CFrame* frame = nullptr;
};
