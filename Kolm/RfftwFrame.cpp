#include "Kolm/RfftwFrame.h"

#include <cstring>
#include <mutex>

#include "Kolm/MemoryPool.h"

namespace {

// The FFTW planner keeps global state and is not thread-safe; instances are
// set up on different threads (hosts create and configure plug-ins where they
// like), so every plan is made and destroyed under this one lock. Executing a
// plan needs no lock.
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

RfftwFrame::RfftwFrame(MemoryPool* framePool, int32_t frameLength, int32_t fftSize,
                       int32_t overlap, int16_t sampleType)
    : FftFrame(framePool, frameLength, fftSize, overlap, sampleType)
{
    if (!isValid())
        return;
    setValid(false);
    const int32_t N = fftSize;
    bins_ = static_cast<fftwf_complex*>(framePool->alloc(sizeof(fftwf_complex) * std::size_t(N / 2 + 1)));
    if (!bins_)
        return;

    // Both plans are out of place between a real pool array and the bins.
    // A timing planner writes into both: they are working arrays, filled
    // anew whenever they are used.
    float* real = scratch();
    const unsigned flags = planFlags(N);
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        forwardPlan_ = fftwf_plan_dft_r2c_1d(N, real, bins_, flags);
        inversePlan_ = fftwf_plan_dft_c2r_1d(N, bins_, real, flags);
    }
    planAlignment_ = fftwf_alignment_of(real);
    setValid(forwardPlan_ && inversePlan_);
}

unsigned RfftwFrame::planFlags(int32_t fftSize)
{
    constexpr int32_t smallestMeasured = 2048;
    return fftSize >= smallestMeasured ? FFTW_MEASURE : FFTW_ESTIMATE;
}

RfftwFrame::~RfftwFrame()
{
    std::lock_guard<std::mutex> lock(plannerMutex());
    if (forwardPlan_)
        fftwf_destroy_plan(forwardPlan_);
    if (inversePlan_)
        fftwf_destroy_plan(inversePlan_);
}

// Bins -> half-complex: real part of bin k at k, imaginary part at N - k,
// the Nyquist value (even N) at N / 2.
void RfftwFrame::toHalfComplex(float* out) const
{
    const int32_t N = getFftSize();
    out[0] = bins_[0][0];
    for (int32_t k = 1; k < (N + 1) / 2; ++k) {
        out[k] = bins_[k][0];
        out[N - k] = bins_[k][1];
    }
    if (N % 2 == 0)
        out[N / 2] = bins_[N / 2][0];
}

void RfftwFrame::fromHalfComplex(const float* in)
{
    const int32_t N = getFftSize();
    bins_[0][0] = in[0];
    bins_[0][1] = 0.0f;
    for (int32_t k = 1; k < (N + 1) / 2; ++k) {
        bins_[k][0] = in[k];
        bins_[k][1] = in[N - k];
    }
    if (N % 2 == 0) {
        bins_[N / 2][0] = in[N / 2];
        bins_[N / 2][1] = 0.0f;
    }
}

void RfftwFrame::forward(float* in, float* out)
{
    if (!isValid())
        return;
    // A plan may only run on arrays aligned like the ones it was made on;
    // anything else is staged through the (aligned) scratch array.
    float* src = in;
    if (fftwf_alignment_of(in) != planAlignment_) {
        src = scratch();
        std::memcpy(src, in, sizeof(float) * std::size_t(getFftSize()));
    }
    fftwf_execute_dft_r2c(forwardPlan_, src, bins_);
    toHalfComplex(out);
}

void RfftwFrame::inverse(float* in, float* out)
{
    if (!isValid())
        return;
    fromHalfComplex(in);
    float* dst = fftwf_alignment_of(out) == planAlignment_ ? out : scratch();
    // The complex-to-real transform destroys the bins, which are refilled on
    // every call.
    fftwf_execute_dft_c2r(inversePlan_, bins_, dst);
    if (dst != out)
        std::memcpy(out, dst, sizeof(float) * std::size_t(getFftSize()));
}

void RfftwFrame::forwardToFrame(float* in)
{
    forward(in, getFrame());
}

void RfftwFrame::inverseFromFrame(float* out)
{
    inverse(getFrame(), out);
}
