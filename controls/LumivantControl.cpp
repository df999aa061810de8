/*
 * Draws the bars, grid and fading trail of one channel's spectrum and keeps the maps between FFT
 * bins and pixel columns that they rest on. A change of size or rate runs through setFftSize,
 * which rebuilds the maps and then the columns, one for each counted bin. On a paint, draw lays
 * down the background or the trail, then the grid, then the bars. drawBars stores the new tops in
 * columns_, where the next renderTrail finds them as the previous frame. Until setFftSize has run
 * there are no columns and no grid.
 */
#include "controls/LumivantControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "Kolm/DisplaySpectrum.h"

namespace {

// The axis starts at this frequency: pixel 0 shows 0 Hz, which is 200 Hz on
// the logarithmic scale.
constexpr double axisOffsetHz = 200.0;
// The level scale shows 0 dB at the top and 1.4 dB of headroom above it.
constexpr double levelOffsetDb = 1.4;
constexpr std::int32_t gridRowPitch = 8;

// An empty map answers 0 as well, so the lookups can be called before the maps are built.
std::int32_t lookUp(const std::vector<std::int32_t>& map, std::int32_t index)
{
    return index >= 0 && index < static_cast<std::int32_t>(map.size()) ? map[static_cast<std::size_t>(index)] : 0;
}

} // namespace

// Builds no maps: those need the control's width and come with setFftSize. The snapshot buffer
// gets its largest size here, so drawing does not allocate it.
LumivantControl::LumivantControl(std::int32_t channelCount, std::int32_t fftSize, std::int32_t, std::int32_t)
    : channelCount_(std::clamp(channelCount, 1, maxChannels)),
      fftSize_(fftSize >= 2 ? fftSize : 256),
      colourTable_(std::make_unique<QDColorTable>(1)),
      snapshot_(static_cast<std::size_t>(2 * maxDrawnHalfSize), 0.0f)
{
    // Entry k holds -k / 2 dB, so entry 10 is -5 dB; the last entry is kept apart as the mark for
    // no level.
    for (int k = 0; k < positionTableSize - 1; ++k)
        positionTable_[k] = static_cast<float>(-k) / 2.0f;
    positionTable_[positionTableSize - 1] = offDecibels;
}

LumivantControl::~LumivantControl() = default;

bool LumivantControl::handleMessage(std::uint32_t message, void* data)
{
    switch (message) {
    case ControlMessage_KGL::pointerEnter:
        showInfo(data);
        return true;
    case EventNumber_UIA::mouseMove:
        updateMidiInfo(data);
        return Control_KGL::handleMessage(message, data);
    case ControlMessage_KGL::pointerLeave:
        clearInfo();
        return Control_KGL::handleMessage(message, data);
    default:
        return Control_KGL::handleMessage(message, data);
    }
}

// Lays the columns out from the maps as they stand; it does not rebuild them, so a new width
// reaches the maps only through setFftSize.
void LumivantControl::setRect(const Rect& r)
{
    Control_KGL::setRect(r);
    columns_.clear();
    const std::int32_t width = getWidth();
    const std::int32_t height = getHeight();
    drawingArea_ = {0, 0, width, height};
    trail_.allocate(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), true);
    trail_.fillRect(0, 0, width, height, backgroundColour);
    // Pixels per decibel on a scale of 100 dB: a control 200 pixels high gets 2.
    heightScale_ = static_cast<float>(height) * 0.01f;
    // A column starts with its top on the bottom row, where a silent bin
    // has its cap: the first trail after a new layout lies there too.
    for (std::int32_t b = 0; b < columnCount_; ++b)
        columns_.push_back({getBinStartPixel(b), height - 1, getBinEndPixel(b), height - 1});
    invalidate(0);
}

// A null array keeps the earlier snapshots and still repaints. With one channel, the entry for the
// other channel is not refreshed, so after setChannel the new selection waits for the next call.
void LumivantControl::setSpectra(const DisplaySpectrum* const* spectra)
{
    if (spectra) {
        if (channelCount_ == 1)
            spectra_[channel_] = spectra[channel_];
        else
            for (int c = 0; c < channelCount_; ++c)
                spectra_[c] = spectra[c];
    }
    invalidate(0);
}

