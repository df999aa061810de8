// The synthesizer unit's chord memory chunk ("sibrantsynthesizer chord v1.0").
#include "FuzzSynth.h"

OSTRUNE_FUZZ_STREAM_READER(fuzz::SynthChunk<Synthesizer::chordChunk>)
