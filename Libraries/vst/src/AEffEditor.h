#pragma once

#include "AEffect.h"

class AudioEffect;

// The editor side of a plug-in: the dispatcher of AudioEffect forwards the
// host's editor calls to the object installed with AudioEffect::setEditor.
class AEffEditor
{
public:
    explicit AEffEditor(AudioEffect* effect = nullptr);
    virtual ~AEffEditor();

    // Hands out the editor's size; the rectangle belongs to the editor.
    virtual bool getRect(ERect** rect);
    // parentWindow is the host's window (an X11 Window id on Linux).
    virtual bool open(void* parentWindow);
    virtual void close();
    virtual bool isOpen() const;
    virtual void idle();
    // Answer true when the key was used.
    virtual bool onKeyDown(VstKeyCode& keyCode);
    virtual bool onKeyUp(VstKeyCode& keyCode);
    virtual bool setKnobMode(VstInt32 mode);
    virtual bool onWheel(float distance);

    AudioEffect* getEffect() const { return effect; }
    void* getSystemWindow() const { return systemWindow; }

protected:
    AudioEffect* effect;
    void* systemWindow;  // the parent window while open, else null
};
