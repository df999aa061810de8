/*
 * Detects the host in the constructor body, once the base that carries the queries exists.
 */
#include "Synth_VST.h"

Synth_VST::Synth_VST(audioMasterCallback audioMaster, VstInt32 programs, VstInt32 parameters)
    : InterfaceVST_AB(audioMaster, programs, parameters)
{
    hostInfo.detect(this);
}

Synth_VST::~Synth_VST() = default;
