/*
 * Checks what the effects have in common: creation by type id, the name list, parameter storage,
 * the checks before a hop, modulation and controller learning. RecordingChurn stands at the end of
 * the chain and notes what processChurn passes on, while FixedSource supplies a constant
 * modulation value at its start. Plain parameter values and the effective values used by a hop are
 * separate, and several tests depend on that difference. BypassChurn serves where only the shared
 * behaviour matters.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Control Rate Modules/ControlRateModule.h"
#include "Kolm/MemoryPool.h"
#include "Kolm/SpectrumBuffer.h"
#include "Menus/PopupMenu_KGL.h"
#include "SpectrumTestHelpers.h"
#include "churns/BypassChurn.h"
#include "churns/ChurnFactory.h"
#include "churns/ModulationChurn.h"
#include "forms/Sibrant/SibrantEditor.h"

using namespace churntest;

namespace {

constexpr int32_t N = 1024;

// A churn that records what processChurn hands to process.
class RecordingChurn : public virtual ModulationChurn
{
public:
    // The constructor marks the churn ready itself, so a test that needs the opposite calls
    // makeReady(false) afterwards.
    explicit RecordingChurn(int16_t channels)
        : ModulationChurn(nullptr, nullptr, N, 2, 44100.0, channels)
    {
        setReady(true);
    }
    void process(SpectrumBuffer**, int32_t count, int32_t hop) override
    {
        ++calls;
        lastCount = count;
        lastHop = hop;
        // The effective values are copied during the call, so the tests see exactly what an effect
        // would work with in this hop, not what is stored later.
        for (int i = 0; i < parameterCount; ++i)
            seen[i] = getEffectiveParameter(i);
    }
    int32_t getType() const override { return 77; }
    void getName(char* out) const override { std::strcpy(out, "recorder"); }
    void makeReady(bool on) { setReady(on); }

    int calls = 0;
    int32_t lastCount = -1;
    int32_t lastHop = -1;
    float seen[parameterCount] = {};
};

// A modulation source whose value the test sets.
class FixedSource : public ControlRateModule
{
public:
    FixedSource()
    {
        setBlockSize(128);
        // The source is switched on here so that its value can count in the modulation.
        enabled.store(true);
    }
    void setValue(float v)
    {
        // Each entry gets the same number, so the result does not depend on which position of the
        // block is read.
        for (int k = 0; k < valueCount; ++k)
            values[k] = v;
    }
    int numParameters() const override { return 1; }
    void restart() override {}
    void process(float**, int) override {}
    void tempoChanged() override {}
    void setParameter(int, float) override {}
    float getParameter(int) const override { return 0.0f; }
    void getParameterText(int, char* text) override { text[0] = 0; }
};

// The buffer has the capacity that the name functions are written for, and it starts zeroed, so a
// name that is never written comes back as an empty string.
std::string nameOf(const ModulationChurn& churn)
{
    char text[ModulationChurn::textCapacity] = {};
    churn.getName(text);
    return text;
}

} // namespace

// Each type id has two names that need not agree: id 7 is "Lime Twist" in the list and "Twist 'o
// Lime" as the effect's own name. The order of the rows is the order of the ids, so moving a row
// would change which effect an id selects.
TEST(ChurnFactory, TableHoldsTheSixteenEffectsInIdOrder)
{
    struct Row
    {
        const char* listName;
        const char* ownName;
    };
    const Row expected[ChurnFactory::typeCount] = {
        {"Bypass", "bypass"},         {"Deterioration", "Deterioration"},
        {"Jello Mold", "Jello Mold"}, {"Pitch Roll", "Pitch-Roll"},
        {"Smear", "Smear"},           {"Sponge", "Sponge"},
        {"Foam", "Foam"},             {"Lime Twist", "Twist 'o Lime"},
        {"Horse Tail", "HorseTail"},  {"Mini Pulses", "miniPuLsEs"},
        {"Imprint", "Imprint"},       {"Phase Blaster", "PhaseBlaster"},
        {"Easy Filter", "EasyFilter"}, {"Razor", "Razor"},
        {"Metalizer", "Metalizer"},   {"Remapper", "SpecRemapper"},
    };
    for (int32_t type = 0; type < ChurnFactory::typeCount; ++type) {
        SCOPED_TRACE(type);
        EXPECT_STREQ(ChurnFactory::listName(type), expected[type].listName);
        EXPECT_STREQ(ChurnFactory::ownName(type), expected[type].ownName);
    }
    // Ids just outside the table and at the limits of the integer type must give null and not an
    // access outside the table.
    for (int32_t type : {INT_MIN, -1, 16, 999, INT_MAX}) {
        EXPECT_EQ(ChurnFactory::find(type), nullptr) << type;
        EXPECT_EQ(ChurnFactory::listName(type), nullptr) << type;
    }
}

TEST(ChurnFactory, EveryIdGivesAChurnAndUnknownIdsGiveTheBypass)
{
    MemoryPool pool(64 * 1024);
    for (int32_t type : {INT_MIN, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 999,
                         INT_MAX}) {
        SCOPED_TRACE(type);
        // The caller owns the new churn. It is destroyed at the end of each round, before the next
        // one is created on the same pool.
        std::unique_ptr<ModulationChurn> churn(
            ModulationChurn::createChurn(type, nullptr, &pool, N, 2, 44100.0, 1));
        ASSERT_NE(churn, nullptr);
        // Id 0 counts as not known here, but the expected type is 0 for it either way.
        const bool known = type >= 1 && type <= 15;
        // An effect not built yet is stood in for by the bypass.
        const int32_t expectedType = known && ChurnFactory::isBuilt(type) ? type : 0;
        EXPECT_EQ(churn->getType(), expectedType);
        EXPECT_EQ(nameOf(*churn), ChurnFactory::ownName(expectedType));
        EXPECT_EQ(churn->getFftSize(), N);
        EXPECT_EQ(churn->getHalfSize(), N / 2);
        EXPECT_EQ(churn->getChannelCount(), 1);
        EXPECT_EQ(churn->getPool(), &pool);
        EXPECT_EQ(churn->queryA(), 3);
    }
}

TEST(BypassChurn, LeavesTheSpectraAsTheyAre)
{
    MemoryPool pool(4096);
    // Something is allocated first so that the pool is in use when the constructor runs. Building
    // the bypass on it empties the pool, so blocks taken from a pool before that must not be used
    // afterwards.
    ASSERT_NE(pool.alloc(128), nullptr);
    BypassChurn bypass(nullptr, &pool, N, 2, 44100.0, 1);
    EXPECT_EQ(pool.used(), 0u) << "the bypass starts from an empty pool";
    EXPECT_TRUE(bypass.isReady());

    auto s = makeSpectrum(N);
    fillSpectrum(*s, 123.0);
    const std::vector<float> before = snapshot(*s);
    SpectrumBuffer* spectra[] = {s.get()};
    // Even a parameter value that is set has no influence on the bypass.
    bypass.setParameter(0, 0, 0.9f);
    bypass.processChurn(spectra, 1, 0);
    EXPECT_EQ(snapshot(*s), before);
}

// The menu starts with two items and a selection, so leftovers would show in the item count, in
// the ids or in the selected index.
TEST(ModulationChurn, FillChurnNameListReplacesWhatTheMenuHeld)
{
    PopupMenu_KGL menu;
    menu.addItem("old", nullptr, 5);
    menu.addItem("older", "alt", 6);
    menu.setSelectedIndex(1);

    ModulationChurn::fillChurnNameList(&menu);
    ASSERT_EQ(menu.getItemCount(), 16);
    EXPECT_EQ(menu.getItem(0)->text, "Bypass");
    EXPECT_EQ(menu.getItem(15)->text, "Remapper");
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(menu.getItem(i)->text, ChurnFactory::listName(i)) << "item index is the type id";
        // Each item has id 0, so only its position tells which effect it stands for.
        EXPECT_EQ(menu.getItem(i)->id, 0);
    }
    EXPECT_EQ(menu.getSelectedIndex(), -1);

    ModulationChurn::fillChurnNameList(nullptr); // nothing to fill, no crash
}

TEST(ModulationChurn, ParameterCallsOutsideTheirRangesChangeNothing)
{
    BypassChurn churn(nullptr, nullptr, N, 2, 44100.0, 1);
    // One parameter holds a value other than 0, so a rejected call that cleared or overwrote it
    // would be noticed.
    churn.setParameter(0, 1, 0.25f);

    // These three calls fail for different reasons: channel 1 of a one-channel effect, parameter 4
    // where the last is 3, and channel 3 through the call that also takes an element.
    churn.setParameter(1, 0, 0.7f); // slot effects have one channel
    churn.setParameter(0, 4, 0.7f);
    churn.setParameterAt(3, 0, 2, 0.7f);
    for (uint16_t i = 0; i < 4; ++i)
        EXPECT_EQ(churn.getParameter(0, i), i == 1 ? 0.25f : 0.0f) << i;
    EXPECT_EQ(churn.getParameter(0, 7), 0.0f);
    // Setter and getter differ: an unknown channel blocks a write but not a read.
    EXPECT_EQ(churn.getParameter(9, 1), 0.25f) << "the getter does not look at the channel";

    // The element is ignored by the base.
    churn.setParameterAt(0, 500, 3, 0.6f);
    EXPECT_EQ(churn.getParameter(0, 3), 0.6f);
    EXPECT_EQ(churn.getParameterAt(0, 17, 3), 0.6f);

    // Values are stored as given, unclamped.
    churn.setParameter(0, 2, 1.5f);
    EXPECT_EQ(churn.getParameter(0, 2), 1.5f);

    char name[64], display[64], value[64];
    churn.getParameterName(0, 0, name);
    churn.getParameterDisplay(0, 0, display);
    churn.getValueDisplay(0, 0, 0.5f, value);
    EXPECT_STREQ(name, "none");
    EXPECT_STREQ(display, "none");
    EXPECT_STREQ(value, "nada");
}

// A single failed condition is enough to keep process from being called. The spectrum count may
// not exceed the channels of the churn, and a buffer must hold at least N elements.
TEST(ModulationChurn, ProcessChurnRunsOnlyAReadyChurnWithUsableSpectra)
{
    auto good = makeSpectrum(N);
    auto small = makeSpectrum(N / 2);
    SpectrumBuffer* one[] = {good.get()};
    SpectrumBuffer* two[] = {good.get(), good.get()};
    SpectrumBuffer* withNull[] = {nullptr};
    SpectrumBuffer* tooSmall[] = {small.get()};

    struct Case
    {
        const char* what;
        bool ready;
        SpectrumBuffer** spectra;
        int32_t count;
        int expectedCalls;
    } cases[] = {
        {"one spectrum", true, one, 1, 1},
        {"two spectra on a one-channel churn", true, two, 2, 0},
        {"not ready", false, one, 1, 0},
        {"null array", true, nullptr, 1, 0},
        {"null spectrum", true, withNull, 1, 0},
        {"spectrum shorter than N", true, tooSmall, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingChurn churn(1);
        churn.makeReady(c.ready);
        // The hop number 5 differs from the recorder's starting value of -1 and from 0, so it
        // proves that the argument is passed through.
        churn.processChurn(c.spectra, c.count, 5);
        EXPECT_EQ(churn.calls, c.expectedCalls);
        if (c.expectedCalls) {
            EXPECT_EQ(churn.lastCount, c.count);
            EXPECT_EQ(churn.lastHop, 5);
            EXPECT_FALSE(churn.isProcessing());
        }
    }

    // The same pair of spectra that was refused for one channel is accepted with two, so the
    // refusal came from the count and not from the array.
    RecordingChurn stereo(2);
    stereo.processChurn(two, 2, 0);
    EXPECT_EQ(stereo.calls, 1);
}

TEST(ModulationChurn, ModulationIsAddedToThePlainValuesAndClamped)
{
    struct Case
    {
        float plain;
        float guiAmount; // editor scale: 0.5 is none, 1.0 is +1
        float sourceValue;
        float expected;
    } cases[] = {
        {0.9f, 0.75f, 1.0f, 1.0f},  // 0.9 + 0.5 clamps to 1.0
        {0.9f, 0.75f, 0.4f, 1.0f},  // 0.9 + 0.2 = 1.1 clamps
        {0.3f, 0.75f, 0.4f, 0.5f},  // 0.3 + 0.5 x 0.4
        {0.2f, 0.25f, 1.0f, 0.0f},  // 0.2 - 0.5 clamps to 0
        {0.2f, 0.25f, -1.0f, 0.7f}, // a bipolar source below 0 turns the amount round
        {0.6f, 1.0f, 0.0f, 0.6f},   // a source at 0 adds nothing
        {1.7f, 0.5f, 1.0f, 1.0f},   // plain values above 1 reach the effect clamped
    };
    auto s = makeSpectrum(N);
    SpectrumBuffer* spectra[] = {s.get()};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.plain << " " << c.guiAmount << " " << c.sourceValue);
        // The source is declared before the churn that gets its address, so it is destroyed after
        // it.
        FixedSource source;
        source.rowIndex = 0;
        source.setValue(c.sourceValue);

        RecordingChurn churn(1);
        // The order matters: the source row is added, then its amount is set, and the active lists
        // are rebuilt before the hop that has to use them.
        churn.addSourceRow(&source);
        churn.setModulationAmount(1, c.guiAmount, &source);
        churn.rebuildActiveLists(nullptr, false);
        churn.setParameter(0, 1, c.plain);
        churn.setParameter(0, 0, 0.4f);

        churn.processChurn(spectra, 1, 0);
        ASSERT_EQ(churn.calls, 1);
        EXPECT_FLOAT_EQ(churn.seen[1], c.expected);
        EXPECT_FLOAT_EQ(churn.getEffectiveParameter(1), c.expected);
        EXPECT_FLOAT_EQ(churn.seen[0], 0.4f) << "an unmodulated parameter stays plain";
        // In the last row the effect sees 1.0 while the stored value remains 1.7.
        EXPECT_EQ(churn.getParameter(0, 1), c.plain) << "modulation never touches the plain value";
    }
}

// Learning takes two messages: the first ties the controller to the waiting parameter, and only
// later ones carry values. The scale maps 0..127 to 0..1.
TEST(ModulationChurn, LearntControllerSetsItsParameterAndNotifiesAllThreePlaces)
{
    struct Case
    {
        int value;
        float expected;
    } cases[] = {{127, 1.0f}, {0, 0.0f}, {64, 64 * MidiReceiver::controllerScale}};

    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SibrantEditor editor;
        BypassChurn churn(nullptr, nullptr, N, 2, 44100.0, 1);
        churn.setEditor(&editor);
        churn.setParameter(0, 2, 0.5f);

        // The learn step only maps the controller.
        churn.setLearn(2, true);
        // The value 100 would change the parameter from 0.5 if the learn message were also
        // applied.
        churn.receive(MidiReceiver::controlChangeType, 0, 7, 100);
        EXPECT_EQ(churn.getControllerForParameter(2), 7);
        EXPECT_EQ(churn.getParameter(0, 2), 0.5f);
        EXPECT_FALSE(editor.getDirtyTable(SibrantEditor::effectsAPanel)->isDirty(2, 0));

        churn.receive(MidiReceiver::controlChangeType, 0, 7, c.value);
        EXPECT_EQ(churn.getParameter(0, 2), c.expected);
        // The same parameter has to be refreshed on each of these three panels, and the end of
        // learning is reported there too. The mix panel must stay clean.
        for (int panel : {SibrantEditor::effectsAPanel, SibrantEditor::effectsBPanel,
                          SibrantEditor::outputPanel}) {
            EXPECT_TRUE(editor.getDirtyTable(panel)->isDirty(2, 0)) << panel;
            EXPECT_TRUE(editor.getDirtyTable(panel)->isLearnEnded(2, 0)) << panel;
        }
        EXPECT_FALSE(editor.getDirtyTable(SibrantEditor::mixPanel)->isPanelDirty());
    }
}

TEST(ModulationChurn, UnmappedControllersAreIgnored)
{
    SibrantEditor editor;
    BypassChurn churn(nullptr, nullptr, N, 2, 44100.0, 1);
    churn.setEditor(&editor);
    churn.setParameter(0, 0, 0.3f);

    EXPECT_FALSE(churn.controller(7, 127));   // nothing learnt
    EXPECT_FALSE(churn.controller(127, 127)); // controller 127 has no map entry
    EXPECT_FALSE(churn.controller(300, 127)); // a malformed number
    EXPECT_EQ(churn.getParameter(0, 0), 0.3f);
    EXPECT_FALSE(editor.getDirtyTable(SibrantEditor::effectsAPanel)->isPanelDirty());

    // Without an editor a learnt controller still sets its parameter.
    churn.setEditor(nullptr);
    churn.setLearn(0, true);
    // The return value reports the learn step, not a change of value: this call is true and leaves
    // the parameter alone, while the next one is false and sets it to 127 / 127 = 1.
    EXPECT_TRUE(churn.controller(9, 1));
    EXPECT_FALSE(churn.controller(9, 127));
    EXPECT_EQ(churn.getParameter(0, 0), 1.0f);
}
