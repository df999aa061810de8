// Host detection: the host id from the product string and vendor version,
// and the capabilities the host did not deny.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "AudioEffectX.h"
#include "HostInfo_VST.h"

namespace {

// The answers the callback gives for one test. A test fills one, points current at it and only
// then builds an Effect, so that the questions info.detect asks are answered from these values.
struct FakeHost
{
    std::string product;
    VstIntPtr vendorVersion = 0;
    std::map<std::string, VstIntPtr> canDo;
};

// The callback gets no pointer to the test's data, so it reaches the running test's host through
// this variable. It owns nothing, and the callback reads through it without a null check.
FakeHost* current = nullptr;

VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    switch (opcode) {
    case audioMasterOpcode::version:
        return 2400;
    case audioMasterOpcode::getProductString:
        std::strcpy(static_cast<char*>(ptr), current->product.c_str());
        return 1;
    case audioMasterOpcode::getVendorVersion:
        return current->vendorVersion;
    case audioMasterOpcode::canDo: {
        auto it = current->canDo.find(static_cast<const char*>(ptr));
        // A capability the map does not hold answers 0, the same as one listed with 0.
        return it == current->canDo.end() ? 0 : it->second;
    }
    default:
        return 0;
    }
}

class Effect : public AudioEffectX
{
public:
    Effect() : AudioEffectX(&callback, 1, 1) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

} // namespace

TEST(HostInfo, ProductAndVersionGiveTheHostId)
{
    struct Case
    {
        const char* product;
        VstIntPtr version;
        int32_t id;
    };
    // The product is compared whole and by letter case: "logic" and "Cubase VST " with its
    // trailing blank both fall to 99, like an unknown product. For "Cubase VST" the version
    // decides as well: 3700 gives 10 and 3701 gives 11.
    const Case cases[] = {
        {"ZIVADA", 1, 1},         {"DE-ZEd", 1, 2},      {"Cubase VST", 3700, 10}, {"Cubase VST", 3701, 11},
        {"Logic", 1, 30},         {"logic", 1, 99},      {"Cubase VST ", 1, 99},   {"", 0, 99},
        {"REAPER", 6000, 99},
    };
    for (const Case& c : cases) {
        FakeHost host{c.product, c.version, {}};
        current = &host;
        Effect effect;
        HostInfo_VST info;
        info.detect(&effect);
        EXPECT_EQ(info.hostId, c.id) << c.product << " " << c.version;
        EXPECT_STREQ(info.product, c.product);
        EXPECT_EQ(info.vendorVersion, c.version);
    }
}

TEST(HostInfo, CapabilitiesNotDeniedSetTheirBits)
{
    FakeHost host{"X", 1, {{"sendVstEvents", 1}, {"sizeWindow", -1}, {"offline", 0}, {"closeFileSelector", 1},
                           {"receiveVstTimeInfo", 5}}};
    current = &host;
    Effect effect;
    HostInfo_VST info;
    info.detect(&effect);
    // A "cannot" (-1) is non-zero too: only 0 clears a bit.
    EXPECT_EQ(info.canDoMask, 0x0001u | 0x0100u | 0x8000u | 0x0020u);
}

TEST(HostInfo, WithoutAnEffectNothingIsDetected)
{
    // Old values are put in first, so that a field that was reset can be told from one left alone:
    // the mask has to keep its 3.
    HostInfo_VST info;
    info.hostId = 30;
    std::strcpy(info.product, "Logic");
    info.vendorVersion = 7;
    info.canDoMask = 3;
    info.detect(nullptr);
    EXPECT_EQ(info.hostId, 0);
    EXPECT_STREQ(info.product, "");
    EXPECT_EQ(info.vendorVersion, 0);
    EXPECT_EQ(info.canDoMask, 3u);
}

TEST(HostInfo, ALongProductStringIsCutAndTerminated)
{
    FakeHost host{std::string(79, 'p'), 1, {}};
    current = &host;
    Effect effect;
    HostInfo_VST info;
    info.detect(&effect);
    EXPECT_EQ(std::strlen(info.product), 79u);
}