void LumivantControl::setFftSize(std::int32_t size)
{
    if (size != -1 && size < 2)
        return;
    // isReady is false from here to the end, which makes draw return without touching half-built
    // maps.
    busy_ = true;
    if (size != -1) {
        fftSize_ = size;
        bins_ = size / 2;
    }
    mapWidth_ = getWidth();
    // New maps first, then they replace the old ones.
    std::vector<std::int32_t> start(static_cast<std::size_t>(bins_) + 2, 0);
    std::vector<std::int32_t> end(static_cast<std::size_t>(bins_) + 2, 0);
    std::vector<std::int32_t> first(static_cast<std::size_t>(mapWidth_) + 2, 0);
    std::vector<std::int32_t> last(static_cast<std::size_t>(mapWidth_) + 2, 0);
    binStart_.swap(start);
    binEnd_.swap(end);
    pixelFirst_.swap(first);
    pixelLast_.swap(last);
    // The order matters: the pixel map is the inverse of the bin map, and the columns below take
    // their edges from the bin map.
    buildBinPixelMap();
    buildPixelBinMap();
    // The qualified call runs just this class's layout; a derived setRect, which may reset more
    // than the layout, is not entered on a map change.
    LumivantControl::setRect(getRect());
    busy_ = false;
}

void LumivantControl::setSampleRate(float rate)
{
    if (!std::isfinite(rate) || rate <= 2.0f * static_cast<float>(axisOffsetHz))
        return;
    sampleRate_ = rate;
    setFftSize(-1);
}

// Each bin starts on the pixel where the one before it ended. At 44100 Hz, size 256 and width 512,
// a bin is 172.27 Hz wide and the scale is about 250.7 pixels per decade: bin 0 ends at 372.27 Hz
// on pixel 67, and bin 1 runs from 67 to 109.
void LumivantControl::buildBinPixelMap()
{
    columnCount_ = 0;
    const std::int32_t nyquist = static_cast<std::int32_t>(sampleRate_) / 2;
    const double binWidth = static_cast<double>(sampleRate_) / fftSize_;
    const double scale = mapWidth_ / (std::log10(static_cast<double>(nyquist)) - std::log10(axisOffsetHz));
    double f = axisOffsetHz;
    std::int32_t x = 0;
    for (std::int32_t b = 0; b < bins_; ++b) {
        binStart_[static_cast<std::size_t>(b)] = x;
        f += binWidth;
        // The sum starts at 200 Hz, so it passes half the rate before the bins run out: in the
        // example above at bins 126 and 127.
        if (f > nyquist) {
            // The rest of the bins lie past the right edge: they share its
            // last pixel.
            for (std::int32_t rest = b; rest < bins_; ++rest) {
                binStart_[static_cast<std::size_t>(rest)] = x;
                binEnd_[static_cast<std::size_t>(rest)] = mapWidth_ - 1;
                ++columnCount_;
            }
            return;
        }
        x = static_cast<std::int32_t>((std::log10(f) - std::log10(axisOffsetHz)) * scale);
        binEnd_[static_cast<std::size_t>(b)] = x;
        ++columnCount_;
    }
}

// Walks pixels and groups of bins side by side, giving each pixel the first and last bin of the
// group that covers it. Pixels the walk does not reach keep 0.
void LumivantControl::buildPixelBinMap()
{
    if (bins_ <= 0 || mapWidth_ <= 0)
        return;
    const auto at = [](const std::vector<std::int32_t>& map, std::int32_t i) { return map[static_cast<std::size_t>(i)]; };
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::int32_t lo = at(binStart_, 0);
    std::int32_t hi = at(binEnd_, 0);
    // A bin's end pixel is also the start of the next bin and belongs to that one: with bins at 0
    // to 67 and 67 to 109, pixel 67 goes to bin 1.
    if (hi > lo)
        --hi;
    std::int32_t p = 0;
    while (p < mapWidth_ && first < bins_ && last < bins_) {
        if (lo <= p && p <= hi) {
            pixelFirst_[static_cast<std::size_t>(p)] = first;
            pixelLast_[static_cast<std::size_t>(p)] = last;
            ++p;
            continue;
        }
        first = last + 1;
        last = first;
        // Bins that start on the same pixel are one group.
        while (last < bins_ - 1 && at(binStart_, last) == at(binStart_, last + 1))
            ++last;
        lo = at(binStart_, first);
        hi = at(binEnd_, last);
        // The last group has no successor to take its end pixel, so it keeps it.
        if (hi > lo && last < bins_ - 1)
            --hi;
    }
}

