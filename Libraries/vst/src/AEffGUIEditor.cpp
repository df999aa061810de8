/*
 * Lends the host a pointer to its own rect, valid only while the editor lives; open and close add
 * nothing to the base's window bookkeeping.
 */
#include "AEffGUIEditor.h"

#include "CFrame.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect)
    : AEffEditor(effect)
{
}

AEffGUIEditor::~AEffGUIEditor() = default;

bool AEffGUIEditor::getRect(ERect** out)
{
    if (!out)
        return false;
    *out = &rect;
    return true;
}

bool AEffGUIEditor::open(void* parentWindow)
{
    return AEffEditor::open(parentWindow);
}

void AEffGUIEditor::close()
{
    AEffEditor::close();
}

void AEffGUIEditor::idle()
{
    if (frame)
        frame->idle();
}
