/*
 * Connects the host's VST 2 calls to the instrument root, app. init links the container, root and
 * engine, sets up the root, then makes the editor and the chunk stream, and enables processing
 * last. Parameter calls pass to the root once it exists. State travels as one chunk, a header of
 * byte order, id and version followed by the root's own data, and the header is checked before the
 * root reads anything. Teardown also copes with an init that stopped part way.
 */
#include "vst/SibrantVSTPlug.h"

#include <cstring>

#include "Allocators/TryNew_GP.h"
#include "Common/UnitValue_GP.h"
#include "Kolm/KolmApp.h"
#include "Kolm/KolmProductImpl.h"
#include "Lumivant APP/SibrantApp.h"
#include "Lumivant APP/SibrantAppAutomation.h"
#include "Streams/Storage_GP.h"
#include "System/Message_GP.h"

namespace {

constexpr std::uint32_t chunkStreamStep = 262144;

// canDo's answers; any other text is not known (0).
struct CanDoRow
{
    const char* text;
    VstInt32 answer;
};

// 1 is yes, -1 a definite no. The 0 for "offline" gives the same answer as a text that is not
// listed.
constexpr CanDoRow canDoTable[] = {
    {"sendVstEvents", 1},         {"sendVstMidiEvent", 1},      {"sendVstTimeInfo", 1},
    {"receiveVstEvents", 1},      {"receiveVstMidiEvent", 1},   {"receiveVstTimeInfo", 1},
    {"offline", 0},               {"plugAsChannelInsert", 1},   {"plugAsSend", 1},
    {"noRealTime", -1},           {"midiProgramNames", 1},      {"conformsToWindowRules", 1},
};

// Marks the entry as naming nothing: an empty name, and -1 for program, banks and parent category,
// because 0 would be a valid number there.
void fillEmptyMidiProgram(MidiProgramName* entry)
{
    if (!entry)
        return;
    entry->name[0] = 0;
    entry->midiProgram = -1;
    entry->midiBankMsb = -1;
    entry->midiBankLsb = -1;
    entry->reserved = 0;
    entry->parentCategoryIndex = -1;
    entry->flags = 0;
}

} // namespace

SibrantVSTPlug::SibrantVSTPlug(audioMasterCallback audioMaster)
    : SibrantVSTPlugBase(audioMaster, 1, parameterCount)
{
    isSynth(true);
    setUniqueID(uniqueId);
    // Two inputs are declared only when the host is recognised as logic; elsewhere the instrument
    // has none.
    setNumInputs(hostInfo.hostId == HostInfo_VST::logic ? 2 : 0);
    setNumOutputs(2);
    canProcessReplacing(true);
    hasVu(false);
    hasClip(false);
    programsAreChunks(true);
}

SibrantVSTPlug::~SibrantVSTPlug()
{
    // The units are released while root and container are both still alive. After that the
    // container drops its root pointer before the root is deleted, and the container goes last
    // because the root points back to it.
    releaseClient();
    // The container was linked to the host-interface part before init; it
    // is ours even when init never took it.
    KolmProductImpl* ownedContainer = container ? container : dynamic_cast<KolmProductImpl*>(getImp());
    if (ownedContainer)
        ownedContainer->setRoot(nullptr);
    delete app;
    app = nullptr;
    delete ownedContainer;
    container = nullptr;
}

// False leaves whatever was built so far in place; the destructor clears it up. The container must
// know its root before createEngine, and the root's engine is used only after that call succeeded.
bool SibrantVSTPlug::init(ResourceManager_KGL* resources)
{
    container = dynamic_cast<KolmProductImpl*>(getImp());
    if (!container)
        return false;
    app = tryNew_GP<SibrantApp>();
    if (!app)
        return false;
    app->resources = resources;
    container->setRoot(app);
    app->container = container;
    if (!container->createEngine())
        return false;
    if (!app->initFolders() || !app->setUp())
        return false;
    app->getEngine()->setWindowType(0);
    // The editor is made while processing is still off, as its constructor hands the units a
    // pointer that blocks read. init does not depend on the outcome.
    createEditor(resources);
    chunkStream.create(Storage_GP::kModeReadWrite, chunkStreamStep, chunkStreamStep);
    container->setProcessingEnabled(true);
    return true;
}

void SibrantVSTPlug::releaseClient()
{
    // There is no root when init failed early. Once the stream is closed, writeHostChunk returns
    // 0.
    if (app)
        app->releaseUnits();
    chunkStream.close();
    SibrantVSTPlugBase::releaseClient();
}

void SibrantVSTPlug::setParameter(VstInt32 index, float value)
{
    // A host passes on whatever its automation curve or controller script
    // made: no unit ever sees a value that is not a number or outside 0..1.
    if (app && toUnitValue_GP(value))
        app->setParameterByIndex(index, value);
}

float SibrantVSTPlug::getParameter(VstInt32 index)
{
    return app ? app->getParameterByIndex(index) : 0.0f;
}

void SibrantVSTPlug::getProgramName(char* name)
{
    if (name)
        name[0] = 0;
}

void SibrantVSTPlug::getParameterLabel(VstInt32 /*index*/, char* label)
{
    if (label)
        label[0] = 0;
}

void SibrantVSTPlug::getParameterDisplay(VstInt32 index, char* text)
{
    if (!text)
        return;
    // Emptied first, so the host gets a valid string even when there is no root to fill it.
    text[0] = 0;
    if (app)
        app->getParameterDisplayText(index, text, parameterTextBound);
}

