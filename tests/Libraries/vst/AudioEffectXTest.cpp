/*
 * Drives an AudioEffectX subclass from the host's side, through the function pointers of its
 * AEffect record, and checks what comes out. A call goes from the record's dispatcher to an
 * override of the recording effect or its editor, which appends a short text to a string log; the
 * tests compare that log and the returned number with expected ones. In the other direction, the
 * effect's questions go to a callback with fixed answers, noted in a separate list while a test
 * has one installed. The effect lives on the heap and is released by dispatching the close opcode,
 * so a test must not use it or its record afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "AEffEditor.h"
#include "AudioEffectX.h"

namespace {

// Every override records its call; the host side is a callback that records
// what the effect asks.
std::vector<std::string>* hostLog = nullptr;

// Answers with fixed values whether or not a log is installed. An entry holds opcode, index and
// value, such as "host 15 640 480"; the pointer and the float are left out, so a test has to check
// those another way.
VstIntPtr recordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                        float)
{
    // Null while the fixture builds the effect, so requests made during construction are not in a
    // test's list.
    if (hostLog)
        hostLog->push_back("host " + std::to_string(opcode) + " " + std::to_string(index) +
                           " " + std::to_string(value));
    switch (opcode) {
    case audioMasterOpcode::version:
        return 2400;
    case audioMasterOpcode::getProductString:
        std::strcpy(static_cast<char*>(ptr), "Test Host");
        return 1;
    case audioMasterOpcode::canDo:
        // One known text gets 1 and other texts get -1, so a test can tell both answers from the 0
        // of an opcode not handled here. The text must not be null.
        return std::strcmp(static_cast<const char*>(ptr), "sizeWindow") == 0 ? 1 : -1;
    case audioMasterOpcode::getVendorVersion:
        return 3800;
    default:
        return 0;
    }
}

// The log is held by reference and written even in the destructor, so the string must outlive the
// editor. A test with a local log therefore has to close the effect before it returns.
class RecordingEditor : public AEffEditor
{
public:
    RecordingEditor(AudioEffect* effect, std::string& log) : AEffEditor(effect), log(log) {}
    ~RecordingEditor() override { log += "editorDeleted;"; }
    bool getRect(ERect** r) override
    {
        log += "getRect;";
        *r = &rect;
        return true;
    }
    bool open(void* parent) override
    {
        // The handle is written as a decimal number and not dereferenced, so a test may pass an
        // invented one: 0x1234 appears as 4660.
        log += "open(" + std::to_string(reinterpret_cast<uintptr_t>(parent)) + ");";
        return true;
    }
    void close() override { log += "close;"; }
    void idle() override { log += "idle;"; }
    bool onKeyDown(VstKeyCode& k) override
    {
        log += "keyDown(" + std::to_string(k.character) + "," + std::to_string(k.virt) + "," +
               std::to_string(k.modifier) + ");";
        return true;
    }
    // Answers false where onKeyDown answers true, so the dispatcher's results 0 and 1 show that
    // each answer is passed on.
    bool onKeyUp(VstKeyCode& k) override
    {
        log += "keyUp(" + std::to_string(k.character) + ");";
        return false;
    }
    bool setKnobMode(VstInt32 mode) override
    {
        log += "knobMode(" + std::to_string(mode) + ");";
        return true;
    }
    // getRect hands out this member's address, which is valid only while the editor lives. The
    // test compares the address, not the numbers.
    ERect rect{0, 0, 300, 400};
    std::string& log;
};

// Overrides return distinctive values (3, 7, 11, 99) so that a result can be traced to its method.
// getParameter and processReplacing leave no log entry and are checked by their results alone. The
// log and the deleted flag belong to the creator and must outlive the effect.
class RecordingEffect : public AudioEffectX
{
public:
    // Four programs and three parameters: valid program numbers are 0 to 3, which is why the table
    // of cases expects setProgram with 4 or -1 to reach no override.
    RecordingEffect(std::string& log, bool* deleted)
        : AudioEffectX(&recordingHost, 4, 3), log(log), deleted(deleted)
    {
    }
    ~RecordingEffect() override
    {
        // Tells the fixture that the effect is gone, so that it is not closed a second time. A
        // null pointer means nobody wants to know.
        if (deleted)
            *deleted = true;
    }
    // The semicolon ends each entry, so several calls made by one opcode stay readable in order,
    // as in "block(128);rate(44100);".
    void call(const std::string& what) { log += what + ";"; }

    void open() override { call("open"); }
    void close() override { call("close"); }
    void setProgram(VstInt32 p) override { call("setProgram(" + std::to_string(p) + ")"); }
    VstInt32 getProgram() override { call("getProgram"); return 3; }
    void setProgramName(char* n) override { call(std::string("setProgramName(") + n + ")"); }
    void getProgramName(char* n) override { call("getProgramName"); std::strcpy(n, "P"); }
    void getParameterLabel(VstInt32 i, char* t) override
    {
        call("label(" + std::to_string(i) + ")");
        std::strcpy(t, "dB");
    }
    void getParameterDisplay(VstInt32 i, char* t) override
    {
        call("display(" + std::to_string(i) + ")");
        std::strcpy(t, "1.0");
    }
    void getParameterName(VstInt32 i, char* t) override
    {
        call("name(" + std::to_string(i) + ")");
        std::strcpy(t, "Gain");
    }
    // Hands out the effect's own buffer without a copy, so the pointer is good only as long as the
    // effect. The size is 5, the length of the array in bytes.
    VstInt32 getChunk(void** data, bool preset) override
    {
        call(std::string("getChunk(") + (preset ? "program" : "bank") + ")");
        *data = chunk;
        return sizeof chunk;
    }
    VstInt32 setChunk(void* data, VstInt32 size, bool preset) override
    {
        // Compares addresses, not contents: "same" means the host's pointer arrived unchanged.
        call(std::string("setChunk(") + (preset ? "program," : "bank,") + std::to_string(size) +
             "," + (data == chunk ? "same" : "other") + ")");
        return size;
    }
    void setSampleRate(float r) override { call("rate(" + std::to_string(int(r)) + ")"); }
    void setBlockSize(VstInt32 n) override { call("block(" + std::to_string(n) + ")"); }
    void suspend() override { call("suspend"); }
    void resume() override { call("resume"); }
    void setParameter(VstInt32 i, float v) override
    {
        // Throws on purpose, to give the record's wrapper an exception to stop. It comes before
        // the logging, so a refused index leaves no entry.
        if (i < 0)
            throw std::runtime_error("bad index");
        // The float is logged as truncated hundredths: 0.5 gives 50 and 0.75 gives 75. Both are
        // exact in binary; other values may come out one lower.
        call("setParameter(" + std::to_string(i) + "," + std::to_string(int(v * 100)) + ")");
    }
    float getParameter(VstInt32 i) override
    {
        if (i < 0)
            throw std::runtime_error("bad index");
        return 0.25f * static_cast<float>(i);
    }
    void processReplacing(float** in, float** out, VstInt32 n) override
    {
        if (n < 0)
            throw std::runtime_error("bad frames");
        // Only the first channel is processed, so one input and one output buffer are enough. A
        // count of 0 leaves the output as it was.
        for (VstInt32 i = 0; i < n; ++i)
            out[0][i] = in[0][i] * 2.0f;
    }
    VstInt32 processEvents(VstEvents* e) override
    {
        call("events(" + std::to_string(e->numEvents) + ")");
        return 1;
    }
    bool canParameterBeAutomated(VstInt32 i) override { call("automatable"); return i == 1; }
    bool string2parameter(VstInt32 i, char* t) override
    {
        // A null text is logged as the word "null", since appending a null pointer to a string is
        // undefined.
        call("string2parameter(" + std::to_string(i) + "," + (t ? t : "null") + ")");
        return true;
    }
    bool getProgramNameIndexed(VstInt32 c, VstInt32 i, char* t) override
    {
        call("nameIndexed(" + std::to_string(c) + "," + std::to_string(i) + ")");
        // Leaves an empty name, so the caller must supply a buffer of at least one byte.
        t[0] = 0;
        return true;
    }
    bool copyProgram(VstInt32 d) override { call("copyProgram(" + std::to_string(d) + ")"); return true; }
    bool getInputProperties(VstInt32 i, VstPinProperties*) override
    {
        call("inputProperties(" + std::to_string(i) + ")");
        return true;
    }
    bool getOutputProperties(VstInt32 i, VstPinProperties*) override
    {
        call("outputProperties(" + std::to_string(i) + ")");
        return false;
    }
    bool setBypass(bool b) override { call(std::string("bypass(") + (b ? "on" : "off") + ")"); return true; }
    bool getEffectName(char* t) override { call("effectName"); std::strcpy(t, "E"); return true; }
    bool getVendorString(char* t) override { call("vendor"); std::strcpy(t, "V"); return true; }
    bool getProductString(char* t) override { call("product"); std::strcpy(t, "P"); return true; }
    VstInt32 getVendorVersion() override { call("vendorVersion"); return 7; }
    VstIntPtr vendorSpecific(VstInt32 i, VstIntPtr v, void*, float o) override
    {
        call("vendorSpecific(" + std::to_string(i) + "," + std::to_string(v) + "," +
             std::to_string(int(o)) + ")");
        return 11;
    }
    VstInt32 canDo(char* t) override
    {
        call(std::string("canDo(") + t + ")");
        // Returns -1 or 1 but not 0, so a 0 from the dispatcher means that this override was not
        // reached.
        return std::strcmp(t, "noRealTime") == 0 ? -1 : 1;
    }
    VstInt32 getTailSize() override { call("tail"); return 99; }
    VstInt32 getMidiProgramName(VstInt32 ch, MidiProgramName*) override
    {
        call("midiProgramName(" + std::to_string(ch) + ")");
        return 0;
    }
    VstInt32 getCurrentMidiProgram(VstInt32 ch, MidiProgramName*) override
    {
        call("currentMidiProgram(" + std::to_string(ch) + ")");
        return -1;
    }
    VstInt32 getMidiProgramCategory(VstInt32 ch, MidiProgramCategory*) override
    {
        call("midiCategory(" + std::to_string(ch) + ")");
        return 0;
    }
    bool hasMidiProgramsChanged(VstInt32 ch) override
    {
        call("midiChanged(" + std::to_string(ch) + ")");
        return false;
    }
    bool getMidiKeyName(VstInt32 ch, MidiKeyName*) override
    {
        call("midiKeyName(" + std::to_string(ch) + ")");
        return false;
    }
    VstInt32 startProcess() override { call("startProcess"); return 1; }
    VstInt32 stopProcess() override { call("stopProcess"); return 1; }

    char chunk[5] = {1, 2, 3, 4, 5};
    std::string& log;
    bool* deleted;
};

// Owns the effect through a raw pointer, since the close opcode is what deletes it; a delete here
// as well would free it twice.
class DispatcherTest : public ::testing::Test
{
protected:
    DispatcherTest() : effect(new RecordingEffect(log, &deleted)), e(effect->getAeffect()) {}
    ~DispatcherTest() override
    {
        // Skipped when the test has already closed the effect, because the record went with it.
        // This body runs before the members are destroyed, so the log still exists when the
        // closing effect writes to it.
        if (!deleted)
            e->dispatcher(e, effOpcode::close, 0, 0, nullptr, 0.0f);
    }
    // Calls through the record's pointer, not the C++ object, so the dispatcher's own checks and
    // argument conversions are part of what is tested.
    VstIntPtr dispatch(VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f)
    {
        return e->dispatcher(e, op, index, value, ptr, opt);
    }

    // Members are initialised in the order of declaration: the log and the flag must come before
    // the effect that refers to them, and the effect before the record taken from it.
    std::string log;
    bool deleted = false;
    RecordingEffect* effect;
    AEffect* e;
};

TEST_F(DispatcherTest, RecordShowsTheEffectsProperties)
{
    EXPECT_EQ(e->magic, 0x56737450);
    EXPECT_EQ(e->object, effect);
    EXPECT_EQ(e->numPrograms, 4);
    EXPECT_EQ(e->numParams, 3);
    EXPECT_EQ(e->processDoubleReplacing, nullptr);
    EXPECT_EQ(AudioEffect::fromEffect(e), effect);

    // Pairs a setter with the bit it should change. The lambdas capture nothing, so they convert
    // to plain function pointers.
    struct Flag
    {
        void (*set)(RecordingEffect&, bool);
        VstInt32 bit;
    };
    const Flag flags[] = {
        {[](RecordingEffect& x, bool s) { x.canProcessReplacing(s); }, 16},
        {[](RecordingEffect& x, bool s) { x.programsAreChunks(s); }, 32},
        {[](RecordingEffect& x, bool s) { x.hasVu(s); }, 4},
        {[](RecordingEffect& x, bool s) { x.hasClip(s); }, 2},
        {[](RecordingEffect& x, bool s) { x.canMono(s); }, 8},
        {[](RecordingEffect& x, bool s) { x.isSynth(s); }, 256},
        {[](RecordingEffect& x, bool s) { x.noTail(s); }, 512},
        {[](RecordingEffect& x, bool s) { x.canDoubleReplacing(s); }, 4096},
    };
    // The whole flags word is compared, not just one bit, so a setter that touches a neighbouring
    // bit fails too. This relies on the word starting at 0 and on each round clearing its bit.
    for (const Flag& f : flags) {
        f.set(*effect, true);
        EXPECT_EQ(e->flags, f.bit);
        f.set(*effect, false);
        EXPECT_EQ(e->flags, 0);
    }
    // The default argument switches the flag on; the category follows it, 2 when set and 0 when
    // cleared.
    effect->isSynth();
    EXPECT_EQ(dispatch(effOpcode::getPlugCategory), 2);
    effect->isSynth(false);
    EXPECT_EQ(dispatch(effOpcode::getPlugCategory), 0);
    // The first character lands in the highest byte: 'B' is 0x42, 'w' 0x77, 'O' 0x4F and 's' 0x73.
    effect->setUniqueID(fourCharCode('B', 'w', 'O', 's'));
    EXPECT_EQ(e->uniqueID, 0x42774F73);
    effect->setNumInputs(0);
    effect->setNumOutputs(2);
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_EQ(e->numOutputs, 2);
}

TEST_F(DispatcherTest, OpcodesReachTheirOperations)
{
    char text[64] = "host text";
    void* chunkOut = nullptr;
    VstEvents events{};
    events.numEvents = 0;
    VstPinProperties pin{};
    MidiProgramName program{};
    // One dispatch and its outcome: the exact log it should leave, where an empty text means that
    // no override ran, and the number returned.
    struct Case
    {
        VstInt32 opcode, index;
        VstIntPtr value;
        void* ptr;
        float opt;
        const char* call;
        VstIntPtr result;
    };
    // Opcodes are literal numbers, so a changed constant in the header shows up as a failure. The
    // rows also fix which argument carries what: 29 takes the category from value and the program
    // from index, so index 3 with value 1 logs "nameIndexed(1,3);", and 43 takes the block size
    // from value and the rate from the float.
    const Case cases[] = {
        {0, 0, 0, nullptr, 0, "open;", 0},
        {2, 0, 2, nullptr, 0, "setProgram(2);", 0},
        {2, 0, 4, nullptr, 0, "", 0},  // past the last program
        {2, 0, -1, nullptr, 0, "", 0},
        {3, 0, 0, nullptr, 0, "getProgram;", 3},
        {4, 0, 0, text, 0, "setProgramName(host text);", 0},
        {5, 0, 0, text, 0, "getProgramName;", 0},
        {6, 1, 0, text, 0, "label(1);", 0},
        {7, 2, 0, text, 0, "display(2);", 0},
        {8, 0, 0, text, 0, "name(0);", 0},
        {8, 0, 0, nullptr, 0, "", 0},
        {10, 0, 0, nullptr, 48000.0f, "rate(48000);", 0},
        {11, 0, 256, nullptr, 0, "block(256);", 0},
        {12, 0, 1, nullptr, 0, "resume;", 0},
        {12, 0, 0, nullptr, 0, "suspend;", 0},
        {23, 0, 0, &chunkOut, 0, "getChunk(bank);", 5},
        {23, 1, 0, &chunkOut, 0, "getChunk(program);", 5},
        {24, 0, 5, effect->chunk, 0, "setChunk(bank,5,same);", 5},
        {24, 1, 3, effect->chunk, 0, "setChunk(program,3,same);", 3},
        {24, 0, -1, effect->chunk, 0, "", 0},
        {25, 0, 0, &events, 0, "events(0);", 1},
        {26, 1, 0, nullptr, 0, "automatable;", 1},
        {27, 2, 0, text, 0, "string2parameter(2,P);", 1},
        {29, 3, 1, text, 0, "nameIndexed(1,3);", 1},
        {30, 2, 0, nullptr, 0, "copyProgram(2);", 1},
        {33, 1, 0, &pin, 0, "inputProperties(1);", 1},
        {34, 0, 0, &pin, 0, "outputProperties(0);", 0},
        {43, 0, 128, nullptr, 44100.0f, "block(128);rate(44100);", 0},
        {44, 0, 1, nullptr, 0, "bypass(on);", 1},
        {45, 0, 0, text, 0, "effectName;", 1},
        {47, 0, 0, text, 0, "vendor;", 1},
        {48, 0, 0, text, 0, "product;", 1},
        {49, 0, 0, nullptr, 0, "vendorVersion;", 7},
        {50, 5, 6, nullptr, 7.0f, "vendorSpecific(5,6,7);", 11},
        {52, 0, 0, nullptr, 0, "tail;", 99},
        {58, 0, 0, nullptr, 0, "", 2400},
        {62, 1, 0, &program, 0, "midiProgramName(1);", 0},
        {63, 2, 0, &program, 0, "currentMidiProgram(2);", -1},
        {65, 3, 0, nullptr, 0, "midiChanged(3);", 0},
        {66, 4, 0, &program, 0, "midiKeyName(4);", 0},
        {71, 0, 0, nullptr, 0, "startProcess;", 1},
        {72, 0, 0, nullptr, 0, "stopProcess;", 1},
        {13, 0, 0, &chunkOut, 0, "", 0},  // no editor
        {14, 0, 0, nullptr, 0, "", 0},
        {59, 65, 0, nullptr, 0, "", 0},
        {36, 0, 0, nullptr, 0, "", 0},  // unused numbers answer 0
        {999, 0, 0, nullptr, 0, "", 0},
        {-1, 0, 0, nullptr, 0, "", 0},
    };
    for (const Case& c : cases) {
        // Earlier rows write into this shared buffer, so it is reset each round; opcode 27 expects
        // to read "P" from it, and opcode 4 "host text".
        std::strcpy(text, "P");
        if (c.opcode == 4)
            std::strcpy(text, "host text");
        log.clear();
        EXPECT_EQ(dispatch(c.opcode, c.index, c.value, c.ptr, c.opt), c.result)
            << "opcode " << c.opcode;
        EXPECT_EQ(log, c.call) << "opcode " << c.opcode;
    }
    // Set by the getChunk rows. The later row for opcode 13 passes the same variable, so this also
    // shows that without an editor the host's pointer is left untouched.
    EXPECT_EQ(chunkOut, effect->chunk);

    // The host's text buffer receives the name.
    dispatch(effOpcode::getParamName, 0, 0, text);
    EXPECT_STREQ(text, "Gain");

    // canDo hands the text over; its three-way answer passes through.
    char noRealTime[] = "noRealTime";
    char other[] = "receiveVstEvents";
    EXPECT_EQ(dispatch(effOpcode::canDo, 0, 0, noRealTime), -1);
    EXPECT_EQ(dispatch(effOpcode::canDo, 0, 0, other), 1);
    EXPECT_EQ(dispatch(effOpcode::canDo, 0, 0, nullptr), 0);
}

TEST_F(DispatcherTest, EditorCallsReachTheInstalledEditor)
{
    std::string editorLog;
    // The effect takes ownership in setEditor, so the test does not delete the editor.
    auto* editor = new RecordingEditor(effect, editorLog);
    effect->setEditor(editor);
    EXPECT_EQ(e->flags & effFlags::hasEditor, effFlags::hasEditor);

    ERect* rect = nullptr;
    EXPECT_EQ(dispatch(effOpcode::editGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect, &editor->rect);
    EXPECT_EQ(dispatch(effOpcode::editOpen, 0, 0, reinterpret_cast<void*>(0x1234)), 1);
    EXPECT_EQ(dispatch(effOpcode::editIdle), 0);
    // The key is spread over three arguments: index is the character (97 for 'a'), value the
    // virtual key and the float the modifier, which arrives as the integer 2.
    EXPECT_EQ(dispatch(effOpcode::editKeyDown, 'a', 13, nullptr, 2.0f), 1);
    EXPECT_EQ(dispatch(effOpcode::editKeyUp, 'a', 13, nullptr, 2.0f), 0);
    EXPECT_EQ(dispatch(effOpcode::setEditKnobMode, 0, 2), 1);
    EXPECT_EQ(dispatch(effOpcode::editClose), 0);
    EXPECT_EQ(editorLog,
              "getRect;open(4660);idle;keyDown(97,13,2);keyUp(97);knobMode(2);close;");

    // The editor goes with the effect.
    EXPECT_EQ(dispatch(effOpcode::close), 1);
    // From here on effect, editor and record are dangling; only the flag and the two logs, which
    // live outside them, may be read.
    EXPECT_TRUE(deleted);
    // The last 14 characters are exactly the length of "editorDeleted;", so the deletion must be
    // the editor's final entry.
    EXPECT_EQ(editorLog.substr(editorLog.size() - 14), "editorDeleted;");
    EXPECT_EQ(log, "close;");
}

TEST_F(DispatcherTest, ProcessAndParameterCallsCatchExceptions)
{
    float inData[4] = {1, 2, 3, 4}, outData[4] = {};
    float* in[] = {inData};
    float* out[] = {outData};
    e->processReplacing(e, in, out, 4);
    // The last input, 4, doubled.
    EXPECT_EQ(outData[3], 8.0f);
    e->processReplacing(e, in, out, -1);  // throws inside, nothing leaves
    // The first output keeps the 2.0 from the earlier call; had the input been added, it would be
    // 3.0.
    e->process(e, in, out, 4);            // the base accumulates nothing
    EXPECT_EQ(outData[0], 2.0f);

    e->setParameter(e, 1, 0.5f);
    EXPECT_EQ(log, "setParameter(1,50);");
    EXPECT_EQ(e->getParameter(e, 2), 0.5f);
    e->setParameter(e, -1, 0.5f);
    // The override throws for a negative index, and the wrapper turns that into 0.
    EXPECT_EQ(e->getParameter(e, -1), 0.0f);

    // A foreign record is ignored rather than reinterpreted.
    AEffect foreign = *e;
    // The copy still points to the live effect, so only the changed magic can make the answer 0
    // instead of the 3 that getProgram returns.
    foreign.magic = 0;
    EXPECT_EQ(foreign.dispatcher(&foreign, effOpcode::getProgram, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(AudioEffect::fromEffect(nullptr), nullptr);
}

TEST_F(DispatcherTest, HostQueriesUseTheCallback)
{
    std::vector<std::string> calls;
    // Points the global at a local list, so it must be cleared before the test ends. The checks up
    // to that point are EXPECT, which carry on after a failure; an ASSERT could return early and
    // leave the pointer dangling.
    hostLog = &calls;
    char product[64];
    char sizeWindow[] = "sizeWindow";
    char offline[] = "offline";
    EXPECT_TRUE(effect->getHostProductString(product));
    EXPECT_STREQ(product, "Test Host");
    EXPECT_EQ(effect->getHostVendorVersion(), 3800);
    EXPECT_EQ(effect->canHostDo(sizeWindow), 1);
    EXPECT_EQ(effect->canHostDo(offline), -1);
    EXPECT_EQ(effect->getMasterVersion(), 2400);
    // The mask travels as the value, logged in decimal: 0xAE00 is 44544. The host's answer of 0
    // becomes a null pointer.
    EXPECT_EQ(effect->getTimeInfo(0xAE00), nullptr);
    effect->wantEvents();
    effect->sizeWindow(640, 480);
    // Has two effects: the effect's own setParameter runs, seen in the fixture's log, and the host
    // is told, seen as "host 0 2 0". The 0.75 goes to the host in the float, which the callback
    // does not log.
    effect->setParameterAutomated(2, 0.75f);
    effect->hostVendorSpecific(7389150, 0, nullptr, 0.0f);
    hostLog = nullptr;
    // In the order of the calls above; 37 appears twice because canHostDo was asked twice.
    const std::vector<std::string> expected = {
        "host 33 0 0", "host 34 0 0",   "host 37 0 0",   "host 37 0 0",       "host 1 0 0",
        "host 7 0 44544", "host 6 0 1", "host 15 640 480", "host 0 2 0", "host 35 7389150 0"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(log, "setParameter(2,75);");

    // Without a host callback every question answers nothing.
    struct Orphan : AudioEffectX
    {
        Orphan() : AudioEffectX(nullptr, 1, 0) {}
        void processReplacing(float**, float**, VstInt32) override {}
    } orphan;
    EXPECT_EQ(orphan.getMasterVersion(), 0);
    EXPECT_FALSE(orphan.getHostProductString(product));
    // The buffer still held "Test Host" from the earlier query, so this shows that a failed query
    // empties it.
    EXPECT_STREQ(product, "");
    EXPECT_EQ(orphan.getTimeInfo(0), nullptr);
}

} // namespace
