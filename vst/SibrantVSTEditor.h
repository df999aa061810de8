#pragma once

#include <memory>

#include "Editor_VST.h"

class SibrantApp;
class SibrantEditor;
class SibrantVSTPlug;

// The instrument's editor glue: made with the plug-in instance, it owns the
// editor object (which lives as long as the instance, window or not),
// introduces it to the instrument root and keeps the root's editor-open
// flag while the host's window shows it.
class SibrantVSTEditor : public Editor_VST
{
public:
    // Null when the editor object cannot be made.
    static SibrantVSTEditor* create(SibrantVSTPlug* plugIn, ResourceManager_KGL* resources);
    // The root forgets the editor object and its window.
    ~SibrantVSTEditor() override;

    // The root's editor-open flag is set only when a window was opened.
    bool open(void* hostWindow) override;
    void close() override;
    void layoutForms() override;

    SibrantEditor* getEditorObject() const { return editorObject.get(); }

protected:
    void getContentSize(std::int32_t* width, std::int32_t* height) override;

private:
    SibrantVSTEditor(SibrantVSTPlug* plugIn, ResourceManager_KGL* resources,
                     std::unique_ptr<SibrantEditor> editorObject);

    SibrantApp* app;
    std::unique_ptr<SibrantEditor> editorObject;
};
