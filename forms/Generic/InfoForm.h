#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "Form_KGL.h"
#include "Framework/ControlListener.h"
#include "forms/Generic/InfoNotes.h"

class Stream_GP;
class TextEditControl_KGL;

// The notes panel under the header: one multi-line text edit in which the
// user keeps free notes about the current sound. The notes travel in the
// editor chunk as "kelvastrin info v01". A plain form with a listener: no
// parameters, no help line, no context menus. The editor shows it 64 pixels
// high in the full view and 180 in the collapsed one.
//
// Threads: the host's chunk calls may come from a thread other than the
// GUI's (the one that built the panel and ticks it). The notes are kept
// under a lock that only those calls and the GUI thread take (never the
// audio thread); notes read elsewhere reach the edit on the panel's next
// tick.
class InfoForm : public Form_KGL, public ControlListener
{
public:
    static constexpr std::int32_t formResource = 16;
    static constexpr std::uint32_t notesControl = 1;
    static constexpr std::uint32_t lowerCapControl = 3;

    InfoForm();
    ~InfoForm() override;

    // Builds from FRM 16 whatever id is passed: the notes edit (multi-line)
    // shows the notes, the panel listens to it, and the form's size now is
    // its minimum (the editor makes it taller). Always true.
    bool create(std::int32_t formId) override;
    // The timer tick shows notes read on another thread.
    bool handleMessage(std::uint32_t message, void* data) override;
    // A finished edit of the notes (100001 from control 1) stores its text,
    // the welcome text for an empty one.
    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override;

    int getChunk(Stream_GP& stream);
    int getChunkSize() const;
    // "Failure: InfoForm::setChunk()\nHeader = %s" for another header, the
    // notes and the edit as they were. Empty notes read as the welcome text.
    bool setChunk(Stream_GP& stream);

    // The lower end cap of the panel's rail (the editor's layout).
    void setLowerCapVisible(bool visible);
    // GUI thread: the edit shows notes that were read since it last showed
    // them.
    void showPendingNotes();

    std::string getNotes() const;
    // GUI thread: the notes (the welcome text for an empty one), shown.
    void setNotes(const std::string& text);
    TextEditControl_KGL* getNotesEdit() const { return notesEdit; }

private:
    void storeNotes(const std::string& text);
    void showNotes();

    TextEditControl_KGL* notesEdit = nullptr;
    mutable std::mutex notesLock;
    InfoNotes notes;
    std::atomic<bool> notesPending{false};
    std::atomic<std::thread::id> guiThread{};
};
