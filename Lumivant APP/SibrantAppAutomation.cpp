// The automation parameter model: the instrument's 139 host parameters and
// the six operations on them.
//
// Threads. The host calls set and get from any thread, its audio thread
// included, and the names and texts from its user-interface thread; nothing
// here locks. Every value is one word its owner stores whole. The effect
// rows go through the effect slots' automation, which keeps effect
// installations off a real-time audio thread.
#include "Lumivant APP/SibrantAppAutomation.h"

#include <cstring>

#include "Common/Truncate_GP.h"
#include "Control Rate Modules/ControlRateModule.h"
#include "Lumivant APP/FxSlotAutomation.h"
#include "Lumivant APP/SibrantApp.h"
#include "Synth/SibrantLiveInput.h"
#include "Synth/SibrantMixer.h"
#include "Synth/SibrantSynthesizer.h"
#include "Synth/SibrantTape.h"
#include "churns/Compressor.h"
#include "churns/LumivantVocoder.h"
#include "churns/ModulationChurn.h"
#include "forms/Sibrant/SibrantEditor.h"
#include "InterfaceBase_AB.h"

namespace SibrantAppAutomation {

namespace {

// Texts exactly as the host and the editor show them, trailing blanks and
// spellings included.
constexpr Row rows[rowCount] = {
    {"Master Vol", "Master Volume", "main volume", Owner::mixer, 0, 20}, // 0
    {"Grp Smooth", "Group Smooth", "smooth group levels", Owner::groupValue, 0, 0}, // 1
    {"Grp Olap", "Group Overlap", "smooth group transitions", Owner::groupValue, 0, 1}, // 2
    {"GrpA Bndwth", "A Group Bandwidth", "freq range of groups A", Owner::groupValue, 0, 3}, // 3
    {"GrpA Offset", "A Group Offset", "shift all groups A", Owner::groupValue, 0, 2}, // 4
    {"GrpB Bndwth", "B Group Bandwidth ", "freq range of groups B", Owner::groupValue, 0, 5}, // 5
    {"GrpB Offset", "B Group Offset", "shift all groups B", Owner::groupValue, 0, 4}, // 6
    {"Comp Trim", "Comp Trim", "trim after compression", Owner::compressor, 0, 2}, // 7
    {"Comp Thresh", "Comp Thresh", "compression threshold ", Owner::compressor, 0, 0}, // 8
    {"Comp Ratio", "Comp Ratio", "compression ratio", Owner::compressor, 0, 1}, // 9
    {"Comp Shape", "Comp Shape", "comp frequency behaviour", Owner::compressor, 0, 3}, // 10
    {"A Trim", "Mix A Trim", "trim signal A", Owner::mixer, 0, 12}, // 11
    {"AxB Trim", "Mix AxB Trim", "trim signal AxB", Owner::mixer, 0, 10}, // 12
    {"BxA Trim", "Mix BxA Trim", "trim signal BxA", Owner::mixer, 0, 11}, // 13
    {"B Trim", "Mix B Trim", "trim signal B", Owner::mixer, 0, 13}, // 14
    {"A Pan", "Mix A Pan", "pan signal A", Owner::mixer, 0, 16}, // 15
    {"AxB Pan", "Mix AxB Pan", "pan signal AxB", Owner::mixer, 0, 14}, // 16
    {"BxA Pan", "Mix BxA Pan", "pan signal BxA", Owner::mixer, 0, 15}, // 17
    {"B Pan ", "Mix B Pan ", "pan signal B", Owner::mixer, 0, 17}, // 18
    {"A Volume", "A Volume", "output volume chan A", Owner::liveInputA, 0, 10}, // 19
    {"A Mute", "A Mute", "mute chan A", Owner::liveInputA, 0, 11}, // 20
    {"A Dynamics", "A Dynamics", "(de)activate dynamcic tools A", Owner::liveInputA, 0, 12}, // 21
    {"A Gate", "A Gate", "gate to suppress crosstalk A", Owner::liveInputA, 0, 13}, // 22
    {"A More", "A More", "energize signal level A", Owner::liveInputA, 0, 14}, // 23
    {"A Delay", "A Delay On", "(de)activate delay A", Owner::liveInputA, 0, 15}, // 24
    {"A DelMix", "A Delay Dry-Wet Mix", "dry/wet mix delay A", Owner::liveInputA, 0, 16}, // 25
    {"A DelTime", "A Delay Time", "delay time A", Owner::liveInputA, 0, 17}, // 26
    {"A DelSync", "A Delay Sync", "sync to tempo A", Owner::liveInputA, 0, 19}, // 27
    {"A DelFeedb", "A Delay Feedback", "delay feedback A", Owner::liveInputA, 0, 18}, // 28
    {"A S-FX", "A Lumivant FX", "choose a lumivant modulation", Owner::fxTypeA, 0, 0}, // 29
    {"A S-FX Byp", "A Lumivant FX Byp", "bypass lumivant modulation", Owner::fxSwitchA, 0, 0}, // 30
    {nullptr, nullptr, "mod parameter 1", Owner::fxParameterA, 0, 0}, // 31
    {nullptr, nullptr, "mod parameter 2", Owner::fxParameterA, 0, 1}, // 32
    {nullptr, nullptr, "mod parameter 3", Owner::fxParameterA, 0, 2}, // 33
    {"B Volume", "B Volume", "output volume B", Owner::liveInputB, 0, 10}, // 34
    {"B Mute", "B Mute", "mute B", Owner::liveInputB, 0, 11}, // 35
    {"B Dynamics", "B Dynamics", "(de)activate dynamcic tools B", Owner::liveInputB, 0, 12}, // 36
    {"B Gate", "B Gate", "gate to suppress crosstalk B", Owner::liveInputB, 0, 13}, // 37
    {"B More", "B More", "energize signal level B", Owner::liveInputB, 0, 14}, // 38
    {"B Delay", "B Delay On", "(de)activate delay B", Owner::liveInputB, 0, 15}, // 39
    {"B DelMix", "B Delay Dry-Wet Mix", "dry/wet mix delay B", Owner::liveInputB, 0, 16}, // 40
    {"B DelTime", "B Delay Time", "delay time B", Owner::liveInputB, 0, 17}, // 41
    {"B DelSync", "B Delay Sync", "sync delay to tempo B", Owner::liveInputB, 0, 19}, // 42
    {"B DelFeedb", "B Delay Feedback", "delay feedback B", Owner::liveInputB, 0, 18}, // 43
    {"B S-FX", "B Lumivant FX", "lumivant modulation B", Owner::fxTypeB, 0, 0}, // 44
    {"B S-FX Byp", "B Lumivant FX Byp", "bypass modulation B", Owner::fxSwitchB, 0, 0}, // 45
    {nullptr, nullptr, "mod parameter 1", Owner::fxParameterB, 0, 0}, // 46
    {nullptr, nullptr, "mod parameter 2", Owner::fxParameterB, 0, 1}, // 47
    {nullptr, nullptr, "mod parameter 3", Owner::fxParameterB, 0, 2}, // 48
    {"Loop File", "Loop File", "loop file playback", Owner::filePlayer, 0, 12}, // 49
    {"Play File", "Play File", "play file", Owner::filePlayer, 0, 13}, // 50
    {"Pause File", "Pause File", "pause file player", Owner::filePlayer, 0, 14}, // 51
    {"invalid", "invalid", "help text for param : invalid", Owner::none, 0, 0}, // 52
    {"Mstr Tune", "Master Tune", "master tuning", Owner::synthesizer, 0, 1}, // 53
    {"Arp On", "Arp On", "(de)activate arpeggiator", Owner::synthesizer, 0, 3}, // 54
    {"Arp Speed", "Arp Speed", "arpeggiator speed", Owner::synthesizer, 0, 4}, // 55
    {"Arp Shape", "Arp Shape", "arpeggiator direction", Owner::synthesizer, 0, 5}, // 56
    {"Arp Style", "Arp Style", "arpeggiator style", Owner::synthesizer, 0, 6}, // 57
    {"Synth Vol", "Sy: Volume", "output volume synth", Owner::synthesizer, 0, 10}, // 58
    {"Synth Vel", "Sy:  Velocity", "adsr keyboard velocity", Owner::synthesizer, 0, 2}, // 59
    {"Osc1 Wave", "Sy: Osc1 Wave", "waveform oscillator 1", Owner::synthesizer, 0, 11}, // 60
    {"Osc1 Sym", "Sy: Osc1 Sym", "symmetry for brighter spectrum", Owner::synthesizer, 0, 12}, // 61
    {"Osc1 Int", "Sy: Osc1 Int", "tune oscillator 1", Owner::synthesizer, 0, 13}, // 62
    {"Osc1 Detune", "Sy: Osc1 Detune", "detune oscillator 1", Owner::synthesizer, 0, 14}, // 63
    {"Osc1 Amp", "Sy: Osc1 Amp", "volume oscillator 1", Owner::synthesizer, 0, 15}, // 64
    {"Osc1 Harm", "Sy: Osc1 Harm", "add harmonics on osc 1", Owner::synthesizer, 0, 16}, // 65
    {"Osc2 Wav", "Sy: Osc2 Wav", "waveform oscillator 2", Owner::synthesizer, 0, 17}, // 66
    {"Osc2 Sym", "Sy: Osc2 Sym", "symmetry for brighter spectrum", Owner::synthesizer, 0, 18}, // 67
    {"Osc2 Int", "Sy: Osc2 Int", "tune oscillator 2", Owner::synthesizer, 0, 19}, // 68
    {"Osc2 Harm", "Sy: Osc2 Harm", "add harmonics on osc 2", Owner::synthesizer, 0, 20}, // 69
    {"Osc2 FM", "Sy: Osc2 FM", "FM oscillator 2", Owner::synthesizer, 0, 21}, // 70
    {"Osc2 Amp", "Sy: Osc2 Amp", "volume oscillator 2", Owner::synthesizer, 0, 22}, // 71
    {"Ringmod", "Sy: Ring", "volume ringmodulated", Owner::synthesizer, 0, 23}, // 72
    {"Amp Env", "Sy: Amp Env", "gate or adsr control", Owner::synthesizer, 0, 24}, // 73
    {"EnvAttack", "Sy: Env Att", "attack time", Owner::synthesizer, 0, 25}, // 74
    {"EnvDecay", "Sy: Env Dec", "decay time", Owner::synthesizer, 0, 26}, // 75
    {"EnvSustain", "Sy: Env Sus", "sustain level", Owner::synthesizer, 0, 27}, // 76
    {"EnvRelease", "Sy: Env Rel", "release time", Owner::synthesizer, 0, 28}, // 77
    {"Filt Typ", "Sy: Filt Typ", "filter type", Owner::synthesizer, 0, 29}, // 78
    {"Filt Pole", "Sy: Filt Pole", "filter steapness ", Owner::synthesizer, 0, 30}, // 79
    {"Filt Cut", "Sy: Filt Cut", "filt cutoff frequency", Owner::synthesizer, 0, 31}, // 80
    {"Filt Res", "Sy: Filt Res", "filter resonancy", Owner::synthesizer, 0, 32}, // 81
    {"Filt Env", "Sy: Filt Env", "envelope -> cutoff freq", Owner::synthesizer, 0, 33}, // 82
    {"LFO Freq", "Sy: LFO Freq", "lfo frequency", Owner::synthesizer, 0, 34}, // 83
    {"LFO Wav", "Sy: LFO Wav", "lfo waveform", Owner::synthesizer, 0, 35}, // 84
    {"LFO Dec", "Sy: LFO Dec", "lfo decay (max=one shot)", Owner::synthesizer, 0, 36}, // 85
    {"LFO PD1", "Sy: LFO PD1", "lfo pitch depth osc 1", Owner::synthesizer, 0, 37}, // 86
    {"LFO SD1", "Sy: LFO SD1", "lfo symmetry depth osc 1", Owner::synthesizer, 0, 38}, // 87
    {"LFO PD2", "Sy: LFO PD2", "lfo pitch depth osc 2", Owner::synthesizer, 0, 39}, // 88
    {"LFO SD2", "Sy: LFO SD2", "lfo symmetry depth osc 2", Owner::synthesizer, 0, 40}, // 89
    {"LFO HD", "Sy: LFO HD", "sync to host", Owner::synthesizer, 0, 41}, // 90
    {"LFO FD", "Sy: LFO FD", "lfo frequency-mod depth", Owner::synthesizer, 0, 42}, // 91
    {"Shaper", "Sy: Shaper", "wave shaper", Owner::synthesizer, 0, 43}, // 92
    {"ChorusMix", "Sy: Cho: mix", "dry/wet mix chorus", Owner::synthesizer, 0, 44}, // 93
    {"ChorusDel", "Sy: Cho: del", "chorus delay time", Owner::synthesizer, 0, 45}, // 94
    {"ChorusRatio", "Sy: Cho: rat", "chorus modulation rate", Owner::synthesizer, 0, 46}, // 95
    {"ChorusFB", "Sy: Cho: FB", "chorus feedback amount", Owner::synthesizer, 0, 47}, // 96
    {"ChorusDep", "Sy: Cho: dep", "chorus mod depth", Owner::synthesizer, 0, 48}, // 97
    {"SmplStart", "Samp: start", "sample start", Owner::synthesizer, 0, 49}, // 98
    {"SmplTrans", "Samp: trans", "sample playback transposition", Owner::synthesizer, 0, 51}, // 99
    {"SmplSpeed", "Samp: speed", "sample playback speed", Owner::synthesizer, 0, 52}, // 100
    {"SmplLpStart", "Samp: loopStart", "loop starting point ", Owner::synthesizer, 0, 54}, // 101
    {"SmplLoopLen", "Samp: loopLen", "loop length", Owner::synthesizer, 0, 55}, // 102
    {"LFO1 On", "LFO 1 On", "(de)activate lfo 1", Owner::source, 0, 0}, // 103
    {"LFO1 Sync", "LFO 1 Sync", "sync to host lfo 1", Owner::source, 0, 1}, // 104
    {"LFO1 Rate", "LFO 1 Rate", "speed lfo 1", Owner::source, 0, 2}, // 105
    {"LFO1 Shape", "LFO 1 Shape", "waveform lfo 1", Owner::source, 0, 3}, // 106
    {"LFO2 On", "LFO 2 On", "(de)activate lfo 2", Owner::source, 1, 0}, // 107
    {"LFO2 Sync", "LFO 2 Sync", "sync to host lfo 2", Owner::source, 1, 1}, // 108
    {"LFO2 Rate", "LFO 2 Rate", "speed lfo 2", Owner::source, 1, 2}, // 109
    {"LFO2 Shape", "LFO 2 Shape", "waveform lfo 2", Owner::source, 1, 3}, // 110
    {"LFO3 On", "LFO 3 On", "(de)activate lfo 3", Owner::source, 2, 0}, // 111
    {"LFO3 Sync", "LFO 3 Sync", "sync to host lfo 3", Owner::source, 2, 1}, // 112
    {"LFO3 Rate", "LFO 3 Rate", "speed lfo 3", Owner::source, 2, 2}, // 113
    {"LFO3 Shape", "LFO 3 Shape", "waveform lfo 3", Owner::source, 2, 3}, // 114
    {"LFO4 On", "LFO 4 On", "(de)activate lfo 4", Owner::source, 3, 0}, // 115
    {"LFO4 Sync", "LFO 4 Sync", "sync to host lfo 4", Owner::source, 3, 1}, // 116
    {"LFO4 Rate", "LFO 4 Rate", "speed lfo 4", Owner::source, 3, 2}, // 117
    {"LFO4 Shape", "LFO 4 Shape", "waveform lfo 4", Owner::source, 3, 3}, // 118
    {"SEQ1 On", "SEQ 1 On", "(de)activate sequenzer 1", Owner::source, 4, 0}, // 119
    {"SEQ1 Sync", "SEQ 1 Sync", "sync to host sequenzer 1", Owner::source, 4, 1}, // 120
    {"SEQ1 Rate", "SEQ 1 Rate", "speed sequenzer 1", Owner::source, 4, 2}, // 121
    {"SEQ1 Steps", "SEQ 1 Num Steps", "number of steps in sequence", Owner::source, 4, 4}, // 122
    {"SEQ2 On", "SEQ 2 On", "(de)activate sequenzer 2", Owner::source, 5, 0}, // 123
    {"SEQ2 Sync", "SEQ 2 Sync", "sync to host sequenzer 2", Owner::source, 5, 1}, // 124
    {"SEQ2 Rate", "SEQ 2 Rate", "speed sequenzer 2", Owner::source, 5, 2}, // 125
    {"SEQ2 nStps", "SEQ 2 Num Steps", "number of steps in sequence", Owner::source, 5, 4}, // 126
    {"EnvF A On", "Env Flw A On", "(de)activate envelope follower 1", Owner::source, 6, 0}, // 127
    {"EnvF A Rate", "Env Flw A Rate", "envelope follower sensivity", Owner::source, 6, 1}, // 128
    {"EnvF A Sns", "Env Flw A Sens", "envelope follower depth", Owner::source, 6, 2}, // 129
    {"EnvF B On", "Env Flw B On", "(de)activate envelope follower 2", Owner::source, 7, 0}, // 130
    {"EnvFB Rate", "Env Flw B Rate", "envelope follower sensivity", Owner::source, 7, 1}, // 131
    {"EnvF BSns", "Env Flw B Sens", "envelope follower depth", Owner::source, 7, 2}, // 132
    {"V/U A On", "Voiced/UnVoiced A On", "(de)activate voiced/unvoiced 1", Owner::source, 8, 0}, // 133
    {"V/U A Spd", "Voiced/UnVoiced A Speed", "threshold voiced/unvoiced", Owner::source, 8, 1}, // 134
    {"V/U A Sns", "Voiced/UnVoiced A Sens", "sensitivity voiced/unvoiced", Owner::source, 8, 2}, // 135
    {"V/U B On", "Voiced/UnVoiced B On", "(de)activate voiced/unvoiced 2", Owner::source, 9, 0}, // 136
    {"V/U B Spd", "Voiced/UnVoiced B Speed", "threshold voiced/unvoiced", Owner::source, 9, 1}, // 137
    {"V/U B Sns", "Voiced/UnVoiced B Sens", "sensitivity voiced/unvoiced", Owner::source, 9, 2}, // 138
};

// The host's parameter number is the position in rows, so a row inserted or removed shifts the
// number of each row after it. This constant has to follow such a shift: it must keep pointing at
// a row with Owner::none, because rowOf hands that row out for numbers outside the table.
constexpr int holeRow = 52;

} // namespace

// Returns a usable row for whatever number comes in, so the callers below read it without a check
// of their own. A number outside the table gets the Owner::none row: its names read "invalid",
// setting it does nothing, its value is 0 and its display text is "--".
const Row& rowOf(std::int32_t index)
{
    // The unsigned conversion folds the test for negative numbers into the upper bound. For
    // example -1 becomes 4294967295, which fails the comparison in the same way as 139 does.
    const auto i = static_cast<std::uint32_t>(index);
    return i < static_cast<std::uint32_t>(rowCount) ? rows[i] : rows[holeRow];
}

} // namespace SibrantAppAutomation

