#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "churns/VocoderBase.h"
#include "churns/Zuordnung.h"

class Compressor;
class ControlRateModule;
class GainTrim;
class KolmApp;
class MemoryPool;
class ModulationChurn;
class SibrantApp;
class SibrantEditor;
class SpectrumBuffer;
class Stream_GP;

// The spectral core of the instrument, run by the engine once per hop.
//
// It receives the hop's two half-complex spectra (0 from input A, 1 from
// input B) and leaves the two output spectra in the same buffers (0 left,
// 1 right). In order: the effect slots (A on input A, B on input B), the band
// group analysis when group vocoding is on, the vocoding by mode, and the
// output stages: compressor, a per-bin magnitude limit of N x 10^-0.75 (modes
// 1 to 3 only) and the gain trim.
//
//     mode 0  no vocoding: both spectra pass through compressor and gain trim
//     mode 1  A x B: A's bins take B's magnitudes (or B's group levels through
//             the group patching); the result goes to both outputs
//     mode 2  B x A: the same with the roles exchanged
//     mode 3  both at once: left = A shaped by B, right = B shaped by A as it
//             was before that step
//     any other stored mode behaves like 0
//
// The six group parameters (smoothing, overlap, A offset, A bandwidth,
// B offset, B bandwidth) are the targets of the core's modulation matrix.
// MIDI reaching the core is passed on to the compressor, the gain trim and
// both effects.
//
// Threads. process and receive run on the audio thread. The editor calls the
// accessors and setFxType on the GUI thread, the automation calls
// setParameter and setFxType from the host's threads; every plain value is a
// relaxed atomic word. Replacing an effect resets the slot's pool, which the
// effect in use still works in, and deletes that effect: so each slot has an
// access word. The audio thread only ever tries to enter a slot for one hop
// (a single compare-and-swap; when a replacement holds the slot, the
// spectrum passes that hop unprocessed, as the bypass it is replaced with
// first would leave it); a replacement waits for the audio thread to leave
// the slot (at most one effect's hop) and holds it until the new effect is in
// and the old one is gone. The new effect is thus handed to the audio thread
// between hops, whether or not processing is running. (So setFxType must
// never be called from inside process or receive: it would wait for itself.)
//
// setFftSize, setSampleRate and setChunk run while the engine's processing is
// suspended (re-configuration and preset reading); setFftSize and setChunk
// also apply the modulation once (computeGroupEdges), as the audio thread
// does per hop.
class LumivantVocoder : public VocoderBase
{
public:
    static constexpr int32_t chunkKind = 8;
    static constexpr const char* chunkHeader = "BWKR_CHURN_DATA-VER-6";
    static constexpr int parameterCount = 6;
    static constexpr int maxGroups = Zuordnung::entryCount;
    static constexpr int bandSettingCount = 6;
    static constexpr int initialBandSetting = 5;
    static constexpr int slotCount = 2;
    static constexpr int textCapacity = 64;
    // Pool sizes in bytes: the compressor and savedA share the dynamics pool,
    // each effect slot has its own.
    static constexpr uint32_t dynamicsPoolBytes = 64000;
    static constexpr uint32_t fxPoolBytes = 322360;
    // The bin-gain curves hold at least this many bins (the menu's FFT sizes
    // need at most 1024) and grow with the FFT size.
    static constexpr int32_t minBinGainCapacity = 2064;
    static constexpr float defaultLimitDb = 15.0f;

    enum Parameter
    {
        groupSmoothParameter = 0,     // "Group Smooth"
        groupOverlapParameter = 1,    // "Group Overlap"
        groupOffsetAParameter = 2,    // "A Group Offset"
        groupBandwidthAParameter = 3, // "A Group Bandwidth"
        groupOffsetBParameter = 4,    // "B Group Offset"
        groupBandwidthBParameter = 5  // "B Group Bandwidth "
    };

    // The group counts of the band settings 0..5.
    static int32_t groupCountOf(int32_t bandSetting);

