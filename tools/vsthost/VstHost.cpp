/*
 * Loads a VST 2 plug-in, answers its calls to the host and runs audio, MIDI and saved state
 * through it. load makes the effect and sets its rate and block size; resume and suspend bracket
 * processing, and unload ends it. Offline rendering cuts the input into blocks, and for each one
 * the time record is rebuilt, the due events are sent and the plug-in's audio function is called.
 * Both that audio path and the plug-in's time queries use the one position and timeInfo kept here.
 * Calls from the plug-in arrive at a static callback that finds the right host object and passes
 * them on.
 */
#include "VstHost.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// The host being loaded on this thread: the entry call and the effect's
// constructor ask the host things before the record (and its user field)
// exists.
thread_local VstHost* loadingHost = nullptr;

// Opcodes 0 to 63 are counted; the bounds checks in answer and hostCallCount rely on this being
// the size of callCounts.
constexpr int kCallSlots = 64;

// Cuts text to capacity - 1 characters and always ends it with a zero: with capacity 64, a text of
// 100 keeps 63. capacity must be at least 1, or the subtraction wraps.
void copyText(void* ptr, const std::string& text, size_t capacity)
{
    auto* out = static_cast<char*>(ptr);
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

struct SndFileCloser
{
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndFilePtr = std::unique_ptr<SNDFILE, SndFileCloser>;

// Picks the format from the lower-cased ending, so "take.AIFF" gives AIFF; no ending or an unknown
// one gives WAV. FLAC stores integers only, hence 24-bit PCM there and float elsewhere.
int outputFormatFor(const std::string& path)
{
    const auto dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "aif" || ext == "aiff")
        return SF_FORMAT_AIFF | SF_FORMAT_FLOAT;
    if (ext == "flac")
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
}

} // namespace

// The parameter hides the member of the same name and has been moved from, so the body must say
// this->options. Writing !(x > 0.0) instead of x <= 0.0 also replaces a NaN by the default.
VstHost::VstHost(Options options)
    : options(std::move(options)), callCounts(kCallSlots, 0)
{
    if (this->options.blockSize < 1)
        this->options.blockSize = 1;
    if (!(this->options.sampleRate > 0.0))
        this->options.sampleRate = 44100.0;
    if (!(this->options.tempo > 0.0))
        this->options.tempo = 120.0;
}

VstHost::~VstHost()
{
    unload();
}

bool VstHost::load(const std::string& path, std::string& error)
{
    unload();
    if (!library.open(path, error))
        return false;
    const auto slash = path.rfind('/');
    directory = slash == std::string::npos ? "." : path.substr(0, slash);

    // Set just for the entry call, in which the plug-in may already call back without a record
    // that leads to this object. Being per thread, it keeps hosts that load on different threads
    // apart.
    loadingHost = this;
    AEffect* e = library.entry()(&VstHost::hostCallback);
    loadingHost = nullptr;
    if (!e) {
        error = path + ": the plug-in's entry answered no effect";
        library.close();
        return false;
    }
    if (e->magic != kEffectMagic || !e->dispatcher) {
        // aeffect is still null here, so unload would send nothing to this record; closing the
        // library is all there is to undo.
        error = path + ": the entry's record is not a VST 2 effect";
        library.close();
        return false;
    }
    // From here on hostCallback finds this object through the record. It has to be set before open
    // is dispatched, because loadingHost is already null again and the plug-in may call back from
    // there.
    e->user = this;
    aeffect = e;
    dispatch(effOpcode::open);
    dispatch(effOpcode::setSampleRate, 0, 0, nullptr, static_cast<float>(options.sampleRate));
    dispatch(effOpcode::setBlockSize, 0, options.blockSize);
    return true;
}

// Order matters: processing stops first, then the effect closes, and only then is the library
// unmapped, since the dispatcher's code lives in it. Does no harm when nothing is loaded.
void VstHost::unload()
{
    if (aeffect) {
        if (resumed)
            suspend();
        dispatch(effOpcode::close);  // deletes the plug-in object
        aeffect = nullptr;
    }
    library.close();
}

