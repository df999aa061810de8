// Host parameter values with notes: what a host's automation lanes,
// controller scripts and MIDI tracks send while the instrument plays, in
// any order. Values may be anything a float holds (NaN, infinities, far
// outside 0..1), indices anything a host may send.
//
// Input: a sequence of operations, each a kind byte and its operands:
//   0 setParameter(index, float of the next four bytes)
//   1 setParameter(index, one of the values hosts are known to send wrong)
//   2 a MIDI event (status, two data bytes, frame in the next block)
//   3 a process call of 1..128 frames
// (index: one byte, 0..255, of which 139 and above name no parameter).
// Checks: every block renders finite samples, a parameter set answers
// getParameter within 0..1 at once, and after the sequence every one of the
// 139 does; then as after a host chunk (FuzzInstrument.h).
#include <cmath>
#include <cstring>
#include <limits>

#include "FuzzInstrument.h"

namespace {

using fuzz::Bytes;

enum Op : std::uint8_t { setRaw, setSpecial, midiEvent, processBlock, opCount };

const float specials[] = {
    std::numeric_limits<float>::quiet_NaN(),
    -std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    -0.25f,
    1.75f,
    1e30f,
    -1e30f,
    std::numeric_limits<float>::max(),
    std::numeric_limits<float>::denorm_min(),
    -0.0f,
    0.0f,
    1.0f,
    0.5f,
};

fuzz::Instrument& instrument()
{
    static fuzz::Instrument one;
    return one;
}

bool inRange(float v)
{
    return v >= 0.0f && v <= 1.0f; // false for NaN too
}

// A sequence of operations laid out as the input reads them.
struct Sequence
{
    Bytes b;
    Sequence& set(std::uint8_t index, float value)
    {
        std::uint8_t raw[4];
        std::memcpy(raw, &value, sizeof raw);
        b.insert(b.end(), {setRaw, index, raw[0], raw[1], raw[2], raw[3]});
        return *this;
    }
    Sequence& special(std::uint8_t index, std::uint8_t which)
    {
        b.insert(b.end(), {setSpecial, index, which});
        return *this;
    }
    Sequence& midi(std::uint8_t status, std::uint8_t d1, std::uint8_t d2, std::uint8_t at = 0)
    {
        b.insert(b.end(), {midiEvent, status, d1, d2, at});
        return *this;
    }
    Sequence& process(std::uint8_t frames = 127)
    {
        b.insert(b.end(), {processBlock, frames});
        return *this;
    }
};

struct HostParameters
{
    static void seeds(std::vector<Bytes>& out)
    {
        // A note, ordinary automation, then a block.
        out.push_back(Sequence().midi(0x90, 60, 100).set(0, 0.7f).set(31, 0.2f).process().process().b);
        // Each value of the table into a group value, the compressor, the
        // mixer rows and an out-of-range index, with notes between.
        Sequence wrong;
        wrong.midi(0x90, 48, 110).process();
        const std::uint8_t rows[] = {1, 7, 9, 31, 46, 48, 138, 139, 255};
        for (std::uint8_t w = 0; w < std::size(specials); ++w) {
            wrong.special(rows[w % std::size(rows)], w);
            wrong.process(64);
        }
        wrong.midi(0x80, 48, 0).process();
        out.push_back(wrong.b);
        // A value that is not a number on every row, then back to sane ones.
        Sequence every;
        every.midi(0x90, 55, 90, 5);
        for (int i = 0; i < SibrantVSTPlug::parameterCount; ++i)
            every.special(static_cast<std::uint8_t>(i), 0);
        every.process();
        for (int i = 0; i < SibrantVSTPlug::parameterCount; ++i)
            every.set(static_cast<std::uint8_t>(i), 0.5f);
        every.process().midi(0xB0, 123, 0).process();
        out.push_back(every.b);
    }

    static void test(const std::uint8_t* data, std::size_t size)
    {
        fuzz::Instrument& plug = instrument();
        plug.reset();
        AEffect* e = plug.effect();
        std::size_t at = 0;
        bool cut = false; // an operation without all its operands ends the sequence
        const auto take = [&](std::size_t n) {
            cut = at + n > size;
            at += n;
            return !cut;
        };
        while (!cut && at < size) {
            const std::uint8_t op = data[at++] % opCount;
            const std::uint8_t* p = data + at;
            switch (op) {
            case setRaw:
            case setSpecial: {
                float value = 0.0f;
                if (op == setRaw) {
                    if (!take(5))
                        break;
                    std::memcpy(&value, p + 1, sizeof value);
                } else {
                    if (!take(2))
                        break;
                    value = specials[p[1] % std::size(specials)];
                }
                const VstInt32 index = p[0];
                e->setParameter(e, index, value);
                if (index < SibrantVSTPlug::parameterCount)
                    fuzz::expect(inRange(e->getParameter(e, index)), "a parameter answers a value outside 0..1");
                break;
            }
            case midiEvent:
                if (!take(4))
                    break;
                plug.midi(p[0], p[1] & 0x7F, p[2] & 0x7F, p[3] % fuzz::Instrument::blockFrames);
                break;
            case processBlock:
                if (!take(1))
                    break;
                fuzz::expect(plug.process(1 + p[0] % fuzz::Instrument::blockFrames), "a sample that is not finite");
                break;
            }
        }
        for (VstInt32 i = 0; i < SibrantVSTPlug::parameterCount; ++i)
            fuzz::expect(inRange(e->getParameter(e, i)), "a parameter answers a value outside 0..1");
        plug.expectSound();
    }
};

} // namespace

OSTRUNE_FUZZ_TARGET(HostParameters)
