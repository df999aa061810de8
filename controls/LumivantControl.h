#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Control_KGL.h"
#include "GDI/Picture_UIA.h"
#include "controls/QDColorTable.h"
#include "controls/QDSibrantControl.h"

class DisplaySpectrum;
struct MouseEvent;

// The base of the editor's spectrum displays (the output equaliser, the
// input panels' band group displays, the group patch bay): the magnitude
// spectrum of one channel as vertical bars over a frequency axis that is
// logarithmic in (frequency + 200 Hz), a decibel scale from 0 dB at the top to
// -100 dB at the bottom, a faint grid, an optional fading trail of the
// previous frames, and the maps that turn pixel columns into FFT bins and
// back.
//
// The owning panel hands it the engine's display snapshots on every tick
// (setSpectra) and forwards the editor's sample-rate and FFT-size changes.
// The control only reads the snapshots. Each drawing takes the snapshot's
// size once and reads at most min(bins, N / 2) bins of it, so a snapshot that
// changes its size meanwhile is drawn at the new size on the next tick.
//
// GUI thread only.
class LumivantControl : public Control_KGL, public QDSibrantControl
{
public:
    static constexpr std::uint32_t trailColour = 0xFFFBB728u;
    static constexpr std::uint32_t barColour = 0xFF5B9E9Bu;
    static constexpr std::uint32_t capColour = 0xFF85FFFFu;
    static constexpr std::uint32_t backgroundColour = 0xFF305A68u;
    // The background at alpha 0x55: filled over the trail, it lets older
    // frames fade.
    static constexpr std::uint32_t fadeColour = 0x55305A68u;
    static constexpr std::uint32_t gridColour = 0x22FFFFFFu;
    static constexpr int maxChannels = 2;
    static constexpr int positionTableSize = 128;
    // Bars are drawn only for snapshots whose half size lies in this range.
    static constexpr std::int32_t minDrawnHalfSize = 64;
    static constexpr std::int32_t maxDrawnHalfSize = 2048;
    // positionToDecibels of the bottom row: no level.
    static constexpr float offDecibels = -999.0f;

    // The two last values are not used (the displays pass channel count 1
    // and FFT size 256).
    LumivantControl(std::int32_t channelCount, std::int32_t fftSize, std::int32_t, std::int32_t);
    ~LumivantControl() override;

    // Enter: the hover texts; move: the value text, then the control base;
    // leave: the help line emptied, then the control base.
    bool handleMessage(std::uint32_t message, void* data) override;
    // The control base's, then the columns, the drawing area, the trail
    // picture (filled with the background) and the height scale.
    void setRect(const Rect& r) override;
    void draw(Picture_UIA* picture) override;

    // ---- own virtual operations ----
    // With one channel only the entry of the selected channel is taken.
    // The pointers are not owned and must outlive the control (the engine's
    // snapshots do). Invalidates.
    virtual void setSpectra(const DisplaySpectrum* const* spectra);
    // Rebuilds the maps for the control's current width; -1 keeps the FFT
    // size. Sizes below 2 are ignored.
    virtual void setFftSize(std::int32_t size);
    // Rates that are not finite or do not lie above 400 Hz are ignored
    // (the axis starts at 200 Hz and ends at half the rate).
    virtual void setSampleRate(float rate);
    virtual void renderTrail();
    virtual void drawGrid(Picture_UIA& target);
    // The level scale of one bin magnitude: height in pixels (0 dB at the
    // top, -100 dB at the bottom) and colour index 0..99. Magnitudes that
    // are not finite or not above 0 count as silence.
    virtual void levelToHeight(float magnitude, float& height, std::int32_t& colourIndex) const;
    // False while the maps are rebuilt.
    virtual bool isReady() const;

    // ---- QDSibrantControl ----
    void showInfo(void* event) override;
    void updateMidiInfo(void* event) override;

    // 0 or 1; other values are ignored.
    void setChannel(std::int32_t channel);
    std::int32_t getChannel() const { return channel_; }
    void setTrailOn(bool on) { trailOn_ = on; }
    bool isTrailOn() const { return trailOn_; }

    std::int32_t getBinCount() const { return bins_; }
    std::int32_t getFftSize() const { return fftSize_; }
    float getSampleRate() const { return sampleRate_; }
    // The width the maps were built for.
    std::int32_t getPixelWidth() const { return mapWidth_; }
    bool hasMaps() const { return !binStart_.empty(); }
    // Columns (one per counted bin) in control coordinates.
    const std::vector<Rect>& getColumns() const { return columns_; }
    // Map lookups; 0 outside the maps (or without maps).
    std::int32_t getBinStartPixel(std::int32_t bin) const;
    std::int32_t getBinEndPixel(std::int32_t bin) const;
    std::int32_t getPixelFirstBin(std::int32_t pixel) const;
    std::int32_t getPixelLastBin(std::int32_t pixel) const;
    double binToHertz(std::int32_t bin) const;
    // 0 dB at 0, -0.5 dB steps down to -63 dB, -999 at exactly 1; 0 outside
    // 0..1.
    float positionToDecibels(float position) const;
    std::uint32_t getTableColour(std::int32_t index) const;

protected:
    // The hover text of a level display: "%1.0f Hz, %1.0f dB" for the
    // frequency under px and the level of row (mouse y - area top) of an area
    // of the given height, or "%1.0fHz, -oo dB" on the bottom row.
    void showLevelAt(const MouseEvent& event, const Rect& area);
    // The selected channel's snapshot, null when none was given.
    const DisplaySpectrum* selectedSpectrum() const;

private:
    void buildBinPixelMap();
    void buildPixelBinMap();
    void drawBars(Picture_UIA& target);

    Rect drawingArea_;
    std::vector<Rect> columns_;
    Picture_UIA trail_;
    std::int32_t trailStyle_ = 1;
    bool busy_ = false;
    float sampleRate_ = 44100.0f;
    std::int32_t channelCount_ = 1;
    std::int32_t fftSize_ = 256;
    std::unique_ptr<QDColorTable> colourTable_;
    const DisplaySpectrum* spectra_[maxChannels] = {};
    float heightScale_ = 1.0f;
    bool trailOn_ = false;
    std::int32_t channel_ = 0;
    std::vector<std::int32_t> binStart_;
    std::vector<std::int32_t> binEnd_;
    std::vector<std::int32_t> pixelFirst_;
    std::vector<std::int32_t> pixelLast_;
    std::int32_t columnCount_ = 0;
    std::int32_t mapWidth_ = 512;
    std::int32_t bins_ = 512;
    float positionTable_[positionTableSize];
    // One snapshot as it was read for a drawing (half-complex, N values).
    std::vector<float> snapshot_;
};
