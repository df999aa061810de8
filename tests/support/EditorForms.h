#pragma once

#include "Common/Region_GP.h"

namespace testsupport {

// What the editor's forms need in a test without the plug-in's start-up:
// the toolkit's control types registered (once per process, as the plug-in
// does), and the region pool that forms keep their redraw areas in (while
// the object lives).
void registerEditorControlTypes();

struct EditorFormsScope
{
    EditorFormsScope()
    {
        registerEditorControlTypes();
        Region_GP::initPool();
    }
    ~EditorFormsScope() { Region_GP::exitPool(); }
    EditorFormsScope(const EditorFormsScope&) = delete;
    EditorFormsScope& operator=(const EditorFormsScope&) = delete;
};

} // namespace testsupport