// Copies a C string into a buffer of size bytes, terminator included, and returns the number of
// characters written without that terminator. Text that is too long is cut: "Mstr Tune" with size
// 5 leaves "Mstr" and returns 4. The two buffers must not overlap in a way that lets the copy
// overwrite source characters still to be read.
std::uint32_t copyBounded(char* destination, const char* source, std::uint32_t size)
{
    // With no room even for the terminator nothing is written, so the 0 returned here does not
    // mean that the destination holds an empty string.
    if (!destination || size == 0)
        return 0;
    // Counts the characters copied so far and is also the position where the terminator will go.
    // The loop condition n + 1 < size keeps one byte free for it; with size 1 the loop never runs
    // and the result is the empty string.
    std::uint32_t n = 0;
    if (source)
        while (n + 1 < size && source[n] != 0) {
            destination[n] = source[n];
            ++n;
        }
    // Runs for a null source as well, which therefore gives an empty string and not an untouched
    // buffer.
    destination[n] = 0;
    return n;
}

using SibrantAppAutomation::Owner;
using SibrantAppAutomation::Row;

namespace {

// The effect type a value stands for: value x 15 toward zero; anything that
// is no type (not a number, out of range) is the bypass.
int fxTypeOf(float value)
{
    // Truncation gives each type a band 1/15 wide: 0.5 becomes 7.5 and selects type 7, and type 15
    // needs the full 1.0. A value such as 1.2 gives 18, fails the range test below and falls back
    // to 0. getParameterByIndex uses the inverse factor, so a change to the 15 here needs a
    // matching change there.
    const int32_t t = truncToInt32_GP(value * 15.0f);
    return t >= 0 && t < 16 ? t : 0;
}

// Maps the A owners to slot 0 and whatever else it is given to slot 1. It does not check that the
// owner belongs to an effect, so call it for effect rows alone; a mixer row, for example, would
// come out as slot 1.
int fxSlotOf(Owner owner)
{
    return owner == Owner::fxTypeA || owner == Owner::fxSwitchA || owner == Owner::fxParameterA ? 0 : 1;
}

// Owner texts are written into this first and then cut to the caller's
// bound: no owner writes more than the effects' 64 bytes.
constexpr int scratchCapacity = 256;

} // namespace

