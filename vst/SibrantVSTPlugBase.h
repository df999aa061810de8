#pragma once

#include "Synth_VST.h"

class ResourceManager_KGL;

// The instrument's plug-in base: the creation hook that makes the editor
// object, and the one place that deletes it.
class SibrantVSTPlugBase : public Synth_VST
{
public:
    SibrantVSTPlugBase(audioMasterCallback audioMaster, VstInt32 programs, VstInt32 parameters);
    // Deletes an editor object still installed.
    ~SibrantVSTPlugBase() override;

    // Instance set-up, run once after construction; here only the editor
    // object.
    bool init(ResourceManager_KGL* resources) override;
    // Deletes the editor object, then the host-interface part's buffers.
    void releaseClient() override;

protected:
    // Makes and installs the editor object when there is none. A failure
    // sets the process-wide instance-creation-failed flag, so the entry
    // refuses the instance.
    bool createEditor(ResourceManager_KGL* resources);
    void deleteEditor();
};
