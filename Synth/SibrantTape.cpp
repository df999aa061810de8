#include "Synth/SibrantTape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Allocators/TryNew_GP.h"
#include "Files/FileManager_GP.h"
#include "Kolm/KolmProduct.h"
#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"
#include "Synth/AudioBuffer.h"
#include "Synth/SampleRateSource.h"
#include "System/Message_GP.h"
#include "forms/Sibrant/SibrantEditor.h"

namespace {

constexpr float pauseThreshold = 0.5f;

// "%d" above 9, else with a leading zero.
void twoDigits(int value, char* text, std::size_t size)
{
    std::snprintf(text, size, value > 9 ? "%d" : "0%d", value);
}

// A pixel row of the overview, kept inside what an int can hold (a float
// file may carry infinities).
std::int32_t overviewRow(float mid, float value)
{
    const double row = static_cast<double>(mid) * value + mid;
    if (!(row > -2147483648.0))
        return INT32_MIN;
    if (row >= 2147483647.0)
        return INT32_MAX;
    return static_cast<std::int32_t>(row);
}

} // namespace

SibrantTape::SibrantTape()
{
    initPitchTable();
}

SibrantTape::~SibrantTape() = default;

void SibrantTape::reset()
{
    setParameter(playParameter, 0.0f);
}

void SibrantTape::pitchBend(int /*lsb*/, int /*msb*/) {}

void SibrantTape::copyPlainParameters(ModulationRow* /*accumulator*/) {}

void SibrantTape::transport(int /*running*/) {}

void SibrantTape::tempoChanged() {}

// ---- unit interface ----

bool SibrantTape::init()
{
    sample.reset(tryNew_GP<AudioBuffer>());
    if (!sample)
        return false;
    // The container is the rate source when it offers one; without it files
    // keep their own rate.
    sample->setRateSource(dynamic_cast<const SampleRateSource*>(container));
    setParameter(regionStartParameter, 0.0f);
    setParameter(regionEndParameter, 1.0f);
    setParameter(loopParameter, 1.0f);
    return true;
}

void SibrantTape::setParameter(int index, float value)
{
    if (index < 0 || index >= parameterCount)
        return;
    const double d = value;
    if (d > 1.0)
        value = 1.0f;
    else if (!(d >= 0.0)) // NaN from a damaged chunk or a host counts as 0
        value = 0.0f;
    parameters[index].store(value, std::memory_order_relaxed);

    if (index < Synthesizer::commonParameterCount) {
        setKeyboardParameter(index, value);
        return;
    }
    switch (index) {
    case regionStartParameter:
    case regionEndParameter:
        setUpRegion();
        break;
    case loopParameter:
        looping.store(value > 0.5f, std::memory_order_relaxed);
        break;
    case playParameter:
        position.store(regionStart.load(std::memory_order_relaxed), std::memory_order_relaxed);
        playing.store(value > 0.5f, std::memory_order_relaxed);
        break;
    case midiModeParameter:
        midiMode.store(value > 0.5f, std::memory_order_relaxed);
        break;
    default: // pause is read by process(); 15 is only stored
        break;
    }
}

float SibrantTape::getParameter(int index) const
{
    if (index < 0 || index >= parameterCount)
        return 0.0f;
    return parameters[index].load(std::memory_order_relaxed);
}

void SibrantTape::setParameterNotify(int index, float value, bool notify)
{
    setParameter(index, value);
    if (editor)
        editor->notifyParameterChanged(notifySource, index, notify);
}

bool SibrantTape::getParameterDisplay(int index, char* text)
{
    if (index < 0 || index >= parameterCount)
        return false;
    std::snprintf(text, displayTextCapacity, "%s", "Kolm");
    return true;
}

void SibrantTape::setUpRegion()
{
    const std::uint32_t frames = sample ? static_cast<std::uint32_t>(std::max(sample->getFrames(), 0)) : 0;
    const float f = static_cast<float>(frames);
    // Parameter values are clamped to 0..1, so both products lie in 0..frames.
    const std::uint32_t start = static_cast<std::uint32_t>(getParameter(regionStartParameter) * f);
    const std::uint32_t end = static_cast<std::uint32_t>(getParameter(regionEndParameter) * f);
    regionStart.store(start, std::memory_order_relaxed);
    regionEnd.store(end > start ? end : start + minimumRegion, std::memory_order_relaxed);
    if (!isPlaying())
        position.store(start, std::memory_order_relaxed);
}