// Takes the name from the table when the row has one and otherwise asks the vocoder, since the
// names of the effect parameters (31 to 33 and 46 to 48) depend on the slot and not on fixed text.
// maxLength counts the terminator.
void SibrantApp::getParameterShortName(int32_t index, char* text, int32_t maxLength)
{
    // This test has to come before the casts to uint32_t below: a negative maxLength would turn
    // into a bound of billions of bytes. When it fails, the caller's buffer stays as it was.
    if (!text || maxLength < 1)
        return;
    const Row& row = SibrantAppAutomation::rowOf(index);
    if (row.shortName) {
        copyBounded(text, row.shortName, static_cast<uint32_t>(maxLength));
        return;
    }
    // Zero-filled, so that without a vocoder the caller receives an empty name and not stray
    // bytes. The vocoder call takes no length, which is why it writes here and not straight into
    // the caller's buffer.
    char name[scratchCapacity] = {};
    if (vocoder)
        vocoder->getFxParameterName(fxSlotOf(row.owner), row.index, name);
    copyBounded(text, name, static_cast<uint32_t>(maxLength));
}

// Works like getParameterShortName but reads the long text. Rows without a long name are the same
// ones that lack a short name, and both methods ask the vocoder for them with the same slot and
// index, so the host gets one name in both places.
void SibrantApp::getParameterLongName(int32_t index, char* text, int32_t maxLength)
{
    if (!text || maxLength < 1)
        return;
    // The reference points into the constant table, so it stays valid for the whole call and needs
    // no release.
    const Row& row = SibrantAppAutomation::rowOf(index);
    if (row.longName) {
        copyBounded(text, row.longName, static_cast<uint32_t>(maxLength));
        return;
    }
    // The effect name goes through the scratch buffer here too, because the bound in maxLength
    // cannot be passed on to the vocoder.
    char name[scratchCapacity] = {};
    if (vocoder)
        vocoder->getFxParameterName(fxSlotOf(row.owner), row.index, name);
    copyBounded(text, name, static_cast<uint32_t>(maxLength));
}