// Answers 0 when no plug-in is loaded, so callers that take 0 for "no" need no check of their own.
VstIntPtr VstHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                            float opt)
{
    return aeffect ? aeffect->dispatcher(aeffect, opcode, index, value, ptr, opt) : 0;
}

void VstHost::setParameter(VstInt32 index, float value)
{
    if (aeffect && aeffect->setParameter)
        aeffect->setParameter(aeffect, index, value);
}

float VstHost::getParameter(VstInt32 index)
{
    return aeffect && aeffect->getParameter ? aeffect->getParameter(aeffect, index) : 0.0f;
}

std::string VstHost::getEffectString(VstInt32 opcode, size_t bufferSize, VstInt32 index)
{
    // Generous room: plug-ins are known to write past the published limits.
    std::vector<char> text(std::max<size_t>(bufferSize, 256), 0);
    dispatch(opcode, index, 0, text.data());
    // Forces an end on the text even if the plug-in filled the whole buffer without a zero.
    text.back() = 0;
    return text.data();
}

// Switches the effect on before announcing the start of processing; suspend sends the opposites in
// reverse. The resumed flag makes a repeated call do nothing, so the two stay paired.
void VstHost::resume()
{
    if (!aeffect || resumed)
        return;
    dispatch(effOpcode::mainsChanged, 0, 1);
    dispatch(effOpcode::startProcess);
    resumed = true;
    // Marks a transport change for the plug-in to see in the first block; processBlock clears it
    // afterwards.
    timeInfo.flags |= VstTimeInfoFlags::transportChanged;
}

void VstHost::suspend()
{
    if (!aeffect || !resumed)
        return;
    dispatch(effOpcode::stopProcess);
    dispatch(effOpcode::mainsChanged, 0, 0);
    resumed = false;
}

// Rebuilds the time record from position, assuming 4/4 throughout. At 44100 Hz and tempo 120,
// position 110250 is 2.5 seconds, so ppqPos is 5 and barStartPos is 4, the start of the second
// bar.
void VstHost::updateTimeInfo()
{
    const double rate = options.sampleRate;
    const double tempo = options.tempo;
    const double seconds = static_cast<double>(position) / rate;
    const double ppq = seconds * tempo / 60.0;
    // The record is reset as a whole on the next line, so the one flag that must survive until a
    // block has run is saved first.
    const int32_t changed = timeInfo.flags & VstTimeInfoFlags::transportChanged;
    timeInfo = VstTimeInfo{};
    timeInfo.samplePos = static_cast<double>(position);
    timeInfo.sampleRate = rate;
    timeInfo.nanoSeconds = seconds * 1e9;
    timeInfo.ppqPos = ppq;
    timeInfo.tempo = tempo;
    timeInfo.barStartPos = std::floor(ppq / 4.0) * 4.0;
    timeInfo.timeSigNumerator = 4;
    timeInfo.timeSigDenominator = 4;
    // MIDI clock: 24 per quarter note.
    const double clock = ppq * 24.0;
    // Distance to the next clock in samples, 0 when exactly on one. At 44100 Hz and tempo 120 a
    // clock lasts 918.75 samples, so position 100 leaves 818.75, rounded to 819.
    const double toNext = (std::ceil(clock) - clock) / 24.0 * 60.0 / tempo * rate;
    timeInfo.samplesToNextClock = static_cast<int32_t>(std::lround(toNext));
    timeInfo.flags = changed | VstTimeInfoFlags::transportPlaying |
                     VstTimeInfoFlags::nanoSecondsValid | VstTimeInfoFlags::ppqPosValid |
                     VstTimeInfoFlags::tempoValid | VstTimeInfoFlags::barsValid |
                     VstTimeInfoFlags::timeSigValid | VstTimeInfoFlags::clockValid;
}

