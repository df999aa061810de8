/*
 * Plays a one-shot animation: the pointer entering starts it, and each call of step shows the next
 * frame until it returns to frame 0 and rests.
 */
#include "controls/QDSpinningControl.h"

#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "controls/QDPlaceholder.h"

namespace {

// The mouse messages are 1000 to 1099.
constexpr std::uint32_t lastMouseMessage = 1099;

} // namespace

QDSpinningControl* QDSpinningControl::create(SibrantForm* form, std::uint32_t id)
{
    return QDPlaceholder::replace<QDSpinningControl, SelectorControl_KGL>(form, id, true);
}

QDSpinningControl::QDSpinningControl() = default;

QDSpinningControl::~QDSpinningControl() = default;

bool QDSpinningControl::handleMessage(std::uint32_t message, void* data)
{
    if (message < EventNumber_UIA::mouseButton || message > lastMouseMessage)
        return SelectorControl_KGL::handleMessage(message, data);
    // Entering again during a run does not restart it.
    if (message == ControlMessage_KGL::pointerEnter && !spinning) {
        spinning = true;
        frame = 0;
    }
    // Mouse messages stop here, so the selector base never drags.
    return true;
}

void QDSpinningControl::step()
{
    if (!spinning)
        return;
    ++frame;
    // After lastStep the index wraps to 0, which is still shown below as the resting picture.
    if (frame > lastStep) {
        frame = 0;
        spinning = false;
    }
    setStepIndex(frame);
}
