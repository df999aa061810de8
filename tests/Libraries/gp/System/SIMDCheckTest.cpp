/*
 * Checks how CPUID data becomes a vendor code, a model code and numbered feature answers. Two
 * helpers build signatures and CpuidData records by hand, so the table tests give the same result
 * on any machine. The last test asks the real processor instead and is built only for x86-64,
 * where the answers are known beforehand.
 */
#include "System/SIMDCheck_GP.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A signature with the given family and model fields.
uint32_t signature(uint32_t family, uint32_t model, uint32_t stepping = 0)
{
    // The fields are four bits wide, so family 5 model 8 gives 0x580; a family or model above 15
    // would spill into its neighbour.
    return (family << 8) | (model << 4) | stepping;
}

SIMDCheck_GP::CpuidData cpuid(const char* vendor, uint32_t standard, uint32_t extendedSignature,
                              uint32_t extendedFeatures)
{
    SIMDCheck_GP::CpuidData data;
    data.present = true;
    // std::string::copy writes at most 12 characters and adds no terminator. The names used here
    // are 12 long except SomethingElse, whose last letter is cut off.
    std::string(vendor).copy(data.vendor, 12);
    data.standardFeatures = standard;
    data.hasExtended = true;
    data.extendedSignature = extendedSignature;
    data.extendedFeatures = extendedFeatures;
    return data;
}

} // namespace

TEST(SIMDCheck, ModelCodeFromVendorFamilyAndModel)
{
    struct Case
    {
        uint32_t vendor, family, model, expected;
    };
    const uint32_t amd = SIMDCheck_GP::vendorAMD, intel = SIMDCheck_GP::vendorIntel;
    // Rows sit on both sides of a change: AMD family 5 goes from code 2 to 3 between models 3 and
    // 4. Combinations without a code, such as AMD family 5 model 10, give 0.
    const Case cases[] = {
        {amd, 4, 0, 1},    {amd, 4, 15, 1},  {amd, 5, 0, 2},    {amd, 5, 3, 2},    {amd, 5, 4, 3},
        {amd, 5, 7, 3},    {amd, 5, 8, 4},   {amd, 5, 9, 5},    {amd, 5, 10, 0},   {amd, 6, 2, 6},
        {amd, 15, 1, 0},   {intel, 4, 0, 7}, {intel, 4, 1, 7},  {intel, 4, 2, 8},  {intel, 4, 3, 9},
        {intel, 4, 4, 10}, {intel, 4, 5, 11}, {intel, 4, 6, 0}, {intel, 4, 7, 12}, {intel, 4, 8, 13},
        {intel, 5, 0, 0},  {intel, 5, 1, 14}, {intel, 5, 3, 14}, {intel, 5, 4, 15}, {intel, 6, 0, 0},
        {intel, 6, 1, 16}, {intel, 6, 3, 17}, {intel, 6, 4, 0}, {intel, 6, 5, 17}, {intel, 6, 6, 18},
        {intel, 6, 7, 19}, {intel, 6, 8, 0},  {SIMDCheck_GP::vendorCyrix, 5, 2, 0},
        {SIMDCheck_GP::vendorOther, 6, 1, 0},
    };
    // The stepping of 9 fills the low bits, so a lookup that let them through would miss its row.
    for (const Case& c : cases)
        EXPECT_EQ(SIMDCheck_GP::modelCodeFor(c.vendor, signature(c.family, c.model, 9)), c.expected)
            << "vendor " << c.vendor << " family " << c.family << " model " << c.model;
    // Only the base fields count: extended family and model bits are ignored.
    EXPECT_EQ(SIMDCheck_GP::modelCodeFor(amd, signature(6, 2) | 0x0FF00000u | 0x000F0000u), 6u);
}

TEST(SIMDCheck, QueriesAnsweredFromGivenCpuidData)
{
    // FPU, TSC (bit 4), MCE (bit 7) and MMX (bit 23); 3DNow! in the extended flags.
    const auto amd = cpuid("AuthenticAMD", (1u << 0) | (1u << 4) | (1u << 7) | (1u << 23), signature(5, 8),
                           1u << 31);
    struct Case
    {
        int id;
        uint32_t expected;
    };
    // Id 1 is the model code, the same 4 that the table above expects for AMD family 5 model 8.
    // The ids -1 and 99 lie out of range and answer 0.
    const Case cases[] = {
        {0, SIMDCheck_GP::vendorAMD}, {1, 4}, {2, 1}, {3, 1}, {4, 0}, {5, 0}, {6, 0}, {7, 1},
        {8, 0}, {9, 0}, {10, 1}, {11, 1}, {12, 1}, {13, 0}, {-1, 0}, {99, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SIMDCheck_GP::answerFor(amd, c.id), c.expected) << "id " << c.id;

    // Only bit 25, SSE, is set, so ids 11 and 12, which the AMD record answered with 1, must now
    // give 0.
    const auto intel = cpuid("GenuineIntel", 1u << 25, 0, 0);
    EXPECT_EQ(SIMDCheck_GP::answerFor(intel, 0), SIMDCheck_GP::vendorIntel);
    EXPECT_EQ(SIMDCheck_GP::answerFor(intel, 11), 0u);
    EXPECT_EQ(SIMDCheck_GP::answerFor(intel, 12), 0u);
    EXPECT_EQ(SIMDCheck_GP::answerFor(cpuid("CyrixInstead", 0, 0, 0), 0), SIMDCheck_GP::vendorCyrix);
    EXPECT_EQ(SIMDCheck_GP::answerFor(cpuid("CentaurHauls", 0, 0, 0), 0), SIMDCheck_GP::vendorCentaur);
    EXPECT_EQ(SIMDCheck_GP::answerFor(cpuid("SomethingElse", 0, 0, 0), 0), SIMDCheck_GP::vendorOther);

    // Without CPUID every query answers 0.
    SIMDCheck_GP::CpuidData none;
    for (int id = 0; id <= 12; ++id)
        EXPECT_EQ(SIMDCheck_GP::answerFor(none, id), 0u) << "id " << id;
}

#if defined(__x86_64__)
TEST(SIMDCheck, ThisProcessor)
{
    EXPECT_EQ(SIMDCheck_GP::hasFeature(SIMDCheck_GP::queryCpuid), 1u);
    EXPECT_EQ(SIMDCheck_GP::hasFeature(3), 1u);  // every x86-64 processor has an FPU
    EXPECT_EQ(SIMDCheck_GP::hasFeature(SIMDCheck_GP::queryMMX), 1u);
    EXPECT_TRUE(SIMDCheck_GP::isSSEUsable());
}
#endif
