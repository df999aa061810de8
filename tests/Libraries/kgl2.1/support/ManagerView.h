#pragma once

// The window that shows a form manager, as the toolkit's views do: a full
// redraw when it is created, ticks and every other event to the manager,
// and the off-screen picture copied on paint while the manager is busy. It
// writes down the rectangles it was asked to paint.

#include "Events/Events_UIA.h"
#include "FormManager_KGL.h"
#include "Framework/ManagerContainer_KGL.h"
#include "GDI/DeviceContext_UIA.h"
#include "Windows/ChildWindow_UIA.h"

#include <cstdint>
#include <vector>

namespace kgltest {

class ManagerView : public ChildWindow_UIA, public ManagerContainer_KGL
{
public:
    ManagerView() : ManagerContainer_KGL(nullptr, nullptr, true) {}
    ~ManagerView() override { destroy(); }

    WindowBase_UIA* getWindow() override { return this; }
    EventTarget_UIA* getEventTarget() override { return this; }

    bool handleMessage(std::uint32_t message, void* data) override
    {
        FormManager_KGL* m = getFormManager();
        switch (message) {
        case EventNumber_UIA::windowCreated:
            m->redraw(m->getOffscreen(), false);
            return true;
        case EventNumber_UIA::paint: {
            auto* paint = static_cast<PaintEvent*>(data);
            paints.push_back(paint->dc->getPaint()->rcPaint);
            m->enterBusy();
            paint->dc->drawPicture(*m->getOffscreen());
            m->afterPaint(paint->dc);
            m->leaveBusy();
            return true;
        }
        default:
            return m->handleEvent(message, data);
        }
    }

    std::vector<Rect> paints;
};

} // namespace kgltest
