/*
 * Answers an engine's calls from stored fields: a fixed VstTimeInfo with only the tempo flagged
 * valid, no MIDI events, and a processing switch that returns its previous state.
 */
#include "OfflineHost.h"

OfflineHost::OfflineHost(double sampleRate, double tempo)
{
    timeInfo_.sampleRate = sampleRate;
    timeInfo_.tempo = tempo;
    timeInfo_.flags = VstTimeInfoFlags::tempoValid;
}

bool OfflineHost::getNextMidiEvent(int, int*, int*, int*, int*, int* nextFrame)
{
    *nextFrame = -1;
    return false;
}

bool OfflineHost::setProcessingEnabled(bool enabled)
{
    const bool previous = processing_;
    processing_ = enabled;
    return previous;
}

void OfflineHost::getTimeInfo(VstTimeInfo* info)
{
    *info = timeInfo_;
}
