#include "Editor_VST.h"

#include <algorithm>

Editor_VST::Editor_VST(AudioEffect* effect, ResourceManager_KGL* resources)
    : AEffEditor(effect), resources(resources)
{
}

Editor_VST::~Editor_VST() = default;

void Editor_VST::layOutOnce()
{
    if (laidOut)
        return;
    laidOut = true;
    layoutForms();
}

bool Editor_VST::getRect(ERect** out)
{
    if (!out)
        return false;
    // Hosts size their editor window from this before they open it.
    layOutOnce();
    std::int32_t width = 0;
    std::int32_t height = 0;
    getContentSize(&width, &height);
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<VstInt16>(std::clamp<std::int32_t>(height, 0, INT16_MAX));
    rect.right = static_cast<VstInt16>(std::clamp<std::int32_t>(width, 0, INT16_MAX));
    *out = &rect;
    return true;
}

bool Editor_VST::open(void* /*hostWindow*/)
{
    layOutOnce();
    // No window can be made yet: the host gets no editor window of ours.
    return false;
}

void Editor_VST::close()
{
    systemWindow = nullptr;
}

bool Editor_VST::onKeyDown(VstKeyCode& /*keyCode*/)
{
    return false;
}

bool Editor_VST::onKeyUp(VstKeyCode& /*keyCode*/)
{
    return false;
}

bool Editor_VST::onWheel(float /*distance*/)
{
    return false;
}
