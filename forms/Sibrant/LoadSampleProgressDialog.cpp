/*
 * Runs a sample load as a progress dialog's job while timer ticks show how far it is. run brackets
 * the load with an atomic flag, and handleMessage asks the sample for its progress only while that
 * flag is set.
 */
#include "forms/Sibrant/LoadSampleProgressDialog.h"

#include "Files/FileName_GP.h"
#include "Lumivant APP/SibrantApp.h"
#include "Synth/AudioBuffer.h"

LoadSampleProgressDialog::LoadSampleProgressDialog(WindowBase_UIA* parent, SibrantApp* owner, AudioBuffer* into,
                                                   const FileName_GP* from)
    : ProgressDialog(parent, owner ? owner->resources : nullptr, nullptr, true), app(owner), sample(into), file(from)
{
    setStatusText(std::string());
    setProgressRange(1000);
}

LoadSampleProgressDialog::~LoadSampleProgressDialog() = default;

void LoadSampleProgressDialog::run()
{
    // Without a sample or file the flag is never raised, so ticks show nothing and the result is
    // loadCannotOpen.
    if (!sample || !file) {
        loadResult = AudioBuffer::loadCannotOpen;
        return;
    }
    setInfoText("loading sample: " + file->getName());
    loading.store(true, std::memory_order_relaxed);
    loadResult = sample->load(*file);
    loading.store(false, std::memory_order_relaxed);
}

bool LoadSampleProgressDialog::handleMessage(std::uint32_t message, void* data)
{
    if (isProgressTick(message, data) && loading.load(std::memory_order_relaxed) && sample) {
        // The latch keeps later ticks from setting the same text again.
        if (!analysingShown && sample->isAnalysing()) {
            analysingShown = true;
            setInfoText("analyzing: " + (file ? file->getName() : std::string()));
        }
        setProgress(sample->getProgress());
        advanceSpinner();
    }
    return ProgressDialog::handleMessage(message, data);
}