// Every row has its own help text, the effect parameter rows included, so this needs no vocoder
// and the text does not change with the chosen effect. An unknown number gets the help text of the
// "invalid" row.
void SibrantApp::getParameterHelp(int32_t index, char* text, int32_t maxLength)
{
    if (text && maxLength >= 1)
        copyBounded(text, SibrantAppAutomation::rowOf(index).help, static_cast<uint32_t>(maxLength));
}

// Finds the row and passes the value on to the object that owns it, under that owner's own index.
// Those indexes do not follow the host's order: parameter 27 is index 19 of liveInputA, and
// parameter 28 is index 18. An owner that does not exist makes the call do nothing to the value.
// The value is passed on without clamping; just the effect type and the effect switch interpret it
// here.
void SibrantApp::setParameterByIndex(int32_t index, float value)
{
    const Row& row = SibrantAppAutomation::rowOf(index);
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when an Owner is added. The same switch stands in getParameterByIndex and
    // getParameterDisplayText, and all three need the new case.
    switch (row.owner) {
    case Owner::none:
        return;
    case Owner::mixer:
        if (mixer)
            mixer->setParameterNotify(row.index, value, false);
        return;
    case Owner::liveInputA:
        if (liveInputA)
            liveInputA->setParameterNotify(row.index, value, false);
        return;
    case Owner::liveInputB:
        if (liveInputB)
            liveInputB->setParameterNotify(row.index, value, false);
        return;
    case Owner::filePlayer:
        if (tape)
            tape->setParameterNotify(row.index, value, false);
        return;
    case Owner::synthesizer:
        // Leaves early because the branch below uses synth several times, not just for the one
        // store.
        if (!synth)
            return;
        // The new value must be stored before the speed is applied again, or the speed would be
        // worked out with the old style. Example: parameter 57 stores index 6 and then writes
        // index 4, the one behind parameter 55, back with its own current value, so the host sees
        // no change in the speed setting.
        synth->setParameterNotify(row.index, value, false);
        // A new style re-applies the arpeggiator's speed (its step length
        // depends on the style).
        if (row.index == 6)
            synth->setParameter(4, synth->getParameter(4));
        return;
    case Owner::source:
        // row.source selects the modulation source and row.index the value within it: parameter
        // 126 goes to source 5, index 4. The table uses sources 0 to 9 and nothing checks the
        // number here, so the container needs an entry for each of them; a null entry is skipped.
        if (ControlRateModule* s = sources[row.source])
            s->setParameterNotify(row.index, value, false);
        return;
    case Owner::groupValue:
        if (vocoder)
            vocoder->setParameter(row.index, value, false);
        return;
    case Owner::compressor:
        // Covers both a missing vocoder and a vocoder that returns no compressor; in either case
        // the editor is not notified.
        if (Compressor* c = vocoder ? vocoder->getCompressor() : nullptr) {
            // The value goes to both 0 and 1 so that the two stay equal. getParameterByIndex and
            // getParameterDisplayText read 0 alone and rely on that, so a write to just one of
            // them would make the reported value wrong for the other. The cast loses nothing, as
            // the table's compressor indexes run from 0 to 3.
            c->setParameter(0, static_cast<uint16_t>(row.index), value);
            c->setParameter(1, static_cast<uint16_t>(row.index), value);
            // Sent after both writes, so an editor that reads the value back finds it complete.
            // Parameter 8 arrives as notifyParameterChanged(6, 0, false).
            if (editor)
                editor->notifyParameterChanged(6, row.index, false);
        }
        return;
    case Owner::fxTypeA:
    case Owner::fxTypeB:
        // The calling thread is checked on each call, because the same parameter may come from the
        // audio thread one time and from another thread the next. Without fxAutomation the type
        // goes directly to the vocoder, and then just if it differs from the present one, so that
        // repeated host values do not set the same effect again. Mind the argument order: setType
        // takes the slot first, setFxType the type first.
        if (fxAutomation)
            fxAutomation->setType(fxSlotOf(row.owner), fxTypeOf(value), isRealtimeAudioThread());
        else if (vocoder && fxTypeOf(value) != vocoder->getFxType(fxSlotOf(row.owner)))
            vocoder->setFxType(fxTypeOf(value), fxSlotOf(row.owner));
        return;
    case Owner::fxSwitchA:
    case Owner::fxSwitchB:
        // The switch is on strictly above the middle: 0.5 itself turns the effect off, and so does
        // a value that is not a number, since the comparison is then false.
        if (vocoder)
            vocoder->setFxEnabled(fxSlotOf(row.owner), value > 0.5f);
        return;
    case Owner::fxParameterA:
    case Owner::fxParameterB:
        // fxAutomation comes first whenever it exists, and getParameterByIndex reads from the same
        // place in the same order. Keep the two in step, or the host would read back a value from
        // an object it did not write to. Parameter 47, for example, becomes slot 1, index 1.
        if (fxAutomation)
            fxAutomation->setParameter(fxSlotOf(row.owner), row.index, value, isRealtimeAudioThread());
        else if (vocoder)
            vocoder->setFxParameter(fxSlotOf(row.owner), row.index, value);
        // The editor tells the slots apart by the first number, 4 for slot A and 5 for slot B. It
        // is notified after the value has been handed over, whichever of the two paths took it.
        if (editor)
            editor->notifyParameterChanged(row.owner == Owner::fxParameterA ? 4 : 5, row.index, false);
        return;
    }
}

