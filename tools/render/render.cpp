// The demo's main job: renders a vocoded sound through the engine and the
// vocoder core, writes the inputs and the result as WAV files, and checks
// the result against what a vocoder must do: the output carries the
// carrier's pitch and the modulator's envelope, and is silent where the
// modulator is.
#include "Common/Random_GP.h"
#include "Kolm/KolmAppImpl.h"
#include "OfflineHost.h"
#include "System/Init_GP.h"
#include "churns/LumivantVocoder.h"

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kCarrierHz = 110.0;
constexpr int kBlock = 128;
constexpr double kSyllableOn = 0.30;  // seconds of sound per syllable
constexpr double kSyllableOff = 0.20; // seconds of silence after it
constexpr int kSyllables = 8;
constexpr float kModulatorPeak = 0.9f;

// A band-limited sawtooth: every harmonic of the fundamental below 18 kHz.
std::vector<float> makeCarrier(std::size_t frames)
{
    std::vector<float> out(frames, 0.0f);
    const int harmonics = static_cast<int>(18000.0 / kCarrierHz);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0.0;
        for (int h = 1; h <= harmonics; ++h)
            v += std::sin(2.0 * kPi * kCarrierHz * h * t) / h;
        out[i] = static_cast<float>(0.25 * v);
    }
    return out;
}

// Raised-cosine syllables of noise through two formant resonators whose
// vowel changes every syllable; silence between them.
double syllableEnvelope(double t)
{
    const double period = kSyllableOn + kSyllableOff;
    const int n = static_cast<int>(t / period);
    if (n >= kSyllables)
        return 0.0;
    const double at = t - n * period;
    return at < kSyllableOn ? 0.5 - 0.5 * std::cos(2.0 * kPi * at / kSyllableOn) : 0.0;
}

std::vector<float> makeModulator(std::size_t frames)
{
    static const double formants[][2] = {{730, 1090}, {270, 2290}, {530, 1840}, {300, 870}, {660, 1720}};
    std::vector<float> out(frames, 0.0f);
    Random_GP random;
    double y1[2] = {0, 0}, y2[2] = {0, 0};
    const double period = kSyllableOn + kSyllableOff;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const int vowel = static_cast<int>(t / period) % 5;
        const double noise = random.next() / 16384.0 - 1.0;
        double v = 0.0;
        for (int f = 0; f < 2; ++f) {
            // Two-pole resonator at the formant, 80 Hz wide.
            const double r = std::exp(-kPi * 80.0 / kRate);
            const double c = 2.0 * r * std::cos(2.0 * kPi * formants[vowel][f] / kRate);
            const double y = (1.0 - r) * noise + c * y1[f] - r * r * y2[f];
            y2[f] = y1[f];
            y1[f] = y;
            v += y;
        }
        out[i] = static_cast<float>(v * syllableEnvelope(t));
    }
    // The resonators ring well past full scale on some noise runs: the
    // whole signal is scaled so that its peak sits just below it.
    float peak = 0.0f;
    for (float x : out)
        peak = std::max(peak, std::fabs(x));
    if (peak > 0.0f)
        for (float& x : out)
            x *= kModulatorPeak / peak;
    return out;
}

bool writeWav(const std::string& path, const std::vector<const std::vector<float>*>& channels)
{
    SF_INFO info{};
    info.samplerate = static_cast<int>(kRate);
    info.channels = static_cast<int>(channels.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const std::size_t frames = channels[0]->size();
    std::vector<float> interleaved(frames * channels.size());
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < channels.size(); ++c)
            interleaved[i * channels.size() + c] = (*channels[c])[i];
    const sf_count_t written = sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames));
    return sf_close(file) == 0 && written == static_cast<sf_count_t>(frames);
}

