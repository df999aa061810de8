#include "Kolm/FftFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Allocators/TryNew_GP.h"
#include "Kolm/MemoryPool.h"

namespace {

// The constants of the window formulas, as the windows were tuned with them.
constexpr double pi = 3.141592654;
constexpr double twoPi = 6.283185308;
constexpr double fourPi = 12.566370616;

// Added to every transform input element, the zero padding included, so that
// silence never reaches the transform (and the processors) as exact zeros.
constexpr float inputOffset = 1e-12f;

// The rotation by N / 2 swaps element i with element i + N / 2 for
// i < N / 2: it puts the frame's centre at time 0, so the phases of the
// spectra refer to the middle of the window. Swapping twice is the identity,
// so synthesis undoes it the same way. Element i of either array is element
// i + shift of the other, with shift constant over three runs (the last, one
// element long, only for odd N); f(begin, end, shift) is called for each run.
template <typename F>
void forEachRotatedRun(int32_t n, F&& f)
{
    const int32_t half = n / 2;
    f(0, half, half);
    f(half, 2 * half, -half);
    if (n > 2 * half)
        f(2 * half, n, 0);
}

} // namespace

FftFrame::FftFrame(MemoryPool* framePool, int32_t frameLength, int32_t fftSize,
                   int32_t overlap, int16_t sampleType)
    : overlap_(overlap), frameLength_(frameLength), fftSize_(fftSize),
      sampleType_(sampleType), pool_(framePool)
{
    // The transform must hold a whole frame, and the hop F / overlap must be
    // at least one sample.
    if (!framePool || frameLength < 1 || fftSize < frameLength || overlap < 1 || overlap > frameLength)
        return;

    const int32_t F = frameLength;
    const int32_t N = fftSize;
    const int32_t hop = F / overlap;
    // The frame works in floats whatever sample type it is told; the rings and
    // converters follow the arrays they exchange data with.
    inConverter_.reset(tryNew_GP<FormatConverter>(int16_t(0), int16_t(0), uint32_t(N), true, framePool));
    outConverter_.reset(tryNew_GP<FormatConverter>(int16_t(0), int16_t(0), uint32_t(N), true, framePool));
    spectrum_.reset(tryNew_GP<SpectrumBuffer>(N, int16_t(0), framePool));
    inRing_.reset(tryNew_GP<TypedBuffer>(4 * F, F, hop, F, F, int16_t(0), false, framePool));
    outRing_.reset(tryNew_GP<TypedBuffer>(4 * F, F, F, F, hop, int16_t(0), true, framePool));
    scratch_ = static_cast<float*>(framePool->alloc(sizeof(float) * std::size_t(N)));
    frame_ = static_cast<float*>(framePool->alloc(sizeof(float) * std::size_t(N)));
    window_ = static_cast<float*>(framePool->alloc(sizeof(float) * std::size_t(N)));

    valid_ = inConverter_ && inConverter_->isValid() && outConverter_ && outConverter_->isValid()
        && spectrum_ && spectrum_->isValid() && inRing_ && inRing_->isValid()
        && outRing_ && outRing_->isValid() && scratch_ && frame_ && window_;
}

FftFrame::~FftFrame() = default;

void FftFrame::analyse()
{
    if (!valid_)
        return;
    forwardToFrame(takeWindowedInput());
}

void FftFrame::analyseIntoSpectrum()
{
    if (!valid_)
        return;
    // The transform writes the half-complex spectrum where packSpectrum
    // would copy it to.
    float* s = spectrum_->floats();
    forward(takeWindowedInput(), s);
    s[fftSize_ / 2] = 0.0f;
}

float* FftFrame::takeWindowedInput()
{
    const int32_t F = frameLength_;
    const int32_t N = fftSize_;

    // The frame is windowed where it lies in the input ring, without a copy:
    // element i is head[i] up to the end of the storage (split elements) and
    // ring[i - split] after it. The read position moves on as a read does.
    const auto* ring = static_cast<const float*>(inRing_->storage());
    const auto* head = static_cast<const float*>(inRing_->takeReadBlock());
    const int32_t split = inRing_->capacity() - int32_t(head - ring);

    // Window, offset and rotation by N / 2 in one pass, written straight into
    // the converter's buffer, which is the separate input the out-of-place
    // transform needs.
    float* input = static_cast<float*>(inConverter_->buffer());
    const float* window = window_;
    forEachRotatedRun(N, [&](int32_t begin, int32_t end, int32_t shift) {
        const int32_t windowed = std::clamp(F, begin, end);
        const int32_t wrap = std::clamp(split, begin, windowed);
        for (int32_t i = begin; i < wrap; ++i)
            input[i + shift] = head[i] * window[i] + inputOffset;
        for (int32_t i = wrap; i < windowed; ++i)
            input[i + shift] = ring[i - split] * window[i] + inputOffset;
        for (int32_t i = windowed; i < end; ++i)
            input[i + shift] = inputOffset;
    });
    return input;
}

void FftFrame::synthesise()
{
    if (!valid_)
        return;
    // The inverse writes the time signal into the converter's buffer (it may
    // destroy the spectrum in frame, which has then served its turn).
    float* output = static_cast<float*>(outConverter_->buffer());
    inverseFromFrame(output);
    overlapAdd(output);
}