void SibrantVSTPlug::getParameterName(VstInt32 index, char* text)
{
    if (!text)
        return;
    text[0] = 0;
    if (app)
        app->getParameterShortName(index, text, parameterTextBound);
}

VstInt32 SibrantVSTPlug::getPlugCategory()
{
    return (cEffect.flags & effFlags::isSynth) ? vstPlugCategory::synth : vstPlugCategory::effect;
}

bool SibrantVSTPlug::getEffectName(char* text)
{
    copyBounded(text, "Ostrune v0.98 beta", effectNameBound);
    return true;
}

bool SibrantVSTPlug::getVendorString(char* text)
{
    copyBounded(text, "Brimwell", vendorTextBound);
    return true;
}

bool SibrantVSTPlug::getProductString(char* text)
{
    copyBounded(text, "Ostrune v0.98", vendorTextBound);
    return true;
}

VstInt32 SibrantVSTPlug::canDo(char* text)
{
    if (!text)
        return 0;
    // The match is exact and case-sensitive.
    for (const CanDoRow& row : canDoTable)
        if (std::strcmp(text, row.text) == 0)
            return row.answer;
    return 0;
}

VstInt32 SibrantVSTPlug::getMidiProgramName(VstInt32 /*channel*/, MidiProgramName* name)
{
    fillEmptyMidiProgram(name);
    return 0;
}

VstInt32 SibrantVSTPlug::getCurrentMidiProgram(VstInt32 /*channel*/, MidiProgramName* name)
{
    fillEmptyMidiProgram(name);
    // -1 says that no program is current; the 0 in getMidiProgramName says that there are none to
    // list.
    return -1;
}

// ---------------------------------------------------------------------------
// The host chunk

VstInt32 SibrantVSTPlug::writeHostChunk()
{
    MemoryStorage_GP& storage = chunkStream.getMemoryStorage();
    if (!app || !storage.isOpen())
        return 0;
    // The same storage serves each chunk, so writing starts again at the front and overwrites the
    // previous one.
    storage.seek(0, Storage_GP::kSeekStart);
    chunkStream.setByteOrder(Stream_GP::kLittleEndian);
    // The order goes first as a single byte, which reads the same either way; the reader needs it
    // to decode the id and version after it.
    chunkStream.writeUInt8(static_cast<std::uint8_t>(chunkStream.getByteOrder()));
    chunkStream.writeInt32(uniqueId);
    chunkStream.writeUInt32(chunkVersion);
    app->writeTotalChunk(chunkStream);
    // A stream that could not grow holds a cut-off chunk: none is handed out.
    if (chunkStream.hasFailed())
        return 0;
    // The length is the write position, not the storage size: after a chunk of 1000 bytes, a new
    // one of 800 must return 800 and leave the old rest out.
    const std::int32_t length = storage.tell();
    return length > 0 ? length : 0;
}

const std::uint8_t* SibrantVSTPlug::getChunkBytes() const
{
    return chunkStream.getMemoryStorage().getBuffer();
}

// Bank and program requests get the same chunk. The memory stays with the plug-in, and the next
// call overwrites it, so the host has to copy what it wants to keep.
VstInt32 SibrantVSTPlug::getChunk(void** data, bool /*isPreset*/)
{
    if (!data)
        return 0;
    *data = nullptr;
    // Write first, then fetch the buffer, since a stream that grows may move its memory.
    const VstInt32 length = writeHostChunk();
    if (length > 0)
        *data = chunkStream.getMemoryStorage().getBuffer();
    return length;
}

VstInt32 SibrantVSTPlug::setChunk(void* data, VstInt32 byteSize, bool /*isPreset*/)
{
    if (!data || byteSize < chunkHeaderBytes)
        return 0;
    MemoryStream_GP stream;
    if (!stream.open(Storage_GP::kModeRead, data, static_cast<std::uint32_t>(byteSize)))
        return 0;
    return readHostChunk(stream);
}

// Returns the number of bytes consumed, or 0 when the chunk is refused. The header checks come
// before readTotalChunk, so a chunk with a foreign id or a newer version leaves the root
// untouched.
VstInt32 SibrantVSTPlug::readHostChunk(Stream_GP& stream)
{
    if (!app)
        return 0;
    const std::uint32_t order = stream.readUInt8();
    if (stream.hasFailed() || (order != Stream_GP::kLittleEndian && order != Stream_GP::kBigEndian))
        return 0;
    // Must precede the id: read in the wrong order, its bytes would come out reversed and a valid
    // chunk would be refused. Both orders are accepted, although the writer uses little-endian.
    stream.setByteOrder(order);
    const std::int32_t id = stream.readInt32();
    if (stream.hasFailed() || id != uniqueId)
        return 0;
    const std::uint32_t version = stream.readUInt32();
    if (stream.hasFailed())
        return 0;
    // Equal and older versions go on to the root. Only a newer one brings up a message; the other
    // refusals are silent.
    if (version > chunkVersion) {
        Message_GP::show("This file was saved with a newer version of Sibrant!\nPlease update your software!",
                         Message_GP::buttonsOk, Message_GP::answerNone);
        return 0;
    }
    if (!app->readTotalChunk(stream, false, false, false))
        return 0;
    const std::int32_t position = stream.getStorage() ? stream.getStorage()->tell() : -1;
    return position > 0 ? position : 0;
}
