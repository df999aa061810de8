/*
 * Identifies the host by asking it, through the effect, for its product string and vendor version,
 * then puts the capability texts to it one by one. Product strings are compared exactly, and the
 * version decides the id for one product only. The effect must already be able to reach its host
 * when detect runs.
 */
#include "HostInfo_VST.h"

#include <cstring>

#include "AudioEffectX.h"

// The index is the bit number, so reordering the texts moves the bits: sizeWindow at index 8
// belongs to 256.
const char* const HostInfo_VST::capabilityTexts[capabilityCount] = {
    "sendVstEvents",  "sendVstMidiEvent",        "sendVstTimeInfo", "receiveVstEvents",
    "receiveVstMidiEvent", "receiveVstTimeInfo", "reportConnectionChanges", "acceptIOChanges",
    "sizeWindow",     "asyncProcessing",         "offline",         "supplyIdle",
    "supportShell",   "openFileSelector",        "editFile",        "closeFileSelector",
};

void HostInfo_VST::detect(AudioEffectX* effect)
{
    if (!effect) {
        hostId = notDetected;
        product[0] = 0;
        vendorVersion = 0;
        return;
    }
    std::memset(product, 0, sizeof product);
    effect->getHostProductString(product);
    // Ends the text even if the host filled all 80 bytes.
    product[sizeof product - 1] = 0;
    vendorVersion = effect->getHostVendorVersion();

    if (std::strcmp(product, "ZIVADA") == 0)
        hostId = zivada;
    else if (std::strcmp(product, "DE-ZEd") == 0)
        hostId = deZed;
    else if (std::strcmp(product, "Cubase VST") == 0)
        hostId = vendorVersion <= 3700 ? cubase : cubaseLater;
    else if (std::strcmp(product, "Logic") == 0)
        hostId = logic;
    else
        hostId = otherHost;

    for (int bit = 0; bit < capabilityCount; ++bit) {
        // The host is handed a copy: the call takes a writable text.
        char text[32];
        std::strncpy(text, capabilityTexts[bit], sizeof text - 1);
        text[sizeof text - 1] = 0;
        if (effect->canHostDo(text) != 0)
            canDoMask |= 1u << bit;
    }
}
