#include "vst/SibrantVSTPlugBase.h"

#include "Kolm/KolmApp.h"
#include "vst/SibrantVSTEditor.h"
#include "vst/SibrantVSTPlug.h"

SibrantVSTPlugBase::SibrantVSTPlugBase(audioMasterCallback audioMaster, VstInt32 programs, VstInt32 parameters)
    : Synth_VST(audioMaster, programs, parameters)
{
}

SibrantVSTPlugBase::~SibrantVSTPlugBase()
{
    deleteEditor();
}

bool SibrantVSTPlugBase::init(ResourceManager_KGL* resources)
{
    return createEditor(resources);
}

bool SibrantVSTPlugBase::createEditor(ResourceManager_KGL* resources)
{
    if (editor)
        return true;
    // Only the instrument's plug-in derives from this class.
    AEffEditor* made = SibrantVSTEditor::create(static_cast<SibrantVSTPlug*>(this), resources);
    if (!made) {
        KolmApp::setInstanceCreationFailed();
        return false;
    }
    setEditor(made);
    return true;
}

void SibrantVSTPlugBase::deleteEditor()
{
    // Taken out of the SDK base first, which would delete it once more.
    AEffEditor* installed = editor;
    editor = nullptr;
    delete installed;
}

void SibrantVSTPlugBase::releaseClient()
{
    deleteEditor();
    Synth_VST::releaseClient();
}