    // The instrument root passes the engine, no pool, the engine's frame
    // length, overlap and sample rate, and 2 channels.
    LumivantVocoder(KolmApp* engine, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                    double sampleRate, int16_t channelCount);
    ~LumivantVocoder() override;

    // ---- the SpectralProcessor part ----
    // Nothing at all for a null array, fewer than 2 spectra, or spectra that
    // do not hold N elements.
    void process(SpectrumBuffer** spectra, int32_t count, int32_t hop) override;
    // The base, then compressor, gain trim, effect A, effect B; savedA and the
    // bin-gain curves made for N; the last group edge of both channels N / 2;
    // computeGroupEdges.
    void setFftSize(int32_t n) override;
    // Stores the rate, then compressor, gain trim, effect A, effect B.
    void setSampleRate(double rate) override;
    // Stores the overlap and passes it to the four stages, so new effects and
    // the compressor's release follow it.
    void setOverlap(int32_t n) override;
    // The compressor's release state and the smoothed group levels start
    // again from silence.
    void resetSignalState() override;

    // ---- own virtual operations ----
    // The core's own receive channel and the compressor's (0..15, 16 all).
    virtual void setMidiChannel(int32_t channel);
    // The receive channel of effect slot A (B); kept for later effects too.
    virtual void setFxMidiChannelA(int32_t channel);
    virtual void setFxMidiChannelB(int32_t channel);
    // params[index] = value for index 0..5 (no clamping), then the editor is
    // told with source 1, the index and notify. Other indices change nothing.
    virtual void setParameter(int32_t index, float value, bool notify);

    // The plain value of group parameter 0..5 (0 otherwise).
    float getParameter(int32_t index) const;
    // "%1.2f" of the plain value; nothing for other indices.
    void getParameterDisplay(int32_t index, char* text) const;
    // params[index] = value for index 0..5, without telling the editor (the
    // editor's own knobs write this way). Other indices change nothing.
    void setGroupValue(int32_t index, float value);
    // params[4] for any non-zero channel, else params[2]; no notification.
    void setGroupOffset(int32_t channel, float value);
    // params[5] for any non-zero channel, else params[3]; no notification.
    void setGroupBandwidth(int32_t channel, float value);

    // ---- modes and switches (written directly by the root and the editor) ----
    int32_t getMode() const { return mode_.load(std::memory_order_relaxed); }
    void setMode(int32_t mode) { mode_.store(mode, std::memory_order_relaxed); }
    bool isGroupVocoding() const { return groupVocoding_.load(std::memory_order_relaxed); }
    void setGroupVocoding(bool on) { groupVocoding_.store(on, std::memory_order_relaxed); }
    bool isCompressorOn() const { return compressorOn_.load(std::memory_order_relaxed); }
    void setCompressorOn(bool on) { compressorOn_.store(on, std::memory_order_relaxed); }
    bool isGainTrimOn() const { return gainTrimOn_.load(std::memory_order_relaxed); }
    void setGainTrimOn(bool on) { gainTrimOn_.store(on, std::memory_order_relaxed); }
    // Kept only for the chunk.
    bool getStoredFlag() const { return storedFlag_.load(std::memory_order_relaxed); }
    void setStoredFlag(bool on) { storedFlag_.store(on, std::memory_order_relaxed); }

