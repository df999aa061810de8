#pragma once

#include "HostInfo_VST.h"
#include "InterfaceVST_AB.h"

// The plug-in base of the vst library: the VST host interface with the
// host detected at construction.
class Synth_VST : public InterfaceVST_AB
{
public:
    Synth_VST(audioMasterCallback audioMaster, VstInt32 programs, VstInt32 parameters);
    ~Synth_VST() override;

    const HostInfo_VST& getHostInfo() const { return hostInfo; }

protected:
    HostInfo_VST hostInfo;
};
