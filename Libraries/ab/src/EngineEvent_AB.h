#pragma once

#include <cstdint>
#include <cstring>

// The engine-side event of the host interface: one record of 40 bytes,
// ten little-endian 32-bit words.
//
//   0 size (40)          5 kind: 1 MIDI, 4 parameter
//   1 the constant 4     6 frame within the engine block
//   2 MIDI status, data 1, data 2, 0 -- or the parameter value as f32
//   3 0, or the parameter index
//   4 0                  7 note length, 8 note offset
//   9 detune byte, note-off velocity byte, two zero bytes
//
// Word 2 is kept as four bytes; a parameter event's value is copied in and
// out of them, never read through a cast.
struct EngineEvent_AB
{
    static constexpr int32_t kindMidi = 1;
    static constexpr int32_t kindParameter = 4;

    int32_t size = 40;
    int32_t constant = 4;
    uint8_t data[4] = {0, 0, 0, 0};
    int32_t index = 0;
    int32_t reserved = 0;
    int32_t kind = 0;
    int32_t frame = 0;
    int32_t noteLength = 0;
    int32_t noteOffset = 0;
    int8_t detune = 0;
    uint8_t noteOffVelocity = 0;
    uint8_t reserved1 = 0;
    uint8_t reserved2 = 0;

    static EngineEvent_AB midi(uint8_t status, uint8_t data1, uint8_t data2)
    {
        EngineEvent_AB e;
        e.kind = kindMidi;
        e.data[0] = status;
        e.data[1] = data1;
        e.data[2] = data2;
        return e;
    }

    static EngineEvent_AB parameter(int32_t parameterIndex, float value)
    {
        EngineEvent_AB e;
        e.kind = kindParameter;
        e.index = parameterIndex;
        e.setValue(value);
        return e;
    }

    float value() const
    {
        float v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    void setValue(float v) { std::memcpy(data, &v, sizeof v); }
};

static_assert(sizeof(EngineEvent_AB) == 40, "the engine event is a 40-byte record");