void SibrantTape::process(float** buffers, float** /*second*/, int frames)
{
    if (!buffers || frames <= 0)
        return;
    float* b = buffers[outputIndex];
    if (!b || isOff())
        return;
    if (!isLoaded() || isLoading() || !sample) {
        std::fill_n(b, frames, 0.0f);
        return;
    }

    const float* data = sample->getSamplePointer(0, 0);
    const std::uint32_t padded = static_cast<std::uint32_t>(std::max(sample->getPaddedFrames(), 0));
    const bool loop = isLooping();

    if (isMidiMode()) {
        startMidiRead();
        bool stopped = false;
        walkMidiRuns(container, frames, [&](int begin, int end) {
            // After the region end the block stays silent, but its later
            // events are still taken, so no note of this block is lost.
            if (stopped) {
                std::fill(b + begin, b + end, 0.0f);
                return;
            }
            for (int i = begin; i < end && !stopped; ++i) {
                std::uint32_t pos = position.load(std::memory_order_relaxed);
                b[i] = isPlaying() ? sampleAt(data, padded, pos) : 0.0f;
                pos += 1;
                const std::uint32_t start = regionStart.load(std::memory_order_relaxed);
                if (pos >= regionEnd.load(std::memory_order_relaxed)) {
                    if (!loop) {
                        std::fill(b + i, b + end, 0.0f);
                        playing.store(false, std::memory_order_relaxed);
                        stopped = true;
                    }
                    pos = start;
                }
                position.store(pos, std::memory_order_relaxed);
            }
        });
        return;
    }

    const bool paused = getParameter(pauseParameter) >= pauseThreshold;
    for (int i = 0; i < frames; ++i) {
        if (!isPlaying()) {
            std::fill(b + i, b + frames, 0.0f);
            return;
        }
        std::uint32_t pos = position.load(std::memory_order_relaxed);
        b[i] = sampleAt(data, padded, pos);
        if (!paused)
            pos += 1;
        // At or past the end: the end may have been moved below the position
        // while playing.
        if (pos >= regionEnd.load(std::memory_order_relaxed)) {
            pos = regionStart.load(std::memory_order_relaxed);
            if (!loop) {
                // Without looping the region's last frame is not heard: the
                // block is silent from the sample that reaches the end.
                std::fill(b + i, b + frames, 0.0f);
                playing.store(false, std::memory_order_relaxed);
                position.store(pos, std::memory_order_relaxed);
                return;
            }
        }
        position.store(pos, std::memory_order_relaxed);
    }
}

void SibrantTape::voiceOn(int /*voice*/, int key, int /*velocity*/)
{
    if (!isMidiMode())
        return;
    noteKey.store(key, std::memory_order_relaxed);
    position.store(regionStart.load(std::memory_order_relaxed), std::memory_order_relaxed);
    playing.store(true, std::memory_order_relaxed);
}

void SibrantTape::voiceOff(int /*voice*/, int key)
{
    if (!isMidiMode())
        return;
    const int held = noteKey.load(std::memory_order_relaxed);
    // Key -1 is the forced release of the one voice (the sustain or
    // sostenuto pedal going up, a reset): it ends the note it still holds.
    if (held < 0 || (key != held && key != -1))
        return;
    noteKey.store(-1, std::memory_order_relaxed);
    playing.store(false, std::memory_order_relaxed);
}

void SibrantTape::sampleRateChanged()
{
    if (!sample || file.getKind() == FileName_GP::kKindNone)
        return;
    if (root && root->isPresetReadInProgress())
        return;
    const FileName_GP name = file;
    load(name);
}

// ---- files ----

std::int32_t SibrantTape::load(const FileName_GP& name)
{
    if (!sample)
        return AudioBuffer::loadNoMemory;
    const bool wasLoading = loading.exchange(true, std::memory_order_relaxed);
    regionStart.store(0, std::memory_order_relaxed);
    regionEnd.store(0, std::memory_order_relaxed);
    loaded.store(false, std::memory_order_relaxed);
    std::int32_t code;
    if (root) {
        code = root->loadSample(&name, sample.get());
    } else {
        const bool restore = container ? container->setProcessingEnabled(false) : false;
        code = sample->load(name);
        if (container)
            container->setProcessingEnabled(restore);
    }
    loaded.store(code == AudioBuffer::loadOk, std::memory_order_relaxed);
    if (code == AudioBuffer::loadOk) {
        // Every caller makes the loaded name its file: nothing is missing.
        fileMissing.store(false, std::memory_order_relaxed);
        setUpRegion();
    }
    loading.store(wasLoading, std::memory_order_relaxed);
    return code;
}

