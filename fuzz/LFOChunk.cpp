// The settings chunk of the LFO, a modulation source.
#include "Control Rate Modules/LFOModule.h"
#include "FuzzUnits.h"

OSTRUNE_FUZZ_STREAM_READER(fuzz::SourceChunk<LFOModule>)
