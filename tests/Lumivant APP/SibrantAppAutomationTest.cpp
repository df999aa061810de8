// The 139 host parameters: their texts, where each value goes, and the
// rules for the effect slots, the compressor and the numbers outside the
// table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "AutomationTexts.h"
#include "Control Rate Modules/ControlRateModule.h"
#include "Kolm/KolmProductImpl.h"
#include "Lumivant APP/SibrantApp.h"
#include "Lumivant APP/SibrantAppAutomation.h"
#include "Synth/SibrantLiveInput.h"
#include "Synth/SibrantMixer.h"
#include "Synth/SibrantSynthesizer.h"
#include "Synth/SibrantTape.h"
#include "TestInstance.h"
#include "churns/Compressor.h"
#include "churns/LumivantVocoder.h"
#include "churns/ModulationChurn.h"
#include "forms/Sibrant/SibrantEditor.h"

using testsupport::TestInstance;
using testsupport::expectedAutomationTexts;
using SibrantAppAutomation::Owner;

namespace {

std::string shortName(SibrantApp& app, int index, int bound = 64)
{
    // The buffer is filled with '#' and is larger than the bound handed on. A call that wrote
    // nothing would therefore return marks instead of passing for an empty text. The three helpers
    // below work the same way.
    std::vector<char> text(static_cast<size_t>(bound) + 8, '#');
    app.getParameterShortName(index, text.data(), bound);
    return text.data();
}

std::string longName(SibrantApp& app, int index, int bound = 64)
{
    std::vector<char> text(static_cast<size_t>(bound) + 8, '#');
    app.getParameterLongName(index, text.data(), bound);
    return text.data();
}

std::string help(int index, int bound = 128)
{
    std::vector<char> text(static_cast<size_t>(bound) + 8, '#');
    // The help text is static and needs no instance, so it cannot depend on the state of the
    // effects, unlike the short and long names.
    SibrantApp::getParameterHelp(index, text.data(), bound);
    return text.data();
}

std::string display(SibrantApp& app, int index, int bound = 64)
{
    std::vector<char> text(static_cast<size_t>(bound) + 8, '#');
    app.getParameterDisplayText(index, text.data(), bound);
    return text.data();
}

// The owner's own value of a row, read straight from the owner.
float ownerValue(SibrantApp& app, int index)
{
    // A row names the owner and the parameter's index within that owner. Reading the owner
    // directly keeps getParameterByIndex out of the check, so a setter and a getter that share a
    // wrong mapping cannot confirm each other.
    const SibrantAppAutomation::Row& row = SibrantAppAutomation::rowOf(index);
    // The switch has no default label, so a compiler that warns about unhandled enumerators
    // reports a new owner that has no case here.
    switch (row.owner) {
    case Owner::mixer: return app.mixer->getParameter(row.index);
    case Owner::liveInputA: return app.liveInputA->getParameter(row.index);
    case Owner::liveInputB: return app.liveInputB->getParameter(row.index);
    case Owner::filePlayer: return app.tape->getParameter(row.index);
    case Owner::synthesizer: return app.synth->getParameter(row.index);
    case Owner::source: return app.sources[row.source]->getParameter(row.index);
    case Owner::groupValue: return app.vocoder->getParameter(row.index);
    // Only channel 0 is read. That a row sets both channels is checked in the compressor test.
    case Owner::compressor: return app.vocoder->getCompressor()->getParameter(0, uint16_t(row.index));
    case Owner::fxTypeA: return float(app.vocoder->getFxType(0));
    case Owner::fxTypeB: return float(app.vocoder->getFxType(1));
    case Owner::fxSwitchA: return app.vocoder->isFxEnabled(0) ? 1.0f : 0.0f;
    case Owner::fxSwitchB: return app.vocoder->isFxEnabled(1) ? 1.0f : 0.0f;
    case Owner::fxParameterA: return app.vocoder->getFx(0)->getParameter(0, uint16_t(row.index));
    case Owner::fxParameterB: return app.vocoder->getFx(1)->getParameter(0, uint16_t(row.index));
    case Owner::none: return 0.0f;
    }
    return 0.0f;
}

} // namespace

