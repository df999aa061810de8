#pragma once

#include <array>
#include <cstdint>

#include "forms/Sibrant/SibrantForm.h"

class FileName_GP;
class LabelControl_KGL;
class QDSwitch;
class QDWave;
class SibrantTape;

// The file player panel: load, play, pause, loop and MIDI-trigger switches,
// a button that pops up the audio files of the file player's folder, the
// waveform overview on which the loop range is dragged, the file's name,
// length and play position. It has no knobs, no MIDI learn and no
// modulation; its switches carry no automation index.
class SibrantTapeForm : public SibrantForm
{
public:
    static constexpr std::int32_t formId = 7;
    static constexpr std::uint32_t waveId = 3;
    static constexpr std::uint32_t fileListId = 8;
    static constexpr std::uint32_t lowerCapId = 9;
    static constexpr std::uint32_t lengthLabelId = 11;
    static constexpr std::uint32_t positionLabelId = 15;
    static constexpr std::uint32_t fileNameLabelId = 142;

    // The file player's parameters the panel writes (values 0..1).
    enum Local
    {
        loopStartLocal = 10,
        loopEndLocal = 11,
        loopLocal = 12,
        playLocal = 13,
        pauseLocal = 14,
        midiTriggerLocal = 16
    };

    enum SwitchSlot
    {
        loadSwitch,
        playSwitch,
        pauseSwitch,
        loopSwitch,
        midiTriggerSwitch,
        fileListButton,
        switchCount
    };
    struct Switch
    {
        std::uint32_t id;
        const char* name;
        const char* help;
    };
    // In field order (the file list button last: it is not kept).
    static constexpr Switch switches[switchCount] = {
        {25, "Load File", "import audio file"},
        {5, "Play File", "start / stop playback"},
        {2, "Pause File", "pause playback"},
        {26, "Loop File", "enable looping"},
        {27, "Midi Trigger", "select MIDI chan in options"},
        {8, "audio file popup", "select dir in options"},
    };

    SibrantTapeForm();
    ~SibrantTapeForm() override;

    // The timer tick, once the instrument is set up: play line and
    // position, then (the base) a pending refresh.
    bool handleMessage(std::uint32_t message, void* data) override;
    bool create(std::int32_t formId) override;
    void onAssignModeChanged() override;
    void refreshAll() override;
    // Any thread: whatever changed, the next tick re-reads the whole panel.
    void onParameterChanged(std::int32_t index, std::int32_t subIndex, bool flag) override;

    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override;

    void setTape(SibrantTape* unit) { tape = unit; }
    SibrantTape* getTape() const { return tape; }
    void setBottomEdgeVisible(bool visible);
    bool isRefreshPending() const { return parameterMarks.isRefreshPending(); }

    QDWave* getWave() const { return wave; }
    QDSwitch* getSwitch(int slot) const;

private:
    // The waveform's columns and loop from the file player.
    void reloadDisplay();
    // After a load: the display is reloaded, the load switch springs back,
    // the length and the name (of the file named) follow.
    void showLoadedFile(const FileName_GP& named);
    void setLabel(std::uint32_t id, const char* text);
    float local(std::int32_t index) const;
    void setSwitch(QDSwitch* control, float value);

    SibrantTape* tape = nullptr;
    QDWave* wave = nullptr;
    std::array<QDSwitch*, switchCount> switchControls{};
    LabelControl_KGL* lengthLabel = nullptr;
    LabelControl_KGL* positionLabel = nullptr;
};