void SibrantTape::releaseSample()
{
    const bool wasLoading = loading.exchange(true, std::memory_order_relaxed);
    loaded.store(false, std::memory_order_relaxed);
    regionStart.store(0, std::memory_order_relaxed);
    regionEnd.store(0, std::memory_order_relaxed);
    const bool restore = container ? container->setProcessingEnabled(false) : false;
    if (sample)
        sample->release();
    if (container)
        container->setProcessingEnabled(restore);
    loading.store(wasLoading, std::memory_order_relaxed);
}

void SibrantTape::keepMissing(const FileName_GP& stored)
{
    // The name is what the project refers to: a save writes it back, so a
    // project opened while its sample drive is away does not lose it.
    missingFile = stored;
    file = stored;
    fileMissing.store(true, std::memory_order_relaxed);
    releaseSample();
}

void SibrantTape::chooseFile()
{
    const bool wasLoading = loading.exchange(true, std::memory_order_relaxed);
    FileName_GP chosen;
    if (root && root->chooseAudioFile(&chosen, true)) {
        const std::int32_t code = load(chosen);
        loadError = code;
        if (code != AudioBuffer::loadOk) {
            root->showFileError(chosen, code);
            missingFile = chosen;
        } else {
            file = chosen;
        }
    }
    loading.store(wasLoading, std::memory_order_relaxed);
}

std::int32_t SibrantTape::loadFile(const FileName_GP& name)
{
    const bool wasLoading = loading.exchange(true, std::memory_order_relaxed);
    const std::int32_t code = load(name);
    loadError = code;
    if (code == AudioBuffer::loadOk) {
        file = name;
    } else {
        if (file.getKind() != FileName_GP::kKindNone) {
            const FileName_GP previous = file;
            load(previous);
        }
        missingFile = name;
    }
    loading.store(wasLoading, std::memory_order_relaxed);
    return code;
}

void SibrantTape::getFileName(char* text) const
{
    if (file.getKind() == FileName_GP::kKindNone)
        std::snprintf(text, fileNameCapacity, "%s", "file not found");
    else
        std::snprintf(text, fileNameCapacity, "%s", file.getName().c_str());
}

// ---- display ----

int SibrantTape::getFrameCount() const
{
    // While a load runs the loader rewrites the sample's fields; the panel
    // may still ask from a progress dialog's loop.
    return sample && !isLoading() ? sample->getFrames() : 0;
}

float SibrantTape::getPlayPosition() const
{
    const int frames = getFrameCount();
    if (isOff() || !isPlaying() || frames <= 0)
        return 0.0f;
    if (!isMidiMode() && getParameter(playParameter) < 0.5f)
        return 0.0f;
    return static_cast<float>(getPosition()) / static_cast<float>(frames);
}

void SibrantTape::getOverview(std::int32_t* top, std::int32_t* bottom, std::uint32_t columns,
                              std::uint32_t height) const
{
    if (columns == 0 || !top || !bottom)
        return;
    const float mid = static_cast<float>(height) * 0.5f;
    // While a load runs the sample's arrays may be replaced under us.
    const std::uint32_t frames =
        sample && !isLoading() ? static_cast<std::uint32_t>(std::max(sample->getFrames(), 0)) : 0;
    if (frames == 0) {
        const std::int32_t flat = static_cast<std::int32_t>(height / 2);
        std::fill_n(top, columns, flat);
        std::fill_n(bottom, columns, flat);
        return;
    }
    const float* data = sample->getSamplePointer(0, 0);
    const std::uint32_t step = frames / columns;
    for (std::uint32_t c = 0; c < columns; ++c) {
        float largest = 0.0f;
        float smallest = 0.0f;
        if (data) {
            const std::uint64_t first = static_cast<std::uint64_t>(c) * step;
            for (std::uint64_t k = first; k < first + step; ++k) {
                const float v = data[k];
                if (v > largest)
                    largest = v;
                if (v < smallest)
                    smallest = v;
            }
        }
        top[c] = overviewRow(mid, largest);
        bottom[c] = overviewRow(mid, smallest);
    }
}

