#pragma once

#include "Editor_VST.h"

class SibrantApp;
class SibrantEditor;
class SibrantVSTPlug;

// The instrument's editor glue: made with the plug-in instance, it owns the
// editor object (which lives as long as the instance, window or not),
// introduces it to the instrument root, makes its window the parent of the
// root's dialogs and keeps the root's editor-open flag (and the vocoder
// core's displays-shown flag) while the host's window shows it.
class SibrantVSTEditor : public Editor_VST
{
public:
    // Null when the editor object or the glue cannot be made.
    static SibrantVSTEditor* create(SibrantVSTPlug* plugIn, ResourceManager_KGL* resources);
    // The root forgets the editor object and its window.
    ~SibrantVSTEditor() override;

    // A relayout asked for on another thread is done first: the host asks
    // for the size and opens the window on its GUI thread.
    bool getRect(ERect** rect) override;
    // The root's editor-open flag tells whether a window was opened.
    bool open(void* hostWindow) override;
    void close() override;
    // The views of the editor's flags, stacked.
    void layoutForms() override;

    SibrantEditor* getEditorObject() const;

private:
    SibrantVSTEditor(SibrantVSTPlug* plugIn, ResourceManager_KGL* resources, SibrantEditor* editorObject);

    // The vocoder core takes its display snapshots only while they show.
    void showSpectrumDisplays(bool shown);

    SibrantApp* app;
};