// Runs one block and moves position on by frames. events must be sorted by frame, on the same
// scale as position, because the start is found by binary search. The buffers must hold at least
// frames samples per channel.
void VstHost::processBlock(float** inputs, float** outputs, int32_t frames,
                           const std::vector<MidiEvent>& events)
{
    if (!aeffect || frames <= 0)
        return;
    updateTimeInfo();

    // The events of this block, as one list.
    const auto first = std::lower_bound(
        events.begin(), events.end(), position,
        [](const MidiEvent& e, int64_t frame) { return e.frame < frame; });
    // The end is exclusive: at position 1024 with 512 frames, an event at 1535 belongs to this
    // block and one at 1536 to the next.
    auto last = first;
    while (last != events.end() && last->frame < position + frames)
        ++last;
    const size_t count = static_cast<size_t>(std::distance(first, last));
    if (count > 0) {
        // Grown before any address is taken, because slots will point into this vector and a later
        // resize could move its elements. It never shrinks, so later blocks can reuse the room.
        if (midiEvents.size() < count)
            midiEvents.resize(count);
        // numEvents and reserved, then one pointer per event (never shorter
        // than the declared record).
        if (eventListStorage.size() < std::max<size_t>(2 + count, 4))
            eventListStorage.resize(std::max<size_t>(2 + count, 4));
        auto* list = reinterpret_cast<VstEvents*>(eventListStorage.data());
        list->numEvents = static_cast<VstInt32>(count);
        list->reserved = 0;
        auto** slots = reinterpret_cast<VstEvent**>(eventListStorage.data() + 2);
        for (size_t i = 0; i < count; ++i) {
            const MidiEvent& src = first[static_cast<std::ptrdiff_t>(i)];
            VstMidiEvent& m = midiEvents[i];
            m = VstMidiEvent{};
            m.type = kVstMidiType;
            m.byteSize = sizeof(VstMidiEvent);
            // The plug-in wants the offset inside the block: frame 1100 at position 1024 becomes
            // 76.
            m.deltaFrames = static_cast<VstInt32>(src.frame - position);
            for (int b = 0; b < 3; ++b)
                m.midiData[b] = static_cast<char>(src.bytes[b]);
            slots[i] = reinterpret_cast<VstEvent*>(&m);
        }
        // Sent before the audio call for the same block. The list and its events live in members,
        // so they are still there while the plug-in processes.
        dispatch(effOpcode::processEvents, 0, 0, list);
    }

    if ((aeffect->flags & effFlags::canReplacing) && aeffect->processReplacing) {
        aeffect->processReplacing(aeffect, inputs, outputs, frames);
    } else {
        // The older process call adds to the outputs instead of overwriting them, so they have to
        // start from silence.
        for (VstInt32 c = 0; c < aeffect->numOutputs; ++c)
            std::fill(outputs[c], outputs[c] + frames, 0.0f);
        if (aeffect->process)
            aeffect->process(aeffect, inputs, outputs, frames);
    }
    timeInfo.flags &= ~VstTimeInfoFlags::transportChanged;
    position += frames;
}

