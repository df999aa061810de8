#pragma once

class WindowBase_UIA;

// The platform side of a window: owns the system window and carries out the
// window operations for its public object. Constructing it binds it to the
// owner; once the system window is gone it lets go of the owner.
class WindowImpl_UIA
{
public:
    explicit WindowImpl_UIA(WindowBase_UIA* owner);
    virtual ~WindowImpl_UIA();
    WindowImpl_UIA(const WindowImpl_UIA&) = delete;
    WindowImpl_UIA& operator=(const WindowImpl_UIA&) = delete;

    // Destroys the system window.
    virtual void destroy() = 0;

    WindowBase_UIA* getOwner() const { return owner; }

protected:
    // The system window is gone: the owner no longer has an implementation.
    void releaseOwner();

private:
    friend class WindowBase_UIA;
    WindowBase_UIA* owner;
};
