#pragma once

#include <atomic>
#include <cstdint>

#include "Form_KGL.h"
#include "Framework/ControlListener.h"
#include "forms/Sibrant/ParameterDirtyTable.h"

class Control_KGL;
class ControlRateModule;
class KolmApp;
class LabelControl_KGL;
class PopupMenu_KGL;
class QDSibrantControl;
class SibrantApp;

// The base of every editor panel but the info panel: a form with the link to
// the instrument, the header's four help-line labels that the panel's bound
// controls write into, the two context menus of the bound controls (MIDI
// learn only, and MIDI learn with modulation assignment), and the operations
// through which the editor and the bound controls reach a panel without
// knowing its class.
//
// A bound control is named in these operations by its local index: the
// parameter's index within the unit, module or effect the panel edits.
class SibrantForm : public Form_KGL, public ControlListener
{
public:
    static constexpr std::uint32_t contextMenuId = 59950;
    static constexpr std::uint32_t midiMenuId = 59951;
    static constexpr int modulationSourceCount = 10;

    SibrantForm();
    ~SibrantForm() override;

    // Every panel loads its own form here (through build) and then replaces
    // its placeholders by bound controls.
    bool create(std::int32_t formId) override;
    // Deletes both menus, then hands back the form's resources.
    void detachResources() override;

    // ---- what the editor and the bound controls call ----
    virtual void setSampleRate(float rate);
    virtual void setFftSize(std::int32_t size);
    virtual void onAssignModeChanged();
    // Re-reads every control from the engine.
    virtual void refreshAll();
    // The full menu (depth knobs) and the MIDI-only menu (other knobs), at
    // (x, y) in this form.
    virtual void openContextMenu(std::int32_t x, std::int32_t y, Control_KGL* control);
    virtual void openMidiMenu(std::int32_t x, std::int32_t y, Control_KGL* control);
    // Ten amounts (-1..+1), one per modulation source.
    virtual void getModulationAmounts(std::int32_t localIndex, float* amounts);
    virtual void clearModulation(std::int32_t localIndex);
    virtual void startMidiLearn(std::int32_t localIndex, Control_KGL* control);
    virtual void clearMidiAssignment(std::int32_t localIndex, Control_KGL* control);
    // The learnt controller of the parameter, -1 for none.
    virtual std::int32_t findMidiAssignment(std::int32_t localIndex, Control_KGL* control);
    // The panel's MIDI receiver channel: 0..15, 16 omni, -1 without receiver.
    virtual std::int32_t getMidiReceiverState();
    // An engine-side change of (index, instance); may come from the audio
    // thread, so a panel only marks here and re-reads on its timer tick. The
    // base marks the cell in the panel's table (a panel that overrides it
    // calls it too); flag (a learnt controller made the change) also ends
    // the control's MIDI learn on that tick.
    virtual void onParameterChanged(std::int32_t index, std::int32_t subIndex, bool flag);
    // The timer tick: a whole re-read when one was asked for, then each
    // marked control of the table; every message then goes to the form.
    bool handleMessage(std::uint32_t message, void* data) override;
    // Re-reads one marked control from the engine; the base has nothing to
    // read. control is the one bound to (index, subIndex), null for none.
    virtual void refreshParameter(std::int32_t index, std::int32_t subIndex, QDSibrantControl* control);

    // ControlListener: the choices of the two context menus.
    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override;

    // Loads the form formId and makes the two menus. False when the form
    // cannot be made.
    bool build(std::int32_t formId);

    void setModel(SibrantApp* app) { model = app; }
    SibrantApp* getModel() const { return model; }
    void setAssignSource(ControlRateModule* source) { assignSource.store(source, std::memory_order_relaxed); }
    ControlRateModule* getAssignSource() const { return assignSource.load(std::memory_order_relaxed); }
    // The instrument's modulation-assignment mode.
    bool isAssignMode() const;
    // The instrument has finished its set-up: until then the panels' ticks
    // read nothing from it.
    bool isStartedUp() const;
    KolmApp* getEngine() const;

    // The panel's bound controls by parameter and the marks left by the
    // notifications (getParameterMarks().bind while the panel is built).
    ParameterDirtyTable& getParameterMarks() { return parameterMarks; }
    const ParameterDirtyTable& getParameterMarks() const { return parameterMarks; }
    // Any thread: the panel re-reads all its controls on its next tick.
    void requestRefresh() { parameterMarks.requestRefresh(); }

    void markDirty() { dirty.store(true, std::memory_order_relaxed); }
    bool takeDirty() { return dirty.exchange(false, std::memory_order_relaxed); }
    bool isDirty() const { return dirty.load(std::memory_order_relaxed); }

    // The header's help line, handed to every panel by the editor.
    void setHelpLine(LabelControl_KGL* name, LabelControl_KGL* value, LabelControl_KGL* help,
                     LabelControl_KGL* midi);
    LabelControl_KGL* getNameLabel() const { return nameLabel; }
    LabelControl_KGL* getValueLabel() const { return valueLabel; }
    LabelControl_KGL* getHelpLabel() const { return helpLabel; }
    LabelControl_KGL* getMidiLabel() const { return midiLabel; }

    PopupMenu_KGL* getContextMenu() const { return contextMenu; }
    PopupMenu_KGL* getMidiMenu() const { return midiMenu; }
    Control_KGL* getMenuControl() const { return menuControl; }

protected:
    // A control's bottom-right corner on the screen, where its list pops up
    // (the form's origin when the form has no such control).
    Point screenCornerOf(std::uint32_t controlId);
    // The tick's re-read of the marked controls: every mark is taken, a
    // control whose MIDI learn a controller ended stops learning, and
    // refreshParameter re-reads it.
    void rereadMarkedControls();

    SibrantApp* model = nullptr;
    std::atomic<ControlRateModule*> assignSource{nullptr};
    std::atomic<bool> dirty{false};
    PopupMenu_KGL* contextMenu = nullptr;
    PopupMenu_KGL* midiMenu = nullptr;
    Control_KGL* menuControl = nullptr;
    LabelControl_KGL* nameLabel = nullptr;
    LabelControl_KGL* valueLabel = nullptr;
    LabelControl_KGL* helpLabel = nullptr;
    LabelControl_KGL* midiLabel = nullptr;
    ParameterDirtyTable parameterMarks;

private:
    // Fills a menu's learn line and "Clear MIDI Assignment".
    void addMidiLines(PopupMenu_KGL& menu, Control_KGL* control);
    // Toggles the learn flag of the menu's control and arms or ends learning.
    void toggleLearning();
    void openMenu(PopupMenu_KGL* menu, std::int32_t x, std::int32_t y, Control_KGL* control);
};