    // ---- effect slots (0 = A, 1 = B) ----
    // Installs a bypass effect in the slot first, then, for a type other
    // than 0, the effect of that type; so every change passes through the
    // bypass, and a failure of the second step leaves the bypass in place.
    // A type outside 0..15 is the bypass (and is stored as 0). Slots other
    // than 0 and 1 are ignored.
    void setFxType(int32_t type, int32_t slot);
    // The type of slot 0 or 1; 0 for any other slot.
    int32_t getFxType(int32_t slot) const;
    // Slot A for 0, slot B for any other slot.
    bool isFxEnabled(int32_t slot) const;
    void setFxEnabled(int32_t slot, bool on);
    // The effect in slot 0 or 1 (null for other slots, or when none could be
    // made). A pointer that the GUI thread may keep only until it next
    // replaces the slot's effect.
    ModulationChurn* getFx(int32_t slot) const;
    // The installed effect of slot 0 or 1 used for one call, safe against a
    // replacement on another thread. The texts wait out a replacement (not
    // for the audio thread); the parameter calls never wait: while the slot
    // is being replaced they do nothing (a set answers false, a get 0).
    // Texts are at most ModulationChurn::textCapacity bytes; a missing effect
    // leaves them empty.
    void getFxName(int32_t slot, char* text) const;
    void getFxParameterName(int32_t slot, int32_t index, char* text) const;
    void getFxParameterDisplay(int32_t slot, int32_t index, char* text) const;
    float getFxParameter(int32_t slot, int32_t index) const;
    bool setFxParameter(int32_t slot, int32_t index, float value);
    // Runs use(effect) with the installed effect of slot 0 or 1, held against
    // a replacement on another thread for the length of the call, as the
    // texts above are (so it waits out a replacement: never from the audio
    // thread). The editor reaches an effect's modulation matrix and MIDI map
    // this way. use must not call the slot accessors of this class (it would
    // wait for a replacement that waits for it). False, without the call,
    // for another slot or while no effect is installed.
    template <typename Use>
    bool useFx(int32_t slot, Use&& use) const;
    Compressor* getCompressor() const { return compressor_.get(); }
    GainTrim* getGainTrim() const { return gainTrim_.get(); }

    // ---- band groups and group patching ----
    // 4, 8, 16, 20, 24 for settings 0..4, 32 for any other.
    int32_t getBandCount() const;
    // 4, 8, 16, 20, 24 select settings 0..4, any other count setting 5 (32
    // groups); then the new last group of both channels reaches N / 2.
    void setBandCount(int32_t count);
    int32_t getBandSetting() const { return bandSetting_.load(std::memory_order_relaxed); }
    // One-to-one patching, every group on, in the current setting's record.
    void resetZuordnung();
    // The current record's 32 targets and 32 enabled flags, edited in place.
    int32_t* getPatchTargets();
    uint8_t* getPatchEnabled();
    // The record of band setting 0..5 (the current one for other values).
    Zuordnung& getZuordnung(int32_t bandSetting);
    // Upper bin bound (exclusive) of a group: channel 0 = A, 1 = B; 0 for any
    // other channel or a group outside 0..31.
    int32_t getGroupEdge(int32_t channel, int32_t group) const;
    // The 32 smoothed group levels of channel 0 (A) or 1 (B); null for any
    // other channel. Written by the audio thread once per hop: another
    // thread reads them one at a time through getGroupLevel.
    const float* getGroupLevels(int32_t channel) const;
    // One smoothed group level, safe to read while the audio thread runs;
    // 0 for a channel or group outside the ranges above.
    float getGroupLevel(int32_t channel, int32_t group) const;
    float getLevelSmoothing() const { return levelSmoothing_.load(std::memory_order_relaxed); }
    float getCurveSpread() const { return curveSpread_.load(std::memory_order_relaxed); }
    float getLimitDb() const { return limitDb_; }
    // The magnitude every bin is limited to in modes 1 to 3: N x 10^-0.75.
    float getLimit() const;

    // Applies the modulation and lays out the groups of both channels from
    // the effective offsets and bandwidths (and derives the level smoothing
    // and curve spread from the effective parameters 0 and 1).
    void computeGroupEdges();

    // ---- the chunk "BWKR_CHURN_DATA-VER-6" (kind 8) ----
    // Both answer 0 and do nothing for another kind. getChunk answers 1 when
    // every write went to the storage. setChunk reads the whole chunk aside
    // first and applies it only when all of it was there and good (answer 1);
    // a wrong header shows "Failure: LumivantVocoder::setChunk()\nHeader = %s",
    // a wrong nested patch header that record's message; a wrong nested
    // header or data that ends early answer 0 with the core as it was.
    int getChunk(Stream_GP& stream, int32_t kind);
    int setChunk(Stream_GP& stream, int32_t kind);
    // True when the last setChunk applied a modulation chunk of the earlier
    // format; the root then sets its earlier-modulation-format flag.
    bool loadedEarlierModsFormat() const { return earlierModsFormat_; }

