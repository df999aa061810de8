/*
 * Gives modulation sources their common machinery: a buffer holding one value per 64 samples,
 * tempo and rate handling, and settings chunks. setBlockSize must have made the buffer before a
 * block is walked. A source's block then goes through walkCountedBlock or walkInputBlock into
 * walkBlock, which cuts it at MIDI events and host beats and passes each piece to processRun.
 * Values land in the buffer through writeValue, and the matrices later fetch them by sample
 * position with valueAt. Chunk reading collects all parameters aside before it sets the first.
 */
#include "Control Rate Modules/ControlRateModule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Allocators/TryNew_GP.h"
#include "Kolm/KolmProduct.h"
#include "Lumivant APP/SibrantApp.h"
#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"
#include "System/Message_GP.h"
#include "forms/Sibrant/SibrantEditor.h"

ControlRateModule::ControlRateModule()
{
    // The derived constants and the name have no initialisers of their own, so they are filled
    // here, from the default rate of 44100.
    computeRateConstants();
    setName("Kolm");
}

ControlRateModule::~ControlRateModule() = default;

bool ControlRateModule::controller(int number, int value)
{
    if (MidiReceiver::controller(number, value))
        return true;
    const int parameter = getParameterForController(number);
    if (parameter >= 0)
        setParameterNotify(parameter, static_cast<float>(value) * MidiReceiver::controllerScale, true);
    // A learnt parameter that was just set still answers false; only a message the base class
    // takes answers true.
    return false;
}

int ControlRateModule::getModuleType() const
{
    return 0;
}

void ControlRateModule::transport(bool /*playing*/)
{
}

void ControlRateModule::setParameterNotify(int index, float value, bool notify)
{
    setParameter(index, value);
    // The parameter is stored first, so an editor that reads it back during the notification gets
    // the new value.
    if (editor)
        editor->notifyParameterChanged(sourceId, index, notify);
}

bool ControlRateModule::setBlockSize(int frames)
{
    if (frames < 0)
        return false;
    // The old buffer goes before the new one is requested, so a failed allocation leaves null,
    // which valueAt answers with 0. A negative size returns earlier and keeps the old buffer.
    values.reset();
    // Rounded half to even (512 frames: 8 + 1 values, 100 frames: 2 + 1).
    valueCount = static_cast<int>(std::lrint(frames * 0.015625)) + 1;
    // The extra entry makes room for samples carried over from the previous block. With 95 frames
    // the rounding gives 1, but 63 pending samples plus 95 make 158, which is two values.
    values.reset(tryNewArray_GP<float>(static_cast<std::size_t>(valueCount)));
    if (!values)
        return false;
    std::fill(values.get(), values.get() + valueCount, 0.0f);
    restart();
    return true;
}

void ControlRateModule::resetPhase()
{
}

int ControlRateModule::setChunk(Stream_GP& /*stream*/, int /*kind*/)
{
    return 0;
}

int ControlRateModule::getChunk(Stream_GP& /*stream*/, int /*kind*/)
{
    return 0;
}

int ControlRateModule::getChunkSize(int /*kind*/) const
{
    return 0;
}

bool ControlRateModule::isBipolar() const
{
    return true;
}

float ControlRateModule::valueAt(int position)
{
    if (!values)
        return 0.0f;
    // With 9 values, position 130 reads entry 2 and position 600 is held at entry 8.
    int k = position / samplesPerValue;
    if (k < 0)
        k = 0;
    else if (k >= valueCount)
        k = valueCount - 1;
    valueIndex = k;
    return values[k];
}

void ControlRateModule::computeRateConstants()
{
    invSampleRate = 1.0f / sampleRate;
    omega = static_cast<float>(6.283185308 / sampleRate);
    slowOmega = static_cast<float>(6.283185308 / sampleRate * 0.015625);
    controlPeriod = 64.0f / sampleRate;
}

void ControlRateModule::setSampleRate(float rate)
{
    const bool changed = rate != sampleRate;
    sampleRate = rate;
    computeRateConstants();
    // The constants are already recomputed at this point, so restart() works with those of the new
    // rate.
    if (changed) {
        valueIndex = 0;
        restart();
    }
    setTempo(getTempo());
}

void ControlRateModule::setTempo(double bpm)
{
    if (bpm == getTempo())
        return;
    // Stored before the call, so that tempoChanged() can read the new tempo through getTempo().
    tempo.store(bpm, std::memory_order_relaxed);
    tempoChanged();
}

void ControlRateModule::setName(const char* text)
{
    if (!text)
        text = "";
    std::snprintf(name, sizeof name, "%s", text);
}

int ControlRateModule::getBeat() const
{
    return container ? container->currentBeat() : 0;
}

int ControlRateModule::getSamplesToNextBeat() const
{
    return container ? container->samplesToNextBeat() : 0;
}

bool ControlRateModule::isHostSynced() const
{
    return container ? container->isHostSynced() : false;
}

