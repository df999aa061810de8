/*
 * Supplies an editor's fallback behaviour: size, key, knob and wheel requests are declined unless
 * overridden. The only state that changes is the window pointer, which open stores even though it
 * answers false, and close clears.
 */
#include "AEffEditor.h"

AEffEditor::AEffEditor(AudioEffect* effect)
    : effect(effect), systemWindow(nullptr)
{
}

AEffEditor::~AEffEditor() = default;

bool AEffEditor::getRect(ERect** rect)
{
    if (rect)
        *rect = nullptr;
    return false;
}

bool AEffEditor::open(void* parentWindow)
{
    systemWindow = parentWindow;
    return false;
}

void AEffEditor::close()
{
    systemWindow = nullptr;
}

bool AEffEditor::isOpen() const
{
    return systemWindow != nullptr;
}

void AEffEditor::idle() {}

bool AEffEditor::onKeyDown(VstKeyCode&)
{
    return false;
}

bool AEffEditor::onKeyUp(VstKeyCode&)
{
    return false;
}

bool AEffEditor::setKnobMode(VstInt32)
{
    return false;
}

bool AEffEditor::onWheel(float)
{
    return false;
}
