/*
 * Carries two paths that the panels share. Engine-side changes are only marked in
 * onParameterChanged, and the next timer message turns the marks into calls of refreshAll and
 * refreshParameter, which a panel overrides. A menu is refilled each time it opens, menuControl
 * remembers the control it was opened for, and the choice comes back through onControlEvent, which
 * calls the panel's hooks with that control's local index. build has to run first: until it has
 * made the menus, a request to open one does nothing.
 */
#include "forms/Sibrant/SibrantForm.h"

#include "Control Rate Modules/ControlRateModule.h"
#include "Events/Events_UIA.h"
#include "Menus/PopupMenu_KGL.h"
#include "Lumivant APP/SibrantApp.h"
#include "controls/QDSibrantControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Item indices of the full menu; separators count as items.
enum ContextItem
{
    // These numbers must match the order in which openContextMenu adds its items: 0 and 1 are the
    // MIDI lines, 2, 4 and 15 the separators, and the ten sources fill 5 to 14. The MIDI-only menu
    // shares just 0 and 1.
    learnItem = 0,
    clearMidiItem = 1,
    exitAssignItem = 3,
    firstSourceItem = 5,
    lastSourceItem = 14,
    clearAllItem = 16
};

QDSibrantControl* boundPart(Control_KGL* control)
{
    // Null for a null pointer as well as for a control of another class, so callers test only the
    // result.
    return dynamic_cast<QDSibrantControl*>(control);
}

// An amount in percent, truncated toward zero; a damaged amount (NaN or far
// out of range) cannot overflow the conversion.
int percentOf(float amount)
{
    // Clamping would let NaN through, so it is sorted out first. The clamp bounds the product to
    // 10000 either way; 0.256 gives 25 and -0.256 gives -25.
    if (std::isnan(amount))
        return 0;
    return static_cast<int>(std::clamp(amount, -100.0f, 100.0f) * 100.0f);
}

} // namespace

SibrantForm::SibrantForm() = default;

SibrantForm::~SibrantForm()
{
    // Named with its class because a destructor no longer reaches a derived panel's override; a
    // panel's own clean-up has to happen in its own destructor.
    SibrantForm::detachResources();
}

bool SibrantForm::create(std::int32_t formId)
{
    return build(formId);
}

bool SibrantForm::build(std::int32_t formId)
{
    if (!Form_KGL::create(formId))
        return false;
    // Building again replaces the menus; on the first call both pointers are null and the deletes
    // do nothing. A form that fails to load leaves earlier menus in place.
    delete contextMenu;
    delete midiMenu;
    contextMenu = new PopupMenu_KGL();
    contextMenu->setId(contextMenuId);
    contextMenu->addListener(this);
    midiMenu = new PopupMenu_KGL();
    midiMenu->setId(midiMenuId);
    midiMenu->addListener(this);
    return true;
}

void SibrantForm::detachResources()
{
    delete contextMenu;
    // Cleared so that the destructor's later call does not delete the menu twice and
    // openContextMenu sees that there is none.
    contextMenu = nullptr;
    delete midiMenu;
    midiMenu = nullptr;
    menuControl = nullptr;
    Form_KGL::detachResources();
}

void SibrantForm::setSampleRate(float) {}
void SibrantForm::setFftSize(std::int32_t) {}
void SibrantForm::onAssignModeChanged() {}
void SibrantForm::refreshAll() {}
void SibrantForm::getModulationAmounts(std::int32_t, float*) {}
void SibrantForm::clearModulation(std::int32_t) {}
void SibrantForm::startMidiLearn(std::int32_t, Control_KGL*) {}
void SibrantForm::clearMidiAssignment(std::int32_t, Control_KGL*) {}
// -1 stands for no learnt controller here and for no receiver below, which is what a panel without
// MIDI support reports.
std::int32_t SibrantForm::findMidiAssignment(std::int32_t, Control_KGL*) { return -1; }
std::int32_t SibrantForm::getMidiReceiverState() { return -1; }
void SibrantForm::refreshParameter(std::int32_t, std::int32_t, QDSibrantControl*) {}

void SibrantForm::onParameterChanged(std::int32_t index, std::int32_t subIndex, bool flag)
{
    parameterMarks.mark(index, subIndex, flag);
}

bool SibrantForm::handleMessage(std::uint32_t message, void* data)
{
    if (message == EventNumber_UIA::timer) {
        if (parameterMarks.takeRefresh())
            refreshAll();
        if (parameterMarks.takePanelDirty())
            rereadMarkedControls();
    }
    return Form_KGL::handleMessage(message, data);
}

void SibrantForm::rereadMarkedControls()
{
    // Learning ends before the re-read, so refreshParameter already sees the control's new learn
    // state. It is also called when no control is bound to the cell, so overrides must accept
    // null.
    parameterMarks.takeMarks([this](int index, int subIndex, QDSibrantControl* control, bool learnEnded) {
        if (control && learnEnded)
            control->setLearning(false);
        refreshParameter(index, subIndex, control);
    });
}

bool SibrantForm::isAssignMode() const
{
    return model && model->assignMode;
}

bool SibrantForm::isStartedUp() const
{
    return model && model->setUpFinished.load(std::memory_order_relaxed);
}

Point SibrantForm::screenCornerOf(std::uint32_t controlId)
{
    Point corner{0, 0};
    if (const Control_KGL* control = getControl(controlId))
        corner = Point{control->getRect().right, control->getRect().bottom};
    pointToScreen(corner);
    return corner;
}

