/*
 * Makes an instrument on top of an opened artwork set and gives access to its editor. editor()
 * dereferences without a check, so ok() must hold first.
 */
#include "EditorInstance.h"

#include "Lumivant APP/SibrantApp.h"
#include "forms/Sibrant/SibrantEditor.h"

namespace testsupport {

namespace {

TestInstance::Host hostWith(ResourceManager_KGL& resources)
{
    TestInstance::Host host;
    host.resources = &resources;
    host.product = "Logic";
    return host;
}

} // namespace

EditorInstance::Artwork::Artwork()
{
    opened = set.open(1, 1);
}

EditorInstance::Artwork::~Artwork()
{
    set.close();
}

// Members are built in declaration order: forms, artwork, instance. The artwork is therefore
// opened before the instrument and closed after it.
EditorInstance::EditorInstance() : instance(hostWith(artwork.set)) {}

EditorInstance::~EditorInstance() = default;

bool EditorInstance::ok() const
{
    return artwork.opened && instance.ok() && instance.app().editor && instance.app().editor->isOpen();
}

SibrantEditor& EditorInstance::editor()
{
    return *instance.app().editor;
}

} // namespace testsupport
