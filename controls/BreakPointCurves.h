#pragma once

#include <cstdint>
#include <vector>

class Stream_GP;

// The curves of the output panel's breakpoint equaliser as data: up to three
// curves of breakpoints and the count of curve slots in use. The editing,
// drawing and the writing of the curves into the gain-trim stage belong to
// the display control, which keeps one of these; this part is what the
// editor chunk stores ("BREAKPOINT EDITOR v1.0").
//
// GUI thread only.
class BreakPointCurves
{
public:
    struct BreakPoint
    {
        float distance = 0.0f; // from the previous point, a fraction of the curve width
        float level = 0.0f;    // 0 bottom (silence) .. 1 top (0 dB)
        float shape = 0.5f;    // curvature of the segment ending here, 0.5 straight
        bool pinned = false;   // may not move sideways or be deleted
    };

    static constexpr const char* chunkHeader = "BREAKPOINT EDITOR v1.0";
    static constexpr int slotCount = 3;
    static constexpr int maxPoints = 64;

    BreakPointCurves() = default;

    int getCurveCount() const { return curveCount; }
    void setCurveCount(int count);
    const std::vector<BreakPoint>& getCurve(int curve) const;
    // Replaces one curve; ignored for a slot outside 0..2, more than 64
    // points or values that are not finite.
    bool setCurve(int curve, const std::vector<BreakPoint>& points);
    void clearCurves();

    // 22 + 4 + the sum over the stored curves of 4 + 13 per point: an upper
    // bound of what getChunk writes.
    int getChunkSize() const;
    // The header (when withHeader), the curve count and the stored curves;
    // answers getChunkSize().
    int getChunk(Stream_GP& stream, bool withHeader = true) const;

    enum class ReadResult
    {
        read,         // the curves were replaced
        wrongHeader,  // nothing read past the header, nothing changed
        bad           // a count or value out of range, or data cut short: nothing changed
    };
    // Reads a chunk. Presets of the older layout store it without a header
    // (withHeader false). The whole chunk is read aside and the curves are
    // replaced only when all of it is good: a curve count of 0..3, at most
    // 64 points a curve, finite values. Stored curve i becomes curve i.
    ReadResult setChunk(Stream_GP& stream, bool withHeader);

    bool operator==(const BreakPointCurves& other) const;

private:
    std::vector<BreakPoint> curves[slotCount];
    int curveCount = 1;
};