    // ---- wiring ----
    // The instrument root; stored only (the modulation sources are reached
    // through the core's own matrix rows).
    void setRoot(SibrantApp* root) { root_ = root; }
    SibrantApp* getRoot() const { return root_; }
    // The editor that parameter changes are reported to (also handed to the
    // compressor, the gain trim and every effect); null reports nothing.
    void setEditor(SibrantEditor* editor);
    SibrantEditor* getEditor() const { return editor_.load(std::memory_order_acquire); }

    // ---- the MidiReceiver part ----
    // The core's own dispatch, then the compressor's, the gain trim's,
    // effect A's and effect B's, each filtering by its own channel.
    void receive(int type, int channel, int data1, int data2) override;
    int numParameters() const override { return parameterCount; }
    // Own "QD MIDI v1.0" chunk, then those of compressor, gain trim, effect A
    // and effect B; the size is the sum of their sizes. The reader stops at
    // the first chunk it cannot read and answers 0, with every map as it was.
    int getMidiChunkSize() const override;
    int getMidiChunk(Stream_GP& stream) override;
    int setMidiChunk(Stream_GP& stream) override;
    // The learn step first; otherwise a learnt controller sets its group
    // parameter to value / 127 and notifies (answers false).
    bool controller(int number, int value) override;

    // ---- the ControlRateMatrix part: the six group parameters ----
    int numTargets() const override { return parameterCount; }
    void copyPlainParameters(ModulationRow* accumulator) override;
    int firstTarget() const override { return 0; }
    // Own matrix, then effect A's and effect B's.
    void rebuildActiveLists(ControlRateModule* source, bool editAll) override;
    void addSourceRow(ControlRateModule* source) override;

protected:
    // Makes the effect of a type for a slot's pool; the factory by default.
    virtual ModulationChurn* makeChurn(int32_t type, MemoryPool* pool);

private:
    // One effect slot and the word that keeps the audio thread and a
    // replacement apart: the low bits count the threads using the effect
    // (the audio thread for one hop, or another thread for a short call),
    // the top bit marks a replacement.
    struct EffectSlot
    {
        static constexpr uint32_t replacing = 0x80000000u;

        std::atomic<ModulationChurn*> effect{nullptr};
        std::atomic<int32_t> type{0};
        std::atomic<bool> enabled{false};
        std::atomic<int32_t> midiChannel{16};
        std::atomic<uint32_t> access{0};
        std::unique_ptr<MemoryPool> pool;

        // Audio thread: false while a replacement holds the slot (then the
        // slot is not entered and must not be left). Never waits.
        bool tryEnter();
        // Other threads: waits out a replacement.
        void enter();
        void leave();
        // Marks the replacement (so no new use starts), then waits until the
        // uses already running have left.
        void lockForReplacement();
        void unlockReplacement();
    };

    // Uses a slot's effect from a non-audio thread for one call.
    class SlotUse;

    template <typename Write>
    void writeFxText(int32_t slot, int32_t index, char* text, Write write) const;
    void installChurn(int32_t type, EffectSlot& slot);
    // The five maps in their order, each applied as it is read; 0 at the
    // first one that fails.
    int readMidiChunks(Stream_GP& stream);
    void runEffect(EffectSlot& slot, SpectrumBuffer* spectrum, int32_t hop);
    void forwardMidi(EffectSlot& slot, int type, int channel, int data1, int data2);

    // What the edges of both channels depend on.
    struct ChannelEdgeShape
    {
        float bandwidth;
        float offset;
        bool operator==(const ChannelEdgeShape&) const = default;
    };
    struct EdgeShape
    {
        ChannelEdgeShape channels[2];
        int32_t halfSize;
        int32_t groups;
        bool operator==(const EdgeShape&) const = default;
    };

