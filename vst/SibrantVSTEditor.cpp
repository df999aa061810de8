#include "vst/SibrantVSTEditor.h"

#include <new>

#include "Lumivant APP/SibrantApp.h"
#include "forms/Sibrant/SibrantEditor.h"
#include "vst/SibrantVSTPlug.h"

SibrantVSTEditor* SibrantVSTEditor::create(SibrantVSTPlug* plugIn, ResourceManager_KGL* resources)
{
    try {
        std::unique_ptr<SibrantEditor> editorObject(new SibrantEditor());
        return new SibrantVSTEditor(plugIn, resources, std::move(editorObject));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

SibrantVSTEditor::SibrantVSTEditor(SibrantVSTPlug* plugIn, ResourceManager_KGL* resources,
                                   std::unique_ptr<SibrantEditor> object)
    : Editor_VST(plugIn, resources), app(plugIn ? plugIn->getApp() : nullptr), editorObject(std::move(object))
{
    // Made while processing is suspended: the units take the editor pointer
    // before any block reads it.
    if (app)
        app->setEditor(editorObject.get());
    editorObject->setModel(app);
    editorObject->open();
}

SibrantVSTEditor::~SibrantVSTEditor()
{
    if (app) {
        app->editorOpen.store(false);
        app->dialogParent = nullptr;
        if (app->editor == editorObject.get())
            app->setEditor(nullptr);
    }
}

bool SibrantVSTEditor::open(void* hostWindow)
{
    if (!Editor_VST::open(hostWindow))
        return false;
    if (app)
        app->editorOpen.store(true);
    return true;
}

void SibrantVSTEditor::close()
{
    if (app)
        app->editorOpen.store(false);
    Editor_VST::close();
}

void SibrantVSTEditor::layoutForms()
{
    editorObject->applyViews();
}

void SibrantVSTEditor::getContentSize(std::int32_t* width, std::int32_t* height)
{
    int w = 0;
    int h = 0;
    editorObject->getContentSize(&w, &h);
    *width = w;
    *height = h;
}
