#include "Control Rate Modules/LFOModule.h"

#include <cmath>
#include <cstdio>

#include "Allocators/TryNew_GP.h"
#include "Kolm/NoiseSource.h"
#include "Menus/PopupMenu_KGL.h"

namespace {

constexpr std::memory_order relaxed = std::memory_order_relaxed;

// Values outside 0..1 are clamped; a NaN from a host or a damaged chunk
// becomes 0 so that it never reaches the phase.
float clampUnit(float v)
{
    if (v > 1.0f)
        return 1.0f;
    return v >= 0.0f ? v : 0.0f;
}

const char* onOff(bool on)
{
    return on ? "on" : "off";
}

constexpr const char* waveformNames[] = {"sin", "sqr", "sup", "sdn", "tri", "rnd"};

// The menu shows the waveform, so the parameter's own text is the same for
// every value.
constexpr const char* waveformDisplay = "wave";

// Tempo lock: x = speed * 10 picks the first row whose bound exceeds it; from
// 9 on the last row. The factors (cycles per beat) are kept as the products
// they were tuned as.
struct SyncChoice
{
    float bound;
    double factor;
    const char* text;
};
constexpr SyncChoice syncChoices[LFOModule::syncChoiceCount] = {
    {1.0f, 0.25 * 2, "4/4"}, {2.0f, 0.5 * 2, "2/4"},   {3.0f, 0.75 * 2, "2/4T"}, {4.0f, 2.0, "1/4"},
    {5.0f, 1.5 * 2, "1/4T"}, {6.0f, 2.0 * 2, "1/8"},   {7.0f, 3.0 * 2, "1/8T"},  {8.0f, 4.0 * 2, "1/16"},
    {9.0f, 6.0 * 2, "1/16T"}, {0.0f, 8.0 * 2, "1/32"},
};

} // namespace

LFOModule::LFOModule()
    : noise(tryNew_GP<NoiseSource>(noiseLength))
{
    for (auto& p : params)
        p.store(0.0f, relaxed);
    for (auto& t : table)
        t.store(0.0f, relaxed);
    for (int i = 0; i < parameterCount; ++i)
        setParameter(i, 0.5f);
    // The table starts as a sine whatever the waveform parameter says (0.5
    // selects the rising saw); it follows the parameter from its next setting.
    buildTable(sineWave);
}

LFOModule::~LFOModule() = default;

int LFOModule::numParameters() const
{
    return parameterCount;
}

void LFOModule::noteOn(int /*key*/, int /*velocity*/)
{
    if (retriggerOnNote.load(relaxed))
        restart();
}

void LFOModule::restart()
{
    phase.store(-1.0f, relaxed);
}

void LFOModule::resetPhase()
{
    phase.store(-1.0f, relaxed);
}

void LFOModule::tempoChanged()
{
    setParameter(speedParameter, params[speedParameter].load(relaxed));
}

int LFOModule::getModuleType() const
{
    return 1;
}

bool LFOModule::isBipolar() const
{
    return true;
}

// ---- tempo lock ----

int LFOModule::tempoSyncIndex(float speed)
{
    const float x = clampUnit(speed) * 10.0f;
    for (int i = 0; i < syncChoiceCount - 1; ++i)
        if (x < syncChoices[i].bound)
            return i + 1;
    return syncChoiceCount;
}

float LFOModule::tempoSyncRate(int index, double bpm)
{
    if (index < 1 || index > syncChoiceCount)
        index = syncChoiceCount;
    const double beatsPerSecond = bpm * 0.016666668;
    return static_cast<float>(beatsPerSecond * syncChoices[index - 1].factor);
}

const char* LFOModule::tempoSyncText(int index)
{
    return index >= 1 && index <= syncChoiceCount ? syncChoices[index - 1].text : "";
}

bool LFOModule::restartsOnBars(int index)
{
    return index == 1 || index == 2 || index == 3 || index == 5;
}

void LFOModule::applySpeed(float speed)
{
    if (beatSync.load(relaxed)) {
        const int index = tempoSyncIndex(speed);
        syncIndex.store(index, relaxed);
        rate.store(tempoSyncRate(index, getTempo()), relaxed);
    } else {
        rate.store(freeRate(speed), relaxed);
    }
}

// ---- parameters ----

void LFOModule::setParameter(int index, float value)
{
    if (index < 0 || index >= parameterCount)
        return;
    const float v = clampUnit(value);
    params[index].store(v, relaxed);
    switch (index) {
    case onParameter:
        enabled.store(v > 0.5f, relaxed);
        break;
    case tempoLockParameter:
        beatSync.store(v > 0.5f, relaxed);
        break;
    case speedParameter:
        applySpeed(v);
        break;
    case waveformParameter: {
        const int shape = static_cast<int>(v * 5.0f);
        waveform.store(shape, relaxed);
        buildTable(shape);
        break;
    }
    case restartOnNoteParameter:
        retriggerOnNote.store(v > 0.5f, relaxed);
        break;
    default:
        break;
    }
}