    // hop: the audio thread's call, which skips the work when nothing the
    // edges depend on has changed since its last call.
    void computeGroupEdges(int32_t groups, bool hop);
    void setGroupEdge(int channel, int group, int32_t edge, int32_t groups);
    void setLastGroupEdges(int32_t groups);
    void computeGroupLevels(const SpectrumBuffer& s0, const SpectrumBuffer& s1, const Zuordnung& patch,
                            int32_t groups, int32_t mode);
    // Fills the curve with the level each carrier group takes and lets it
    // leak upwards (smoothCurve), then scales the carrier by it.
    void shapeByGroups(SpectrumBuffer& carrier, float* gains, const std::atomic<int32_t>* edges,
                       const float* modulatorLevels, const Zuordnung& patch, int32_t groups);
    // Scales the bins of each carrier group by the level it takes (0 for a
    // switched-off group), through the curve gains when there is one (it is
    // left holding the levels, unsmoothed); answers the bin after the last
    // group's edge.
    int32_t scaleByGroupLevels(float* x, float* gains, const std::atomic<int32_t>* edges, const float* levels,
                               const Zuordnung& patch, int32_t groups) const;
    // Writes each carrier group's level into its bins of the curve gains
    // (which must hold H); answers the bin after the last group's edge.
    int32_t fillGroupGains(float* gains, const std::atomic<int32_t>* edges, const float* levels,
                           const Zuordnung& patch, int32_t groups) const;
    void limitSpectrum(SpectrumBuffer& x) const;
    void runCompressor(SpectrumBuffer** spectra, int32_t count, int32_t hop);
    void runGainTrim(SpectrumBuffer** spectra, int32_t count, int32_t hop);
    bool resizeBinGains(int32_t bins);

    static void smoothCurve(float* curve, int32_t n, float c);

    SibrantApp* root_ = nullptr;
    std::atomic<SibrantEditor*> editor_{nullptr};
    std::atomic<int32_t> mode_{0};
    std::atomic<int32_t> bandSetting_{initialBandSetting};
    std::unique_ptr<SpectrumBuffer> savedA_;
    std::atomic<bool> storedFlag_{false};
    std::atomic<bool> groupVocoding_{false};
    std::atomic<bool> compressorOn_{true};
    std::atomic<bool> gainTrimOn_{true};
    std::unique_ptr<MemoryPool> dynamicsPool_;
    std::unique_ptr<Compressor> compressor_;
    std::unique_ptr<GainTrim> gainTrim_;
    mutable EffectSlot slots_[slotCount];
    std::atomic<int32_t> groupEdgesA_[maxGroups];
    std::atomic<int32_t> groupEdgesB_[maxGroups];
    std::atomic<float> levelSmoothing_{1.0f};
    std::atomic<float> curveSpread_{0.0f};
    float limitDb_ = defaultLimitDb;
    std::atomic<float> limit_{0.0f}; // getLimit() of the current FFT size
    // Audio thread only: what the edges were last worked out from there.
    EdgeShape hopEdgeShape_{};
    // Audio thread only: this run of hops takes the display snapshots.
    bool snapshotsWanted_ = true;
    std::atomic<bool> edgesCurrent_{false};
    float groupLevelsA_[maxGroups] = {};
    float groupLevelsB_[maxGroups] = {};
    float previousLevelsA_[maxGroups] = {};
    float previousLevelsB_[maxGroups] = {};
    std::unique_ptr<float[]> binGainsB_;
    std::unique_ptr<float[]> binGainsA_;
    // Audio thread: the magnitudes of one spectrum's bins, for the group levels.
    std::unique_ptr<float[]> binMagnitudes_;
    int32_t binGainCapacity_ = 0;
    std::atomic<float> params_[parameterCount];
    Zuordnung patches_[bandSettingCount];
    bool earlierModsFormat_ = false;
};

template <typename Use>
bool LumivantVocoder::useFx(int32_t slot, Use&& use) const
{
    if (slot < 0 || slot >= slotCount)
        return false;
    EffectSlot& s = slots_[slot];
    s.enter();
    ModulationChurn* effect = s.effect.load(std::memory_order_acquire);
    if (effect)
        use(*effect);
    s.leave();
    return effect != nullptr;
}
