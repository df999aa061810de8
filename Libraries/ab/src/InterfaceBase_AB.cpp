#include "InterfaceBase_AB.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <boost/rational.hpp>

#include "ImpBase_AB.h"
#include "Threading/Timer_GP.h"

namespace {

// Internal/host ratios p/q the search tries, in order.
constexpr int32_t searchRatios[][2] = {{1, 1}, {1, 2}, {2, 3}, {3, 4}, {1, 3}, {1, 4}};

double loadFactorFor(int32_t hostRate)
{
    return static_cast<double>(hostRate) * 110.0 / static_cast<double>(Timer_GP::getTicksPerSecond());
}

// How many host frames late the converter pair (host to internal, internal
// to host) delivers a host sample: where an impulse on the first frame of a
// converter period comes out largest. Measured on the routines themselves,
// which are short and not all symmetric, so that the figure is the one a
// host lines the output up with. Configuration threads (it allocates).
int32_t conversionDelayOf(Resampler_DSP::Routine down, Resampler_DSP::Routine up, int32_t p, int32_t q)
{
    const int32_t period = p * q;
    const int32_t hostFrames = 32 * period;
    const int32_t at = 8 * period;
    std::vector<float> host(static_cast<std::size_t>(hostFrames), 0.0f);
    std::vector<float> internal(static_cast<std::size_t>(hostFrames / q * p), 0.0f);
    std::vector<float> back(static_cast<std::size_t>(hostFrames), 0.0f);
    host[static_cast<std::size_t>(at)] = 1.0f;
    Resampler_DSP::ChannelState downState{}, upState{};
    down(host.data(), internal.data(), hostFrames, downState.data());
    up(internal.data(), back.data(), static_cast<int32_t>(internal.size()), upState.data());
    const auto peak = std::max_element(back.begin(), back.end(),
                                       [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    return static_cast<int32_t>(peak - back.begin()) - at;
}

} // namespace

InterfaceBase_AB::InterfaceBase_AB(ImpBase_AB* imp)
    : imp_(imp), loadFactor_(loadFactorFor(44100)), clock_(&Timer_GP::now), resamplerIn_(maxPins),
      resamplerOut_(maxPins)
{
    lock_.create();
}

InterfaceBase_AB::~InterfaceBase_AB()
{
    alive_.store(false, std::memory_order_relaxed);
    ConfigurationLock held(*this);
    freeBuffers();
}

void InterfaceBase_AB::lockConfiguration()
{
    // Registered first, so that the audio thread turns away before it even
    // tries the lock. The lock itself is recursive and always entered: a
    // second configuring thread must wait for the first, and a nested call
    // of the same thread passes.
    lockDepth_.fetch_add(1);
    lock_.enter();
}

void InterfaceBase_AB::unlockConfiguration()
{
    lock_.leave();
    lockDepth_.fetch_sub(1);
}

void InterfaceBase_AB::setImp(ImpBase_AB* imp)
{
    ConfigurationLock held(*this);
    imp_ = imp;
}

void InterfaceBase_AB::setClock(Clock clock)
{
    ConfigurationLock held(*this);
    clock_ = clock ? clock : &Timer_GP::now;
}

void InterfaceBase_AB::setRateConversionEnabled(bool on)
{
    {
        ConfigurationLock held(*this);
        conversionEnabled_ = on;
        resetBuffers();
    }
    latencyChanged();
}

void InterfaceBase_AB::setFixedBlocks(bool on, int32_t size, bool passMultiples)
{
    if (on == fixedBlocks_ && size == blockSize_ && passMultiples == passMultiples_)
        return;
    if (on && size < 1)
        return;
    {
        ConfigurationLock held(*this);
        fixedBlocks_ = on;
        blockSize_ = size;
        passMultiples_ = passMultiples;
        resetBuffers();
    }
    latencyChanged();
}

void InterfaceBase_AB::suspend(bool on)
{
    ConfigurationLock held(*this);
    if (on)
        suspendCount_.fetch_add(1, std::memory_order_relaxed);
    else if (suspendCount_.load(std::memory_order_relaxed) > 0)
        suspendCount_.fetch_sub(1, std::memory_order_relaxed);
}

void InterfaceBase_AB::setClipOutputs(bool on)
{
    clipOutputs_.store(on, std::memory_order_relaxed);
}

void InterfaceBase_AB::setOverloadGuard(bool on, int32_t percent)
{
    guardThreshold_.store(percent, std::memory_order_relaxed);
    guardOn_.store(on, std::memory_order_relaxed);
}

bool InterfaceBase_AB::isProcessing()
{
    return suspendCount_.load(std::memory_order_relaxed) == 0 && alive_.load(std::memory_order_relaxed);
}

void InterfaceBase_AB::setBlockSize(int32_t size)
{
    if (suspendCount_.load(std::memory_order_relaxed) == 0 && imp_)
        imp_->setBlockSize(size);
}

// ---------------------------------------------------------------------------
// Sample rates

bool InterfaceBase_AB::engineAccepts(int64_t rate) const
{
    return imp_ && rate > 0 && rate <= INT32_MAX && imp_->acceptsSampleRate(static_cast<float>(rate));
}

InterfaceBase_AB::Search InterfaceBase_AB::searchInternalRate(int32_t hostRate) const
{
    Search found;
    if (hostRate <= 0)
        return found;
    for (const auto& r : searchRatios) {
        const int64_t candidate = static_cast<int64_t>(hostRate) * r[0] / r[1];
        if (engineAccepts(candidate))
            return {static_cast<int32_t>(candidate), r[0], r[1]};
    }
    for (const auto& r : searchRatios) {
        const int64_t candidate = static_cast<int64_t>(hostRate) * r[1] / r[0];
        if (engineAccepts(candidate))
            return {static_cast<int32_t>(candidate), r[1], r[0]};
    }
    return found;
}

bool InterfaceBase_AB::acceptsHostSampleRate(int32_t rate)
{
    if (engineAccepts(rate))
        return true;
    if (!conversionEnabled_)
        return false;
    if (searchInternalRate(rate).rate != 0)
        return true;
    return (rate == 48000 && engineAccepts(44100)) || (rate == 44100 && engineAccepts(48000));
}

void InterfaceBase_AB::setSampleRateRatio(bool fixed, int32_t q, int32_t p)
{
    bool recompute = false;
    {
        ConfigurationLock held(*this);
        conversionEnabled_ = true;
        fixedRatioRequested_ = fixed;
        if (!fixed) {
            requestedP_ = 1;
            requestedQ_ = 1;
        } else if (p >= 1 && p <= 4 && q >= 1 && q <= 4) {
            // Every ratio of terms 1..4 has a converter routine once reduced.
            const boost::rational<int32_t> ratio(p, q);
            if (ratio.numerator() != requestedP_ || ratio.denominator() != requestedQ_) {
                requestedP_ = ratio.numerator();
                requestedQ_ = ratio.denominator();
                recompute = true;
            }
        }
    }
    if (recompute)
        setHostSampleRate(hostRate_);
}

bool InterfaceBase_AB::getSampleRateRatio(int32_t* q, int32_t* p) const
{
    if (q)
        *q = requestedQ_;
    if (p)
        *p = requestedP_;
    return conversionEnabled_;
}

void InterfaceBase_AB::setHostSampleRate(int32_t rate)
{
    {
        ConfigurationLock held(*this);
        rateChanges_.fetch_add(1, std::memory_order_relaxed);
        applyHostSampleRate(rate);
        rateChanges_.fetch_sub(1, std::memory_order_relaxed);
    }
    latencyChanged();
}

void InterfaceBase_AB::applyHostSampleRate(int32_t rate)
{
    alive_.store(false, std::memory_order_relaxed);
    hostRate_ = rate;
    loadFactor_ = loadFactorFor(rate);

    Search chosen;
    integerRatio_ = true;
    if (engineAccepts(rate)) {
        const int64_t requested = static_cast<int64_t>(rate) * requestedP_ / requestedQ_;
        if (fixedRatioRequested_ && requestedP_ != requestedQ_ && engineAccepts(requested))
            chosen = {static_cast<int32_t>(requested), requestedP_, requestedQ_};
        else
            chosen = {rate, 1, 1};
    } else {
        chosen = searchInternalRate(rate);
        if (chosen.rate == 0) {
            integerRatio_ = false;
            // Nearest 32-bit floats, as the fractional stepping has always
            // used them.
            if (rate == 48000 && engineAccepts(44100)) {
                chosen.rate = 44100;
                fractionalRatio_ = static_cast<float>(0.91875);
                fractionalInverse_ = static_cast<float>(1.0884354);
            } else if (rate == 44100 && engineAccepts(48000)) {
                chosen.rate = 48000;
                fractionalRatio_ = static_cast<float>(1.0884354);
                fractionalInverse_ = static_cast<float>(0.91875);
            }
            outStep_ = fractionalRatio_;
            inStep_ = fractionalInverse_;
        }
    }

    internalRate_ = chosen.rate;
    conversionDelay_ = 0;
    if (internalRate_ == 0) {
        freeBuffers();
        return; // stays silent until a usable rate arrives
    }
    ratioP_ = chosen.p;
    ratioQ_ = chosen.q;
    if (integerRatio_) {
        try {
            resamplerIn_.select(ratioQ_, ratioP_, true);
            resamplerOut_.select(ratioP_, ratioQ_, true);
        } catch (const boost::bad_rational&) {
            // Not reached: both terms come from the ratio tables.
            internalRate_ = 0;
            freeBuffers();
            return;
        }
        resamplerIn_.reset();
        resamplerOut_.reset();
        if (ratioP_ != ratioQ_)
            conversionDelay_ =
                conversionDelayOf(resamplerIn_.routine(), resamplerOut_.routine(), ratioP_, ratioQ_);
    }
    if (imp_)
        imp_->setSampleRate(static_cast<float>(internalRate_));
    resetBuffers();
}

int32_t InterfaceBase_AB::getHostLatency(int32_t hostBlock)
{
    ConfigurationLock held(*this);
    if (internalRate_ <= 0 || !imp_)
        return 0;
    const bool ratesDiffer = internalRate_ != hostRate_;
    // The engine frames a host block becomes, and whether every such block
    // converts on its own (else the pending input is in use for good).
    bool straight = true;
    int64_t engineFrames = hostBlock;
    if (ratesDiffer && integerRatio_) {
        const int64_t product = static_cast<int64_t>(hostBlock) * ratioP_;
        straight = product % ratioQ_ == 0;
        engineFrames = product / ratioQ_;
    } else if (ratesDiffer) {
        engineFrames = static_cast<int64_t>(fractionalRatio_ * hostBlock);
    }
    // Only a host whose every block is one fixed block (or, passing
    // multiples, whole fixed blocks) keeps the rings unused; once a block of
    // another length has gone through them they stay in use until the next
    // reset.
    const bool passes = ringUnused_ && straight && engineFrames > 0 &&
                        (engineFrames == blockSize_ || (passMultiples_ && engineFrames % blockSize_ == 0));
    int64_t delay = std::max(imp_->getLatency(), 0);
    if (fixedBlocks_ && !passes)
        delay += blockSize_;
    double hostFrames = static_cast<double>(delay);
    if (ratesDiffer && integerRatio_) {
        hostFrames = hostFrames * ratioQ_ / ratioP_ + conversionDelay_;
        if (!straight)
            hostFrames += ratioP_ * ratioQ_;
    } else if (ratesDiffer) {
        // The cubic interpolators (only for engines that accept neither the
        // host rate nor a ratio of it) are left out of the figure.
        hostFrames *= fractionalInverse_;
    }
    return static_cast<int32_t>(std::clamp(std::round(hostFrames), 0.0, static_cast<double>(INT32_MAX)));
}

int32_t InterfaceBase_AB::hostFrameToInternal(int32_t frame)
{
    return static_cast<int32_t>(hostFrameToInternal64(frame));
}

int64_t InterfaceBase_AB::hostFrameToInternal64(int64_t frame) const
{
    if (internalRate_ == hostRate_)
        return frame;
    if (integerRatio_) {
        // Unsigned: a negative host frame lands far beyond any block and is
        // never due.
        const uint64_t f = frame < 0 ? static_cast<uint64_t>(static_cast<uint32_t>(frame)) : static_cast<uint64_t>(frame);
        return static_cast<int64_t>(f * static_cast<uint64_t>(ratioP_) / static_cast<uint64_t>(ratioQ_));
    }
    return static_cast<int64_t>(static_cast<double>(frame) * outStep_);
}

// ---------------------------------------------------------------------------
// Buffers

void InterfaceBase_AB::freeBuffers()
{
    convIn_ = {};
    convOut_ = {};
    carryBuf_ = {};
    pendingBuf_ = {};
    inRing_ = {};
    outRing_ = {};
    eventRing_ = {};
    heldEvents_ = {};
    heldCount_ = heldRead_ = 0;
    convLength_ = 0;
    ringLength_ = 0;
    for (int32_t i = 0; i < maxPins; ++i) {
        convInPins_[i] = convOutPins_[i] = nullptr;
        inBlockPins_[i] = outBlockPins_[i] = nullptr;
    }
}

void InterfaceBase_AB::resetBuffers()
{
    freeBuffers();
    readPos_ = writePos_ = 0;
    ringUnused_ = true;
    carryCount_ = carryStart_ = 0;
    pendingCount_ = ratioP_ * ratioQ_;
    pendingStart_ = 0;
    pendingInUse_ = false;
    hostFramesReceived_ = engineFramesProcessed_ = 0;
    lastPpq_ = 0.0;
    eventWrite_ = eventRead_ = eventBase_ = 0;

    const bool ratesDiffer = hostRate_ != internalRate_;
    if (internalRate_ == 0 || (ratesDiffer && !conversionEnabled_)) {
        alive_.store(false, std::memory_order_relaxed);
        return;
    }
    try {
        if (fixedBlocks_) {
            ringLength_ = ringBlocks * blockSize_;
            inRing_.assign(static_cast<std::size_t>(maxPins) * ringLength_, 0.0f);
            outRing_.assign(static_cast<std::size_t>(maxPins) * ringLength_, 0.0f);
            eventRing_.assign(static_cast<std::size_t>(std::max(1, ringLength_ / 32)), EngineEvent_AB{});
        }
        if (ratesDiffer) {
            convLength_ = internalRate_;
            const std::size_t total = static_cast<std::size_t>(maxPins) * convLength_;
            convIn_.assign(total, 0.0f);
            convOut_.assign(total, 0.0f);
            carryBuf_.assign(total, 0.0f);
            pendingBuf_.assign(total, 0.0f);
            heldEvents_.assign(static_cast<std::size_t>(maxHeldEvents), EngineEvent_AB{});
            for (int32_t i = 0; i < maxPins; ++i) {
                convInPins_[i] = convIn_.data() + static_cast<std::size_t>(i) * convLength_;
                convOutPins_[i] = convOut_.data() + static_cast<std::size_t>(i) * convLength_;
            }
            for (auto& s : cubicIn_)
                s.fill(0.0f);
            for (auto& s : cubicOut_)
                s.fill(0.0f);
        }
    } catch (const std::bad_alloc&) {
        freeBuffers();
        alive_.store(false, std::memory_order_relaxed);
        return;
    }
    alive_.store(true, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// The per-block driver

void InterfaceBase_AB::zeroOutputs(float** outputs, int32_t outputCount, int32_t frames)
{
    if (!outputs)
        return;
    for (int32_t i = 0; i < outputCount; ++i)
        if (outputs[i])
            std::memset(outputs[i], 0, sizeof(float) * static_cast<std::size_t>(frames));
}

void InterfaceBase_AB::processBlock(float** inputs, float** outputs, int32_t inputCount, int32_t outputCount,
                                    int32_t frames)
{
    if (frames <= 0) {
        keepBlockEvents();
        return;
    }
    inputCount = inputs ? std::clamp(inputCount, 0, maxPins) : 0;
    outputCount = outputs ? std::clamp(outputCount, 0, maxPins) : 0;

    if (!alive_.load(std::memory_order_relaxed) || lockDepth_.load() != 0 || !lock_.tryEnter()) {
        zeroOutputs(outputs, outputCount, frames);
        keepBlockEvents();
        return;
    }
    struct Leave
    {
        CriticalSection_GP& lock;
        ~Leave() { lock.leave(); }
    } leave{lock_};

    if (suspendCount_.load(std::memory_order_relaxed) > 0 || !imp_ || !alive_.load(std::memory_order_relaxed)) {
        zeroOutputs(outputs, outputCount, frames);
        keepBlockEvents();
        return;
    }

    const bool guardOn = guardOn_.load(std::memory_order_relaxed);
    const int32_t threshold = guardThreshold_.load(std::memory_order_relaxed);
    const bool overloaded = guardOn && cpuLoad_.load(std::memory_order_relaxed) >= threshold;
    overloadCount_ = overloaded ? overloadCount_ + 1 : 0;
    if (overloaded && overloadCount_ > 1 && !isOfflineProcessing()) {
        if (muteCountdown_ <= 0) {
            muteCountdown_ = hostRate_;
            if (imp_->suspendOnOverload()) {
                suspendCount_.store(1, std::memory_order_relaxed);
                cpuLoad_.store(0, std::memory_order_relaxed);
                muteCountdown_ = 0;
                zeroOutputs(outputs, outputCount, frames);
                keepBlockEvents();
                return;
            }
            // While muted the load is not measured; it reads as the threshold.
            cpuLoad_.store(threshold, std::memory_order_relaxed);
        }
        muteCountdown_ -= frames;
        if (muteCountdown_ > 0) {
            zeroOutputs(outputs, outputCount, frames);
            keepBlockEvents();
            return;
        }
    }

    const int64_t start = clock_();
    if (internalRate_ == hostRate_)
        runEngine(inputs, outputs, inputCount, outputCount, frames);
    else
        runConverted(inputs, outputs, inputCount, outputCount, frames);

    finishOutputs(outputs, outputCount, frames);

    const int64_t stop = clock_();
    // 32 bits of the difference, like Timer_GP::getElapsed.
    const uint32_t elapsed = static_cast<uint32_t>(stop) - static_cast<uint32_t>(start);
    if (elapsed > 0) {
        const double load = static_cast<double>(elapsed) / frames * loadFactor_ * 0.3 +
                            cpuLoad_.load(std::memory_order_relaxed) * 0.7;
        cpuLoad_.store(load > 100.0 ? 100 : static_cast<int32_t>(load), std::memory_order_relaxed);
    }
}

void InterfaceBase_AB::finishOutputs(float** outputs, int32_t outputCount, int32_t frames)
{
    const bool clip = clipOutputs_.load(std::memory_order_relaxed);
    bool nonFinite = false;
    for (int32_t i = 0; i < outputCount; ++i) {
        float* out = outputs[i];
        if (!out)
            continue;
        for (int32_t k = 0; k < frames; ++k) {
            if (!std::isfinite(out[k])) {
                // A host's mix bus would spread it to every track.
                out[k] = 0.0f;
                nonFinite = true;
            } else if (clip) {
                out[k] = std::clamp(out[k], -1.0f, 1.0f);
            }
        }
    }
    if (nonFinite)
        resetSignalState(outputCount);
}

void InterfaceBase_AB::resetSignalState(int32_t outputCount)
{
    // What the engine side produced and this driver still holds for later
    // blocks (the output rings one block ahead, converted output carried
    // over, the converters' histories) would bring it back: all of it
    // starts again from silence, in place, so the stream keeps its timing.
    if (ringLength_ > 0)
        std::fill_n(outRing_.begin(), static_cast<std::size_t>(outputCount) * ringLength_, 0.0f);
    if (convLength_ > 0 && carryCount_ > 0)
        for (int32_t pin = 0; pin < outputCount; ++pin)
            std::fill_n(carryBuf_.begin() + static_cast<std::ptrdiff_t>(pin) * convLength_ + carryStart_,
                        carryCount_, 0.0f);
    resamplerIn_.reset();
    resamplerOut_.reset();
    for (auto& s : cubicIn_)
        s.fill(0.0f);
    for (auto& s : cubicOut_)
        s.fill(0.0f);
    imp_->resetSignalState();
}

void InterfaceBase_AB::runEngine(float** inputs, float** outputs, int32_t inputCount, int32_t outputCount,
                                 int32_t frames)
{
    if (fixedBlocks_)
        reframe(inputs, outputs, inputCount, outputCount, frames);
    else
        imp_->process(inputs, outputs, inputCount, outputCount, frames);
}

// ---------------------------------------------------------------------------
// Rate conversion

void InterfaceBase_AB::cubic(std::array<float, 6>& s, const float* source, int32_t sourceCount, float* target,
                             int32_t targetCount, double step)
{
    // s[0..3]: the four most recent source samples, oldest first; the
    // output lies between s[1] and s[2] at the phase s[5].
    double phase = s[5];
    int32_t next = 0;
    for (int32_t i = 0; i < targetCount; ++i) {
        const double y0 = s[0], y1 = s[1], y2 = s[2], y3 = s[3];
        const double c1 = 0.5 * (y2 - y0);
        const double c3 = 0.5 * (y3 - y0) + 0.5 * 3.0 * (y1 - y2);
        const double c2 = y0 - y1 + c1 - c3;
        target[i] = static_cast<float>(((c3 * phase + c2) * phase + c1) * phase + y1);
        phase += step;
        while (phase >= 1.0) {
            phase -= 1.0;
            s[0] = s[1];
            s[1] = s[2];
            s[2] = s[3];
            if (sourceCount > 0)
                s[3] = source[std::min(next, sourceCount - 1)];
            ++next;
        }
    }
    s[5] = static_cast<float>(phase);
}

void InterfaceBase_AB::convertInput(int32_t pin, const float* source, int32_t count, float* target,
                                    int32_t targetCount)
{
    if (integerRatio_)
        resamplerIn_.convert(pin, source, target, count);
    else
        cubic(cubicIn_[static_cast<std::size_t>(pin)], source, count, target, targetCount, inStep_);
}

void InterfaceBase_AB::convertOutput(int32_t pin, const float* source, int32_t count, float* target,
                                     int32_t targetCount)
{
    if (integerRatio_)
        resamplerOut_.convert(pin, source, target, count);
    else
        cubic(cubicOut_[static_cast<std::size_t>(pin)], source, count, target, targetCount, outStep_);
}

void InterfaceBase_AB::runConverted(float** inputs, float** outputs, int32_t inputCount, int32_t outputCount,
                                    int32_t frames)
{
    const int32_t p = ratioP_;
    const int32_t q = ratioQ_;
    int32_t n; // host samples converted this block
    int32_t m; // engine samples
    bool direct;
    if (integerRatio_) {
        const int64_t product = static_cast<int64_t>(frames) * p;
        if (carryCount_ == 0 && !pendingInUse_ && product % q == 0) {
            n = frames;
            m = static_cast<int32_t>(product / q);
            direct = true;
        } else {
            // Whole periods of both converters: a multiple of p x q (the
            // terms are coprime).
            const int32_t period = p * q;
            const int32_t need = frames - carryCount_;
            n = need <= 0 ? 0 : (need + period - 1) / period * period;
            m = n / q * p;
            direct = false;
        }
    } else {
        n = frames;
        m = static_cast<int32_t>(fractionalRatio_ * frames);
        direct = true;
        if (m > 0) {
            inStep_ = static_cast<double>(frames) / m;
            outStep_ = static_cast<double>(m) / frames;
        }
    }

    // A host block larger than the conversion buffers (one second of the
    // internal rate) cannot be converted: it is answered with silence.
    if ((!direct && static_cast<int64_t>(pendingCount_) + frames > convLength_) || m > convLength_) {
        zeroOutputs(outputs, outputCount, frames);
        keepBlockEvents();
        return;
    }

    for (int32_t pin = 0; pin < inputCount; ++pin) {
        float* converted = convInPins_[pin];
        const float* host = inputs[pin];
        if (direct) {
            if (host) {
                convertInput(pin, host, n, converted, m);
            } else {
                std::memset(converted, 0, sizeof(float) * static_cast<std::size_t>(m));
            }
            continue;
        }
        float* pending = pendingBuf_.data() + static_cast<std::size_t>(pin) * convLength_;
        std::memmove(pending, pending + pendingStart_, sizeof(float) * static_cast<std::size_t>(pendingCount_));
        if (host)
            std::memcpy(pending + pendingCount_, host, sizeof(float) * static_cast<std::size_t>(frames));
        else
            std::memset(pending + pendingCount_, 0, sizeof(float) * static_cast<std::size_t>(frames));
        convertInput(pin, pending, n, converted, m);
    }
    if (!direct) {
        pendingInUse_ = true;
        pendingStart_ = n;
        pendingCount_ += frames - n;
    }

    if (m > 0) {
        lateFrom_ = direct ? 0 : m;
        heldRead_ = 0;
        runEngine(convInPins_, convOutPins_, inputCount, outputCount, m);
        heldCount_ = heldRead_ = 0;
        lateFrom_ = 0;
    } else {
        holdHostEvents();
    }

    const int32_t carried = std::min(carryCount_, frames);
    for (int32_t pin = 0; pin < outputCount; ++pin) {
        float* out = outputs[pin];
        if (!out)
            continue;
        float* carry = carryBuf_.data() + static_cast<std::size_t>(pin) * convLength_;
        std::memcpy(out, carry + carryStart_, sizeof(float) * static_cast<std::size_t>(carried));
        if (carryCount_ >= frames)
            continue; // everything came from the carry; n is 0
        if (n + carryCount_ == frames) {
            convertOutput(pin, convOutPins_[pin], m, out + carryCount_, n);
        } else {
            convertOutput(pin, convOutPins_[pin], m, carry, n);
            std::memcpy(out + carryCount_, carry, sizeof(float) * static_cast<std::size_t>(frames - carryCount_));
        }
    }
    if (carryCount_ >= frames) {
        carryStart_ += frames;
        carryCount_ -= frames;
    } else if (n + carryCount_ == frames) {
        carryStart_ = 0;
        carryCount_ = 0;
    } else {
        carryStart_ = frames - carryCount_;
        carryCount_ = n - frames + carryCount_;
    }
}

// ---------------------------------------------------------------------------
// Fixed blocks

void InterfaceBase_AB::queueHostEvents(int32_t firstFrame, int32_t count, int32_t blockFrame)
{
    const int32_t end = firstFrame + count;
    const int32_t capacity = static_cast<int32_t>(eventRing_.size());
    int32_t frame = firstFrame;
    EngineEvent_AB event;
    int32_t nextFrame = -1;
    while (frame < end) {
        if (getEventAt(frame, &event, 0, &nextFrame)) {
            // A full ring drops what does not fit rather than overwrite the
            // events of the block being gathered.
            if (eventWrite_ < capacity) {
                event.frame = blockFrame + (frame - firstFrame);
                eventRing_[static_cast<std::size_t>(eventWrite_++)] = event;
            }
            continue;
        }
        if (nextFrame < 0)
            break;
        frame = nextFrame > frame ? nextFrame : frame + 1;
    }
}

void InterfaceBase_AB::queueLateEvents(int32_t from)
{
    // Host events that map past the end of a converted block go with the
    // next sample gathered, so that none is lost.
    const int32_t capacity = static_cast<int32_t>(eventRing_.size());
    const int32_t blockFrame = writePos_ % blockSize_;
    int32_t frame = from;
    EngineEvent_AB event;
    int32_t nextFrame = -1;
    for (;;) {
        if (getEventAt(frame, &event, 0, &nextFrame)) {
            if (eventWrite_ < capacity) {
                event.frame = blockFrame;
                eventRing_[static_cast<std::size_t>(eventWrite_++)] = event;
            }
            continue;
        }
        if (nextFrame <= frame)
            break;
        frame = nextFrame;
    }
}

void InterfaceBase_AB::holdHostEvents()
{
    // Every MIDI event of the host block, wherever it is due (its frame
    // cannot be kept: no engine block covers it).
    const int32_t capacity = static_cast<int32_t>(heldEvents_.size());
    int32_t frame = 0;
    EngineEvent_AB event;
    int32_t nextFrame = -1;
    for (;;) {
        if (getEventAt(frame, &event, EngineEvent_AB::kindMidi, &nextFrame)) {
            if (heldCount_ < capacity) {
                event.frame = 0;
                heldEvents_[static_cast<std::size_t>(heldCount_++)] = event;
            }
            continue;
        }
        if (nextFrame < 0 || nextFrame == frame)
            break;
        frame = nextFrame;
    }
}

void InterfaceBase_AB::queueHeldEvents(int32_t blockFrame)
{
    const int32_t capacity = static_cast<int32_t>(eventRing_.size());
    for (int32_t k = 0; k < heldCount_ && eventWrite_ < capacity; ++k) {
        EngineEvent_AB event = heldEvents_[static_cast<std::size_t>(k)];
        event.frame = blockFrame;
        eventRing_[static_cast<std::size_t>(eventWrite_++)] = event;
    }
    heldCount_ = heldRead_ = 0;
}

void InterfaceBase_AB::processRingBlock(int32_t block, int32_t inputCount, int32_t outputCount)
{
    const std::size_t offset = static_cast<std::size_t>(block) * blockSize_;
    for (int32_t pin = 0; pin < maxPins; ++pin) {
        const std::size_t base = static_cast<std::size_t>(pin) * ringLength_ + offset;
        inBlockPins_[pin] = inRing_.data() + base;
        outBlockPins_[pin] = outRing_.data() + base;
    }
    eventRead_ = eventBase_;
    imp_->process(inBlockPins_, outBlockPins_, inputCount, outputCount, blockSize_);
    engineFramesProcessed_ += blockSize_;
    // Every queued event belonged to this block.
    eventWrite_ = eventRead_ = eventBase_ = 0;
}

void InterfaceBase_AB::reframe(float** inputs, float** outputs, int32_t inputCount, int32_t outputCount,
                               int32_t frames)
{
    const int32_t b = blockSize_;
    bool firstPass = false;
    if (ringUnused_) {
        if (frames == b || (passMultiples_ && frames % b == 0)) {
            imp_->process(inputs, outputs, inputCount, outputCount, frames);
            return;
        }
        firstPass = true;
    }
    // The transport counts as moving when its ppq position differs from the
    // previous host block's, for every engine block of this one.
    lastPpq_ = firstPass ? 0.0 : timeSnapshot_.ppqPos;
    getTimeInfo(&timeSnapshot_);
    if (firstPass) {
        // From here on the output is one block behind the input. The engine
        // runs once on the silent block the output starts with.
        writePos_ = (readPos_ + b) % ringLength_;
        ringUnused_ = false;
        if (!passMultiples_)
            processRingBlock(readPos_ / b, inputCount, outputCount);
    }

    // Held events go first, at the first frame this host block gathers.
    if (heldCount_ > 0)
        queueHeldEvents(writePos_ % b);

    // Chunks never cross a block boundary: readPos and writePos stay one
    // block apart, so one boundary test serves both, and a chunk's input
    // and events all belong to the block being gathered at writePos.
    int32_t done = 0;
    while (done < frames) {
        const int32_t offsetInBlock = writePos_ % b;
        const int32_t length = std::min(frames - done, b - offsetInBlock);
        for (int32_t pin = 0; pin < inputCount; ++pin) {
            float* ring = inRing_.data() + static_cast<std::size_t>(pin) * ringLength_ + writePos_;
            if (inputs[pin])
                std::memcpy(ring, inputs[pin] + done, sizeof(float) * static_cast<std::size_t>(length));
            else
                std::memset(ring, 0, sizeof(float) * static_cast<std::size_t>(length));
        }
        queueHostEvents(done, length, offsetInBlock);
        for (int32_t pin = 0; pin < outputCount; ++pin) {
            if (!outputs[pin])
                continue;
            const float* ring = outRing_.data() + static_cast<std::size_t>(pin) * ringLength_ + readPos_;
            std::memcpy(outputs[pin] + done, ring, sizeof(float) * static_cast<std::size_t>(length));
        }
        readPos_ = (readPos_ + length) % ringLength_;
        writePos_ = (writePos_ + length) % ringLength_;
        done += length;
        if (readPos_ % b == 0) {
            // The input block readPos enters was completed one block ago.
            processRingBlock(readPos_ / b, inputCount, outputCount);
        }
    }
    if (lateFrom_ > 0)
        queueLateEvents(frames);
    hostFramesReceived_ += frames;
}

// ---------------------------------------------------------------------------
// Events and transport

bool InterfaceBase_AB::getNextEvent(int32_t frame, EngineEvent_AB* event, int32_t kind, int32_t* nextFrame)
{
    if (!fixedBlocks_ || ringUnused_) {
        if (heldRead_ < heldCount_ && (kind == 0 || kind == EngineEvent_AB::kindMidi)) {
            // Kept from host blocks that ran no engine block: due at frame 0,
            // before this block's own events.
            if (nextFrame)
                *nextFrame = 0;
            if (frame != 0)
                return false;
            if (event)
                *event = heldEvents_[static_cast<std::size_t>(heldRead_)];
            ++heldRead_;
            return true;
        }
        int32_t next = -1;
        bool found = getEventAt(frame, event, kind, &next);
        if (!found && lateFrom_ > 0 && next >= lateFrom_) {
            // Due past the end of this converted block: at its last frame.
            if (frame == lateFrom_ - 1) {
                found = getEventAt(next, event, kind, &next);
                if (found && event)
                    event->frame = frame;
                if (found)
                    next = frame;
            } else if (frame < lateFrom_ - 1) {
                next = lateFrom_ - 1;
            }
        }
        if (nextFrame)
            *nextFrame = next;
        return found;
    }
    if (nextFrame)
        *nextFrame = -1;
    if (eventRead_ >= eventWrite_)
        return false;
    if (kind != 0) {
        while (eventRead_ < eventWrite_ && eventRing_[static_cast<std::size_t>(eventRead_)].kind != kind)
            ++eventRead_;
        if (eventRead_ >= eventWrite_)
            return false;
    }
    const EngineEvent_AB& e = eventRing_[static_cast<std::size_t>(eventRead_)];
    if (nextFrame)
        *nextFrame = e.frame;
    if (e.frame != frame)
        return false;
    if (event)
        *event = e;
    ++eventRead_;
    return true;
}

void InterfaceBase_AB::rewindEvents()
{
    eventRead_ = eventBase_;
    heldRead_ = 0;
    if (!fixedBlocks_ || ringUnused_)
        rewindHostEvents();
}

void InterfaceBase_AB::getEngineTimeInfo(VstTimeInfo* info)
{
    if (!info)
        return;
    if (!fixedBlocks_ || ringUnused_) {
        getTimeInfo(info);
        return;
    }
    const VstTimeInfo& snap = timeSnapshot_;
    VstTimeInfo t{};
    t.flags = snap.flags;
    if (snap.flags & VstTimeInfoFlags::tempoValid)
        t.tempo = snap.tempo;
    const int64_t ahead = engineFramesProcessed_ - hostFramesReceived_;
    int64_t hostPos = 0;
    if (std::isfinite(snap.samplePos) && std::fabs(snap.samplePos) < 9.0e15)
        hostPos = static_cast<int64_t>(snap.samplePos);
    t.samplePos = static_cast<double>(hostFrameToInternal64(hostPos) + ahead);
    t.sampleRate = internalRate_;
    if (snap.flags & VstTimeInfoFlags::ppqPosValid) {
        if (snap.ppqPos == lastPpq_ || internalRate_ <= 0)
            t.ppqPos = snap.ppqPos; // the transport has not moved
        else
            t.ppqPos = snap.ppqPos + static_cast<double>(ahead) * t.tempo / 60.0 / internalRate_;
    }
    *info = t;
}

bool InterfaceBase_AB::init(ResourceManager_KGL*)
{
    return false;
}
