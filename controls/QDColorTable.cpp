/*
 * Expands a short list of colour runs into one entry per index and packs an entry into a 32-bit
 * colour with alpha on request.
 */
#include "controls/QDColorTable.h"

namespace {

// The ramp as runs of equal colours: each row covers the indices from its
// first index up to the next row's.
struct Run
{
    int first;
    std::uint8_t red, green, blue;
};

// The first indices must rise from 0, since the constructor walks the rows once. The last row
// covers everything from 96 up.
constexpr Run ramp[] = {
    {0, 3, 28, 35},      {10, 4, 36, 45},     {20, 6, 47, 60},     {30, 8, 59, 74},     {40, 9, 68, 86},
    {50, 70, 123, 137},  {60, 143, 186, 199}, {70, 201, 237, 247}, {71, 205, 240, 250}, {72, 207, 241, 229},
    {73, 209, 241, 229}, {74, 212, 242, 215}, {75, 215, 243, 199}, {76, 218, 244, 182}, {77, 222, 245, 165},
    {78, 226, 246, 149}, {79, 229, 247, 132}, {80, 231, 248, 118}, {81, 235, 249, 102}, {82, 238, 250, 84},
    {83, 242, 251, 68},  {84, 245, 252, 51},  {85, 248, 253, 35},  {86, 251, 254, 20},  {87, 253, 255, 9},
    {88, 255, 255, 0},   {89, 255, 232, 0},   {90, 255, 200, 0},   {91, 255, 162, 0},   {92, 255, 128, 0},
    {93, 255, 93, 0},    {94, 255, 56, 0},    {95, 255, 23, 0},    {96, 255, 0, 0},
};

} // namespace

QDColorTable::QDColorTable(int)
{
    int run = 0;
    constexpr int runCount = static_cast<int>(sizeof ramp / sizeof ramp[0]);
    for (int i = 0; i < entryCount; ++i) {
        // Moves on when the next row begins at or before i: index 57 stays on the row of 50, and
        // 60 moves to the next.
        while (run + 1 < runCount && ramp[run + 1].first <= i)
            ++run;
        entries[i] = {ramp[run].red, ramp[run].green, ramp[run].blue, 0};
    }
}

QDColorTable::~QDColorTable() = default;

std::uint32_t QDColorTable::getColour(int index) const
{
    if (index < 0 || index >= entryCount)
        return 0;
    const Entry& e = entries[index];
    // Index 0 keeps its red, green and blue but gets no alpha.
    const std::uint32_t alpha = index == 0 ? 0 : alphaMask;
    return alpha | static_cast<std::uint32_t>(e.red) << 16 | static_cast<std::uint32_t>(e.green) << 8 | e.blue;
}