// Renders a file, or silence when inputPath is empty, through the plug-in into outputPath. events
// is taken by value so that sorting leaves the caller's list alone. With an input file its length
// replaces lengthFrames; tailFrames then lets the sound ring out on silent input.
bool VstHost::processFile(const std::string& inputPath, const std::string& outputPath,
                          std::vector<MidiEvent> events, int64_t lengthFrames,
                          int64_t tailFrames, std::string& error)
{
    if (!aeffect) {
        error = "no plug-in loaded";
        return false;
    }
    // processBlock needs this order. The stable sort keeps events on the same frame as the caller
    // gave them, which matters for pairs such as a note-off and a note-on.
    std::stable_sort(events.begin(), events.end(),
                     [](const MidiEvent& a, const MidiEvent& b) { return a.frame < b.frame; });

    SndFilePtr in;
    SF_INFO inInfo{};
    if (!inputPath.empty()) {
        in.reset(sf_open(inputPath.c_str(), SFM_READ, &inInfo));
        if (!in) {
            error = "cannot read " + inputPath + ": " + sf_strerror(nullptr);
            return false;
        }
        lengthFrames = inInfo.frames;
    }
    if (lengthFrames < 0 || tailFrames < 0) {
        error = "negative length";
        return false;
    }
    const int numIn = std::max<VstInt32>(aeffect->numInputs, 0);
    const int numOut = std::max<VstInt32>(aeffect->numOutputs, 0);
    if (numOut < 1) {
        error = "the plug-in has no outputs";
        return false;
    }

    SF_INFO outInfo{};
    outInfo.samplerate = static_cast<int>(std::lround(options.sampleRate));
    outInfo.channels = numOut;
    outInfo.format = outputFormatFor(outputPath);
    SndFilePtr out(sf_open(outputPath.c_str(), SFM_WRITE, &outInfo));
    if (!out) {
        error = "cannot write " + outputPath + ": " + sf_strerror(nullptr);
        return false;
    }

    const int32_t block = options.blockSize;
    std::vector<std::vector<float>> inBuffers(static_cast<size_t>(numIn),
                                              std::vector<float>(static_cast<size_t>(block)));
    std::vector<std::vector<float>> outBuffers(static_cast<size_t>(numOut),
                                               std::vector<float>(static_cast<size_t>(block)));
    std::vector<float*> inPtrs, outPtrs;
    for (auto& b : inBuffers)
        inPtrs.push_back(b.data());
    for (auto& b : outBuffers)
        outPtrs.push_back(b.data());
    // Zero means there is no input file, and the copy loop then leaves every input silent.
    const int fileChannels = in ? inInfo.channels : 0;
    std::vector<float> interleavedIn(static_cast<size_t>(block) *
                                     static_cast<size_t>(std::max(fileChannels, 1)));
    std::vector<float> interleavedOut(static_cast<size_t>(block) * static_cast<size_t>(numOut));

    resume();
    const int64_t total = lengthFrames + tailFrames;
    int64_t done = 0;
    while (done < total) {
        // The last block may be shorter: 1000 frames in blocks of 512 run as 512 and 488.
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(block, total - done));
        sf_count_t got = 0;
        if (in && done < lengthFrames)
            got = sf_readf_float(in.get(), interleavedIn.data(), n);
        for (int c = 0; c < numIn; ++c) {
            float* dst = inBuffers[static_cast<size_t>(c)].data();
            // Cleared for every block, since got may be less than n at the end of the file and is
            // 0 in the tail; otherwise old samples would play again.
            std::fill(dst, dst + n, 0.0f);
            if (fileChannels == 0)
                continue;
            // A mono file feeds every plug-in input. Otherwise channels map one to one, so a
            // stereo file into four inputs leaves inputs 2 and 3 silent.
            const int source = fileChannels == 1 ? 0 : c;
            if (source >= fileChannels)
                continue;
            for (sf_count_t i = 0; i < got; ++i)
                dst[i] = interleavedIn[static_cast<size_t>(i * fileChannels + source)];
        }
        processBlock(inPtrs.data(), outPtrs.data(), n, events);
        // Interleaves for the file: frame i of channel c goes to i * numOut + c, so with two
        // outputs frame 3 fills places 6 and 7.
        for (int32_t i = 0; i < n; ++i)
            for (int c = 0; c < numOut; ++c)
                interleavedOut[static_cast<size_t>(i) * static_cast<size_t>(numOut) +
                               static_cast<size_t>(c)] =
                    outBuffers[static_cast<size_t>(c)][static_cast<size_t>(i)];
        if (sf_writef_float(out.get(), interleavedOut.data(), n) != n) {
            // Pairs with the resume above, so that a failed write does not leave the plug-in
            // switched on.
            suspend();
            error = "cannot write " + outputPath + ": " + sf_strerror(out.get());
            return false;
        }
        done += n;
    }
    suspend();
    return true;
}