float LFOModule::getParameter(int index) const
{
    return index >= 0 && index < parameterCount ? params[index].load(relaxed) : 0.0f;
}

void LFOModule::getParameterText(int index, char* text)
{
    const int n = textCapacity;
    switch (index) {
    case onParameter:
        std::snprintf(text, n, "%s", onOff(isEnabled()));
        break;
    case tempoLockParameter:
        std::snprintf(text, n, "%s", onOff(isTempoLocked()));
        break;
    case speedParameter:
        if (isTempoLocked())
            std::snprintf(text, n, "%s", tempoSyncText(getSyncIndex()));
        else
            std::snprintf(text, n, "%2.1f Hz", static_cast<double>(freeRate(getParameter(speedParameter))));
        break;
    case waveformParameter:
        std::snprintf(text, n, "%s", waveformDisplay);
        break;
    case restartOnNoteParameter:
        std::snprintf(text, n, "%s", "uh?");
        break;
    default:
        text[0] = 0;
        break;
    }
}

void LFOModule::fillWaveformMenu(PopupMenu_KGL* menu)
{
    if (!menu)
        return;
    menu->removeAllItems();
    for (const char* name : waveformNames)
        menu->addItem(name, nullptr, 0);
}

// ---- wave table ----

float LFOModule::getTableValue(int i) const
{
    return i >= 0 && i < tableSize ? table[i].load(relaxed) : 0.0f;
}

void LFOModule::buildTable(int shape)
{
    for (int i = 0; i < tableSize; ++i) {
        const float x = static_cast<float>(i);
        float v;
        switch (shape) {
        case sineWave:
            v = static_cast<float>(std::sin(i * 0.015625 * 2.0 * 3.14159265358979323846));
            break;
        case squareWave:
            v = i < 32 ? 1.0f : -1.0f;
            break;
        case sawUpWave:
            v = x * 0.031746034f - 1.0f;
            break;
        case sawDownWave:
            v = x * -0.031746034f + 1.0f;
            break;
        case triangleWave:
            if (i <= 16)
                v = x * 0.0625f;
            else if (i <= 48)
                v = x * -0.0625f + 2.0f;
            else
                v = x * 0.0625f - 4.0f;
            break;
        default:
            return; // the random waveform reads no table and leaves it as it is
        }
        table[i].store(v, relaxed);
    }
}

// ---- processing ----

float LFOModule::nextRandomValue()
{
    // nextUnit() gives 0..0.5, so a lies in -1..0; the shift register brings
    // the sign.
    const float unit = noise ? noise->nextUnit() : 0.0f;
    const float a = 2.0f * unit - 1.0f;

    const std::uint32_t s = randomState;
    const std::uint32_t t = (s >> 6) ^ (s >> 13) ^ s;
    randomState = (s >> 1) | ((t & 1u) << 31);
    double c = static_cast<double>(t & 0xFFFFu) * 3.0518e-05 - 1.0;
    if (getRate() * invSampleRate == 0.0f)
        c = 0.0;
    if (c < -1.0)
        c = -1.0;
    else if (c > 1.0)
        c = 1.0;
    return a * static_cast<float>(c);
}

void LFOModule::hostBeat()
{
    // getBeat() is the beat the block started in, so the beat falling here
    // is the one after it.
    if (!restartsOnBars(getSyncIndex()) || (getBeat() + 1) % 4 == 0)
        restart();
}

float LFOModule::stepValue()
{
    float inc = std::fabs(getRate() * controlPeriod);
    if (!(inc <= 1.0f)) // at most half a cycle per value; NaN too
        inc = 1.0f;
    float p = getPhase() + inc;
    bool wrapped = false;
    if (p > 1.0f) {
        p -= 2.0f;
        wrapped = true;
    }
    phase.store(p, relaxed);
    if (getWaveform() == randomWave)
        return wrapped ? nextRandomValue() : getLastValue();
    const float x = (p * 0.5f + 0.5f) * 63.0f;
    int i = 0;
    if (x >= static_cast<float>(tableSize - 1))
        i = tableSize - 1;
    else if (x > 0.0f)
        i = static_cast<int>(x);
    return table[i].load(relaxed);
}

void LFOModule::process(float** signals, int frames)
{
    // The samples after the block's last full value still get their MIDI
    // and beats; they count towards the next block's first value.
    if (values)
        walkCountedBlock(signals, frames);
}

// ---- settings chunk ----

int LFOModule::getChunkSize(int kind) const
{
    return kind == chunkKind ? getParameterChunkSize(chunkHeader) : 0;
}

int LFOModule::getChunk(Stream_GP& stream, int kind)
{
    return kind == chunkKind ? writeParameterChunk(stream, chunkHeader) : 0;
}

int LFOModule::setChunk(Stream_GP& stream, int kind)
{
    return kind == chunkKind ? readParameterChunk(stream, chunkHeader, "LFOModule") : 0;
}
