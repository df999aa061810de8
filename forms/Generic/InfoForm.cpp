/*
 * Moves the notes between the text edit, the store behind notesLock and the chunk stream. Typed
 * and loaded texts both go through storeNotes, and showNotes copies the store back into the edit.
 * A text loaded on another thread only raises notesPending, which the next timer tick turns into a
 * redraw.
 */
#include "forms/Generic/InfoForm.h"

#include "Controls/TextEditControl_KGL.h"
#include "Events/Events_UIA.h"

InfoForm::InfoForm() = default;

InfoForm::~InfoForm() = default;

bool InfoForm::create(std::int32_t)
{
    // Noted here and again on each tick; setChunk compares its own thread with this to decide
    // whether it may touch the edit at once.
    guiThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    Form_KGL::create(formResource);
    notesEdit = dynamic_cast<TextEditControl_KGL*>(getControl(notesControl));
    if (notesEdit) {
        notesEdit->setScrollBarsEnabled(true);
        notesEdit->addListener(this);
    }
    notesPending.store(false, std::memory_order_relaxed);
    showNotes();
    Point size;
    getSize(size);
    setMinimumSize(true, size);
    return true;
}

bool InfoForm::handleMessage(std::uint32_t message, void* data)
{
    if (message == EventNumber_UIA::timer) {
        guiThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
        showPendingNotes();
    }
    return Form_KGL::handleMessage(message, data);
}

bool InfoForm::onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data)
{
    if (controlId != notesControl || message != TextEditControl_KGL::textCommitted || !data)
        return false;
    const auto* edit = static_cast<const TextEditNotification*>(data);
    // A null text counts as empty, for which the store puts in the welcome text.
    storeNotes(edit->text ? edit->text : "");
    // Cleared by hand, the edit shows what is kept: the welcome text.
    if (!edit->text || !*edit->text)
        notesPending.store(true, std::memory_order_relaxed);
    return true;
}

void InfoForm::storeNotes(const std::string& text)
{
    std::lock_guard<std::mutex> hold(notesLock);
    notes.setNotes(text);
}

std::string InfoForm::getNotes() const
{
    std::lock_guard<std::mutex> hold(notesLock);
    return notes.getNotes();
}

int InfoForm::getChunkSize() const
{
    std::lock_guard<std::mutex> hold(notesLock);
    return notes.getChunkSize();
}

int InfoForm::getChunk(Stream_GP& stream)
{
    std::lock_guard<std::mutex> hold(notesLock);
    return notes.getChunk(stream);
}

bool InfoForm::setChunk(Stream_GP& stream)
{
    // Read aside, without the lock: a refused chunk shows its message, and
    // a message box may run the GUI's ticks, which take the lock.
    InfoNotes read;
    if (!read.setChunk(stream))
        return false;
    // The notes go in before the flag goes up; the other way round, a tick in between would show
    // the old text and use up the flag.
    storeNotes(read.getNotes());
    notesPending.store(true, std::memory_order_relaxed);
    if (guiThread.load(std::memory_order_relaxed) == std::this_thread::get_id())
        showPendingNotes();
    return true;
}

void InfoForm::setNotes(const std::string& text)
{
    storeNotes(text);
    showNotes();
}

void InfoForm::showPendingNotes()
{
    // Reads and clears the flag in one step before the notes are fetched, so a chunk stored during
    // the redraw raises it again for the next tick.
    if (notesPending.exchange(false, std::memory_order_relaxed))
        showNotes();
}

void InfoForm::showNotes()
{
    // getNotes returns a copy, so the lock is already released when the edit is changed.
    if (notesEdit)
        notesEdit->setTextString(getNotes());
}

void InfoForm::setLowerCapVisible(bool visible)
{
    setControlVisible(lowerCapControl, visible);
}
