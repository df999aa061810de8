// A plug-in whose entry gives the host no effect, as one does that cannot
// create its instance.

#include "AEffect.h"

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback)
{
    return nullptr;
}