// The plug-in supplies a pointer to its own memory through data, so the bytes are copied out and
// not freed here. An empty result means it gave none.
std::vector<unsigned char> VstHost::getChunk(bool isPreset)
{
    void* data = nullptr;
    const VstIntPtr size = dispatch(effOpcode::getChunk, isPreset ? 1 : 0, 0, &data);
    if (size <= 0 || !data)
        return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

VstIntPtr VstHost::setChunk(const std::vector<unsigned char>& data, bool isPreset)
{
    // The plug-in may keep reading the bytes after the call: they stay here
    // until the next chunk.
    chunkBytes = data;
    return dispatch(effOpcode::setChunk, isPreset ? 1 : 0,
                    static_cast<VstIntPtr>(chunkBytes.size()),
                    chunkBytes.empty() ? nullptr : chunkBytes.data());
}

bool VstHost::saveChunk(const std::string& path, bool isPreset, std::string& error)
{
    if (!aeffect) {
        error = "no plug-in loaded";
        return false;
    }
    // Fetched before the file is opened, since opening truncates it: a plug-in that gives no chunk
    // leaves an existing file as it was.
    const std::vector<unsigned char> data = getChunk(isPreset);
    if (data.empty()) {
        error = "the plug-in gave no chunk";
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
    if (!file.good()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool VstHost::loadChunk(const std::string& path, bool isPreset, std::string& error)
{
    if (!aeffect) {
        error = "no plug-in loaded";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    // An answer of 0 is taken as refusal. An empty file gets this far too and reaches the plug-in
    // as a null pointer with size 0.
    if (setChunk(data, isPreset) == 0) {
        error = "the plug-in refused the chunk in " + path;
        return false;
    }
    return true;
}

// Reads one event per line, such as "22050 0x90 60 100", with # starting a remark. The result is
// gathered in a local list, so events changes only when the whole file is good.
bool VstHost::readMidiEventFile(const std::string& path, std::vector<MidiEvent>& events,
                                std::string& error)
{
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::vector<MidiEvent> read;
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string w; words >> w;)
            fields.push_back(w);
        if (fields.empty())
            continue;
        auto bad = [&] {
            error = path + ":" + std::to_string(lineNumber) +
                    ": expected \"frame status data1 data2\"";
            return false;
        };
        // The frame and status must be there; the two data bytes may be left out, as some messages
        // need fewer.
        if (fields.size() < 2 || fields.size() > 4)
            return bad();
        MidiEvent e;
        char* end = nullptr;
        // Base 0 lets numbers be decimal or 0x hex, while a leading 0 means octal, so 010 is 8. A
        // non-zero *end shows that something other than digits followed.
        const long long frame = std::strtoll(fields[0].c_str(), &end, 0);
        if (*end || frame < 0)
            return bad();
        e.frame = frame;
        for (size_t i = 1; i < fields.size(); ++i) {
            const long v = std::strtol(fields[i].c_str(), &end, 0);
            // The status byte must have its top bit set (0x80 to 0xFF) and data bytes must not (0
            // to 127).
            if (*end || v < 0 || v > 255 || (i == 1 && v < 0x80) || (i > 1 && v > 127))
                return bad();
            e.bytes[i - 1] = static_cast<unsigned char>(v);
        }
        read.push_back(e);
    }
    std::stable_sort(read.begin(), read.end(),
                     [](const MidiEvent& a, const MidiEvent& b) { return a.frame < b.frame; });
    events = std::move(read);
    return true;
}

void VstHost::setSizeWindowHandler(std::function<bool(int32_t, int32_t)> handler)
{
    sizeWindowHandler = std::move(handler);
}

std::vector<VstHost::AutomationNotice> VstHost::automationNotices() const
{
    // Returns a copy made under the lock, so the caller can go through it while the plug-in adds
    // more.
    const std::lock_guard<std::mutex> hold(noticesLock);
    return notices;
}

void VstHost::clearAutomationNotices()
{
    const std::lock_guard<std::mutex> hold(noticesLock);
    notices.clear();
}

int32_t VstHost::hostCallCount(VstInt32 opcode) const
{
    return opcode >= 0 && opcode < kCallSlots ? callCounts[static_cast<size_t>(opcode)] : 0;
}

VstIntPtr VstHost::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                VstIntPtr value, void* ptr, float opt)
{
    // The record's user field decides once load has set it; until then the host loading on this
    // thread is used.
    VstHost* host = effect && effect->user ? static_cast<VstHost*>(effect->user) : loadingHost;
    if (!host) {
        // A plug-in that calls from a thread of its own before it is known.
        return opcode == audioMasterOpcode::version ? kVstVersion : 0;
    }
    return host->answer(opcode, index, value, ptr, opt);
}

// Answers one call from the plug-in. What a result means depends on the opcode: a number, a yes or
// no, or a pointer into this object cast to an integer.
VstIntPtr VstHost::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                          float opt)
{
    (void)value;
    if (opcode >= 0 && opcode < kCallSlots)
        ++callCounts[static_cast<size_t>(opcode)];
    namespace op = audioMasterOpcode;
    switch (opcode) {
    case op::version:
        return kVstVersion;
    case op::automate: {
        // Taken because automation may be reported from another thread than the one that copies or
        // clears the list.
        const std::lock_guard<std::mutex> hold(noticesLock);
        notices.push_back({index, opt});
        return 0;
    }
    case op::currentId:
    case op::idle:
        return 0;
    case op::wantMidi:
    case op::needIdle:
        return 1;
    case op::getTime:
        // With timeNullEvery at 3, queries 3, 6 and 9 get a null pointer, which shows how a
        // plug-in copes without time information. At 0 or below every query is answered.
        if (options.timeNullEvery > 0 && ++timeQueries % options.timeNullEvery == 0)
            return 0;
        // Valid while the plug-in processes; before the first block it is the
        // start of the run.
        if (!resumed)
            updateTimeInfo();
        // Points at the member itself, so what the plug-in sees there changes when the next block
        // rebuilds the record.
        return reinterpret_cast<VstIntPtr>(&timeInfo);
    case op::processEvents:
        return 1;  // events from the plug-in are accepted and dropped
    case op::getSampleRate:
        return static_cast<VstIntPtr>(std::lround(options.sampleRate));
    case op::getBlockSize:
        return options.blockSize;
    case op::getInputLatency:
    case op::getOutputLatency:
        return 0;
    case op::getCurrentProcessLevel:
        return options.realtime ? vstProcessLevel::realtime : vstProcessLevel::offline;
    case op::getAutomationState:
        return 1;  // automation off
    case op::getVendorString:
        if (!ptr)
            return 0;
        copyText(ptr, options.vendorString, vstStringLength::vendorString);
        return 1;
    case op::getProductString:
        if (!ptr)
            return 0;
        copyText(ptr, options.productString, vstStringLength::productString);
        return 1;
    case op::getVendorVersion:
        return options.vendorVersion;
    case op::canDo: {
        if (!ptr)
            return 0;
        const std::string text = static_cast<const char*>(ptr);
        // Depends on the current state: yes only while an editor window has its handler installed,
        // so the answer can change during a run.
        if (text == "sizeWindow")
            return sizeWindowHandler ? 1 : -1;
        for (const char* yes : {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo",
                                "receiveVstEvents", "receiveVstMidiEvent", "startStopProcess"})
            if (text == yes)
                return 1;
        for (const char* no : {"offline", "openFileSelector",
                               "closeFileSelector", "editFile", "supportShell",
                               "asyncProcessing", "acceptIOChanges"})
            if (text == no)
                return -1;
        // Neither yes (1) nor no (-1): the host does not know the question.
        return 0;
    }
    case op::sizeWindow:
        // index carries the width and value the height. Without a handler, or when it refuses the
        // size, the answer is 0.
        return sizeWindowHandler && sizeWindowHandler(index, static_cast<int32_t>(value)) ? 1 : 0;
    case op::getLanguage:
        return 1;  // English
    case op::getDirectory:
        // The pointer leads into the directory member, so it holds only until another load assigns
        // a new path.
        return reinterpret_cast<VstIntPtr>(directory.c_str());
    case op::updateDisplay:
    case op::beginEdit:
    case op::endEdit:
        return 1;
    default:
        return 0;  // ioChanged, file selectors, offline calls: not offered
    }
}
