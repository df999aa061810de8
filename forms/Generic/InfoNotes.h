#pragma once

#include <cstdint>
#include <string>

class Stream_GP;

// The text of the info panel as data: the free notes the user keeps about
// the current sound, stored in the editor chunk as "kelvastrin info v01". The
// panel's text edit shows and edits them; an empty text stands for the
// welcome text.
//
// GUI thread only.
class InfoNotes
{
public:
    static constexpr const char* chunkHeader = "kelvastrin info v01";
    // Notes longer than this are refused when read (the panel edits a few
    // lines; nothing legitimate comes near it).
    static constexpr std::uint32_t maxNotesBytes = 1u << 20;

    static const char* welcomeText();

    InfoNotes();

    const std::string& getNotes() const { return notes; }
    // An empty text stores the welcome text.
    void setNotes(const std::string& text);

    // A size estimate: header and notes with their length fields.
    int getChunkSize() const;
    // Writes the header and the notes; answers getChunkSize().
    int getChunk(Stream_GP& stream) const;
    // "Failure: InfoForm::setChunk()\nHeader = %s" for another header
    // (nothing more read). Notes longer than the bytes left or 1 MiB are
    // refused: those that are there are passed over, a length past the end
    // leaves the storage in its error state. A refused chunk keeps the notes.
    bool setChunk(Stream_GP& stream);

private:
    std::string notes;
};
