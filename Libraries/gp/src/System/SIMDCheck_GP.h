#pragma once

#include <cstdint>

// Processor queries by id, answered from CPUID (probed once, on first use).
//
// | id     | answer                                                        |
// | 0      | vendor: 1 AMD, 2 Intel, 3 Cyrix, 4 Centaur, 0 other            |
// | 1      | model code from vendor and the extended signature (see below)  |
// | 2      | 1 when CPUID is present                                        |
// | 3..10  | standard feature bits 0..7 (FPU VME DE PSE TSC MSR PAE MCE)    |
// | 11     | standard feature bit 23 (MMX)                                  |
// | 12     | extended feature bit 31 (3DNow!)                               |
// | other  | 0                                                             |
class SIMDCheck_GP
{
public:
    enum Vendor : uint32_t
    {
        vendorOther = 0,
        vendorAMD = 1,
        vendorIntel = 2,
        vendorCyrix = 3,
        vendorCentaur = 4,
    };

    enum Query : int
    {
        queryVendor = 0,
        queryModel = 1,
        queryCpuid = 2,
        queryFirstStandardBit = 3,
        queryLastStandardBit = 10,
        queryMMX = 11,
        query3DNow = 12,
    };

    // What CPUID told.
    struct CpuidData
    {
        bool present = false;
        char vendor[13] = {};            // the 12-character vendor text
        uint32_t signature = 0;          // CPUID 1, EAX
        uint32_t standardFeatures = 0;   // CPUID 1, EDX
        bool hasExtended = false;        // CPUID 0x80000000 reports 0x80000001
        uint32_t extendedSignature = 0;  // CPUID 0x80000001, EAX
        uint32_t extendedFeatures = 0;   // CPUID 0x80000001, EDX
    };

    static uint32_t hasFeature(int id);

    // SSE reported by CPUID (standard feature bit 25). On the processors this
    // library runs on the operating system always saves the SSE state, so
    // nothing is executed to find out.
    static bool isSSEUsable();

    // The probe result (taken once).
    static const CpuidData& getCpuid();

    // The answer to a query for given CPUID data.
    static uint32_t answerFor(const CpuidData& data, int id);
    static uint32_t vendorFor(const char* vendorText);
    // The model code from the vendor and the family (bits 8..11) and model
    // (bits 4..7) fields of a signature; 0 for anything not in the table.
    static uint32_t modelCodeFor(uint32_t vendor, uint32_t signature);
};
