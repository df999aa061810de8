// The live input unit's chunk "SibrantLiveInput V1.3" with its modulation amounts.
#include "FuzzUnits.h"
#include "Synth/SibrantLiveInput.h"

OSTRUNE_FUZZ_STREAM_READER(fuzz::UnitChunk<SibrantLiveInput, Synthesizer::liveInputChunk>)