void LumivantControl::levelToHeight(float magnitude, float& height, std::int32_t& colourIndex) const
{
    height = 0.0f;
    colourIndex = 0;
    // The negated comparison turns away zero and negative values before the logarithm.
    if (!std::isfinite(magnitude) || !(magnitude > 0.0f))
        return;
    // A finite magnitude gives a finite level, well inside what an int holds.
    const double db = 20.0 * std::log10(static_cast<double>(magnitude) / fftSize_) + levelOffsetDb;
    if (db > -100.0)
        colourIndex = std::min(static_cast<std::int32_t>(db) + 99, QDColorTable::entryCount - 1);
    height = static_cast<float>(std::max(db + 100.0, 0.0)) * heightScale_;
}

bool LumivantControl::isReady() const
{
    return !busy_;
}

// Must run before drawBars, which overwrites the column tops with those of the new frame. The
// translucent fill comes first, so the newest line is the strongest.
void LumivantControl::renderTrail()
{
    const std::int32_t width = getWidth();
    const std::int32_t height = getHeight();
    trail_.fillRect(0, 0, width, height, fadeColour);
    for (const Rect& c : columns_)
        trail_.drawHorizontalLine(c.left, c.top, c.right - c.left, trailColour);
}

void LumivantControl::draw(Picture_UIA* picture)
{
    if (!picture || !isReady())
        return;
    const Rect& r = getRect();
    if (trailOn_) {
        renderTrail();
        picture->drawPicture(r.left, r.top, getWidth(), getHeight(), trail_, 0, 0);
    } else {
        picture->fillRect(r.left, r.top, getWidth(), getHeight(), backgroundColour);
    }
    drawGrid(*picture);
    drawBars(*picture);
}

void LumivantControl::drawGrid(Picture_UIA& target)
{
    if (target.getWidth() == 0 || target.getHeight() == 0 || !hasMaps())
        return;
    const Rect& r = getRect();
    const std::int32_t width = getWidth();
    const std::int32_t height = getHeight();
    // Rows are counted in form coordinates, not from the control's top. The double remainder keeps
    // the pattern for negative rows: -7 gives 1, just as 1 and 9 do.
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        if (((y % gridRowPitch) + gridRowPitch) % gridRowPitch == 1)
            target.drawHorizontalLine(r.left, y, width, gridColour);

    const double binWidth = static_cast<double>(sampleRate_) / fftSize_;
    double decade = 1.0;
    // Lines stand at 1 to 10 times each decade, so a multiple of ten is drawn by two passes, and
    // the translucent colour makes it stand out.
    for (int d = 0; d <= 9; ++d, decade *= 10.0) {
        for (int m = 0; m <= 9; ++m) {
            const double f = (m + 1) * decade;
            if (f < binWidth)
                continue;
            // Rounds to the nearest bin: 1000 Hz at 44100 Hz and size 256 is 5.8, so the line
            // stands at the start of bin 6.
            const double position = f * fftSize_ / sampleRate_ + 0.5;
            if (position >= bins_)
                break;
            const std::int32_t x = r.left + getBinStartPixel(static_cast<std::int32_t>(position));
            if (x >= r.right)
                break;
            target.drawVerticalLine(x, r.top, height, gridColour);
        }
    }
}

void LumivantControl::drawBars(Picture_UIA& target)
{
    const DisplaySpectrum* spectrum = selectedSpectrum();
    if (!spectrum)
        return;
    // One size for the whole drawing; a snapshot that shrinks while it is
    // copied is left for the next tick.
    const std::int32_t n = spectrum->size();
    const std::int32_t half = n / 2;
    // The upper limit also keeps the copy inside snapshot_, which holds twice maxDrawnHalfSize
    // values.
    if (half < minDrawnHalfSize || half > maxDrawnHalfSize)
        return;
    if (spectrum->copyTo(snapshot_.data(), n) != n)
        return;
    const Rect& r = getRect();
    // The snapshot may have another size than the maps, so the smallest count bounds all the
    // indexing below.
    const std::int32_t count = std::min({columnCount_, half, static_cast<std::int32_t>(columns_.size())});
    for (std::int32_t k = 0; k < count; ++k) {
        // In double, so that the square of a loud bin does not overflow.
        const double re = snapshot_[static_cast<std::size_t>(k)];
        double magnitude = std::fabs(re);
        // In the half-complex layout the real part of bin k is at k and the imaginary part at n -
        // k: for n = 256, bin 3 uses values 3 and 253. Bin 0 has a real part alone.
        if (k > 0 && k < half) {
            const double im = snapshot_[static_cast<std::size_t>(n - k)];
            magnitude = std::sqrt(re * re + im * im);
        }
        float height = 0.0f;
        std::int32_t colourIndex = 0;
        levelToHeight(static_cast<float>(magnitude), height, colourIndex);
        // The height is capped before the cast, as a float too large for an int has no defined
        // conversion.
        std::int32_t top = drawingArea_.bottom - static_cast<std::int32_t>(std::min(height, 1.0e6f));
        if (top >= drawingArea_.bottom)
            top = drawingArea_.bottom - 1;
        if (top < drawingArea_.top)
            top = drawingArea_.top;
        Rect& column = columns_[static_cast<std::size_t>(k)];
        // Kept for the trail of the next frame.
        column.top = top;
        const std::int32_t columnWidth = column.right - column.left;
        target.fillRect(r.left + column.left, r.top + top, columnWidth, column.bottom - top, barColour);
        if (trailStyle_ == 1)
            target.drawHorizontalLine(r.left + column.left, r.top + top, columnWidth, capColour);
    }
}