TEST(SibrantAppAutomation, EveryRowHasItsTexts)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    // Row 52 is included here: the table of expected texts has to hold the "invalid" texts for it,
    // as the next test requires them too.
    for (int i = 0; i < 139; ++i) {
        EXPECT_EQ(shortName(app, i), expectedAutomationTexts[i].shortName) << i;
        EXPECT_EQ(longName(app, i), expectedAutomationTexts[i].longName) << i;
        EXPECT_EQ(help(i), expectedAutomationTexts[i].help) << i;
        EXPECT_LE(shortName(app, i).size(), 11u) << i;
    }
}

TEST(SibrantAppAutomation, NumbersOutsideTheTableAndTheHoleAreInvalid)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    // 52 is the hole inside the table, -1 and 139 lie just outside its two ends, and the integer
    // limits would expose any arithmetic done on the index before it is checked.
    for (int index : {52, -1, 139, 1000, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(shortName(app, index), "invalid") << index;
        EXPECT_EQ(longName(app, index), "invalid") << index;
        EXPECT_EQ(help(index), "help text for param : invalid") << index;
        EXPECT_EQ(app.getParameterByIndex(index), 0.0f) << index;
        EXPECT_EQ(display(app, index), "--") << index;
        // Comparing the whole saved state before and after shows that the call changed nothing
        // stored anywhere, not only that this index still reads 0.
        const std::vector<unsigned char> before = instance.getChunk();
        app.setParameterByIndex(index, 0.77f);
        EXPECT_EQ(instance.getChunk(), before) << index;
    }
}

TEST(SibrantAppAutomation, TextsAreCutToTheCallersBound)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    // The bound counts the terminator: 1 leaves room for no character, 4 gives the three of "inv",
    // and 18 just fits the 17 characters of "B Group Bandwidth".
    EXPECT_EQ(shortName(app, 0, 1), "");
    EXPECT_EQ(shortName(app, 52, 4), "inv");
    EXPECT_EQ(longName(app, 0, 32), "Master Volume");
    EXPECT_EQ(longName(app, 5, 18), "B Group Bandwidth");
    EXPECT_EQ(help(8, 5), "comp");
    EXPECT_EQ(display(app, 52, 2), "-");
    // Nothing is written past the bound, whatever the owner's text.
    for (int i = 0; i < 139; ++i)
        for (int bound : {1, 3, 8, 32}) {
            // The array is 8 bytes longer than the largest bound, so bytes behind the bound remain
            // in every round to show an overrun.
            char text[40];
            std::memset(text, '#', sizeof text);
            app.getParameterDisplayText(i, text, bound);
            EXPECT_LT(std::strlen(text), size_t(bound)) << i;
            for (int k = bound; k < 40; ++k)
                ASSERT_EQ(text[k], '#') << "row " << i << " bound " << bound;
            std::memset(text, '#', sizeof text);
            app.getParameterShortName(i, text, bound);
            for (int k = bound; k < 40; ++k)
                ASSERT_EQ(text[k], '#') << "row " << i << " bound " << bound;
        }
    // The result of copyBounded does not count the terminator, so a bound of 1 copies nothing,
    // returns 0 and still ends the text. The second byte shows that no more was written.
    char one[2] = {'x', '#'};
    EXPECT_EQ(copyBounded(one, "abc", 1), 0u);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(one[1], '#');
}

TEST(SibrantAppAutomation, EveryRowSetsItsOwnersParameter)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    // One instance runs through all the rows, so the old value is read anew for each of them:
    // setting a type row such as 29 changes the effect that a later row such as 31 reads from.
    for (int i = 0; i < 139; ++i) {
        if (i == 52)
            continue;
        const Owner owner = SibrantAppAutomation::rowOf(i).owner;
        const float before = ownerValue(app, i);
        // A value the row's owner does not hold yet.
        float v = before < 0.5f ? 0.83f : 0.17f;
        // A type is picked by the middle of its step: 5.5 / 15 gives type 5, and 7.5 / 15 gives
        // type 7 if the slot already holds 5. The added half keeps rounding from slipping to the
        // type below.
        if (owner == Owner::fxTypeA || owner == Owner::fxTypeB)
            v = before == 5.0f ? 7.5f / 15.0f : 5.5f / 15.0f;
        app.setParameterByIndex(i, v);
        const float after = ownerValue(app, i);
        EXPECT_NE(after, before) << "row " << i;
        switch (owner) {
        case Owner::fxTypeA:
        case Owner::fxTypeB:
            EXPECT_EQ(after, std::trunc(v * 15.0f)) << i;
            EXPECT_FLOAT_EQ(app.getParameterByIndex(i), after * 0.06666667f) << i;
            break;
        case Owner::fxSwitchA:
        case Owner::fxSwitchB:
            // Only a value strictly above 0.5 switches the effect on, and it reads back as exactly
            // 0 or 1, not as the value that was sent.
            EXPECT_EQ(after, v > 0.5f ? 1.0f : 0.0f) << i;
            EXPECT_EQ(app.getParameterByIndex(i), after) << i;
            EXPECT_EQ(display(app, i), after > 0.5f ? "on" : "off") << i;
            break;
        default:
            EXPECT_EQ(app.getParameterByIndex(i), after) << i;
            break;
        }
    }
}

