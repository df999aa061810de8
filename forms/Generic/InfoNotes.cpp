/*
 * Holds the notes text and converts it to and from its stream form, a short header string followed
 * by a string with its length in front. Reading checks the header, then the length, and replaces
 * the text only at the very end, so a refusal at any step leaves the old notes in place.
 */
#include "forms/Generic/InfoNotes.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"
#include "System/Message_GP.h"

const char* InfoNotes::welcomeText()
{
    return "Welcome to Ostrune!\n"
           "This is the place for your notes about the current sound: where the "
           "carrier comes from, what the modulator should be, which settings "
           "matter and what to try next. Click here and type; the notes are kept "
           "with the preset and the project.";
}

InfoNotes::InfoNotes() : notes(welcomeText()) {}

void InfoNotes::setNotes(const std::string& text)
{
    notes = text.empty() ? std::string(welcomeText()) : text;
}

int InfoNotes::getChunkSize() const
{
    // Counts one length byte for the header and four for the notes: a 19-character header and 100
    // bytes of notes give 1 + 19 + 4 + 100 = 124.
    return static_cast<int>(1 + std::strlen(chunkHeader) + 4 + notes.size());
}

int InfoNotes::getChunk(Stream_GP& stream) const
{
    stream.writeShortString(chunkHeader);
    stream.writeString(notes);
    return getChunkSize();
}

bool InfoNotes::setChunk(Stream_GP& stream)
{
    // The buffer is owned here; a null one is refused too and appears as an empty header in the
    // message.
    std::unique_ptr<char[]> header(stream.readShortString());
    const char* read = header ? header.get() : "";
    if (!header || std::strcmp(read, chunkHeader) != 0) {
        char message[320];
        std::snprintf(message, sizeof message, "Failure: InfoForm::setChunk()\nHeader = %s", read);
        Message_GP::show(message, Message_GP::buttonsOk, Message_GP::answerNone);
        return false;
    }

    // Look at the length first: the string reader itself refuses lengths
    // past the end, the bound on the size is ours.
    Storage_GP* storage = stream.getStorage();
    // Remembers where the length field begins, because reading it moves past it. Without a storage
    // this is -1, which the check below refuses before storage is used.
    const std::int32_t start = storage ? storage->tell() : -1;
    const std::uint32_t length = stream.readUInt32();
    if (stream.hasFailed() || start < 0)
        return false;
    const std::int64_t left = storage->getBytesLeft();
    if (length > maxNotesBytes) {
        if (left >= 0 && static_cast<std::int64_t>(length) <= left) {
            // Passed over by reading (a seek may not land on the very end).
            char scratch[4096];
            // A length of 1,050,000 takes 256 full blocks of 4096 bytes and a last one of 1424.
            for (std::uint32_t rest = length; rest > 0;) {
                const std::uint32_t n = rest < sizeof scratch ? rest : static_cast<std::uint32_t>(sizeof scratch);
                stream.readBytes(scratch, n);
                rest -= n;
            }
        } else {
            storage->seek(start, Storage_GP::kSeekStart);
            stream.readString(); // past the end: leaves the error state
        }
        return false;
    }
    // Back to the length field, which the string reader reads for itself.
    storage->seek(start, Storage_GP::kSeekStart);
    std::string text = stream.readString();
    if (stream.hasFailed())
        return false;
    setNotes(text);
    return true;
}