void LumivantControl::showInfo(void*)
{
    char text[helpCapacity];
    setName("lumivant display");
    std::snprintf(text, sizeof text, "channel %s (processed)", channel_ == 0 ? "A" : "B");
    setHelp(text);
}

// The data must point to a MouseEvent; null leaves the value text as it was.
void LumivantControl::updateMidiInfo(void* event)
{
    if (!event)
        return;
    const auto* e = static_cast<const MouseEvent*>(event);
    char text[valueTextCapacity];
    std::snprintf(text, sizeof text, "x = %d, y = %d", e->x, e->y);
    setValueText(text);
}

// Points outside the area are clamped to its edge. Dividing by rows - 1 makes the bottom row
// exactly 1, the position that yields offDecibels; an area of one row or less takes 0 instead of
// dividing by zero.
void LumivantControl::showLevelAt(const MouseEvent& event, const Rect& area)
{
    const std::int32_t px = std::clamp(event.x - area.left, 0, std::max(mapWidth_ - 1, 0));
    const double hertz = binToHertz(getPixelLastBin(px));
    const std::int32_t rows = area.bottom - area.top;
    const float fraction =
        rows > 1 ? static_cast<float>(std::clamp(event.y - area.top, 0, rows - 1)) / static_cast<float>(rows - 1)
                 : 0.0f;
    const float db = positionToDecibels(fraction);
    char text[valueTextCapacity];
    // The exact comparison holds because the value is copied from the table and not computed.
    if (db == offDecibels)
        std::snprintf(text, sizeof text, "%1.0fHz, -oo dB", hertz);
    else
        std::snprintf(text, sizeof text, "%1.0f Hz, %1.0f dB", hertz, static_cast<double>(db));
    setValueText(text);
}

const DisplaySpectrum* LumivantControl::selectedSpectrum() const
{
    return spectra_[channel_];
}

// Keeps channel_ a valid index, which selectedSpectrum relies on without a check.
void LumivantControl::setChannel(std::int32_t channel)
{
    if (channel == 0 || channel == 1)
        channel_ = channel;
}

std::int32_t LumivantControl::getBinStartPixel(std::int32_t bin) const
{
    return lookUp(binStart_, bin);
}

std::int32_t LumivantControl::getBinEndPixel(std::int32_t bin) const
{
    return lookUp(binEnd_, bin);
}

std::int32_t LumivantControl::getPixelFirstBin(std::int32_t pixel) const
{
    return lookUp(pixelFirst_, pixel);
}

std::int32_t LumivantControl::getPixelLastBin(std::int32_t pixel) const
{
    return lookUp(pixelLast_, pixel);
}

// The bin's real frequency, without the 200 Hz shift of the drawn axis.
double LumivantControl::binToHertz(std::int32_t bin) const
{
    return static_cast<double>(sampleRate_) / fftSize_ * bin;
}

float LumivantControl::positionToDecibels(float position) const
{
    // Written as a negation so that NaN also gives 0.
    if (!(position >= 0.0f && position <= 1.0f))
        return 0.0f;
    // The index is cut, not rounded: 0.5 gives 63.5, thus entry 63 and -31.5 dB. Just a position
    // of exactly 1 reaches the last entry.
    return positionTable_[static_cast<int>(static_cast<float>(positionTableSize - 1) * position)];
}

std::uint32_t LumivantControl::getTableColour(std::int32_t index) const
{
    return colourTable_ ? colourTable_->getColour(index) : 0;
}
