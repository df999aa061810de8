/*
 * Checks how a message travels from send() to the virtual handleMessage() and back as a consumed
 * or not consumed result, and how the id of a control is read from a notification. KeyCatcher
 * stores what it receives, so the tests can compare the message number and the data pointer.
 */
#include "Controls/Control_UIA.h"
#include "Events/EventTarget_UIA.h"
#include "Events/Events_UIA.h"

#include <gtest/gtest.h>

namespace {

// Consumes one message number and records what reached its handler.
class KeyCatcher : public EventTarget_UIA
{
public:
    bool handleMessage(std::uint32_t message, void* data) override
    {
        lastMessage = message;
        lastData = data;
        // Consumes key presses alone; other numbers fall through to the base class, whose answer
        // is false.
        if (message == EventNumber_UIA::keyDown)
            return true;
        return EventTarget_UIA::handleMessage(message, data);
    }
    std::uint32_t lastMessage = 0;
    void* lastData = nullptr;
};

} // namespace

TEST(EventTarget, BaseConsumesNothing)
{
    EventTarget_UIA target;
    KeyEvent key;
    EXPECT_FALSE(target.send(EventNumber_UIA::keyDown, &key));
    EXPECT_FALSE(target.send(EventNumber_UIA::timer, nullptr));
}

TEST(EventTarget, SendReachesTheDerivedHandlerWithTheSameData)
{
    KeyCatcher target;
    // Sending through a base reference shows that the call is dispatched to the derived handler.
    EventTarget_UIA& base = target;
    KeyEvent key;
    EXPECT_TRUE(base.send(EventNumber_UIA::keyDown, &key));
    EXPECT_EQ(target.lastData, &key);
    MouseEvent mouse;
    EXPECT_FALSE(base.send(EventNumber_UIA::mouseButton, &mouse));
    EXPECT_EQ(target.lastMessage, EventNumber_UIA::mouseButton);
    EXPECT_EQ(target.lastData, &mouse);
}

TEST(EventTarget, ControlIdAndWheelStep)
{
    Control_UIA control(1234);
    ControlNotification_UIA notification{&control, 5, 6};
    EXPECT_EQ(getControlId(&notification), 1234u);
    ControlNotification_UIA empty;
    // A notification without a control and a null notification both give id 0.
    EXPECT_EQ(getControlId(&empty), 0u);
    EXPECT_EQ(getControlId(nullptr), 0u);
    EXPECT_EQ(getWheelStep(), 120u);
}