// Reads the value from the owner that setParameterByIndex writes to, using the same row and the
// same index. An owner that does not exist reads as 0, so the host gets a number in each case and
// never an error.
float SibrantApp::getParameterByIndex(int32_t index)
{
    const Row& row = SibrantAppAutomation::rowOf(index);
    switch (row.owner) {
    case Owner::none:
        return 0.0f;
    case Owner::mixer:
        return mixer ? mixer->getParameter(row.index) : 0.0f;
    case Owner::liveInputA:
        return liveInputA ? liveInputA->getParameter(row.index) : 0.0f;
    case Owner::liveInputB:
        return liveInputB ? liveInputB->getParameter(row.index) : 0.0f;
    case Owner::filePlayer:
        return tape ? tape->getParameter(row.index) : 0.0f;
    case Owner::synthesizer:
        return synth ? synth->getParameter(row.index) : 0.0f;
    case Owner::source:
        // Uses the same source number and the same null test as the write, so a source that is
        // missing ignores writes and reads as 0.
        return sources[row.source] ? sources[row.source]->getParameter(row.index) : 0.0f;
    case Owner::groupValue:
        return vocoder ? vocoder->getParameter(row.index) : 0.0f;
    case Owner::compressor: {
        // Resolved in two steps, as in the setter: no vocoder or no compressor both give a null
        // pointer, which the next line turns into 0.
        const Compressor* c = vocoder ? vocoder->getCompressor() : nullptr;
        return c ? c->getParameter(0, static_cast<uint16_t>(row.index)) : 0.0f;
    }
    case Owner::fxTypeA:
    case Owner::fxTypeB: {
        const int slot = fxSlotOf(row.owner);
        // Asks fxAutomation first, as the setter does, then the vocoder, and takes type 0, the
        // bypass, if neither exists.
        const int type = fxAutomation ? fxAutomation->getType(slot) : vocoder ? vocoder->getFxType(slot) : 0;
        // The factor is 1/15 rounded slightly up as a float, so the truncation in fxTypeOf gives
        // each type back unchanged: type 7 reads as about 0.4666667, and times 15 that is again 7,
        // while type 15 reads as exactly 1.0. A factor just below 1/15 could make a saved value
        // come back one type lower.
        return static_cast<float>(type) * 0.06666667f;
    }
    case Owner::fxSwitchA:
    case Owner::fxSwitchB:
        // Gives exactly 1 or 0, not the value the host last set: after 0.7 is written and the
        // effect is on, this reads 1.0. Both results fall on the right side of the setter's 0.5
        // limit when written back.
        return vocoder && vocoder->isFxEnabled(fxSlotOf(row.owner)) ? 1.0f : 0.0f;
    case Owner::fxParameterA:
    case Owner::fxParameterB:
        // Same preference as in the setter: the vocoder's own value is used just when there is no
        // fxAutomation.
        if (fxAutomation)
            return fxAutomation->getParameter(fxSlotOf(row.owner), row.index);
        return vocoder ? vocoder->getFxParameter(fxSlotOf(row.owner), row.index) : 0.0f;
    }
    // Reached just when the row's owner matches none of the cases, since each case above returns.
    return 0.0f;
}