void FftFrame::synthesiseFromSpectrum()
{
    if (!valid_)
        return;
    // The inverse reads the spectrum where unpackSpectrum would copy it from
    // (and leaves it as it is).
    float* output = static_cast<float*>(outConverter_->buffer());
    inverse(spectrum_->floats(), output);
    overlapAdd(output);
}

void FftFrame::overlapAdd(const float* output)
{
    const int32_t F = frameLength_;
    const int32_t N = fftSize_;

    // The first F elements, with the rotation undone, windowed and scaled by
    // g / N (the transforms are unnormalised, and at overlap 4 the squared
    // windows sum to twice what they sum to at overlap 2), go straight into
    // the output ring where the ring's write would put them: added, or copied
    // when the hop is the whole frame, as the write does. The rest is padding
    // that never reaches the ring.
    const float g = overlap_ == 4 ? 0.5f : 1.0f;
    const float scale = g / float(N);
    auto* ring = static_cast<float*>(outRing_->storage());
    const bool add = outRing_->writeLength() != outRing_->writeHop();
    auto* head = static_cast<float*>(outRing_->takeWriteBlock());
    const int32_t split = outRing_->capacity() - int32_t(head - ring);
    const float* window = window_;
    auto put = [&](auto combine) {
        forEachRotatedRun(N, [&](int32_t begin, int32_t end, int32_t shift) {
            const int32_t windowed = std::clamp(F, begin, end);
            const int32_t wrap = std::clamp(split, begin, windowed);
            for (int32_t i = begin; i < wrap; ++i)
                combine(head[i], output[i + shift] * (scale * window[i]));
            for (int32_t i = wrap; i < windowed; ++i)
                combine(ring[i - split], output[i + shift] * (scale * window[i]));
        });
    };
    if (add)
        put([](float& to, float v) { to += v; });
    else
        put([](float& to, float v) { to = v; });
}

int32_t FftFrame::inverseChecked(float* in, float* out)
{
    inverse(in, out);
    return 0;
}

void FftFrame::packSpectrum()
{
    if (!valid_)
        return;
    float* s = spectrum_->floats();
    std::memcpy(s, frame_, sizeof(float) * std::size_t(fftSize_));
    // The Nyquist value never reaches the processors.
    s[fftSize_ / 2] = 0.0f;
}

void FftFrame::unpackSpectrum()
{
    if (!valid_)
        return;
    std::memcpy(frame_, spectrum_->floats(), sizeof(float) * std::size_t(fftSize_));
}

void FftFrame::computeWindow(int32_t type)
{
    if (!valid_)
        return;
    const int32_t F = frameLength_;
    const double f = double(F);
    for (int32_t i = 0; i < F; ++i) {
        const double centred = (2.0 * i + 1.0 - f) / f;  // -1..1 over the frame
        double w = 1.0;
        switch (type) {
        case 0: w = 0.5 + 0.5 * std::cos(pi * centred); break;
        case 1: w = 0.54 + 0.46 * std::cos(pi * centred); break;
        case 2: w = 1.0 - std::fabs(centred); break;
        case 3:
            if (i == 0 || i == F - 1)
                w = 0.0;
            else
                w = 0.42 - 0.5 * std::cos(twoPi * i / (f - 1.0)) + 0.08 * std::cos(fourPi * i / (f - 1.0));
            break;
        default: break;
        }
        // Applied before the forward and after the inverse transform, so each
        // side gets the square root of the classical window.
        window_[i] = float(std::sqrt(std::max(w, 0.0)));
    }
}

void FftFrame::writeInput(const float* src)
{
    if (valid_)
        inRing_->write(src);
}

void FftFrame::readOutput(float* dst)
{
    if (valid_)
        outRing_->read(dst);
}

void FftFrame::addOutput(float* dst)
{
    if (!valid_)
        return;
    outRing_->read(scratch_);
    for (int32_t i = 0; i < frameLength_; ++i)
        dst[i] += scratch_[i];
}

void FftFrame::addToOutput(const float* src, int32_t n, int32_t advance)
{
    if (valid_)
        outRing_->addWrite(src, n, advance);
}

// The input ring starts with its write position one frame length ahead and
// its read position one hop ahead: each call of the hop loop (overlap frames
// after F new samples) then reads frames that end exactly at the newest
// sample written, and the output lags the input by F - F / overlap samples.
void FftFrame::primeInput()
{
    if (!valid_)
        return;
    inRing_->reset();
    inRing_->skipWrite(frameLength_);
    inRing_->skipRead(frameLength_ / overlap_);
}

void FftFrame::setOverlap(int32_t n)
{
    if (n < 1 || n > frameLength_)
        return;
    overlap_ = n;
    if (!valid_)
        return;
    inRing_->setReadHop(frameLength_ / n);
    outRing_->setWriteHop(frameLength_ / n);
}

void FftFrame::setWindowType(int32_t type)
{
    windowType_ = type;
    computeWindow(type);
}

void FftFrame::reset()
{
    if (!valid_)
        return;
    primeInput();
    outRing_->reset();
}
