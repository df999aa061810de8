/*
 * Shows a set of option values in a modal form and writes each change straight back to the
 * dialog's own fields. run looks the controls up by id, fills them, registers this object as their
 * listener and then enters the base's modal run. From there onControlEvent sorts changes by
 * control id: folder buttons, channel menus, isolate switches, then pitch bend, OK and Cancel.
 * Cancel puts no field back, so the result alone tells the caller whether to take the values.
 */
#include "forms/Sibrant/OptionsDialog.h"

#include "Controls/ButtonMenu_KGL.h"
#include "Controls/LabelControl_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "Controls/ValueEditControl_KGL.h"
#include "Dialogs/FileDialog_UIA.h"
#include "FormManager_KGL.h"
#include "Framework/ControlMessages_KGL.h"
#include "forms/Generic/DialogWindowParams.h"
#include "forms/Generic/FittedText.h"

#include <cstdio>

namespace {

// The folder buttons act when the button is let go: the folder dialog then
// opens with no press still held.
constexpr std::uint32_t notifyOnRelease = 4;

// The channel menu's rows: "OMNI", a separator, "1" to "16".
constexpr std::int32_t firstChannelRow = 2;

// The separator occupies row 1, so channel 0, shown as "1", is row 2 and channel 15 is row 17.
std::int32_t rowOfChannel(std::int32_t channel)
{
    return channel == OptionsDialog::omniChannel ? 0 : channel + firstChannelRow;
}

// -1 for a row that is no channel.
std::int32_t channelOfRow(std::int32_t row)
{
    if (row == 0)
        return OptionsDialog::omniChannel;
    // Undoes rowOfChannel: row 5, shown as "4", gives channel 3, while the separator's row 1 gives
    // -1.
    return row >= firstChannelRow && row < firstChannelRow + 16 ? row - firstChannelRow : -1;
}

// Null when the form has no such control and also when it is of another type, so the pointer must
// be tested before use.
template <typename T>
T* controlOf(Form_KGL& form, std::uint32_t id)
{
    return dynamic_cast<T*>(form.getControl(id));
}

} // namespace

OptionsDialog::OptionsDialog(WindowBase_UIA* parent, ResourceManager_KGL* resources)
    : Dialog_KGL(nullptr, nullptr, true), owner(parent)
{
    setResources(resources);
    form.setResourceManager(resources);
    // The form is created here, after its resources are set, so that run can already find its
    // controls.
    if (FormManager_KGL* m = getFormManager())
        m->createAndAppendForm(&form, formId, true);
}

OptionsDialog::~OptionsDialog()
{
    // The form is a member of this object, so the manager has to let go of it before it is
    // destroyed.
    if (FormManager_KGL* m = getFormManager())
        m->removeForm(&form);
}

bool* OptionsDialog::isolateFlag(int index)
{
    // The order must match isolateSwitchIds, as one index serves both. The index is not checked: 0
    // to 2 only.
    bool* const flags[] = {&isolateMasterVolume, &isolateAnalysisBands, &isolateSamplingRate};
    return flags[index];
}

void OptionsDialog::showFolder(int row, const char* whenEmpty)
{
    LabelControl_KGL* label = pathLabels[static_cast<std::size_t>(row)];
    if (!label)
        return;
    const std::string& path = folders[static_cast<std::size_t>(row)].getFullPath();
    showFittedText(*label, path.empty() ? std::string(whenEmpty) : path);
}

