// The synthesizer unit's snapshot ("BWKR_SNAPSHOT_DATA-VER-3").
#include "FuzzSynth.h"

OSTRUNE_FUZZ_STREAM_READER(fuzz::SynthChunk<Synthesizer::snapshotChunk>)
