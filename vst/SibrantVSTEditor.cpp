#include "vst/SibrantVSTEditor.h"

#include <memory>
#include <new>

#include "Lumivant APP/SibrantApp.h"
#include "churns/LumivantVocoder.h"
#include "forms/Sibrant/SibrantEditor.h"
#include "vst/SibrantVSTPlug.h"

SibrantVSTEditor* SibrantVSTEditor::create(SibrantVSTPlug* plugIn, ResourceManager_KGL* resources)
{
    try {
        auto editorObject = std::make_unique<SibrantEditor>();
        // From here on the glue owns the editor object, also when its own
        // construction fails part way.
        return new SibrantVSTEditor(plugIn, resources, editorObject.release());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

SibrantVSTEditor::SibrantVSTEditor(SibrantVSTPlug* plugIn, ResourceManager_KGL* resources,
                                   SibrantEditor* editorObject)
    : Editor_VST(plugIn, resources, editorObject), app(plugIn ? plugIn->getApp() : nullptr)
{
    // Made while processing is suspended: the units take the editor pointer
    // before any block reads it.
    if (app)
        app->setEditor(editorObject);
    try {
        editorObject->setModel(app);
        editorObject->open();
    } catch (...) {
        // The holder part deletes the editor object on the way out: the root
        // must not keep it.
        if (app)
            app->setEditor(nullptr);
        throw;
    }
    if (app)
        app->dialogParent = static_cast<VSTWindow_UIA*>(this);
    // No window yet: the core need not take its display snapshots.
    showSpectrumDisplays(false);
}

SibrantVSTEditor::~SibrantVSTEditor()
{
    if (app) {
        app->editorOpen.store(false);
        app->dialogParent = nullptr;
        if (app->editor == getEditorObject())
            app->setEditor(nullptr);
    }
}

void SibrantVSTEditor::showSpectrumDisplays(bool shown)
{
    if (app && app->vocoder)
        app->vocoder->setDisplaysShown(shown);
}

SibrantEditor* SibrantVSTEditor::getEditorObject() const
{
    // The manager the glue was made with.
    return static_cast<SibrantEditor*>(getFormManager());
}

bool SibrantVSTEditor::getRect(ERect** rect)
{
    getEditorObject()->runPendingWork();
    return Editor_VST::getRect(rect);
}

bool SibrantVSTEditor::open(void* hostWindow)
{
    getEditorObject()->runPendingWork();
    // A window already open is closed first, also when no new one comes.
    const bool opened = Editor_VST::open(hostWindow);
    if (app)
        app->editorOpen.store(opened);
    showSpectrumDisplays(opened);
    return opened;
}

void SibrantVSTEditor::close()
{
    if (app)
        app->editorOpen.store(false);
    showSpectrumDisplays(false);
    Editor_VST::close();
}

void SibrantVSTEditor::layoutForms()
{
    getEditorObject()->applyViews();
}