TEST(SibrantAppAutomation, ChannelRowsFollowTheLiveInputsOrder)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    // These two rows run against the owner's order: row 27 goes to parameter 19 and row 28 to
    // parameter 18. The rows of live input B lie 15 higher, at 42 and 43, with the same crossing.
    app.setParameterByIndex(27, 1.0f);
    EXPECT_EQ(app.liveInputA->getParameter(19), 1.0f) << "27 is the delay sync";
    app.setParameterByIndex(28, 0.42f);
    EXPECT_EQ(app.liveInputA->getParameter(18), 0.42f) << "28 is the delay feedback";
    app.setParameterByIndex(42, 1.0f);
    EXPECT_EQ(app.liveInputB->getParameter(19), 1.0f);
    app.setParameterByIndex(43, 0.31f);
    EXPECT_EQ(app.liveInputB->getParameter(18), 0.31f);
}

TEST(SibrantAppAutomation, EffectTypeIsScaledByFifteen)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    // The scaled value is truncated, not rounded: 0.999 gives 14.985 and so type 14, and 0.06
    // gives 0.9 and so type 0. Values far outside the range and NaN select type 0 and not the
    // nearest end.
    const std::pair<float, int> cases[] = {{1.0f, 15}, {0.999f, 14}, {0.06f, 0}, {0.2f, 3},
                                           {-0.5f, 0}, {2.0f, 0},    {NAN, 0}};
    for (const auto& [value, type] : cases) {
        app.setParameterByIndex(29, value);
        EXPECT_EQ(app.vocoder->getFxType(0), type) << value;
    }
    // Read back, every type sets itself again.
    for (int t = 0; t <= 15; ++t) {
        // For t = 15 this sends 15.5 / 15, slightly above 1, which still truncates to 15. The
        // value 2.0 above scales to 30 and falls back to 0.
        app.setParameterByIndex(44, (float(t) + 0.5f) / 15.0f);
        // The value read back is the type times 0.06666667f, which as a float lies a little above
        // 1/15. Multiplied by 15 again it therefore does not drop below the whole number: type 3
        // reads as 0.20000002 and gives 3 again.
        const float read = app.getParameterByIndex(44);
        app.setParameterByIndex(44, read);
        EXPECT_EQ(app.vocoder->getFxType(1), t) << t;
    }
    app.setParameterByIndex(29, 0.2f);
    EXPECT_EQ(app.getParameterByIndex(29), 0.20000002f);
    // A type row shows the name of the effect in the slot instead of a number.
    char name[64];
    app.vocoder->getFxName(0, name);
    EXPECT_EQ(display(app, 29), name);
    // With the bypass the parameter rows are named "none".
    app.setParameterByIndex(29, 0.0f);
    EXPECT_EQ(shortName(app, 31), "none");
    EXPECT_EQ(longName(app, 33), "none");
}

TEST(SibrantAppAutomation, ARepeatedTypeValueLeavesTheEffectAlone)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    app.setParameterByIndex(29, 0.5f);
    ModulationChurn* installed = app.vocoder->getFx(0);
    // This value serves as a marker: a newly made effect would not hold it, even if it happened to
    // get the same address as the old one.
    app.setParameterByIndex(31, 0.9f);
    // Scaled by 15 these give 7.5, 7.05 and about 7.9995, all truncated to 7. The 0.6 below gives
    // 9 and has to replace the effect.
    for (float again : {0.5f, 0.47f, 0.5333f}) // all type 7
        app.setParameterByIndex(29, again);
    EXPECT_EQ(app.vocoder->getFx(0), installed);
    EXPECT_EQ(app.getParameterByIndex(31), 0.9f) << "the effect kept its parameters";
    app.setParameterByIndex(29, 0.6f);
    EXPECT_NE(app.vocoder->getFx(0), installed);
}