void OptionsDialog::run()
{
    for (std::uint32_t id : {static_cast<std::uint32_t>(okId), static_cast<std::uint32_t>(cancelId)})
        if (Control_KGL* button = form.getControl(id))
            button->addListener(this);

    for (std::size_t i = 0; i < isolateSwitches.size(); ++i) {
        isolateSwitches[i] = controlOf<SwitchControl_KGL>(form, isolateSwitchIds[i]);
        if (SwitchControl_KGL* s = isolateSwitches[i]) {
            // The state is set before the listener is added, so filling the switch cannot come
            // back here as a change.
            s->setState(*isolateFlag(static_cast<int>(i)) ? 1 : 0);
            s->addListener(this);
        }
    }

    for (std::size_t i = 0; i < channelMenus.size(); ++i) {
        channelMenus[i] = controlOf<ButtonMenu_KGL>(form, channelMenuIds[i]);
        ButtonMenu_KGL* menu = channelMenus[i];
        if (!menu)
            continue;
        PopupMenu_KGL& rows = menu->getMenu();
        // Emptied first, so a second run does not append the rows again and the row numbers stay
        // those rowOfChannel counts on.
        rows.removeAllItems();
        rows.addItem("OMNI", nullptr, 0);
        rows.addSeparator();
        for (int channel = 1; channel <= 16; ++channel) {
            char text[8];
            std::snprintf(text, sizeof text, "%d", channel);
            rows.addItem(text, nullptr, channel);
        }
        menu->addListener(this);
        const std::int32_t channel = midiChannels[i];
        // A channel outside 0..16 cannot be shown: it reads as all channels.
        menu->setValue(rowOfChannel(channel >= 0 && channel <= omniChannel ? channel : omniChannel));
    }

    for (int row = 0; row < folderCount; ++row) {
        const auto r = static_cast<std::size_t>(row);
        pathButtons[r] = controlOf<SwitchControl_KGL>(form, folderButtonIds[r]);
        pathLabels[r] = controlOf<LabelControl_KGL>(form, folderLabelIds[r]);
        if (SwitchControl_KGL* button = pathButtons[r]) {
            button->addListener(this);
            button->setMode(notifyOnRelease);
        }
        showFolder(row, emptyFolderText);
    }

    pitchbendEdit = controlOf<ValueEditControl_KGL>(form, pitchbendId);
    if (pitchbendEdit) {
        pitchbendEdit->setValue(pitchbendRange, false, 0, nullptr, true);
        pitchbendEdit->addListener(this);
    }

    Dialog_KGL::run(dialogWindowParams("Ostrune Options", owner), nullptr);
}

void OptionsDialog::chooseFolder(int row)
{
    const auto r = static_cast<std::size_t>(row);
    FileDialog_UIA dialog;
    dialog.setInitialPath(folders[r]);
    // A folder dialog that ends without a choice leaves the row's folder as it was.
    if (dialog.run(2, owner))
        folders[r] = dialog.getFileName();
    // Shown again either way; a row still without a folder is empty now.
    showFolder(row, "");
}

bool OptionsDialog::onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data)
{
    if (message != ControlMessage_KGL::changed)
        return false;
    for (int row = 0; row < folderCount; ++row)
        if (controlId == folderButtonIds[static_cast<std::size_t>(row)]) {
            chooseFolder(row);
            return true;
        }
    for (std::size_t i = 0; i < channelMenuIds.size(); ++i)
        if (controlId == channelMenuIds[i]) {
            const auto* choice = static_cast<const SwitchNotification*>(data);
            // Missing data or a row that is no channel gives -1, and the stored channel then
            // stays.
            const std::int32_t channel = choice ? channelOfRow(static_cast<std::int32_t>(choice->value)) : -1;
            if (channel >= 0)
                midiChannels[i] = channel;
            return true;
        }
    for (std::size_t i = 0; i < isolateSwitchIds.size(); ++i)
        if (controlId == isolateSwitchIds[i]) {
            if (isolateSwitches[i])
                *isolateFlag(static_cast<int>(i)) = isolateSwitches[i]->getValue() > 0;
            return true;
        }
    switch (controlId) {
    case pitchbendId:
        if (pitchbendEdit)
            pitchbendRange = pitchbendEdit->getValue();
        break;
    case okId:
        // The result is set before closing, since the caller judges the fields by it.
        setResult(1);
        close();
        break;
    case cancelId:
        setResult(0);
        close();
        break;
    default:
        break;
    }
    // A change from an id not listed above also counts as handled.
    return true;
}
