#pragma once

#include "EditorForms.h"
#include "ResourceManager_KGL.h"
#include "TestInstance.h"

class SibrantApp;
class SibrantEditor;

namespace testsupport {

// An instrument made as the factory makes it, with the library's own
// artwork, so that its editor's panels are built from their forms (no
// window). The host is "Logic", the one in which the instrument has its two
// audio inputs.
class EditorInstance
{
public:
    EditorInstance();
    ~EditorInstance();
    EditorInstance(const EditorInstance&) = delete;
    EditorInstance& operator=(const EditorInstance&) = delete;

    // The artwork opened and the instance made, its editor open.
    bool ok() const;
    SibrantApp& app() { return instance.app(); }
    SibrantEditor& editor();

private:
    struct Artwork
    {
        Artwork();
        ~Artwork();
        ResourceManager_KGL set;
        bool opened = false;
    };
    EditorFormsScope forms;
    Artwork artwork;

public:
    TestInstance instance;
};

} // namespace testsupport
