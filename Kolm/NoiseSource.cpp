/*
 * Fills a table once and replays it; the three public readers share one index through draw, so a
 * call to one moves the others on too.
 */
#include "Kolm/NoiseSource.h"

#include "Allocators/TryNew_GP.h"
#include "Common/Random_GP.h"

NoiseSource::NoiseSource(int32_t length)
{
    // With a length of zero or less, or a failed allocation, table_ stays null and draw answers 0.
    if (length <= 0)
        return;
    table_.reset(tryNewArray_GP<int16_t>(std::size_t(length)));
    if (!table_)
        return;
    length_ = length;
    Random_GP random;  // the MSVC sequence from seed 1
    for (int32_t i = 0; i < length; ++i)
        table_[i] = int16_t(random.next());
}

NoiseSource::~NoiseSource() = default;

int16_t NoiseSource::draw()
{
    if (!table_)
        return 0;
    const int16_t v = table_[index_];
    if (++index_ >= length_) {
        index_ = 0;
        wrapped_ = true;
    }
    return v;
}

int32_t NoiseSource::nextInt()
{
    return draw();
}

float NoiseSource::nextScaled()
{
    return float(draw()) * 3.141592654f;
}

float NoiseSource::nextUnit()
{
    return float(uint16_t(draw())) * (1.0f / 65535.0f);
}