// Lets the owner format its current value into a scratch buffer and then cuts the text to the
// caller's length. The text describes what the owner holds now; this method takes no value to
// format, so it cannot preview a setting.
void SibrantApp::getParameterDisplayText(int32_t index, char* text, int32_t maxLength)
{
    if (!text || maxLength < 1)
        return;
    const Row& row = SibrantAppAutomation::rowOf(index);
    // Starts out as an empty string. A case whose owner does not exist leaves it so, and the
    // caller gets an empty text and not the remains of an earlier one.
    char shown[scratchCapacity] = {};
    switch (row.owner) {
    case Owner::none:
        // The fixed texts in this switch, "--", "on" and "off", are far shorter than the scratch
        // buffer, so strcpy needs no bound here.
        std::strcpy(shown, "--");
        break;
    case Owner::mixer:
        if (mixer)
            mixer->getParameterDisplay(row.index, shown);
        break;
    case Owner::liveInputA:
        if (liveInputA)
            liveInputA->getParameterDisplay(row.index, shown);
        break;
    case Owner::liveInputB:
        if (liveInputB)
            liveInputB->getParameterDisplay(row.index, shown);
        break;
    case Owner::filePlayer:
        if (tape)
            tape->getParameterDisplay(row.index, shown);
        break;
    case Owner::synthesizer:
        if (synth)
            synth->getParameterDisplay(row.index, shown);
        break;
    case Owner::source:
        // The sources are asked through getParameterText, where the other owners have
        // getParameterDisplay or a method of their own; the buffer is passed in the same way.
        if (sources[row.source])
            sources[row.source]->getParameterText(row.index, shown);
        break;
    case Owner::groupValue:
        if (vocoder)
            vocoder->getParameterDisplay(row.index, shown);
        break;
    case Owner::compressor:
        // Shows the text of 0, the same one getParameterByIndex reads, so number and text agree.
        if (const Compressor* c = vocoder ? vocoder->getCompressor() : nullptr)
            c->getParameterDisplay(0, static_cast<uint16_t>(row.index), shown);
        break;
    case Owner::fxTypeA:
    case Owner::fxTypeB:
        // The name comes from the vocoder by slot alone, so it is the effect the vocoder reports
        // for that slot and is not worked out from the parameter's value.
        if (vocoder)
            vocoder->getFxName(fxSlotOf(row.owner), shown);
        break;
    case Owner::fxSwitchA:
    case Owner::fxSwitchB:
        // The condition is grouped as (vocoder and enabled) ? "on" : "off", so a missing vocoder
        // shows "off", in line with the 0 that getParameterByIndex returns for it.
        std::strcpy(shown, vocoder && vocoder->isFxEnabled(fxSlotOf(row.owner)) ? "on" : "off");
        break;
    case Owner::fxParameterA:
    case Owner::fxParameterB:
        if (vocoder)
            vocoder->getFxParameterDisplay(fxSlotOf(row.owner), row.index, shown);
        break;
    }
    // Puts a terminator into the last byte whatever the owner wrote, so that the copy below stops
    // inside the buffer even if the text filled it.
    shown[scratchCapacity - 1] = 0;
    // The one place where maxLength is applied; the owners above never see it. A text of "off"
    // with maxLength 3 arrives as "of".
    copyBounded(text, shown, static_cast<uint32_t>(maxLength));
}
