// The settings chunk of the voiced/unvoiced detector, a modulation source.
#include "Control Rate Modules/VoxDetectorModule.h"
#include "FuzzUnits.h"

OSTRUNE_FUZZ_STREAM_READER(fuzz::SourceChunk<VoxDetectorModule>)
