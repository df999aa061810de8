#include "churns/LumivantVocoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "Allocators/TryNew_GP.h"
#include "Common/UnitValue_GP.h"
#include "Control Rate Modules/ModulationRow.h"
#include "Kolm/ElementRoutines.h"
#include "Kolm/MemoryPool.h"
#include "Kolm/SpectrumBuffer.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"
#include "System/Message_GP.h"
#include "churns/BypassChurn.h"
#include "churns/Compressor.h"
#include "churns/GainTrim.h"
#include "churns/ModulationChurn.h"
#include "forms/Sibrant/SibrantEditor.h"

namespace {

// The editor's notification source of the group parameters and patching.
constexpr int groupNotifySource = 1;
constexpr int32_t fxTypeCount = 16;
constexpr int16_t slotChannels = 1;
constexpr int16_t outputChannels = 2;
constexpr float defaultParameters[LumivantVocoder::parameterCount] = {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
constexpr int32_t groupCounts[LumivantVocoder::bandSettingCount] = {4, 8, 16, 20, 24, 32};

float clampUnit(float v)
{
    if (!(v >= 0.0f))
        return 0.0f; // NaN too
    return v > 1.0f ? 1.0f : v;
}

// A spectrum the hop may work on: valid storage of at least N elements.
bool holds(const SpectrumBuffer* s, int32_t n)
{
    return s && s->isValid() && s->size() >= n && s->floats();
}

// Groups of at most this many bins are walked right here: most groups are a
// bin or two wide, too narrow for the vector loops to pay.
constexpr int32_t shortGroup = 4;

// |X[k]|: bin 0 has no imaginary part.
inline float magnitude(const float* x, int32_t n, int32_t k)
{
    if (k == 0)
        return std::fabs(x[0]);
    const float re = x[k];
    const float im = x[n - k];
    return std::sqrt(re * re + im * im);
}

inline void scaleBin(float* x, int32_t n, int32_t k, float g)
{
    x[k] *= g;
    if (k > 0)
        x[n - k] *= g;
}

void storeLevel(float& level, float value)
{
    std::atomic_ref<float>(level).store(value, std::memory_order_relaxed);
}

// A modulation destination that only holds amounts: the modulation chunks of
// a preset are read into these first, so that a chunk that turns out bad
// half way leaves the real matrices as they were.
class StagedMatrix : public ControlRateMatrix
{
public:
    explicit StagedMatrix(int targets) : targets_(targets) {}
    int numTargets() const override { return targets_; }
    void copyPlainParameters(ModulationRow*) override {}

private:
    int targets_;
};

void copyAmounts(const ControlRateMatrix& from, ControlRateMatrix& to)
{
    const int rows = std::min(from.getRowCount(), to.getRowCount());
    const int targets = std::min(from.numTargets(), to.numTargets());
    for (int r = 0; r < rows; ++r) {
        const ModulationRow* source = from.getRow(r);
        ModulationRow* target = to.getRow(r);
        if (!source || !target)
            continue;
        for (int t = 0; t < targets; ++t)
            target->setAmount(static_cast<uint32_t>(t), source->getAmount(static_cast<uint32_t>(t)));
    }
}

// Reads one modulation chunk into a staged matrix. False for a header that is
// neither form, or data that ends early; `earlier` tells the earlier form.
bool readModsChunk(Stream_GP& stream, StagedMatrix& matrix, bool& earlier)
{
    Storage_GP* storage = stream.getStorage();
    if (!storage)
        return false;
    // The matrix reader answers the same for a current chunk and for a
    // header it does not know, so the header is looked at here first.
    const int32_t start = storage->tell();
    if (start < 0)
        return false;
    std::unique_ptr<char[]> header(stream.readShortString());
    if (!header || stream.hasFailed())
        return false;
    const bool current = std::strcmp(header.get(), ControlRateMatrix::modsChunkHeader) == 0;
    const bool older = std::strcmp(header.get(), ControlRateMatrix::oldModsChunkHeader) == 0;
    if (!current && !older)
        return false;
    const int64_t needed = (current ? 4 : 0) + int64_t(4) * ControlRateMatrix::maxRows * matrix.numTargets();
    const int64_t left = storage->getBytesLeft();
    if (left >= 0 && left < needed)
        return false;
    storage->seek(start, Storage_GP::kSeekStart);
    if (stream.hasFailed())
        return false;
    earlier = matrix.setModsChunk(stream);
    return !stream.hasFailed();
}

// The modulation chunk of a destination that could not be made: no amounts.
void writeEmptyModsChunk(Stream_GP& stream, int targets)
{
    stream.writeShortString(ControlRateMatrix::modsChunkHeader);
    stream.writeUInt32(static_cast<uint32_t>(targets));
    for (int i = 0; i < ControlRateMatrix::maxRows * targets; ++i)
        stream.writeFloat(0.0f);
}

} // namespace

// ---- effect slot access ----

bool LumivantVocoder::EffectSlot::tryEnter()
{
    uint32_t v = access.load(std::memory_order_relaxed);
    while (!(v & replacing))
        if (access.compare_exchange_weak(v, v + 1, std::memory_order_acquire, std::memory_order_relaxed))
            return true;
    return false;
}

void LumivantVocoder::EffectSlot::enter()
{
    uint32_t v = access.load(std::memory_order_relaxed);
    for (;;) {
        if (v & replacing) {
            std::this_thread::yield();
            v = access.load(std::memory_order_relaxed);
            continue;
        }
        if (access.compare_exchange_weak(v, v + 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
    }
}

void LumivantVocoder::EffectSlot::leave()
{
    access.fetch_sub(1, std::memory_order_release);
}

void LumivantVocoder::EffectSlot::lockForReplacement()
{
    uint32_t v = access.load(std::memory_order_relaxed);
    for (;;) {
        if (v & replacing) {
            // Another thread is replacing this slot's effect: wait our turn.
            std::this_thread::yield();
            v = access.load(std::memory_order_relaxed);
            continue;
        }
        if (access.compare_exchange_weak(v, v | replacing, std::memory_order_acquire, std::memory_order_relaxed))
            break;
    }
    // No new use starts now; the audio thread leaves within one hop.
    while (access.load(std::memory_order_acquire) != replacing)
        std::this_thread::yield();
}

void LumivantVocoder::EffectSlot::unlockReplacement()
{
    access.store(0, std::memory_order_release);
}

// A slot's effect used from a non-audio thread for the length of one call.
class LumivantVocoder::SlotUse
{
public:
    explicit SlotUse(EffectSlot& slot) : slot_(slot)
    {
        slot_.enter();
        effect_ = slot_.effect.load(std::memory_order_acquire);
    }
    ~SlotUse() { slot_.leave(); }
    SlotUse(const SlotUse&) = delete;
    SlotUse& operator=(const SlotUse&) = delete;

    ModulationChurn* operator->() const { return effect_; }
    ModulationChurn* get() const { return effect_; }
    explicit operator bool() const { return effect_ != nullptr; }

private:
    EffectSlot& slot_;
    ModulationChurn* effect_ = nullptr;
};

// ---- construction ----

int32_t LumivantVocoder::groupCountOf(int32_t bandSetting)
{
    return (bandSetting >= 0 && bandSetting < bandSettingCount - 1) ? groupCounts[bandSetting]
                                                                    : groupCounts[bandSettingCount - 1];
}

LumivantVocoder::LumivantVocoder(KolmApp* engine, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                                 double sampleRate, int16_t channelCount)
    : VocoderBase(engine, pool, fftSize, overlap, sampleRate, channelCount),
      patches_{Zuordnung(groupCounts[0]), Zuordnung(groupCounts[1]), Zuordnung(groupCounts[2]),
               Zuordnung(groupCounts[3]), Zuordnung(groupCounts[4]), Zuordnung(groupCounts[5])}
{
    for (int i = 0; i < parameterCount; ++i)
        params_[i].store(defaultParameters[i], std::memory_order_relaxed);
    for (int g = 0; g < maxGroups; ++g) {
        const int32_t edge = g == 0 ? 1 : 2 * g; // 1, 2, 4, 6, ..., 62
        groupEdgesA_[g].store(edge, std::memory_order_relaxed);
        groupEdgesB_[g].store(edge, std::memory_order_relaxed);
    }

    dynamicsPool_.reset(tryNew_GP<MemoryPool>(dynamicsPoolBytes));
    for (EffectSlot& slot : slots_)
        slot.pool.reset(tryNew_GP<MemoryPool>(fxPoolBytes));

    compressor_.reset(tryNew_GP<Compressor>(engine, dynamicsPool_.get(), fftSize, overlap, sampleRate,
                                            outputChannels));
    gainTrim_.reset(tryNew_GP<GainTrim>(engine, dynamicsPool_.get(), fftSize, overlap, sampleRate,
                                        outputChannels));
    for (EffectSlot& slot : slots_)
        slot.effect.store(tryNew_GP<BypassChurn>(engine, slot.pool.get(), fftSize, overlap, sampleRate,
                                                 slotChannels),
                          std::memory_order_release);

    resizeBinGains(std::max<int32_t>(fftSize / 2, 0));
    createAccumulatorRow();
    setFftSize(fftSize);
}

LumivantVocoder::~LumivantVocoder()
{
    compressor_.reset();
    gainTrim_.reset();
    for (EffectSlot& slot : slots_)
        delete slot.effect.exchange(nullptr, std::memory_order_acq_rel);
    dynamicsPool_.reset();
    for (EffectSlot& slot : slots_)
        slot.pool.reset();
    savedA_.reset();
    binGainsB_.reset();
    binGainsA_.reset();
    binMagnitudes_.reset();
}

ModulationChurn* LumivantVocoder::makeChurn(int32_t type, MemoryPool* pool)
{
    return ModulationChurn::createChurn(type, getOwner(), pool, getFftSize(), getOverlap(), getSampleRate(),
                                        slotChannels);
}

// ---- configuration ----

bool LumivantVocoder::resizeBinGains(int32_t bins)
{
    const int32_t needed = std::max(bins, minBinGainCapacity);
    if (binGainsA_ && binGainsB_ && binMagnitudes_ && needed <= binGainCapacity_)
        return true;
    std::unique_ptr<float[]> a(tryNewArray_GP<float>(static_cast<std::size_t>(needed)));
    std::unique_ptr<float[]> b(tryNewArray_GP<float>(static_cast<std::size_t>(needed)));
    std::unique_ptr<float[]> m(tryNewArray_GP<float>(static_cast<std::size_t>(needed)));
    if (!a || !b || !m)
        return false; // the old curves stay; the group path then works without them
    std::fill(a.get(), a.get() + needed, 0.0f);
    std::fill(b.get(), b.get() + needed, 0.0f);
    std::fill(m.get(), m.get() + needed, 0.0f);
    binGainsA_ = std::move(a);
    binGainsB_ = std::move(b);
    binMagnitudes_ = std::move(m);
    binGainCapacity_ = needed;
    return true;
}

void LumivantVocoder::setFftSize(int32_t n)
{
    VocoderBase::setFftSize(n);
    // savedA lives in the dynamics pool, which the compressor resets.
    savedA_.reset();
    if (compressor_)
        compressor_->setFftSize(n);
    if (gainTrim_)
        gainTrim_->setFftSize(n);
    for (EffectSlot& slot : slots_) {
        // The effect rebuilds its tables in the slot's pool.
        slot.lockForReplacement();
        if (ModulationChurn* effect = slot.effect.load(std::memory_order_acquire))
            effect->setFftSize(n);
        slot.unlockReplacement();
    }
    if (n > 0)
        savedA_.reset(tryNew_GP<SpectrumBuffer>(n, int16_t(0), dynamicsPool_.get()));
    resizeBinGains(getHalfSize());
    setLastGroupEdges(getBandCount());
    computeGroupEdges();
    limit_.store(getLimit(), std::memory_order_relaxed);
}

void LumivantVocoder::setSampleRate(double rate)
{
    VocoderBase::setSampleRate(rate);
    if (compressor_)
        compressor_->setSampleRate(rate);
    if (gainTrim_)
        gainTrim_->setSampleRate(rate);
    for (EffectSlot& slot : slots_) {
        SlotUse effect(slot);
        if (effect)
            effect->setSampleRate(rate);
    }
}

void LumivantVocoder::setOverlap(int32_t n)
{
    VocoderBase::setOverlap(n);
    if (compressor_)
        compressor_->setOverlap(n);
    if (gainTrim_)
        gainTrim_->setOverlap(n);
    for (EffectSlot& slot : slots_) {
        SlotUse effect(slot);
        if (effect)
            effect->setOverlap(n);
    }
}

void LumivantVocoder::setEditor(SibrantEditor* editor)
{
    editor_.store(editor, std::memory_order_release);
    if (compressor_)
        compressor_->setEditor(editor);
    if (gainTrim_)
        gainTrim_->setEditor(editor);
    for (EffectSlot& slot : slots_) {
        SlotUse effect(slot);
        if (effect)
            effect->setEditor(editor);
    }
}

void LumivantVocoder::setMidiChannel(int32_t channel)
{
    setChannel(channel);
    if (compressor_)
        compressor_->setChannel(channel);
}

void LumivantVocoder::setFxMidiChannelA(int32_t channel)
{
    slots_[0].midiChannel.store(channel, std::memory_order_relaxed);
    SlotUse effect(slots_[0]);
    if (effect)
        effect->setChannel(channel);
}

void LumivantVocoder::setFxMidiChannelB(int32_t channel)
{
    slots_[1].midiChannel.store(channel, std::memory_order_relaxed);
    SlotUse effect(slots_[1]);
    if (effect)
        effect->setChannel(channel);
}

// ---- parameters ----

void LumivantVocoder::setParameter(int32_t index, float value, bool notify)
{
    if (index < 0 || index >= parameterCount)
        return;
    params_[index].store(value, std::memory_order_relaxed);
    if (SibrantEditor* editor = getEditor())
        editor->notifyParameterChanged(groupNotifySource, index, notify);
}

float LumivantVocoder::getParameter(int32_t index) const
{
    if (index < 0 || index >= parameterCount)
        return 0.0f;
    return params_[index].load(std::memory_order_relaxed);
}

void LumivantVocoder::getParameterDisplay(int32_t index, char* text) const
{
    if (!text || index < 0 || index >= parameterCount)
        return;
    std::snprintf(text, textCapacity, "%1.2f", static_cast<double>(getParameter(index)));
}

void LumivantVocoder::setGroupValue(int32_t index, float value)
{
    if (index >= 0 && index < parameterCount)
        params_[index].store(value, std::memory_order_relaxed);
}

void LumivantVocoder::setGroupOffset(int32_t channel, float value)
{
    params_[channel != 0 ? groupOffsetBParameter : groupOffsetAParameter].store(value, std::memory_order_relaxed);
}

void LumivantVocoder::setGroupBandwidth(int32_t channel, float value)
{
    params_[channel != 0 ? groupBandwidthBParameter : groupBandwidthAParameter].store(value,
                                                                                     std::memory_order_relaxed);
}

void LumivantVocoder::copyPlainParameters(ModulationRow* accumulator)
{
    if (!accumulator)
        return;
    for (int i = 0; i < parameterCount; ++i)
        accumulator->setAmount(static_cast<uint32_t>(i), params_[i].load(std::memory_order_relaxed));
}

void LumivantVocoder::rebuildActiveLists(ControlRateModule* source, bool editAll)
{
    ControlRateMatrix::rebuildActiveLists(source, editAll);
    for (EffectSlot& slot : slots_) {
        SlotUse effect(slot);
        if (effect)
            effect->rebuildActiveLists(source, editAll);
    }
}

void LumivantVocoder::addSourceRow(ControlRateModule* source)
{
    ControlRateMatrix::addSourceRow(source);
    for (EffectSlot& slot : slots_) {
        SlotUse effect(slot);
        if (effect)
            effect->addSourceRow(source);
    }
}

// ---- effect slots ----

void LumivantVocoder::installChurn(int32_t type, EffectSlot& slot)
{
    // The slot is held for the replacement: the new effect may reset the
    // slot's pool, and the old one is deleted.
    ModulationChurn* churn = makeChurn(type, slot.pool.get());
    if (!churn)
        return; // the slot keeps its effect
    const int rows = getRowCount();
    for (int i = 0; i < rows; ++i)
        if (const ModulationRow* row = getRow(i))
            churn->addSourceRow(row->getSource());
    churn->setEditor(getEditor());
    churn->setChannel(slot.midiChannel.load(std::memory_order_relaxed));
    slot.type.store((type > 0 && type < fxTypeCount) ? type : 0, std::memory_order_relaxed);
    delete slot.effect.exchange(churn, std::memory_order_acq_rel);
}

void LumivantVocoder::setFxType(int32_t type, int32_t slotIndex)
{
    if (slotIndex < 0 || slotIndex >= slotCount)
        return;
    EffectSlot& slot = slots_[slotIndex];
    slot.lockForReplacement();
    installChurn(0, slot);
    if (type != 0)
        installChurn(type, slot);
    slot.unlockReplacement();
}

int32_t LumivantVocoder::getFxType(int32_t slot) const
{
    if (slot < 0 || slot >= slotCount)
        return 0;
    return slots_[slot].type.load(std::memory_order_relaxed);
}

bool LumivantVocoder::isFxEnabled(int32_t slot) const
{
    return slots_[slot == 0 ? 0 : 1].enabled.load(std::memory_order_relaxed);
}

void LumivantVocoder::setFxEnabled(int32_t slot, bool on)
{
    slots_[slot == 0 ? 0 : 1].enabled.store(on, std::memory_order_relaxed);
}

ModulationChurn* LumivantVocoder::getFx(int32_t slot) const
{
    if (slot < 0 || slot >= slotCount)
        return nullptr;
    return slots_[slot].effect.load(std::memory_order_acquire);
}

// One text of the slot's effect, written by `write` while the slot is held;
// an empty text for a bad slot or index and while no effect is installed.
template <typename Write>
void LumivantVocoder::writeFxText(int32_t slot, int32_t index, char* text, Write write) const
{
    if (!text)
        return;
    text[0] = 0;
    if (slot < 0 || slot >= slotCount || index < 0 || index >= ModulationChurn::parameterCount)
        return;
    SlotUse effect(slots_[slot]);
    if (effect)
        write(*effect.get(), static_cast<uint16_t>(index));
}

void LumivantVocoder::getFxName(int32_t slot, char* text) const
{
    writeFxText(slot, 0, text, [text](const ModulationChurn& fx, uint16_t) { fx.getName(text); });
}

void LumivantVocoder::getFxParameterName(int32_t slot, int32_t index, char* text) const
{
    writeFxText(slot, index, text,
                [text](const ModulationChurn& fx, uint16_t k) { fx.getParameterName(0, k, text); });
}

void LumivantVocoder::getFxParameterDisplay(int32_t slot, int32_t index, char* text) const
{
    writeFxText(slot, index, text,
                [text](const ModulationChurn& fx, uint16_t k) { fx.getParameterDisplay(0, k, text); });
}

float LumivantVocoder::getFxParameter(int32_t slot, int32_t index) const
{
    if (slot < 0 || slot >= slotCount || index < 0 || index >= ModulationChurn::parameterCount)
        return 0.0f;
    EffectSlot& s = slots_[slot];
    if (!s.tryEnter())
        return 0.0f;
    const ModulationChurn* effect = s.effect.load(std::memory_order_acquire);
    const float value = effect ? effect->getParameter(0, static_cast<uint16_t>(index)) : 0.0f;
    s.leave();
    return value;
}

bool LumivantVocoder::setFxParameter(int32_t slot, int32_t index, float value)
{
    if (slot < 0 || slot >= slotCount || index < 0 || index >= ModulationChurn::parameterCount)
        return false;
    EffectSlot& s = slots_[slot];
    if (!s.tryEnter())
        return false;
    ModulationChurn* effect = s.effect.load(std::memory_order_acquire);
    if (effect)
        effect->setParameter(0, static_cast<uint16_t>(index), value);
    s.leave();
    return effect != nullptr;
}

void LumivantVocoder::runEffect(EffectSlot& slot, SpectrumBuffer* spectrum, int32_t hop)
{
    if (!slot.tryEnter())
        return; // being replaced: this hop passes the slot unprocessed
    if (ModulationChurn* effect = slot.effect.load(std::memory_order_relaxed))
        effect->processChurn(&spectrum, 1, hop);
    slot.leave();
}

// ---- band groups ----

int32_t LumivantVocoder::getBandCount() const
{
    return groupCountOf(getBandSetting());
}

void LumivantVocoder::setBandCount(int32_t count)
{
    int32_t setting = bandSettingCount - 1;
    for (int32_t s = 0; s < bandSettingCount - 1; ++s)
        if (groupCounts[s] == count)
            setting = s;
    bandSetting_.store(setting, std::memory_order_relaxed);
    setLastGroupEdges(groupCountOf(setting));
}

void LumivantVocoder::resetZuordnung()
{
    getZuordnung(getBandSetting()).reset();
}

Zuordnung& LumivantVocoder::getZuordnung(int32_t bandSetting)
{
    if (bandSetting < 0 || bandSetting >= bandSettingCount)
        bandSetting = std::clamp(getBandSetting(), 0, bandSettingCount - 1);
    return patches_[bandSetting];
}

int32_t* LumivantVocoder::getPatchTargets()
{
    return getZuordnung(getBandSetting()).getTargets();
}

uint8_t* LumivantVocoder::getPatchEnabled()
{
    return getZuordnung(getBandSetting()).getEnabled();
}

int32_t LumivantVocoder::getGroupEdge(int32_t channel, int32_t group) const
{
    if (group < 0 || group >= maxGroups)
        return 0;
    if (channel == 0)
        return groupEdgesA_[group].load(std::memory_order_relaxed);
    if (channel == 1)
        return groupEdgesB_[group].load(std::memory_order_relaxed);
    return 0;
}

float LumivantVocoder::getGroupLevel(int32_t channel, int32_t group) const
{
    const float* levels = getGroupLevels(channel);
    if (!levels || group < 0 || group >= maxGroups)
        return 0.0f;
    // The audio thread stores through atomic_ref; load the same way.
    return std::atomic_ref<float>(const_cast<float&>(levels[group])).load(std::memory_order_relaxed);
}

const float* LumivantVocoder::getGroupLevels(int32_t channel) const
{
    if (channel == 0)
        return groupLevelsA_;
    if (channel == 1)
        return groupLevelsB_;
    return nullptr;
}

void LumivantVocoder::setLastGroupEdges(int32_t groups)
{
    if (groups < 1 || groups > maxGroups)
        return;
    const int32_t h = getHalfSize();
    groupEdgesA_[groups - 1].store(h, std::memory_order_relaxed);
    groupEdgesB_[groups - 1].store(h, std::memory_order_relaxed);
}

void LumivantVocoder::setGroupEdge(int channel, int group, int32_t edge, int32_t groups)
{
    const int32_t h = getHalfSize();
    if (group >= 0 && group < groups - 1) {
        // An edge pushed to the top keeps one bin per group below H instead.
        const int32_t stored = edge < h - 1 ? edge : group - groups + h;
        (channel == 0 ? groupEdgesA_ : groupEdgesB_)[group].store(stored, std::memory_order_relaxed);
    }
    setLastGroupEdges(groups);
}

void LumivantVocoder::computeGroupEdges()
{
    computeGroupEdges(getBandCount(), false);
    // The edges may now be those of other values than the hop saw last.
    edgesCurrent_.store(false, std::memory_order_relaxed);
}

void LumivantVocoder::computeGroupEdges(int32_t groups, bool hop)
{
    float e[parameterCount];
    if (ModulationRow* accumulator = getAccumulator()) {
        applyModulation(0);
        for (int i = 0; i < parameterCount; ++i)
            e[i] = accumulator->getAmount(static_cast<uint32_t>(i));
    } else {
        for (int i = 0; i < parameterCount; ++i)
            e[i] = clampUnit(params_[i].load(std::memory_order_relaxed));
    }
    levelSmoothing_.store(static_cast<float>(1.0 - 0.98 * e[groupSmoothParameter]), std::memory_order_relaxed);
    curveSpread_.store(static_cast<float>(0.95 * e[groupOverlapParameter]), std::memory_order_relaxed);

    const int32_t h = getHalfSize();
    const EdgeShape shape{{{e[groupBandwidthAParameter], e[groupOffsetAParameter]},
                           {e[groupBandwidthBParameter], e[groupOffsetBParameter]}},
                          h,
                          groups};
    if (hop) {
        // The edges take a power per group: worked out again only when what
        // they depend on has changed since the last hop.
        if (edgesCurrent_.load(std::memory_order_relaxed) && shape == hopEdgeShape_)
            return;
        hopEdgeShape_ = shape;
    }
    const auto& channels = shape.channels;
    for (int ch = 0; ch < 2; ++ch) {
        const double b = channels[ch].bandwidth;
        const double o = channels[ch].offset;
        const double exponent = 2.0 * 0.655 * b * b * b + 1.0;
        const double shift = 0.655 * o * o * o * h;
        for (int32_t g = 0; g < groups; ++g) {
            const double v = std::pow(static_cast<double>(g + 1), exponent) + shift;
            // Limited before the conversion, so no value is out of int range.
            const int32_t edge = (v < static_cast<double>(h - 1)) ? static_cast<int32_t>(v) : h - 1;
            setGroupEdge(ch, g, edge, groups);
        }
    }
    if (hop)
        edgesCurrent_.store(true, std::memory_order_relaxed);
}

void LumivantVocoder::computeGroupLevels(const SpectrumBuffer& s0, const SpectrumBuffer& s1,
                                         const Zuordnung& patch, int32_t groups, int32_t mode)
{
    const int32_t n = getFftSize();
    const int32_t h = getHalfSize();
    const float smoothing = getLevelSmoothing();
    struct Channel
    {
        const float* x;
        const std::atomic<int32_t>* edges;
        float* levels;
        float* previous;
        bool skipDisabled; // a switched-off carrier group is skipped
    };
    // The modulator's levels are always complete: all A groups in mode 2,
    // all B groups in mode 1.
    const Channel channels[2] = {{s0.floats(), groupEdgesA_, groupLevelsA_, previousLevelsA_, mode != 2},
                                 {s1.floats(), groupEdgesB_, groupLevelsB_, previousLevelsB_, mode != 1}};
    // The magnitudes of a channel's bins, all at once (a vector loop), when
    // there is room for them; the groups then only add them up.
    float* const magnitudes = binMagnitudes_ && h <= binGainCapacity_ ? binMagnitudes_.get() : nullptr;
    for (const Channel& c : channels) {
        if (magnitudes)
            binMagnitudes(c.x, n, 0, h, magnitudes);
        int32_t k = 0;
        int32_t previousEdge = 0;
        for (int32_t g = 0; g < groups; ++g) {
            const int32_t edge = c.edges[g].load(std::memory_order_relaxed);
            storeLevel(c.levels[g], 0.0f);
            if (c.skipDisabled && !patch.isEnabled(g)) {
                // Its bins count towards the next group that is computed.
                previousEdge = edge;
                continue;
            }
            float sum = 0.0f;
            int32_t count = 1;
            const int32_t end = std::min(edge, h);
            if (magnitudes) {
                if (end - k > shortGroup) {
                    sum = sumRange(magnitudes, k, end);
                    count += end - k;
                    k = end;
                }
                for (; k < end; ++k, ++count)
                    sum += magnitudes[k];
            } else {
                if (end - k > shortGroup) {
                    sum = sumOfMagnitudes(c.x, n, k, end);
                    count += end - k;
                    k = end;
                }
                for (; k < end; ++k, ++count)
                    sum += magnitude(c.x, n, k);
            }
            // The count starts at 1: an average over m bins divides by m + 1.
            // Kept as it is; the group levels and every stored patch sound
            // that way.
            float level = (g > 0 && edge == previousEdge) ? c.levels[g - 1] : sum / static_cast<float>(count);
            level = static_cast<float>(level * smoothing + 1e-12 + (1.0 - smoothing) * c.previous[g]);
            storeLevel(c.levels[g], level);
            c.previous[g] = level;
            previousEdge = edge;
        }
    }
}

void LumivantVocoder::resetSignalState()
{
    if (compressor_)
        compressor_->resetState();
    for (int32_t g = 0; g < maxGroups; ++g) {
        storeLevel(groupLevelsA_[g], 0.0f);
        storeLevel(groupLevelsB_[g], 0.0f);
        previousLevelsA_[g] = 0.0f;
        previousLevelsB_[g] = 0.0f;
    }
}

void LumivantVocoder::smoothCurve(float* curve, int32_t n, float c)
{
    if (c > 0.95f)
        c = 0.95f;
    // Each gain takes a share of its already smoothed lower neighbour, so
    // the gains leak upwards in frequency.
    for (int32_t i = 1; i < n; ++i)
        curve[i] = curve[i] + c * curve[i - 1];
}

void LumivantVocoder::shapeByGroups(SpectrumBuffer& carrier, float* gains, const std::atomic<int32_t>* edges,
                                    const float* modulatorLevels, const Zuordnung& patch, int32_t groups)
{
    const int32_t n = getFftSize();
    const int32_t h = getHalfSize();
    float* x = carrier.floats();
    if (!gains || h > binGainCapacity_) {
        // No curve for this size: the groups' levels straight onto the bins.
        const int32_t k = scaleByGroupLevels(x, nullptr, edges, modulatorLevels, patch, groups);
        scaleBins(x, n, k, h, 0.0f);
        return;
    }
    const int32_t k = fillGroupGains(gains, edges, modulatorLevels, patch, groups);
    // The last group reaches H; nothing of an earlier hop is left above it
    // even if the edges were changed meanwhile.
    std::fill(gains + k, gains + h, 0.0f);
    smoothCurve(gains, h, getCurveSpread());
    scaleBinsBy(x, n, 0, h, gains);
}

int32_t LumivantVocoder::scaleByGroupLevels(float* x, float* gains, const std::atomic<int32_t>* edges,
                                            const float* levels, const Zuordnung& patch, int32_t groups) const
{
    const int32_t n = getFftSize();
    const int32_t h = getHalfSize();
    // With a curve, the groups' levels are written into it and the bins
    // scaled in one pass; without, group by group.
    if (gains && h <= binGainCapacity_) {
        const int32_t k = fillGroupGains(gains, edges, levels, patch, groups);
        scaleBinsBy(x, n, 0, k, gains);
        return k;
    }
    int32_t k = 0;
    for (int32_t g = 0; g < groups; ++g) {
        const int32_t source = patch.sourceOf(g, groups);
        const float v = source >= 0 ? levels[source] : 0.0f;
        const int32_t end = std::min(edges[g].load(std::memory_order_relaxed), h);
        if (end <= k)
            continue;
        scaleBins(x, n, k, end, v);
        k = end;
    }
    return k;
}

int32_t LumivantVocoder::fillGroupGains(float* gains, const std::atomic<int32_t>* edges, const float* levels,
                                        const Zuordnung& patch, int32_t groups) const
{
    const int32_t h = getHalfSize();
    int32_t k = 0;
    for (int32_t g = 0; g < groups; ++g) {
        const int32_t source = patch.sourceOf(g, groups);
        const float v = source >= 0 ? levels[source] : 0.0f;
        const int32_t end = std::min(edges[g].load(std::memory_order_relaxed), h);
        if (end > k) {
            std::fill(gains + k, gains + end, v);
            k = end;
        }
    }
    return k;
}

float LumivantVocoder::getLimit() const
{
    const double n = getFftSize() > 0 ? getFftSize() : 1;
    return static_cast<float>(std::pow(10.0, (20.0 * std::log10(n) - limitDb_) * 0.05));
}

void LumivantVocoder::limitSpectrum(SpectrumBuffer& spectrum) const
{
    // The limit of this FFT size, worked out when the size was set.
    limitMagnitudes(spectrum.floats(), getFftSize(), 0, getHalfSize(), limit_.load(std::memory_order_relaxed));
}

void LumivantVocoder::runCompressor(SpectrumBuffer** spectra, int32_t count, int32_t hop)
{
    if (compressor_ && isCompressorOn())
        compressor_->processChurn(spectra, count, hop);
}

void LumivantVocoder::runGainTrim(SpectrumBuffer** spectra, int32_t count, int32_t hop)
{
    if (gainTrim_ && isGainTrimOn())
        gainTrim_->processChurn(spectra, count, hop);
}

// ---- the hop ----

void LumivantVocoder::process(SpectrumBuffer** spectra, int32_t count, int32_t hop)
{
    if (!spectra || count < 2)
        return;
    SpectrumBuffer* s0 = spectra[0];
    SpectrumBuffer* s1 = spectra[1];
    const int32_t n = getFftSize();
    const int32_t h = getHalfSize();
    if (h <= 0 || !holds(s0, n) || !holds(s1, n))
        return;
    setProcessing(true);

    // 1. The effect slots.
    if (slots_[0].enabled.load(std::memory_order_relaxed))
        runEffect(slots_[0], s0, hop);
    if (slots_[1].enabled.load(std::memory_order_relaxed))
        runEffect(slots_[1], s1, hop);

    // 2. The band groups.
    const int32_t setting = std::clamp(getBandSetting(), 0, bandSettingCount - 1);
    const int32_t groups = groupCountOf(setting);
    const Zuordnung& patch = patches_[setting];
    const int32_t mode = getMode();
    const bool useGroups = isGroupVocoding();
    if (useGroups) {
        computeGroupEdges(groups, true);
        computeGroupLevels(*s0, *s1, patch, groups, mode);
    }

    // 3. What the input displays show. The snapshots are taken only while
    // someone looks at them: decided once per run of hops, at its first.
    if (hop == 0)
        snapshotsWanted_ = takeSnapshotsWanted();
    if (snapshotsWanted_)
        copyInputDisplay(spectra, count);

    // 4. Vocoding and the output stages.
    float* x0 = s0->floats();
    float* x1 = s1->floats();
    SpectrumBuffer* pair[2] = {s0, s1};
    switch (mode) {
    case 1: // A x B: A carries, B's magnitudes shape it
        if (useGroups)
            shapeByGroups(*s0, binGainsA_.get(), groupEdgesA_, groupLevelsB_, patch, groups);
        else
            scaleBinsByMagnitudes(x0, x1, n, 0, h);
        if (snapshotsWanted_)
            copyVocodedSpectra(&s0, 1);
        runCompressor(&s0, 1, hop);
        limitSpectrum(*s0);
        runGainTrim(&s0, 1, hop);
        s1->copyFrom(*s0);
        break;
    case 2: // B x A: B carries, A's magnitudes shape it
        if (useGroups)
            shapeByGroups(*s1, binGainsB_.get(), groupEdgesB_, groupLevelsA_, patch, groups);
        else
            scaleBinsByMagnitudes(x1, x0, n, 0, h);
        if (snapshotsWanted_)
            copyVocodedSpectra(&s1, 1);
        runCompressor(&s1, 1, hop);
        limitSpectrum(*s1);
        runGainTrim(&s1, 1, hop);
        s0->copyFrom(*s1);
        break;
    case 3: { // both directions: left A x B, right B x A with A as it was
        // A as it was: only the per-bin path reads it (the group path works
        // from the levels, taken before).
        SpectrumBuffer* saved = !useGroups && holds(savedA_.get(), n) ? savedA_.get() : nullptr;
        if (saved)
            saved->copyFrom(*s0);
        if (useGroups) {
            // Both from the levels of this hop; no curve smoothing here.
            scaleByGroupLevels(x1, binGainsB_.get(), groupEdgesB_, groupLevelsA_, patch, groups);
            scaleByGroupLevels(x0, binGainsA_.get(), groupEdgesA_, groupLevelsB_, patch, groups);
        } else if (saved) {
            // Left first: it reads B before B is shaped.
            scaleBinsByMagnitudes(x0, x1, n, 0, h);
            scaleBinsByMagnitudes(x1, saved->floats(), n, 0, h);
        } else {
            // Without the copy each bin's two magnitudes are taken first.
            for (int32_t k = 0; k < h; ++k) {
                const float ma = magnitude(x0, n, k);
                const float mb = magnitude(x1, n, k);
                scaleBin(x0, n, k, mb);
                scaleBin(x1, n, k, ma);
            }
        }
        if (snapshotsWanted_)
            copyVocodedSpectra(&s1, 1);
        runCompressor(pair, 2, hop);
        limitSpectrum(*s0);
        limitSpectrum(*s1);
        runGainTrim(pair, 2, hop);
        break;
    }
    default: // 0, and any other stored mode: no vocoding, no limit
        runCompressor(pair, 2, hop);
        runGainTrim(pair, 2, hop);
        break;
    }

    // 5. What the output displays show.
    if (snapshotsWanted_)
        copyOutputDisplay(spectra, count);
    setProcessing(false);
}

// ---- MIDI ----

void LumivantVocoder::forwardMidi(EffectSlot& slot, int type, int channel, int data1, int data2)
{
    if (!slot.tryEnter())
        return;
    if (ModulationChurn* effect = slot.effect.load(std::memory_order_relaxed))
        effect->receive(type, channel, data1, data2);
    slot.leave();
}

void LumivantVocoder::receive(int type, int channel, int data1, int data2)
{
    MidiReceiver::receive(type, channel, data1, data2);
    if (compressor_)
        compressor_->receive(type, channel, data1, data2);
    if (gainTrim_)
        gainTrim_->receive(type, channel, data1, data2);
    forwardMidi(slots_[0], type, channel, data1, data2);
    forwardMidi(slots_[1], type, channel, data1, data2);
}

bool LumivantVocoder::controller(int number, int value)
{
    if (MidiReceiver::controller(number, value))
        return true;
    const int p = getParameterForController(number);
    if (p >= 0)
        setParameter(p, static_cast<float>(value) * MidiReceiver::controllerScale, true);
    return false;
}

int LumivantVocoder::getMidiChunkSize() const
{
    int size = MidiReceiver::getMidiChunkSize();
    if (compressor_)
        size += compressor_->getMidiChunkSize();
    if (gainTrim_)
        size += gainTrim_->getMidiChunkSize();
    for (EffectSlot& slot : slots_) {
        SlotUse effect(slot);
        if (effect)
            size += effect->getMidiChunkSize();
    }
    return size;
}

int LumivantVocoder::getMidiChunk(Stream_GP& stream)
{
    // The base answers the virtual size, which is the whole chain's here.
    MidiReceiver::getMidiChunk(stream);
    int size = MidiReceiver::getMidiChunkSize();
    if (compressor_)
        size += compressor_->getMidiChunk(stream);
    if (gainTrim_)
        size += gainTrim_->getMidiChunk(stream);
    for (EffectSlot& slot : slots_) {
        SlotUse effect(slot);
        if (effect)
            size += effect->getMidiChunk(stream);
    }
    return size;
}

int LumivantVocoder::setMidiChunk(Stream_GP& stream)
{
    // Every map takes what it reads at once, so a chunk that fails half way
    // would leave the first maps changed: keep them all as they were and put
    // them back then. (Without memory for the copy the read goes on unguarded.)
    MemoryStream_GP saved;
    const bool guarded = saved.create(Storage_GP::kModeReadWrite, 0, 1024);
    if (guarded)
        getMidiChunk(saved);
    const int size = readMidiChunks(stream);
    if (size == 0 && guarded && !saved.hasFailed()) {
        saved.getMemoryStorage().seek(0, Storage_GP::kSeekStart);
        readMidiChunks(saved);
    }
    return size;
}

int LumivantVocoder::readMidiChunks(Stream_GP& stream)
{
    if (MidiReceiver::setMidiChunk(stream) == 0)
        return 0;
    int size = MidiReceiver::getMidiChunkSize();
    for (MidiReceiver* stage : {static_cast<MidiReceiver*>(compressor_.get()),
                                static_cast<MidiReceiver*>(gainTrim_.get())}) {
        if (!stage)
            continue;
        const int read = stage->setMidiChunk(stream);
        if (read == 0)
            return 0; // nothing more is read from here on
        size += read;
    }
    for (EffectSlot& slot : slots_) {
        SlotUse effect(slot);
        if (!effect)
            continue;
        const int read = effect->setMidiChunk(stream);
        if (read == 0)
            return 0;
        size += read;
    }
    return size;
}

// ---- the chunk ----

int LumivantVocoder::getChunk(Stream_GP& stream, int32_t kind)
{
    if (kind != chunkKind)
        return 0;
    stream.writeShortString(chunkHeader);
    stream.writeUInt16(static_cast<uint16_t>(getMode()));
    stream.writeUInt16(static_cast<uint16_t>(getFxType(0)));
    stream.writeUInt16(static_cast<uint16_t>(getFxType(1)));
    stream.writeUInt16(static_cast<uint16_t>(getBandCount()));
    stream.writeUInt8(getStoredFlag() ? 1 : 0);
    stream.writeUInt8(isFxEnabled(0) ? 1 : 0);
    stream.writeUInt8(isFxEnabled(1) ? 1 : 0);
    stream.writeUInt8(isGroupVocoding() ? 1 : 0);
    stream.writeUInt8(isCompressorOn() ? 1 : 0);
    stream.writeUInt8(isGainTrimOn() ? 1 : 0);
    for (int i = 0; i < parameterCount; ++i)
        stream.writeFloat(getParameter(i));
    for (EffectSlot& slot : slots_) {
        SlotUse effect(slot);
        for (uint16_t i = 0; i < ModulationChurn::parameterCount; ++i)
            stream.writeFloat(effect ? effect->getParameter(0, i) : 0.0f);
    }
    for (uint16_t i = 0; i < ModulationChurn::parameterCount; ++i)
        stream.writeFloat(compressor_ ? compressor_->getParameter(0, i) : 0.0f);
    for (const Zuordnung& patch : patches_)
        patch.getChunk(stream);
    getModsChunk(stream);
    for (EffectSlot& slot : slots_) {
        SlotUse effect(slot);
        if (effect)
            effect->getModsChunk(stream);
        else
            writeEmptyModsChunk(stream, ModulationChurn::parameterCount);
    }
    return stream.hasFailed() ? 0 : 1;
}

int LumivantVocoder::setChunk(Stream_GP& stream, int32_t kind)
{
    if (kind != chunkKind)
        return 0;

    std::unique_ptr<char[]> header(stream.readShortString());
    const char* text = header ? header.get() : "";
    if (!header || std::strcmp(text, chunkHeader) != 0) {
        char message[320];
        std::snprintf(message, sizeof message, "Failure: LumivantVocoder::setChunk()\nHeader = %s", text);
        Message_GP::show(message, Message_GP::buttonsOk, Message_GP::answerNone);
        return 0;
    }

    // Everything is read aside first and applied only when the whole chunk
    // was there and good; a chunk that fails half way keeps the core as it
    // was (the whole-preset reader decides what follows).
    const int32_t mode = stream.readInt16();
    const int32_t typeA = stream.readInt16();
    const int32_t typeB = stream.readInt16();
    const int32_t groupCount = static_cast<int32_t>(stream.readUInt16());
    bool flags[6];
    for (bool& flag : flags)
        flag = stream.readUInt8() != 0;
    float params[parameterCount];
    for (float& p : params)
        p = stream.readFloat();
    float fxParams[slotCount][ModulationChurn::parameterCount];
    for (auto& slot : fxParams)
        for (float& p : slot)
            p = stream.readFloat();
    float compressorParams[ModulationChurn::parameterCount];
    for (float& p : compressorParams)
        p = stream.readFloat();
    if (stream.hasFailed())
        return 0;

    Zuordnung staged[bandSettingCount] = {Zuordnung(groupCounts[0]), Zuordnung(groupCounts[1]),
                                          Zuordnung(groupCounts[2]), Zuordnung(groupCounts[3]),
                                          Zuordnung(groupCounts[4]), Zuordnung(groupCounts[5])};
    for (Zuordnung& patch : staged)
        if (patch.setChunk(stream) == Zuordnung::readFailed)
            return 0;

    StagedMatrix coreMods(parameterCount);
    StagedMatrix fxMods[slotCount] = {StagedMatrix(ModulationChurn::parameterCount),
                                      StagedMatrix(ModulationChurn::parameterCount)};
    const int rows = getRowCount();
    for (int i = 0; i < rows; ++i) {
        if (const ModulationRow* row = getRow(i)) {
            coreMods.addSourceRow(row->getSource());
            for (StagedMatrix& m : fxMods)
                m.addSourceRow(row->getSource());
        }
    }
    bool earlier[3] = {false, false, false};
    if (!readModsChunk(stream, coreMods, earlier[0]) || !readModsChunk(stream, fxMods[0], earlier[1])
        || !readModsChunk(stream, fxMods[1], earlier[2]))
        return 0;

    // Apply, in the order the chunk holds.
    setMode(mode);
    setStoredFlag(flags[0]);
    setFxEnabled(0, flags[1]);
    setFxEnabled(1, flags[2]);
    setGroupVocoding(flags[3]);
    setCompressorOn(flags[4]);
    setGainTrimOn(flags[5]);
    setFxType(typeA, 0);
    setFxType(typeB, 1);
    // The stored values go to the group values and the stages as they are
    // read, unchecked by their setters: a damaged chunk's value that is not a
    // number keeps the current one, any other is held to 0..1.
    for (int i = 0; i < parameterCount; ++i)
        if (toUnitValue_GP(params[i]))
            params_[i].store(params[i], std::memory_order_relaxed);
    for (int s = 0; s < slotCount; ++s) {
        SlotUse effect(slots_[s]);
        if (effect)
            for (uint16_t i = 0; i < ModulationChurn::parameterCount; ++i)
                if (toUnitValue_GP(fxParams[s][i]))
                    effect->setParameter(0, i, fxParams[s][i]);
    }
    if (compressor_) {
        for (uint16_t i = 0; i < ModulationChurn::parameterCount; ++i) {
            if (!toUnitValue_GP(compressorParams[i]))
                continue;
            compressor_->setParameter(0, i, compressorParams[i]);
            compressor_->setParameter(1, i, compressorParams[i]);
        }
    }
    for (int s = 0; s < bandSettingCount; ++s)
        patches_[s].copyFrom(staged[s]);
    copyAmounts(coreMods, *this);
    for (int s = 0; s < slotCount; ++s) {
        SlotUse effect(slots_[s]);
        if (effect)
            copyAmounts(fxMods[s], *effect.get());
    }
    earlierModsFormat_ = earlier[0] || earlier[1] || earlier[2];
    setBandCount(groupCount);
    computeGroupEdges();
    return 1;
}
