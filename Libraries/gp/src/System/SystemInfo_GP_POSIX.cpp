/*
 * Fills the static fields from uname, the locale variables, sysconf and, on x86, CPUID. The kernel
 * version comes first, so a failure there leaves every field as it was. The processor family must
 * be stored before the feature bits, which depend on it.
 */
#include "System/SystemInfo_GP.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "System/SIMDCheck_GP.h"

bool SystemInfo_GP::init()
{
    utsname name{};
    unsigned major = 0, minor = 0;
    // One number is enough: "6.8.0" gives 6 and 8, and a lone "6" leaves minor at 0.
    if (uname(&name) != 0 || std::sscanf(name.release, "%u.%u", &major, &minor) < 1)
        return false;
    osMajor_ = major;
    osMinor_ = minor;
    osClass_ = osClassFor(platformNT, major, minor);

    languageIndex_ = languageIndexForLocale(
        chooseLocaleName(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")));

    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf answers -1 on failure; the count then falls back to 1.
    processorCount_ = online > 0 ? static_cast<uint32_t>(online) : 1;

#if defined(__i386__) || defined(__x86_64__)
    // The level is the CPUID family (with the extended family added for
    // family 15), the revision the model in the high byte and the stepping in
    // the low byte.
    const SIMDCheck_GP::CpuidData& cpuid = SIMDCheck_GP::getCpuid();
    const uint32_t signature = cpuid.signature;
    const uint32_t baseFamily = (signature >> 8) & 0xF;
    uint32_t family = baseFamily;
    uint32_t model = (signature >> 4) & 0xF;
    // Signature 0x00A20F12 has base family 15 and extended family 10, so family 25; model 1 with
    // extended model 2 gives 0x21, and stepping 2 makes the revision 0x2102.
    if (baseFamily == 15)
        family += (signature >> 20) & 0xFF;
    if (baseFamily == 6 || baseFamily == 15)
        model |= ((signature >> 16) & 0xF) << 4;
    processorRevision_ = (model << 8) | (signature & 0xF);
    processorFamily_ = processorFamilyForLevel(static_cast<int>(family), 0);
    features_ = featureBitsFor(SIMDCheck_GP::hasFeature(SIMDCheck_GP::queryMMX) != 0, SIMDCheck_GP::isSSEUsable(),
                               SIMDCheck_GP::hasFeature(SIMDCheck_GP::query3DNow) != 0, processorFamily_);
    return true;
#elif defined(__powerpc__) || defined(__powerpc64__)
    processorFamily_ = familyUnknown;
    processorRevision_ = 0;
    features_ = 0;
    return true;
#else
    processorFamily_ = familyUnknown;
    processorRevision_ = 0;
    features_ = 0;
    return false;
#endif
}
