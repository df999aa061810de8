#pragma once

#include "Files/FileName_GP.h"
#include "Form_KGL.h"
#include "Framework/ControlListener.h"
#include "Framework/Dialog_KGL.h"

#include <array>
#include <cstdint>

class ButtonMenu_KGL;
class LabelControl_KGL;
class ResourceManager_KGL;
class SwitchControl_KGL;
class ValueEditControl_KGL;
class WindowBase_UIA;

// The modal dialog "Ostrune Options": the five content folders (presets,
// morphs, snapshots, samples, tape-deck files), the MIDI channels of the
// vocoder, the tape deck, the synth and the control modules, the pitch-bend
// range and the three switches that keep settings when a preset file is
// loaded. The dialog edits only its own copies: the caller fills the fields,
// runs it and, when the result is 1 (OK), takes the fields back.
//
// The result stays -1 when the dialog ends otherwise (the close box,
// Escape); Cancel makes it 0, OK 1.
class OptionsDialog : public Dialog_KGL, public ControlListener
{
public:
    static constexpr std::int32_t formId = 8;
    static constexpr int folderCount = 5;
    static constexpr int channelCount = 4;
    static constexpr std::int32_t omniChannel = 16;
    static constexpr const char* emptyFolderText = "<--- click to to select a path";

    // The folder rows, the channel menus and the switches in their order.
    enum Folder { presetFolder, morphFolder, snapshotFolder, sampleFolder, tapedeckFolder };
    enum Channel { vocoderChannel, tapedeckChannel, synthChannel, controlChannel };
    enum ControlId : std::uint32_t { okId = 30, cancelId = 31, pitchbendId = 16 };

    // Folder button, path label, channel menu and isolate switch ids, in the
    // order of the rows above.
    static constexpr std::array<std::uint32_t, folderCount> folderButtonIds = {6, 7, 8, 9, 10};
    static constexpr std::array<std::uint32_t, folderCount> folderLabelIds = {1, 3, 2, 4, 5};
    static constexpr std::array<std::uint32_t, channelCount> channelMenuIds = {21, 23, 25, 18};
    static constexpr std::array<std::uint32_t, 3> isolateSwitchIds = {44, 48, 49};

    // parent owns the dialog window and the folder dialogs (may be null).
    OptionsDialog(WindowBase_UIA* parent, ResourceManager_KGL* resources);
    ~OptionsDialog() override;

    void setPresetFolder(const FileName_GP& folder) { folders[presetFolder] = folder; }
    void setMorphFolder(const FileName_GP& folder) { folders[morphFolder] = folder; }
    void setSnapshotFolder(const FileName_GP& folder) { folders[snapshotFolder] = folder; }
    void setSampleFolder(const FileName_GP& folder) { folders[sampleFolder] = folder; }
    void setTapedeckFolder(const FileName_GP& folder) { folders[tapedeckFolder] = folder; }
    const FileName_GP& getFolder(int row) const { return folders[static_cast<std::size_t>(row)]; }

    // Fills the form from the fields and runs the dialog modally.
    void run();

    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override;

    Form_KGL& getForm() { return form; }

    // ---- the values, read and written by the caller ----
    bool isolateMasterVolume = false;
    bool isolateAnalysisBands = false;
    bool isolateSamplingRate = false;
    // 0..15 for channel 1..16, 16 for all channels ("OMNI").
    std::array<std::int32_t, channelCount> midiChannels = {omniChannel, omniChannel, omniChannel, omniChannel};
    float pitchbendRange = 3.0f;

private:
    bool* isolateFlag(int index);
    // The row's label shows its folder's path, or text when it has none.
    void showFolder(int row, const char* whenEmpty);
    void chooseFolder(int row);

    WindowBase_UIA* owner = nullptr;
    Form_KGL form;
    std::array<SwitchControl_KGL*, folderCount> pathButtons = {};
    std::array<LabelControl_KGL*, folderCount> pathLabels = {};
    ValueEditControl_KGL* pitchbendEdit = nullptr;
    std::array<FileName_GP, folderCount> folders;
    std::array<SwitchControl_KGL*, 3> isolateSwitches = {};
    std::array<ButtonMenu_KGL*, channelCount> channelMenus = {};
};