double rms(const std::vector<float>& x, std::size_t from, std::size_t count)
{
    double sum = 0.0;
    for (std::size_t i = from; i < from + count && i < x.size(); ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// The strongest period between 2 and 20 ms, in samples (normalised
// autocorrelation over one stretch).
double dominantPeriod(const std::vector<float>& x, std::size_t from, std::size_t count)
{
    const int minLag = static_cast<int>(0.002 * kRate), maxLag = static_cast<int>(0.020 * kRate);
    double best = -1.0;
    int bestLag = 0;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (std::size_t i = from; i < from + count; ++i) {
            xy += static_cast<double>(x[i]) * x[i + lag];
            xx += static_cast<double>(x[i]) * x[i];
            yy += static_cast<double>(x[i + lag]) * x[i + lag];
        }
        const double r = xy / std::sqrt(xx * yy + 1e-30);
        if (r > best) {
            best = r;
            bestLag = lag;
        }
    }
    return bestLag;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= n;
    mb /= n;
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb + 1e-30);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string outDir = argc > 1 ? argv[1] : "demo-out";
    std::filesystem::create_directories(outDir);

    if (!Init_GP()) {
        std::fprintf(stderr, "the foundation library did not start\n");
        return 1;
    }

    int failures = 0;
    auto check = [&](bool ok, const std::string& what) {
        std::printf("  [%s] %s\n", ok ? " ok " : "FAIL", what.c_str());
        if (!ok)
            ++failures;
    };

    const double seconds = kSyllables * (kSyllableOn + kSyllableOff) + 0.5;
    const std::size_t frames = static_cast<std::size_t>(seconds * kRate) / kBlock * kBlock;
    const std::vector<float> carrier = makeCarrier(frames);
    const std::vector<float> modulator = makeModulator(frames);

    // The engine as the plug-in container sets it up, with the vocoder core
    // in mode 1: A's spectrum (the carrier) shaped by B's group levels.
    OfflineHost host(kRate, 120.0);
    auto engine = std::make_unique<KolmAppImpl>(&host);
    host.setEngine(engine.get());
    engine->setSampleRate(static_cast<float>(kRate));
    engine->setBlockSize(kBlock);
    engine->selectFftChoice(1, false);
    auto vocoder = std::make_unique<LumivantVocoder>(engine.get(), nullptr, engine->getFftSize(),
                                                     engine->getOverlap(), kRate, 2);
    vocoder->setMode(1);
    vocoder->setGroupVocoding(true);
    vocoder->setBandCount(32);
    engine->core = vocoder.get();
    vocoder->setFftSize(engine->getFftSize());

    const int latency = engine->getLatency();
    std::printf("Ostrune demo render: %.1f s at %.0f Hz, FFT %d, overlap %d, %d band groups, latency %d samples\n",
                frames / kRate, kRate, engine->getFftSize(), engine->getOverlap(), vocoder->getBandCount(), latency);

    std::vector<float> a = carrier, b = modulator;
    std::vector<float> left(frames, 0.0f), right(frames, 0.0f);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < frames; at += kBlock) {
        float* in[2] = {a.data() + at, b.data() + at};
        float* out[2] = {left.data() + at, right.data() + at};
        engine->process(in, out, kBlock);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("  rendered in %.3f s: %.1f x real time\n", elapsed, (frames / kRate) / elapsed);

    // The files are read as fixed point as often as not: a sample past full
    // scale would clip there.
    const struct
    {
        const char* name;
        const std::vector<float>* signal;
    } written[] = {{"carrier", &carrier}, {"modulator", &modulator}, {"vocoded left", &left}, {"vocoded right", &right}};
    for (const auto& [name, signal] : written) {
        const float peak = std::transform_reduce(signal->begin(), signal->end(), 0.0f,
                                                 [](float x, float y) { return std::max(x, y); },
                                                 [](float x) { return std::fabs(x); });
        char what[120];
        std::snprintf(what, sizeof what, "the %s signal stays within -1..1 (peak %.3f)", name, peak);
        check(peak <= 1.0f, what);
    }

    const std::string carrierPath = outDir + "/carrier.wav";
    const std::string modulatorPath = outDir + "/modulator.wav";
    const std::string vocodedPath = outDir + "/vocoded.wav";
    check(writeWav(carrierPath, {&carrier}) && writeWav(modulatorPath, {&modulator}) &&
              writeWav(vocodedPath, {&left, &right}),
          "wrote " + carrierPath + ", " + modulatorPath + " and " + vocodedPath);

    // The vocoded channel, aligned with the inputs.
    std::vector<float> voc(frames, 0.0f);
    for (std::size_t i = 0; i + latency < frames; ++i)
        voc[i] = left[i + latency];

    // Envelope: 10 ms RMS of the output against that of the modulator.
    const std::size_t win = static_cast<std::size_t>(0.010 * kRate);
    std::vector<double> envOut, envMod;
    for (std::size_t at = 0; at + win < frames - latency; at += win) {
        envOut.push_back(rms(voc, at, win));
        envMod.push_back(rms(modulator, at, win));
    }
    const double r = correlation(envOut, envMod);
    char line[160];
    std::snprintf(line, sizeof line, "the output follows the modulator's envelope (correlation %.2f)", r);
    check(r > 0.75, line);

    // Silence: the middle of each gap against the middle of each syllable.
    double loud = 0.0, quiet = 0.0;
    const double period = kSyllableOn + kSyllableOff;
    for (int n = 0; n < kSyllables - 1; ++n) {
        const std::size_t on = static_cast<std::size_t>((n * period + kSyllableOn / 2 - 0.025) * kRate);
        const std::size_t off = static_cast<std::size_t>((n * period + kSyllableOn + kSyllableOff / 2 - 0.025) * kRate);
        loud += rms(voc, on, static_cast<std::size_t>(0.05 * kRate));
        quiet += rms(voc, off, static_cast<std::size_t>(0.05 * kRate));
    }
    std::snprintf(line, sizeof line, "silent where the modulator is (gaps %.1f dB below the syllables)",
                  20.0 * std::log10(quiet / loud + 1e-12));
    check(loud > 0.0 && quiet < 0.03 * loud, line);

    // Pitch: the output's period is the carrier's.
    const std::size_t mid = static_cast<std::size_t>((period + kSyllableOn / 2 - 0.05) * kRate);
    const double lag = dominantPeriod(voc, mid, static_cast<std::size_t>(0.1 * kRate));
    const double pitch = lag > 0 ? kRate / lag : 0.0;
    std::snprintf(line, sizeof line, "the output has the carrier's pitch (%.1f Hz, carrier %.1f Hz)", pitch,
                  kCarrierHz);
    check(std::fabs(pitch - kCarrierHz) < 0.02 * kCarrierHz, line);

    engine->core = nullptr;
    vocoder.reset();
    engine.reset();
    Exit_GP();

    std::printf("%s\n", failures ? "demo render FAILED" : "demo render passed");
    return failures ? 1 : 0;
}
