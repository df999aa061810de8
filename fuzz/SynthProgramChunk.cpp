// The synthesizer unit's program data ("BWKR_PROGRAM_DATA-VER-16"): the
// morph bank, the current settings, modulation amounts and the sample name.
#include "FuzzSynth.h"

OSTRUNE_FUZZ_STREAM_READER(fuzz::SynthChunk<Synthesizer::programChunk>)
