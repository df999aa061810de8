/*
 * Holds three curve slots and converts them to and from a chunk. Points enter through setCurve or
 * setChunk, and both enforce the same limits: at most 64 points, finite values. The curve count is
 * independent of the contents: lowering it keeps the later slots, which are then left out of a
 * written chunk but still take part in a comparison.
 */
#include "controls/BreakPointCurves.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "Streams/Stream_GP.h"

namespace {

bool isGood(const BreakPointCurves::BreakPoint& p)
{
    return std::isfinite(p.distance) && std::isfinite(p.level) && std::isfinite(p.shape);
}

// Exact comparison is enough because stored values are finite: a NaN would make a curve differ
// from its own copy.
bool samePoint(const BreakPointCurves::BreakPoint& a, const BreakPointCurves::BreakPoint& b)
{
    return a.distance == b.distance && a.level == b.level && a.shape == b.shape && a.pinned == b.pinned;
}

} // namespace

void BreakPointCurves::setCurveCount(int count)
{
    if (count >= 0 && count <= slotCount)
        curveCount = count;
}

const std::vector<BreakPointCurves::BreakPoint>& BreakPointCurves::getCurve(int curve) const
{
    // Static, so the reference returned for a bad index stays valid after the call.
    static const std::vector<BreakPoint> none;
    return curve >= 0 && curve < slotCount ? curves[curve] : none;
}

bool BreakPointCurves::setCurve(int curve, const std::vector<BreakPoint>& points)
{
    if (curve < 0 || curve >= slotCount || points.size() > static_cast<std::size_t>(maxPoints))
        return false;
    // All points are checked before the assignment, so a refused curve leaves the old one in
    // place.
    for (const BreakPoint& p : points)
        if (!isGood(p))
            return false;
    curves[curve] = points;
    return true;
}

void BreakPointCurves::clearCurves()
{
    for (auto& curve : curves)
        curve.clear();
}

int BreakPointCurves::getChunkSize() const
{
    int size = static_cast<int>(std::strlen(chunkHeader)) + 4;
    // A point takes three floats and a flag byte, 13 bytes. One curve of 2 points gives 22 + 4 + 4
    // + 26 = 56, where getChunk with header writes 23 + 2 + 2 + 26 = 53.
    for (int c = 0; c < curveCount; ++c)
        size += 4 + 13 * static_cast<int>(curves[c].size());
    return size;
}

int BreakPointCurves::getChunk(Stream_GP& stream, bool withHeader) const
{
    if (withHeader)
        stream.writeShortString(chunkHeader);
    stream.writeUInt16(static_cast<uint16_t>(curveCount));
    for (int c = 0; c < curveCount; ++c) {
        stream.writeUInt16(static_cast<uint16_t>(curves[c].size()));
        for (const BreakPoint& p : curves[c]) {
            stream.writeFloat(p.distance);
            stream.writeFloat(p.level);
            stream.writeFloat(p.shape);
            stream.writeUInt8(p.pinned ? 1 : 0);
        }
    }
    return getChunkSize();
}

BreakPointCurves::ReadResult BreakPointCurves::setChunk(Stream_GP& stream, bool withHeader)
{
    if (withHeader) {
        std::unique_ptr<char[]> header(stream.readShortString());
        if (!header || std::strcmp(header.get(), chunkHeader) != 0)
            return ReadResult::wrongHeader;
    }
    const int count = stream.readInt16();
    if (stream.hasFailed() || count < 0 || count > slotCount)
        return ReadResult::bad;
    std::vector<BreakPoint> read[slotCount];
    for (int c = 0; c < count; ++c) {
        // Read signed, so a stored count above 32767 turns negative and is refused. Testing the
        // range before reserve keeps a damaged count from requesting more than 64 points.
        const int points = stream.readInt16();
        if (stream.hasFailed() || points < 0 || points > maxPoints)
            return ReadResult::bad;
        read[c].reserve(static_cast<std::size_t>(points));
        for (int i = 0; i < points; ++i) {
            BreakPoint p;
            p.distance = stream.readFloat();
            p.level = stream.readFloat();
            p.shape = stream.readFloat();
            p.pinned = stream.readUInt8() != 0;
            if (!isGood(p))
                return ReadResult::bad;
            read[c].push_back(p);
        }
    }
    // Catches data that ends inside the last curve, where no further count read would notice it.
    if (stream.hasFailed())
        return ReadResult::bad;
    // Runs over all three slots: those at or past the stored count receive an empty vector, so no
    // earlier curve survives there.
    for (int c = 0; c < slotCount; ++c)
        curves[c] = std::move(read[c]);
    curveCount = count;
    return ReadResult::read;
}

bool BreakPointCurves::operator==(const BreakPointCurves& other) const
{
    if (curveCount != other.curveCount)
        return false;
    for (int c = 0; c < slotCount; ++c) {
        if (curves[c].size() != other.curves[c].size())
            return false;
        for (std::size_t i = 0; i < curves[c].size(); ++i)
            if (!samePoint(curves[c][i], other.curves[c][i]))
                return false;
    }
    return true;
}
