/*
 * Asks the processor through CPUID what it is and can do, and turns the raw answers into small
 * numbers for callers. The instruction runs in one probe, whose result is kept for the life of the
 * process. Queries by id go through answerFor, which works only on the data passed to it, so
 * recorded register values can be fed to it as well. Builds for other processor families compile
 * without the probing part and hand back the data as constructed.
 */
#include "System/SIMDCheck_GP.h"

#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define SIMDCHECK_HAS_CPUID 1
#endif

namespace {

SIMDCheck_GP::CpuidData probeCpuid()
{
    SIMDCheck_GP::CpuidData data;
#if defined(SIMDCHECK_HAS_CPUID)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid_max does the EFLAGS bit 21 test on 32-bit processors.
    const unsigned maxStandard = __get_cpuid_max(0, nullptr);
    if (maxStandard == 0)
        return data;
    data.present = true;
    __cpuid(0, eax, ebx, ecx, edx);
    // The twelve vendor letters come in the order EBX, EDX, ECX: "Genu", "ineI", "ntel". The zero
    // after them is what lets vendorFor use strcmp.
    std::memcpy(data.vendor + 0, &ebx, 4);
    std::memcpy(data.vendor + 4, &edx, 4);
    std::memcpy(data.vendor + 8, &ecx, 4);
    data.vendor[12] = '\0';
    if (maxStandard >= 1) {
        __cpuid(1, eax, ebx, ecx, edx);
        data.signature = eax;
        data.standardFeatures = edx;
    }
    // Extended leaves have their own maximum, asked for first because a leaf beyond it returns
    // nothing meaningful.
    if (__get_cpuid_max(0x80000000u, nullptr) >= 0x80000001u) {
        __cpuid(0x80000001u, eax, ebx, ecx, edx);
        data.hasExtended = true;
        data.extendedSignature = eax;
        data.extendedFeatures = edx;
    }
#endif
    return data;
}

struct VendorName
{
    const char* text;
    uint32_t vendor;
};

constexpr VendorName vendorNames[] = {
    {"AuthenticAMD", SIMDCheck_GP::vendorAMD},
    {"GenuineIntel", SIMDCheck_GP::vendorIntel},
    {"CyrixInstead", SIMDCheck_GP::vendorCyrix},
    {"CentaurHauls", SIMDCheck_GP::vendorCentaur},
};

// Model codes: vendor, family, first and last model, code.
struct ModelCode
{
    uint32_t vendor;
    uint32_t family;
    uint32_t firstModel;
    uint32_t lastModel;
    uint32_t code;
};

// Model ranges are inclusive and the first matching row wins. Intel family 6 needs two rows for
// code 17, since model 4 between them has no code.
constexpr ModelCode modelCodes[] = {
    {SIMDCheck_GP::vendorAMD, 4, 0, 15, 1},
    {SIMDCheck_GP::vendorAMD, 5, 0, 3, 2},
    {SIMDCheck_GP::vendorAMD, 5, 4, 7, 3},
    {SIMDCheck_GP::vendorAMD, 5, 8, 8, 4},
    {SIMDCheck_GP::vendorAMD, 5, 9, 9, 5},
    {SIMDCheck_GP::vendorAMD, 6, 0, 15, 6},
    {SIMDCheck_GP::vendorIntel, 4, 0, 1, 7},
    {SIMDCheck_GP::vendorIntel, 4, 2, 2, 8},
    {SIMDCheck_GP::vendorIntel, 4, 3, 3, 9},
    {SIMDCheck_GP::vendorIntel, 4, 4, 4, 10},
    {SIMDCheck_GP::vendorIntel, 4, 5, 5, 11},
    {SIMDCheck_GP::vendorIntel, 4, 7, 7, 12},
    {SIMDCheck_GP::vendorIntel, 4, 8, 8, 13},
    {SIMDCheck_GP::vendorIntel, 5, 1, 3, 14},
    {SIMDCheck_GP::vendorIntel, 5, 4, 4, 15},
    {SIMDCheck_GP::vendorIntel, 6, 1, 1, 16},
    {SIMDCheck_GP::vendorIntel, 6, 3, 3, 17},
    {SIMDCheck_GP::vendorIntel, 6, 5, 5, 17},
    {SIMDCheck_GP::vendorIntel, 6, 6, 6, 18},
    {SIMDCheck_GP::vendorIntel, 6, 7, 7, 19},
};

} // namespace

const SIMDCheck_GP::CpuidData& SIMDCheck_GP::getCpuid()
{
    // Initialised on the first call, even when several threads arrive together; later calls only
    // return the reference.
    static const CpuidData data = probeCpuid();
    return data;
}

uint32_t SIMDCheck_GP::hasFeature(int id)
{
    return answerFor(getCpuid(), id);
}

bool SIMDCheck_GP::isSSEUsable()
{
    const CpuidData& data = getCpuid();
    return data.present && (data.standardFeatures & (1u << 25)) != 0;
}

uint32_t SIMDCheck_GP::vendorFor(const char* vendorText)
{
    if (vendorText)
        for (const VendorName& name : vendorNames)
            if (std::strcmp(vendorText, name.text) == 0)
                return name.vendor;
    return vendorOther;
}

uint32_t SIMDCheck_GP::modelCodeFor(uint32_t vendor, uint32_t signature)
{
    // Only the four-bit base fields count: 0x673 gives family 6, model 7, so 19 for Intel. Family
    // 15 has no row and gives 0.
    const uint32_t family = (signature >> 8) & 0xF;
    const uint32_t model = (signature >> 4) & 0xF;
    for (const ModelCode& entry : modelCodes)
        if (entry.vendor == vendor && entry.family == family && model >= entry.firstModel && model <= entry.lastModel)
            return entry.code;
    return 0;
}

uint32_t SIMDCheck_GP::answerFor(const CpuidData& data, int id)
{
    // Comes before every query, so without CPUID even queryVendor gives 0 rather than a vendor
    // code.
    if (!data.present)
        return 0;
    if (id >= queryFirstStandardBit && id <= queryLastStandardBit)
        return (data.standardFeatures >> (id - queryFirstStandardBit)) & 1u;
    switch (id) {
    case queryVendor:
        return vendorFor(data.vendor);
    case queryModel:
        return modelCodeFor(vendorFor(data.vendor), data.extendedSignature);
    case queryCpuid:
        return 1;
    case queryMMX:
        return (data.standardFeatures >> 23) & 1u;
    case query3DNow:
        return (data.extendedFeatures >> 31) & 1u;
    default:
        return 0;
    }
}