void ControlRateModule::startMidiRead()
{
    // Frame 0 is always asked once, so an event at the first sample is seen.
    nextMidiFrame = 0;
    if (container)
        container->rewindEvents();
}

void ControlRateModule::receiveMidiAt(int frame)
{
    // The match is exact: a walk that stepped over the due frame would never match again in that
    // block, which is why walkBlock ends its runs there.
    if (frame == nextMidiFrame)
        nextMidiFrame = receiveMidiDueAt(container, frame);
}

void ControlRateModule::walkBlock(float** signals, int frames)
{
    // Only the write position starts over; pendingSamples carries the remainder of earlier blocks.
    valuesWritten = 0;
    walkFrames = frames;
    // The beat is taken before the MIDI reading starts, as the transport of
    // the block stands.
    const int beatFrame = beatSync.load(std::memory_order_relaxed) && isHostSynced() ? getSamplesToNextBeat() : -1;
    startMidiRead();
    for (int begin = 0; begin < frames;) {
        if (begin == beatFrame)
            hostBeat();
        receiveMidiAt(begin);
        // With 256 frames, an event at 100 and a beat at 150, the runs are 0-100, 100-150 and
        // 150-256. A beatFrame of -1, or one past the block, splits nothing.
        int end = nextMidiFrame < frames ? nextMidiFrame : frames; // always later than begin
        if (beatFrame > begin && beatFrame < end)
            end = beatFrame;
        processRun(signals, begin, end);
        begin = end;
    }
}

void ControlRateModule::walkCountedBlock(float** signals, int frames)
{
    if (frames < 0)
        frames = 0;
    // With blocks of 100 frames, the first writes one value and leaves 36 samples pending; the
    // second starts from 136, writes two and leaves 8.
    pendingSamples += frames;
    walkBlock(signals, frames);
    // A block longer than the value buffer cannot carry its surplus forever.
    if (valuesWritten == valueCount && pendingSamples >= samplesPerValue)
        pendingSamples %= samplesPerValue;
}

void ControlRateModule::walkInputBlock(float** signals, int frames)
{
    if (!values || !signals || inputIndex < 0 || !signals[inputIndex])
        return;
    walkBlock(signals, frames);
    lastValue.store(values[valuesWritten > 0 ? valuesWritten - 1 : 0], std::memory_order_relaxed);
}

void ControlRateModule::processRun(float** /*signals*/, int /*begin*/, int end)
{
    // A counted source that is off writes 0 and keeps its phase.
    while (isValueDueBy(end))
        writeValue(isEnabled() ? stepValue() : 0.0f);
}

float ControlRateModule::stepValue()
{
    return 0.0f;
}

void ControlRateModule::hostBeat()
{
}

int ControlRateModule::getParameterChunkSize(const char* header) const
{
    return static_cast<int>(std::strlen(header)) + 4 * numParameters();
}

int ControlRateModule::writeParameterChunk(Stream_GP& stream, const char* header)
{
    stream.writeShortString(header);
    const int count = numParameters();
    for (int i = 0; i < count; ++i)
        stream.writeFloat(getParameter(i));
    return getParameterChunkSize(header);
}

bool ControlRateModule::readParameterValues(Stream_GP& stream, float* out)
{
    const int count = numParameters();
    Storage_GP* storage = stream.getStorage();
    if (!storage)
        return false;
    const std::int64_t left = storage->getBytesLeft();
    // A negative count passes this test, and the storage state checked after reading then decides.
    // Five parameters, for example, need 20 bytes.
    if (left >= 0 && left < 4 * static_cast<std::int64_t>(count))
        return false;
    std::vector<float> read(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        read[static_cast<std::size_t>(i)] = stream.readFloat();
    if (storage->getState() == Storage_GP::kStateError || storage->getState() == Storage_GP::kStateClosed)
        return false;
    std::copy(read.begin(), read.end(), out);
    return true;
}

int ControlRateModule::readParameterChunk(Stream_GP& stream, const char* header, const char* className)
{
    std::unique_ptr<char[]> read(stream.readShortString());
    if (!read)
        return 0;
    if (std::strcmp(read.get(), header) != 0) {
        showChunkFailure(className, read.get());
        return 0;
    }
    std::vector<float> parameters(static_cast<std::size_t>(numParameters()));
    if (!readParameterValues(stream, parameters.data()))
        return 0;
    // Uses the raw setter, so loading a chunk sends the editor no notification from here.
    for (int i = 0; i < numParameters(); ++i)
        setParameter(i, parameters[static_cast<std::size_t>(i)]);
    return getParameterChunkSize(header);
}

void ControlRateModule::showChunkFailure(const char* className, const char* headerRead)
{
    char text[512];
    std::snprintf(text, sizeof text, "Failure: %s::setChunk()\nHeader = %s", className, headerRead);
    Message_GP::show(text, Message_GP::buttonsOk, Message_GP::answerNone);
}

void ControlRateModule::setModulationEditMode(bool on)
{
    if (owner)
        owner->setAssignMode(on, on ? this : nullptr);
}