void SibrantTape::formatTime(double ms, char* text)
{
    // A time that cannot be shown (damaged length, no rate) reads as 0.
    if (!(ms >= 0.0))
        ms = 0.0;
    ms = std::min(ms, 2.0e9);
    const long long s = static_cast<long long>(ms * 0.001);
    const long long r = static_cast<long long>(ms + 0.5);
    long long digit = r - 1000 * s;
    const int minutes = static_cast<int>(s / 60);
    const int seconds = static_cast<int>(s % 60);
    char minuteText[12];
    char secondText[12];
    twoDigits(minutes, minuteText, sizeof minuteText);
    twoDigits(seconds, secondText, sizeof secondText);
    // The leading digit of the remainder, which can be 1000 when the
    // rounding reaches the next second (1999.7 ms gives 00:01.1).
    while (digit > 9)
        digit /= 10;
    if (digit > 0)
        std::snprintf(text, timeTextCapacity, "%s:%s.%d", minuteText, secondText, static_cast<int>(digit));
    else
        std::snprintf(text, timeTextCapacity, "%s:%s.0", minuteText, secondText);
}

void SibrantTape::getLengthText(char* text) const
{
    formatTime(sample && !isLoading() ? sample->getLengthMs() : 0.0, text);
}

void SibrantTape::getPositionText(char* text) const
{
    const float rate = sampleRate;
    if (!isPlaying() || getParameter(playParameter) < 0.5f || !(rate > 0.0f)) {
        std::snprintf(text, timeTextCapacity, "%s", "00:00.0");
        return;
    }
    formatTime(static_cast<float>(getPosition()) / (rate * 0.001f), text);
}

// ---- chunk ----

int SibrantTape::getChunkSize(int type)
{
    return type == tapeChunk ? chunkSize : 0;
}

int SibrantTape::getChunk(Stream_GP& stream, int type)
{
    if (type != tapeChunk)
        return 0;
    stream.writeShortString(chunkHeader);
    for (int i = 0; i < parameterCount; ++i)
        stream.writeFloat(getParameter(i));
    file.write(stream);
    return getChunkSize(type);
}

int SibrantTape::setChunk(Stream_GP& stream, int type)
{
    if (type != tapeChunk)
        return 0;
    std::unique_ptr<char[]> header(stream.readShortString());
    const char* read = header ? header.get() : "";
    if (!header || std::strcmp(read, chunkHeader) != 0) {
        char message[320];
        std::snprintf(message, sizeof message, "Failure: SibrantTape::setChunk()\nHeader = %s", read);
        Message_GP::show(message, Message_GP::buttonsOk, Message_GP::answerNone);
        return 0;
    }

    // Everything is read before anything is applied, so a chunk cut short
    // changes nothing.
    float values[parameterCount];
    for (float& value : values)
        value = stream.readFloat();
    FileName_GP stored;
    if (stream.hasFailed() || !stored.read(stream))
        return 0;

    for (int i = 0; i < parameterCount; ++i)
        setParameter(i, values[i]);

    if (stored.getKind() == FileName_GP::kKindFile) {
        bool done = false;
        if (FileManager_GP::exists(stored)) {
            loadError = load(stored);
            if (loadError == AudioBuffer::loadOk) {
                file = stored;
                done = true;
            }
        }
        if (!done) {
            FileName_GP found;
            if (root && root->findTapeFile(stored, &found)) {
                loadError = load(found);
                if (loadError == AudioBuffer::loadOk)
                    file = found;
                else
                    keepMissing(stored);
            } else {
                loadError = AudioBuffer::loadCannotOpen;
                keepMissing(stored);
            }
        }
    } else if (root && root->isPresetReadInProgress()) {
        // A whole-instrument record holds every file of the instrument: one
        // that names none leaves the player without a file, as it was saved.
        file.clear();
        fileMissing.store(false, std::memory_order_relaxed);
        loadError = AudioBuffer::loadOk;
        releaseSample();
    }
    // Otherwise a stored name of no kind loads nothing and keeps the current
    // file.

    // Again, so that the region and the play state follow the file now held.
    for (int i = 0; i < parameterCount; ++i)
        setParameter(i, getParameter(i));
    return chunkSize;
}
