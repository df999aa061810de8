/*
 * Copies one record's leading floats over another's as raw bytes, relying on a field layout
 * checked at compile time.
 */
#include "Synth/SynthVoiceSettings.h"

#include <cstddef>
#include <cstring>

static_assert(sizeof(SynthVoiceSettings) == SynthVoiceSettings::fieldCount * sizeof(float),
              "the record is a plain run of floats");
static_assert(offsetof(SynthVoiceSettings, chorusDepth)
                  == SynthVoiceSettings::sharedFieldCount * sizeof(float),
              "chorusDepth is the one field left out of record copies");

void SynthVoiceSettings::copySharedFrom(const SynthVoiceSettings& other)
{
    // memcpy forbids overlapping ranges, so copying a record onto itself is skipped.
    if (&other != this)
        std::memcpy(this, &other, sharedFieldCount * sizeof(float));
}
