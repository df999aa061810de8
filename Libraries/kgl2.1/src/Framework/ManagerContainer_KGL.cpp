/*
 * Keeps a form manager and the resource set together for one window, and settles at construction
 * and at each swap who deletes the manager.
 */
#include "Framework/ManagerContainer_KGL.h"

#include "FormManager_KGL.h"

ManagerContainer_KGL::ManagerContainer_KGL(ManagerContainer_KGL* parent, FormManager_KGL* givenManager, bool owned)
    : parent(parent)
{
    if (parent)
        resources = parent->getResources();
    if (givenManager) {
        manager = givenManager;
        ownsManager = owned;
    } else {
        manager = new FormManager_KGL;
        ownsManager = true;
        // Only a manager made here is linked to this; a given one keeps the link it has.
        manager->setManagerContainer(this);
    }
}

ManagerContainer_KGL::~ManagerContainer_KGL()
{
    if (ownsManager)
        delete manager;
}

void ManagerContainer_KGL::setFormManager(FormManager_KGL* newManager, bool owned)
{
    // Setting the same manager again must not delete it; only the ownership changes then.
    if (ownsManager && manager != newManager)
        delete manager;
    manager = newManager;
    ownsManager = owned;
}

void ManagerContainer_KGL::setResources(ResourceManager_KGL* set)
{
    resources = set;
}