KolmApp* SibrantForm::getEngine() const
{
    return model ? model->getEngine() : nullptr;
}

void SibrantForm::setHelpLine(LabelControl_KGL* name, LabelControl_KGL* value, LabelControl_KGL* help,
                              LabelControl_KGL* midi)
{
    // The labels are only borrowed: detachResources leaves them alone.
    nameLabel = name;
    valueLabel = value;
    helpLabel = help;
    midiLabel = midi;
}

void SibrantForm::addMidiLines(PopupMenu_KGL& menu, Control_KGL* control)
{
    const QDSibrantControl* bound = boundPart(control);
    menu.addItem(bound && bound->isLearning() ? "Exit MIDI Learn" : "MIDI Learn", nullptr, learnItem);
    menu.addItem("Clear MIDI Assignment", nullptr, clearMidiItem);
}

void SibrantForm::openMenu(PopupMenu_KGL* menu, std::int32_t x, std::int32_t y, Control_KGL* control)
{
    // Stored before the menu opens, because the notification of a choice carries only the item
    // index, not the control.
    menuControl = control;
    menu->open(x, y, this, true, true);
}

void SibrantForm::openContextMenu(std::int32_t x, std::int32_t y, Control_KGL* control)
{
    if (!contextMenu)
        return;
    // Zeroed because the base getModulationAmounts writes nothing; a panel that does not override
    // it shows 0% in every row.
    float amounts[modulationSourceCount] = {};
    if (const QDSibrantControl* bound = boundPart(control))
        getModulationAmounts(bound->getLocalIndex(), amounts);

    PopupMenu_KGL& menu = *contextMenu;
    menu.removeAllItems();
    addMidiLines(menu, control);
    menu.addSeparator();
    menu.addItem("Exit Assignment Mode", nullptr, exitAssignItem);
    menu.addSeparator();
    for (int k = 0; k < modulationSourceCount; ++k) {
        const ControlRateModule* source = model ? model->sources[k] : nullptr;
        const char* sourceName = source ? source->getName() : "";
        // Truncated toward zero; the plus sign follows the amount itself.
        const int percent = percentOf(amounts[k]);
        char line[96];
        // An amount of 0.256 reads "+25%" and -0.256 reads "-25%", the minus coming from the
        // number itself. A tiny positive amount such as 0.004 reads "+0%". Names too long for the
        // buffer are cut off.
        if (amounts[k] > 0.0f)
            std::snprintf(line, sizeof line, "%s =  %s%d%%", sourceName, "+", percent);
        else
            std::snprintf(line, sizeof line, "%s =  %d%%", sourceName, percent);
        // A row is added even for a missing source, with an empty name, so that row 5 + k always
        // belongs to source k.
        menu.addItem(line, nullptr, firstSourceItem + k);
    }
    menu.addSeparator();
    menu.addItem("Clear All", nullptr, clearAllItem);
    openMenu(contextMenu, x, y, control);
}

void SibrantForm::openMidiMenu(std::int32_t x, std::int32_t y, Control_KGL* control)
{
    if (!midiMenu)
        return;
    midiMenu->removeAllItems();
    addMidiLines(*midiMenu, control);
    openMenu(midiMenu, x, y, control);
}

void SibrantForm::toggleLearning()
{
    QDSibrantControl* bound = boundPart(menuControl);
    if (!bound)
        return;
    bound->setLearning(!bound->isLearning());
    // The flag has just been flipped: a control that now learns passes its local index, one that
    // stopped passes -1 to end learning.
    startMidiLearn(bound->isLearning() ? bound->getLocalIndex() : -1, menuControl);
}

bool SibrantForm::onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data)
{
    if (message != PopupMenu_KGL::chosen || !data)
        return false;
    if (controlId != contextMenuId && controlId != midiMenuId)
        return false;
    const int item = static_cast<const PopupMenuNotification*>(data)->itemIndex;
    // Null when the menu was opened for a control that is not bound; the MIDI and clearing choices
    // then do nothing, while the assignment mode can still be changed.
    QDSibrantControl* bound = boundPart(menuControl);

    if (controlId == midiMenuId) {
        if (item == learnItem)
            toggleLearning();
        else if (item == clearMidiItem && bound)
            clearMidiAssignment(bound->getLocalIndex(), menuControl);
        return false;
    }

    switch (item) {
    case learnItem:
        toggleLearning();
        break;
    case clearMidiItem:
        if (bound)
            clearMidiAssignment(bound->getLocalIndex(), menuControl);
        break;
    case exitAssignItem:
        if (model)
            model->setAssignMode(false, nullptr);
        break;
    case clearAllItem:
        if (bound) {
            clearModulation(bound->getLocalIndex());
            if (model)
                model->setAssignMode(false, nullptr);
        }
        break;
    default:
        // The separators do nothing; a row the menu does not have is not
        // this menu's.
        if (item < learnItem || item > clearAllItem)
            return false;
        // Item 7, for example, selects source 2. The mode is ended before it starts again with the
        // chosen source, also when another source was being assigned.
        if (item >= firstSourceItem && item <= lastSourceItem && model) {
            model->setAssignMode(false, nullptr);
            model->setAssignMode(true, model->sources[item - firstSourceItem]);
        }
        break;
    }
    return true;
}
