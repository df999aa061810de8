// The settings chunk of the envelope follower, a modulation source.
#include "Control Rate Modules/EnvelopeFollowerModule.h"
#include "FuzzUnits.h"

OSTRUNE_FUZZ_STREAM_READER(fuzz::SourceChunk<EnvelopeFollowerModule>)
