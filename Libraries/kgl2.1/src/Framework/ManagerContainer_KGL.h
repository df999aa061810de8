#pragma once

class EventTarget_UIA;
class FormManager_KGL;
class ResourceManager_KGL;
class WindowBase_UIA;

// The link through which a form manager reaches its window and its forms
// reach the resource set. The window view that shows a manager (the dialog
// view, the editor's view) is one.
class ManagerContainer_KGL
{
public:
    // Without a manager a new one is made, owned and linked to this. With a
    // parent the parent's resources are taken over.
    ManagerContainer_KGL(ManagerContainer_KGL* parent, FormManager_KGL* manager, bool owned);
    // Deletes the manager when it owns it.
    virtual ~ManagerContainer_KGL();
    ManagerContainer_KGL(const ManagerContainer_KGL&) = delete;
    ManagerContainer_KGL& operator=(const ManagerContainer_KGL&) = delete;

    // The window the manager shows its content in; a window object without
    // a system window counts as no window.
    virtual WindowBase_UIA* getWindow() = 0;
    // The same window as an event target.
    virtual EventTarget_UIA* getEventTarget() = 0;
    // Deletes an owned previous manager.
    virtual void setFormManager(FormManager_KGL* newManager, bool owned);
    virtual void setResources(ResourceManager_KGL* set);

    ManagerContainer_KGL* getParent() const { return parent; }
    FormManager_KGL* getFormManager() const { return manager; }
    ResourceManager_KGL* getResources() const { return resources; }
    bool ownsFormManager() const { return ownsManager; }

private:
    ManagerContainer_KGL* parent;
    FormManager_KGL* manager = nullptr;
    ResourceManager_KGL* resources = nullptr;
    bool ownsManager = false;
};