TEST(SibrantAppAutomation, CompressorRowsSetBothChannelsAndNotifyOnce)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    ParameterDirtyTable* output = app.editor->getDirtyTable(SibrantEditor::outputPanel);
    // Taking the mark once beforehand clears whatever the set-up left, so the mark found below
    // comes from the one change in between.
    output->takeDirty(0, 0);
    app.setParameterByIndex(8, 0.3f);
    Compressor* c = app.vocoder->getCompressor();
    EXPECT_EQ(c->getParameter(0, 0), 0.3f);
    // Each channel derives its own threshold: both are set.
    EXPECT_FLOAT_EQ(c->getThresholdDb(0), -30.0f);
    EXPECT_FLOAT_EQ(c->getThresholdDb(1), -30.0f);
    EXPECT_TRUE(output->takeDirty(0, 0));
    EXPECT_EQ(app.getParameterByIndex(8), 0.3f);
}

TEST(SibrantAppAutomation, GroupValuesAreStoredUnclampedAndReported)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    // Row 4 goes to the vocoder's parameter 2, while row 3 goes to parameter 3. The 1.5 below is
    // beyond the usual range of 0 to 1 and has to arrive unchanged.
    app.setParameterByIndex(4, 0.7f);
    EXPECT_EQ(app.vocoder->getParameter(2), 0.7f);
    EXPECT_EQ(app.getParameterByIndex(4), 0.7f);
    app.setParameterByIndex(3, 1.5f);
    EXPECT_EQ(app.vocoder->getParameter(3), 1.5f);
    EXPECT_TRUE(app.editor->getDirtyTable(SibrantEditor::inputAPanel)->isDirty(2, 0));
}

TEST(SibrantAppAutomation, ArpStyleReappliesTheArpSpeed)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    app.setParameterByIndex(55, 0.4f);
    // The speed is taken from the synthesizer after row 55 has set it. Setting the style through
    // row 57, which is parameter 6, has to leave it at exactly this value.
    const float speed = app.synth->getParameter(4);
    app.setParameterByIndex(57, 0.9f);
    EXPECT_EQ(app.synth->getParameter(6), 0.9f);
    EXPECT_EQ(app.synth->getParameter(4), speed);
}

TEST(SibrantAppAutomation, EffectChangesOnARealtimeAudioThreadWaitForTheWorker)
{
    TestInstance::Host host;
    // The host's realtime answer is set before the instance is constructed with it.
    host.realtime = true;
    TestInstance instance(host);
    ASSERT_TRUE(instance.ok());
    instance.start();
    SibrantApp& app = instance.app();
    std::vector<float> l, r;
    // The audio thread is this test's thread once it has rendered.
    instance.render(128, 128, l, r);
    // The rest of the test depends on this: the changes are deferred only when they come from the
    // audio thread.
    ASSERT_TRUE(app.container->isOnAudioThread());
    ModulationChurn* before = app.vocoder->getFx(0);
    // 9.5 / 15 selects type 9. The parameter set next is sent while that type may still be
    // pending, so it has to wait for the new effect and must not be spent on the old one.
    app.setParameterByIndex(29, 9.5f / 15.0f);
    app.setParameterByIndex(31, 0.11f);
    // Read back at once: the pending type and value, whether or not the
    // worker has got there.
    EXPECT_EQ(app.getParameterByIndex(29), 9.0f * 0.06666667f);
    EXPECT_EQ(app.getParameterByIndex(31), 0.11f);
    // The wait ends after about two seconds at the latest, so a worker that never acts makes the
    // expectation below fail instead of hanging the test.
    for (int i = 0; i < 2000 && app.vocoder->getFxType(0) != 9; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(app.vocoder->getFxType(0), 9);
    EXPECT_NE(app.vocoder->getFx(0), before);
    // The parameter needs a wait of its own, as the new type can be visible before the value has
    // been applied. getFx is asked again in each round because the effect object has been replaced
    // and the earlier pointer no longer names the current one.
    for (int i = 0; i < 2000 && app.vocoder->getFx(0)->getParameter(0, 0) != 0.11f; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(app.vocoder->getFx(0)->getParameter(0, 0), 0.11f) << "applied to the new effect";
}
