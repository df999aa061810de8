/*
 * Calls SibrantApp::registerControlTypes() unless the registry already has an entry named
 * "Switch", which stands for the whole set.
 */
#include "EditorForms.h"

#include "Framework/ControlRegistry.h"
#include "Lumivant APP/SibrantApp.h"

namespace testsupport {

void registerEditorControlTypes()
{
    for (std::size_t i = 0; i < ControlRegistry::getEntryCount(); ++i)
        if (ControlRegistry::getEntry(i)->name == "Switch")
            return;
    SibrantApp::registerControlTypes();
}

} // namespace testsupport
