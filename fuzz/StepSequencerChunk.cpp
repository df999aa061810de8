// The settings chunk of the step sequencer, a modulation source.
#include "Control Rate Modules/StepSequencerModule.h"
#include "FuzzUnits.h"

OSTRUNE_FUZZ_STREAM_READER(fuzz::SourceChunk<StepSequencerModule>)
