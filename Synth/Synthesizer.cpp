#include "Synth/Synthesizer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Allocators/TryNew_GP.h"
#include "Control Rate Modules/StepSequencerModule.h"
#include "Kolm/KolmProduct.h"
#include "Kolm/NoiseSource.h"
#include "Menus/PopupMenu_KGL.h"
#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"
#include "System/Message_GP.h"

float Synthesizer::pitchTable[Synthesizer::pitchTableSize];
float Synthesizer::pitchDiff[Synthesizer::pitchTableSize - 1];

namespace {

// Conversion toward zero that stays defined for NaN (0) and for values
// beyond the int range (clamped).
int truncToInt(double x)
{
    if (!(x == x))
        return 0;
    if (x >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (x <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(x);
}

int roundToInt(float x)
{
    return truncToInt(static_cast<double>(x + 0.5f));
}

constexpr float twoPi = 6.2831855f;
// Single precision 1/60, which is why 120 BPM at 44.1 kHz gives 22049.998
// samples per beat and not 22050.
constexpr float perMinute = 0.016666668f;

constexpr int arpRateCount = 11;
constexpr const char* arpRateTexts[arpRateCount] = {
    "1/2", "3/8", "1/2T", "1/4", "3/16", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32"};
// Step lengths in beats, as single-precision factors.
constexpr float arpRateBeats[arpRateCount] = {
    2.0f, 1.5f, 1.3333334f, 1.0f, 0.75f, 0.6666667f, 0.5f, 0.33333334f, 0.25f, 0.16666667f, 0.125f};

// The display of parameter 5 uses shorter names than the menu.
constexpr const char* arpModeTexts[] = {"Up", "Down", "Up/Dwn", "Rand"};
constexpr const char* arpModeMenuTexts[] = {"Up", "Down", "Up/Down", "Random", "Basso"};

constexpr int arpArticulationCount = 6;
constexpr const char* arpNoteLengthTexts[arpArticulationCount] = {
    "Normal", "Legato", "Short (50%)", "Staccato", "Staccatiss", "Click (2%)"};
// Percent of the step cut off the note.
constexpr int arpCutPercent[arpArticulationCount] = {8, 0, 50, 80, 90, 98};

constexpr int chordStepCount = 6;
constexpr const char* chordStepTexts[chordStepCount] = {
    "1 beat", "2 beats", "1 bar", "2 bars", "4 bars", "8 bars"};
constexpr float chordStepBeats[chordStepCount] = {1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 32.0f};

// The articulation's text is the same whatever its value: the panel shows
// the note length in its own menu.
constexpr const char* arpArticulationDisplay = "Length";

template <std::size_t N>
void fillMenu(PopupMenu_KGL* menu, const char* const (&texts)[N])
{
    if (!menu)
        return;
    menu->removeAllItems();
    for (const char* text : texts)
        menu->addItem(text, nullptr, 0);
}

bool isKey(int key)
{
    return key >= 0 && key < Synthesizer::keyCount;
}

} // namespace

Synthesizer::Synthesizer()
    : noise(tryNew_GP<NoiseSource>(512))
{
    for (int v = 0; v < maxVoices; ++v) {
        voiceNext[v] = (v + 1) % maxVoices;
        voicePrev[v] = (v + maxVoices - 1) % maxVoices;
        voiceKey[v] = -300;
        sustainHeld[v] = false;
        sostenutoHeld[v] = false;
    }
    for (int k = 0; k < keyCount; ++k)
        keyVelocity[k] = 0;
}

Synthesizer::~Synthesizer() = default;

// ---- MidiReceiver operations ----

void Synthesizer::reset()
{
    selectChord(-1);
}

bool Synthesizer::controller(int number, int value)
{
    if (MidiReceiver::controller(number, value))
        return true;
    const int parameter = getParameterForController(number);
    if (parameter >= 0)
        setParameterNotify(parameter, static_cast<float>(value) * MidiReceiver::controllerScale, true);
    return false;
}

void Synthesizer::noteOn(int key, int velocity)
{
    if (getChordMode() == 1)
        applySelectChord(key % 12);
    else
        startKey(key, velocity);
}

void Synthesizer::noteOff(int key, int value)
{
    if (getChordMode() == 1) {
        if (key % 12 == getCurrentChord())
            applySelectChord(chordCount);
    } else {
        stopKey(key, value);
    }
}

void Synthesizer::releaseHeldVoice(int voice)
{
    const int key = voiceKey[voice];
    if (key < 0)
        return; // already free: giving it back twice would corrupt the ring
    voiceOff(voice, -1);
    giveBackVoice(voice);
    voiceKey[voice] = -key - 300;
}

void Synthesizer::sustainOff()
{
    sustainDown = false;
    for (int v = 0; v < voiceCount; ++v) {
        if (!sustainHeld[v])
            continue;
        sustainHeld[v] = false;
        if (!sostenutoHeld[v])
            releaseHeldVoice(v);
    }
}

void Synthesizer::sostenutoOff()
{
    for (int v = 0; v < voiceCount; ++v) {
        if (!sostenutoHeld[v])
            continue;
        sostenutoHeld[v] = false;
        if (!sustainHeld[v])
            releaseHeldVoice(v);
    }
}

void Synthesizer::sustainOn()
{
    sustainDown = true;
}

void Synthesizer::sostenutoOn()
{
    for (int v = 0; v < voiceCount; ++v) {
        if (voiceKey[v] > -300)
            sostenutoHeld[v] = true;
    }
}

// ---- unit interface ----

void Synthesizer::transport(int running)
{
    if (running == 0)
        arpNoteOff();
    else if (running == 1)
        arpRestart();
}

void Synthesizer::process(float** /*inputs*/, float** /*outputs*/, int /*frames*/)
{
}

bool Synthesizer::getParameterDisplay(int index, char* text)
{
    const int n = displayTextCapacity;
    switch (index) {
    case 0:
    case 2:
    case 7:
    case 8:
    case 9:
        std::snprintf(text, n, "%1.2f", static_cast<double>(getParameter(index)));
        return true;
    case 1:
        std::snprintf(text, n, "%1.3f", static_cast<double>(getMasterTune()));
        return true;
    case 3:
        std::snprintf(text, n, "%s", isArpOn() ? "on" : "off");
        return true;
    case 4: {
        const int rate = arpRate.load(std::memory_order_relaxed);
        // Beyond the table there is no text, but the answer stays true.
        std::snprintf(text, n, "%s", rate >= 0 && rate < arpRateCount ? arpRateTexts[rate] : "");
        return true;
    }
    case 5: {
        const int mode = getArpMode();
        if (mode < 0 || mode > 3)
            return false; // "Basso" has no text here
        std::snprintf(text, n, "%s", arpModeTexts[mode]);
        return true;
    }
    case 6:
        std::snprintf(text, n, "%s", arpArticulationDisplay);
        return true;
    default:
        return false;
    }
}

float Synthesizer::getOutputLevel()
{
    return 0.0f;
}

void Synthesizer::modWheel(int /*value*/)
{
}

int Synthesizer::getCurrentProgram()
{
    return 0;
}

void Synthesizer::storeProgram(int /*index*/)
{
}

void Synthesizer::interpolatePrograms(int /*first*/, int /*last*/)
{
}

int Synthesizer::getChunkSize(int /*type*/)
{
    return 0;
}

int Synthesizer::getChunk(Stream_GP& /*stream*/, int /*type*/)
{
    return 0;
}

int Synthesizer::setChunk(Stream_GP& /*stream*/, int /*type*/)
{
    return 0;
}

void Synthesizer::initParameterMap()
{
}

bool Synthesizer::voiceCountChanged()
{
    return true;
}

void Synthesizer::blockSizeChanged()
{
}

void Synthesizer::voiceOn(int /*voice*/, int /*key*/, int /*velocity*/)
{
}

void Synthesizer::voiceOff(int /*voice*/, int /*key*/)
{
}

void Synthesizer::sampleRateChanged()
{
}

void Synthesizer::tempoChanged()
{
}

// ---- set-up and time ----

bool Synthesizer::setup(int blockSize_, float sampleRate_, int voices)
{
    blockSize = blockSize_;
    clearControllerMap();
    initParameterMap();
    // Without the accumulator every later modulation step would have nowhere
    // to go, so a failed allocation fails the set-up like a failed init.
    if (!createAccumulatorRow())
        return false;
    setSampleRate(sampleRate_);
    const bool ok = setVoiceCount(voices);
    resetVoices();
    if (!ok)
        return false;
    ready = true;
    const bool r = init();
    if (!r)
        return r;
    setTempo(120.0);
    return r;
}

void Synthesizer::setSampleRate(float rate)
{
    const bool changed = rate != sampleRate;
    sampleRate = rate;
    invRate = 1.0f / rate;
    twoOverRate = 2.0f / rate;
    fourOverRate = 4.0f / rate;
    omega = twoPi / rate;
    const float tune = getMasterTune();
    omegaNote20 = omega * pitchLookup((tune + 20.0f) * 5.0f + noteIndexOffset);
    omegaNote60 = omega * pitchLookup((tune + 60.0f) * 5.0f + noteIndexOffset);
    controlPeriod = 64.0f / rate;
    sixteenOverRate = 16.0f / rate;
    samplesPerMs = rate / 1000.0f;
    if (changed)
        sampleRateChanged();
    setTempo(getTempo());
}

void Synthesizer::setTempo(double bpm)
{
    tempo.store(bpm, std::memory_order_relaxed);
    samplesPerBeat.store(static_cast<float>(sampleRate / (bpm * perMinute)), std::memory_order_relaxed);
    setKeyboardParameter(4, getParameter(4));
    setKeyboardParameter(9, getParameter(9));
    tempoChanged();
}

void Synthesizer::setBlockSize(int n)
{
    if (n == blockSize || n < 2)
        return;
    blockSize = n;
    blockSizeChanged();
}

bool Synthesizer::setVoiceCount(int n)
{
    if (n < 0)
        return true;
    if (n == 0)
        n = 5;
    else if (n > maxVoices)
        n = maxVoices;
    if (n == voiceCount)
        return true;
    voiceCount = n;
    sustainDown = false;
    return voiceCountChanged();
}

KolmApp* Synthesizer::getEngine() const
{
    return container ? container->getEngine() : nullptr;
}

// ---- common parameters ----

void Synthesizer::setKeyboardParameter(int index, float value)
{
    switch (index) {
    case 0:
        off.store(value > 0.5f, std::memory_order_relaxed);
        break;
    case 1:
        // Reaches the note steps at the next sample-rate set-up.
        masterTune.store(value - 0.5f, std::memory_order_relaxed);
        break;
    case 2:
        // Sensitivity: read back through getParameter(2) at each voice start.
        break;
    case 3: {
        const int setting = roundToInt(value);
        arpOnSetting.store(setting, std::memory_order_relaxed);
        const int on = setting != 0 ? 1 : 0;
        if (container)
            pendingArpOn.store(on, std::memory_order_release);
        else
            setArpOn(on != 0);
        break;
    }
    case 4: {
        const int rate = roundToInt(value * 10.0f);
        arpRate.store(rate, std::memory_order_relaxed);
        if (rate >= 0 && rate < arpRateCount)
            setArpStepLength(getSamplesPerBeat() * arpRateBeats[rate]);
        break;
    }
    case 5: {
        int mode = roundToInt(value * 4.0f);
        if (mode > 4)
            mode = 4;
        else if (mode < 0)
            mode = 0;
        if (container)
            pendingArpMode.store(mode, std::memory_order_release);
        else
            setArpMode(mode);
        break;
    }
    case 6:
        // Takes effect with the next rate setting.
        arpArticulation.store(roundToInt(value * 5.0f), std::memory_order_relaxed);
        break;
    case 7:
        break;
    case 8: {
        int mode = truncToInt(value * 2.0f);
        mode = mode < 0 ? 0 : (mode > 2 ? 2 : mode);
        chordMode.store(mode, std::memory_order_relaxed);
        break;
    }
    case 9: {
        int step = truncToInt(value * 5.0f);
        step = step < 0 ? 0 : (step >= chordStepCount ? chordStepCount - 1 : step);
        chordSeqStepIndex.store(step, std::memory_order_relaxed);
        chordSeqStepLength.store(truncToInt(getSamplesPerBeat() * chordStepBeats[step]),
                                 std::memory_order_relaxed);
        break;
    }
    default:
        break;
    }
}

void Synthesizer::applyKeyboardChanges()
{
    // The chord operations first, in the order they were made.
    unsigned read = commandRead.load(std::memory_order_relaxed);
    const unsigned write = commandWrite.load(std::memory_order_acquire);
    while (read != write) {
        const KeyboardCommand& c = commands[read % commandCapacity];
        switch (c.kind) {
        case commandSelect:
            applySelectChord(c.a);
            break;
        case commandSetKey:
            applySetChordKey(c.a, c.b);
            break;
        case commandClear:
            applyClearChord(c.a);
            break;
        default:
            break;
        }
        ++read;
        commandRead.store(read, std::memory_order_release);
    }
    const int on = pendingArpOn.exchange(-1, std::memory_order_acquire);
    if (on >= 0)
        setArpOn(on != 0);
    const int mode = pendingArpMode.exchange(-1, std::memory_order_acquire);
    if (mode >= 0)
        setArpMode(mode);
}

// ---- MIDI of the block ----

void Synthesizer::startMidiRead()
{
    applyKeyboardChanges();
    prepareKeyboardBlock();
    // Frame 0 is always asked once, so an event at the first sample is seen.
    nextMidiFrame = 0;
    if (container)
        container->rewindEvents();
}

void Synthesizer::prepareKeyboardBlock()
{
    samplesToNextBeat = container && container->isHostSynced() ? container->samplesToNextBeat() : -1;
}

void Synthesizer::receiveMidiAt(int frame)
{
    if (frame == nextMidiFrame)
        nextMidiFrame = receiveMidiDueAt(container, frame);
}

// ---- key layer and voices ----

void Synthesizer::startKey(int key, int velocity)
{
    if (!isKey(key))
        return;
    keysDown += 1;
    if (!isArpOn())
        voiceNoteOn(key, velocity);
    keyVelocity[key] = velocity;
}

void Synthesizer::stopKey(int key, int /*value*/)
{
    if (!isKey(key))
        return;
    if (keysDown > 0)
        keysDown -= 1;
    if (!isArpOn())
        voiceNoteOff(key);
    keyVelocity[key] = 0;
}

int Synthesizer::takeVoice()
{
    const int voice = headVoice;
    // Free or stolen, the head moves on and the taken voice becomes the one
    // started last (it now sits just before the head).
    headVoice = voiceNext[voice];
    if (voice == lastFreeVoice)
        lastFreeVoice = -1;
    return voice;
}

void Synthesizer::giveBackVoice(int voice)
{
    if (lastFreeVoice >= 0) {
        // Behind the free voices: released voices are reused in release order.
        if (voice != lastFreeVoice) {
            voiceNext[voicePrev[voice]] = voiceNext[voice];
            voicePrev[voiceNext[voice]] = voicePrev[voice];
            const int after = lastFreeVoice;
            voiceNext[voice] = voiceNext[after];
            voicePrev[voice] = after;
            voicePrev[voiceNext[after]] = voice;
            voiceNext[after] = voice;
        }
    } else if (voice != headVoice) {
        // None free: in front of the head, and the new head.
        voiceNext[voicePrev[voice]] = voiceNext[voice];
        voicePrev[voiceNext[voice]] = voicePrev[voice];
        const int before = headVoice;
        voiceNext[voice] = before;
        voicePrev[voice] = voicePrev[before];
        voiceNext[voicePrev[before]] = voice;
        voicePrev[before] = voice;
        headVoice = voice;
    }
    lastFreeVoice = voice;
}

void Synthesizer::voiceNoteOn(int key, int velocity)
{
    // Velocities outside 1..127 come only from malformed events (a data byte
    // above 127 arrives sign-extended, so negative): no voice for them.
    if (velocity < 1 || velocity > 127 || !isKey(key) || voiceCount < 1)
        return;
    const float s = getParameter(2);
    if (s == 0.0f)
        velocity = 120;
    else if (s != 1.0f)
        velocity = 120 + truncToInt(static_cast<float>(velocity - 120) * s);
    const int voice = takeVoice();
    lastVoice = voice;
    voiceKey[voice] = key;
    voiceOn(voice, key, velocity);
    sustainHeld[voice] = false;
    sostenutoHeld[voice] = false;
}

void Synthesizer::voiceNoteOff(int key)
{
    if (!isKey(key))
        return;
    for (int v = 0; v < voiceCount; ++v) {
        if (voiceKey[v] != key)
            continue;
        sustainHeld[v] = sustainDown;
        if (sustainDown || sostenutoHeld[v])
            continue;
        voiceOff(v, key);
        giveBackVoice(v);
        voiceKey[v] = -key - 300;
        if (v == lastVoice)
            lastVoice = -1;
    }
}

void Synthesizer::resetVoices()
{
    for (int v = 0; v < maxVoices; ++v) {
        sustainHeld[v] = false;
        sostenutoHeld[v] = false;
        voiceKey[v] = -300;
    }
    for (int v = 0; v < voiceCount; ++v) {
        voiceOff(v, -1);
        voiceNext[v] = (v + 1) % voiceCount;
        voicePrev[v] = (v + voiceCount - 1) % voiceCount;
    }
    for (int k = 0; k < keyCount; ++k)
        keyVelocity[k] = 0;
    lastFreeVoice = voiceCount - 1;
    headVoice = 0;
    lastVoice = -1;
    sustainDown = false;
}

// ---- chord memory and arpeggiator settings ----

void Synthesizer::allocateChordMemories(int n)
{
    if (n > maxChords)
        return;
    for (auto& table : chordTable)
        table.reset();
    chordCount = 0;
    for (int c = 0; c < n; ++c) {
        std::atomic<int>* table = tryNewArray_GP<std::atomic<int>>(keyCount);
        if (!table)
            break;
        for (int k = 0; k < keyCount; ++k)
            table[k].store(0, std::memory_order_relaxed);
        chordTable[c].reset(table);
        chordCount = c + 1;
    }
    currentChord = chordCount;
}

bool Synthesizer::queueCommand(int kind, int a, int b)
{
    std::lock_guard<std::mutex> lock(commandWriters);
    const unsigned write = commandWrite.load(std::memory_order_relaxed);
    if (write - commandRead.load(std::memory_order_acquire) >= commandCapacity)
        return false;
    commands[write % commandCapacity] = {kind, a, b};
    commandWrite.store(write + 1, std::memory_order_release);
    return true;
}

void Synthesizer::selectChord(int chord)
{
    if (container)
        queueCommand(commandSelect, chord, 0);
    else
        applySelectChord(chord);
}

void Synthesizer::setChordKey(int key, int velocity)
{
    if (container)
        queueCommand(commandSetKey, key, velocity);
    else
        applySetChordKey(key, velocity);
}

void Synthesizer::clearChord(int chord)
{
    if (container)
        queueCommand(commandClear, chord, 0);
    else
        applyClearChord(chord);
}

int Synthesizer::getChordVelocity(int chord, int key) const
{
    if (chord < 0 || chord >= chordCount || !isKey(key) || !chordTable[chord])
        return 0;
    return chordTable[chord][key].load(std::memory_order_relaxed);
}

void Synthesizer::applySelectChord(int chord)
{
    if (chord < -1 || chord > chordCount)
        return;
    if (chord == -1 || chord == chordCount) {
        for (int k = 0; k < keyCount; ++k)
            stopKey(k, 0);
        if (chord == chordCount)
            currentChord.store(chordCount, std::memory_order_relaxed);
        return;
    }
    const std::atomic<int>* next = chordTable[chord].get();
    if (!next)
        return;
    const int current = getCurrentChord();
    const std::atomic<int>* old = current >= 0 && current < chordCount ? chordTable[current].get() : nullptr;
    for (int k = 0; k < keyCount; ++k) {
        if (old && old[k].load(std::memory_order_relaxed) != 0)
            stopKey(k, 0);
        const int velocity = next[k].load(std::memory_order_relaxed);
        if (velocity != 0)
            startKey(k, velocity);
    }
    currentChord.store(chord, std::memory_order_relaxed);
}

void Synthesizer::applySetChordKey(int key, int velocity)
{
    if (!isKey(key) || velocity < 0 || velocity > 127)
        return;
    const int current = getCurrentChord();
    std::atomic<int>* table = current >= 0 && current < chordCount ? chordTable[current].get() : nullptr;
    if (!table) {
        // No chord selected: the key is only played.
        if (velocity > 0)
            startKey(key, velocity);
        else
            stopKey(key, 0);
        return;
    }
    const int stored = table[key].load(std::memory_order_relaxed);
    if (stored == velocity)
        return;
    if (stored == 0) {
        table[key].store(velocity, std::memory_order_relaxed);
        startKey(key, velocity);
    } else {
        // A changed velocity is stored too, but the key stays up until the
        // chord is selected again.
        stopKey(key, 0);
        table[key].store(velocity, std::memory_order_relaxed);
    }
}

void Synthesizer::applyClearChord(int chord)
{
    if (chord < 0 || chord >= maxChords || !chordTable[chord])
        return;
    for (int k = 0; k < keyCount; ++k)
        chordTable[chord][k].store(0, std::memory_order_relaxed);
    if (chord == getCurrentChord())
        applySelectChord(-1);
}

void Synthesizer::setArpOn(bool on)
{
    arpPosition = 0;
    if (on) {
        applySelectChord(-1);
        arpOn.store(true, std::memory_order_relaxed);
        applySelectChord(getCurrentChord());
    } else {
        arpOn.store(false, std::memory_order_relaxed);
        applySelectChord(-1);
        applySelectChord(getCurrentChord());
    }
}

void Synthesizer::setArpMode(int mode)
{
    if (isArpOn())
        arpNoteOff();
    arpMode.store(mode, std::memory_order_relaxed);
    arpPosition = 0;
    if (mode == 2)
        arpAscending = true;
}

void Synthesizer::setArpStepLength(float samples)
{
    int articulation = arpArticulation.load(std::memory_order_relaxed);
    if (articulation < 0 || articulation >= arpArticulationCount)
        articulation = 0;
    const float cut = static_cast<float>(-arpCutPercent[articulation]);
    // 0.01 is the float 0.0099999998; the products stay in single precision.
    arpNoteOffAt.store(truncToInt(samples * 0.01f * cut + samples), std::memory_order_relaxed);
    arpStepLength.store(truncToInt(samples), std::memory_order_relaxed);
}

void Synthesizer::arpNoteOff()
{
    // Position 0 is the rest position: a held key 0 is only reached by
    // wrapping and is not released here.
    if (arpPosition > 0)
        voiceNoteOff(arpPosition);
    else if (keysDown <= 0)
        arpPosition = 0;
}

void Synthesizer::arpRestart()
{
    arpPosition = 0;
    arpAscending = true;
    arpSkipTurn = false;
    bassoPosition = 0;
    arpCounter = -1;
}

// ---- arpeggiator and chord sequencer ticks ----

void Synthesizer::arpTick()
{
    if (!isArpOn()) {
        if (arpCounter > 0)
            arpNoteOff();
        arpCounter = 0;
        return;
    }
    if (arpCounter < 0) {
        arpNextStep();
        return;
    }
    arpCounter += 1;
    const int noteOffAt = arpNoteOffAt.load(std::memory_order_relaxed);
    if (arpCounter >= noteOffAt) {
        if (arpCounter == noteOffAt)
            arpNoteOff();
        if (arpCounter >= arpStepLength.load(std::memory_order_relaxed))
            arpNextStep();
    }
}

void Synthesizer::arpPlay(int key)
{
    int velocity = keyVelocity[key];
    if (velocityFromSequencer && velocitySequencer)
        velocity = velocitySequencer->nextVelocity();
    // Velocity 0 makes a silent step (voiceNoteOn ignores it).
    voiceNoteOn(key, velocity);
}

void Synthesizer::arpNextStep()
{
    arpCounter = 0;
    switch (getArpMode()) {
    case 0: // Up
    default:
        for (int i = 0; i < keyCount; ++i) {
            arpPosition = (arpPosition + 1) & (keyCount - 1);
            if (isHeld(arpPosition)) {
                arpPlay(arpPosition);
                return;
            }
        }
        return;
    case 1: // Down
        for (int i = 0; i < keyCount; ++i) {
            arpPosition = (arpPosition + keyCount - 1) & (keyCount - 1);
            if (isHeld(arpPosition)) {
                arpPlay(arpPosition);
                return;
            }
        }
        return;
    case 2: // Up/Down
        if (keysDown == 1) {
            for (int i = 0; i < keyCount; ++i) {
                arpPosition = (arpPosition + 1) & (keyCount - 1);
                if (isHeld(arpPosition)) {
                    arpPlay(arpPosition);
                    return;
                }
            }
            return;
        }
        for (int i = 0; i < 2 * keyCount; ++i) {
            if (arpAscending) {
                if (++arpPosition >= keyCount) {
                    arpPosition = keyCount - 1;
                    arpAscending = false;
                    arpSkipTurn = true;
                }
            } else if (--arpPosition < 0) {
                arpPosition = 0;
                arpAscending = true;
                arpSkipTurn = true;
            }
            if (!isHeld(arpPosition))
                continue;
            // The key played last before the turn is met first after it:
            // passed over, so the end keys are not repeated.
            if (arpSkipTurn) {
                arpSkipTurn = false;
                continue;
            }
            arpPlay(arpPosition);
            return;
        }
        return;
    case 3: { // Random: the (r+1)-th held key above the position
        int16_t r = 0;
        if (keysDown > 2 && noise) {
            const int16_t value = static_cast<int16_t>(noise->nextInt());
            r = static_cast<int16_t>(static_cast<int16_t>(value < 0 ? -value : value) %
                                     static_cast<int16_t>(keysDown));
        }
        int count = r;
        for (int i = 0; i < 4 * keyCount; ++i) {
            arpPosition = (arpPosition + 1) & (keyCount - 1);
            if (!isHeld(arpPosition))
                continue;
            if (count == 0) {
                arpPlay(arpPosition);
                return;
            }
            --count;
        }
        return;
    }
    case 4: { // Basso: the lowest held key between the steps of an ascending run
        int position = bassoNext ? 0 : bassoPosition;
        for (int i = 0; i < keyCount; ++i) {
            position = (position + 1) & (keyCount - 1);
            if (isHeld(position)) {
                arpPosition = position;
                arpPlay(position);
                break;
            }
        }
        if (bassoNext) {
            bassoNext = false;
        } else {
            bassoPosition = position;
            bassoNext = true;
        }
        return;
    }
    }
}

void Synthesizer::chordSeqTick()
{
    if (getChordMode() != 2) {
        chordSeqCounter = -1;
        return;
    }
    const int counter = chordSeqCounter + 1;
    if (counter >= chordSeqStepLength.load(std::memory_order_relaxed)) {
        chordSeqCounter = 0;
        if (chordSequencer)
            applySelectChord(chordSequencer->nextChord());
    } else {
        chordSeqCounter = counter;
    }
}

void Synthesizer::keyboardTick(int /*position*/)
{
    if (samplesToNextBeat != 0 || !container || !container->isHostSynced()) {
        chordSeqTick();
        arpTick();
    } else if (container->currentBeat() != 0) {
        // A host beat: a step that began just before it is cut short so
        // that the next one starts on the beat.
        if (arpCounter > 0 && arpCounter < 100) {
            // Each tick advances the counter until the step ends (or the
            // arpeggiator is found off), so this ends within a step length.
            for (int guard = 0; arpCounter > 0 && guard < INT_MAX; ++guard)
                arpTick();
        }
        if (chordSeqCounter < 100)
            chordSeqCounter = chordSeqStepLength.load(std::memory_order_relaxed);
        chordSeqTick();
    } else {
        // Beat 0: the host's song start.
        arpRestart();
        chordSeqCounter = -1;
        if (velocitySequencer)
            velocitySequencer->resetPositions();
        if (chordSequencer)
            chordSequencer->resetPositions();
    }
    // Stops at the lowest int instead of overflowing when nothing rewinds it.
    if (samplesToNextBeat > INT_MIN)
        samplesToNextBeat -= 1;
}

int Synthesizer::keyboardQuietTicks(int limit) const
{
    int quiet = limit;
    if (container && container->isHostSynced() && samplesToNextBeat >= 0)
        quiet = std::min(quiet, samplesToNextBeat); // the tick that meets the beat runs
    // The chord sequencer acts at the tick that reaches its step length.
    if (getChordMode() == 2)
        quiet = std::min(quiet, std::max(0, chordSeqStepLength.load(std::memory_order_relaxed) - chordSeqCounter - 1));
    else if (chordSeqCounter != -1)
        return 0;
    // The arpeggiator acts at the tick that meets the note's end, and from
    // there on at the one that reaches the step length.
    if (isArpOn()) {
        if (arpCounter < 0)
            return 0;
        const int noteOffAt = arpNoteOffAt.load(std::memory_order_relaxed);
        const int acts = noteOffAt > arpCounter ? noteOffAt - arpCounter
                                                : std::max(1, arpStepLength.load(std::memory_order_relaxed) - arpCounter);
        quiet = std::min(quiet, acts - 1);
    } else if (arpCounter != 0) {
        return 0;
    }
    return std::max(0, quiet);
}

void Synthesizer::skipKeyboardTicks(int n)
{
    if (n <= 0)
        return;
    if (getChordMode() == 2)
        chordSeqCounter += n;
    if (isArpOn())
        arpCounter += n;
    samplesToNextBeat = samplesToNextBeat > INT_MIN + n ? samplesToNextBeat - n : INT_MIN;
}

// ---- chord chunk ----

int Synthesizer::getChordChunkSize() const
{
    return static_cast<int>(std::strlen(chordChunkHeader)) + chordCount * 512 + 8;
}

int Synthesizer::getChordChunk(Stream_GP& stream)
{
    stream.writeShortString(chordChunkHeader);
    stream.writeUInt16(static_cast<uint16_t>(chordCount));
    stream.writeUInt16(static_cast<uint16_t>(getCurrentChord()));
    for (int c = 0; c < chordCount; ++c) {
        for (int k = 0; k < keyCount; ++k)
            stream.writeUInt16(static_cast<uint16_t>(getChordVelocity(c, k)));
    }
    return getChordChunkSize();
}

int Synthesizer::setChordChunk(Stream_GP& stream)
{
    std::unique_ptr<char[]> header(stream.readShortString());
    if (!header)
        return 0;
    if (std::strcmp(header.get(), chordChunkHeader) != 0) {
        char text[320];
        std::snprintf(text, sizeof text, "Failure: setChordChunk\nHeader = %s", header.get());
        Message_GP::show(text, Message_GP::buttonsOk, Message_GP::answerNone);
        return 0;
    }
    // A chunk always holds 12 tables whatever count it states. Everything is
    // read before anything changes, so short data keeps the memories.
    constexpr int storedChords = maxChords;
    constexpr int valueCount = storedChords * keyCount;
    Storage_GP* storage = stream.getStorage();
    if (!storage)
        return 0;
    const std::int64_t left = storage->getBytesLeft();
    if (left >= 0 && left < 4 + 2 * static_cast<std::int64_t>(valueCount))
        return 0;
    stream.readInt16(); // the stored count is not used
    const int storedCurrent = stream.readInt16();
    int16_t values[valueCount];
    for (int i = 0; i < valueCount; ++i)
        values[i] = static_cast<int16_t>(stream.readInt16());
    const std::uint32_t state = storage->getState();
    if (state == Storage_GP::kStateError || state == Storage_GP::kStateClosed)
        return 0;
    // Our writer stores 0..127 only: anything else is not a chord chunk.
    for (int i = 0; i < valueCount; ++i) {
        if (values[i] < 0 || values[i] > 127)
            return 0;
    }
    for (int c = 0; c < chordCount; ++c) {
        if (!chordTable[c])
            continue;
        for (int k = 0; k < keyCount; ++k)
            chordTable[c][k].store(values[c * keyCount + k], std::memory_order_relaxed);
    }
    selectChord(-1);
    selectChord(storedCurrent);
    return getChordChunkSize();
}

// ---- shared pitch table ----

void Synthesizer::initPitchTable()
{
    static std::once_flag filled;
    std::call_once(filled, [] {
        for (int i = 0; i < pitchTableSize; ++i)
            pitchTable[i] = static_cast<float>(std::pow(2.0, (i - 1200) / 60.0));
        // Each difference is the exact next power minus the stored float, so
        // interpolation lands on the exact value at the next index.
        for (int i = 0; i < pitchTableSize - 1; ++i)
            pitchDiff[i] = static_cast<float>(std::pow(2.0, (i + 1 - 1200) / 60.0) -
                                              static_cast<double>(pitchTable[i]));
    });
}

float Synthesizer::pitchLookup(float index)
{
    // The index is truncated toward zero, so -1 < index < 0 still reads
    // (and extrapolates from) entry 0; NaN reads as below the table.
    if (!(index > -1.0f))
        return 0.0f;
    if (index >= static_cast<float>(pitchTableSize - 1))
        return pitchTable[pitchTableSize - 1];
    const int i = static_cast<int>(index);
    return pitchTable[i] + (index - static_cast<float>(i)) * pitchDiff[i];
}

// ---- the editor's menus ----

void Synthesizer::fillArpRateMenu(PopupMenu_KGL* menu)
{
    fillMenu(menu, arpRateTexts);
}

void Synthesizer::fillArpModeMenu(PopupMenu_KGL* menu)
{
    fillMenu(menu, arpModeMenuTexts);
}

void Synthesizer::fillArpNoteLengthMenu(PopupMenu_KGL* menu)
{
    fillMenu(menu, arpNoteLengthTexts);
}

void Synthesizer::fillChordStepLengthMenu(PopupMenu_KGL* menu)
{
    fillMenu(menu, chordStepTexts);
}
