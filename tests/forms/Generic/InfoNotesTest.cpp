// The info panel's notes as the editor chunk stores them.
#include <gtest/gtest.h>

#include "MessageCapture.h"

#include <cstring>
#include <string>
#include <vector>

#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"
#include "System/Message_GP.h"
#include "forms/Generic/InfoNotes.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Serialises the notes into a fresh stream and returns just the bytes written, up to the stream's
// position.
Bytes write(const InfoNotes& notes)
{
    MemoryStream_GP s;
    EXPECT_TRUE(s.create(Storage_GP::kModeReadWrite, 256, 256));
    notes.getChunk(s);
    const auto* b = s.getMemoryStorage().getBuffer();
    return Bytes(b, b + s.getMemoryStorage().tell());
}

// Returns setChunk()'s verdict and, if asked, whether the stream itself failed. The two differ
// when the data is complete but the notes refuse it.
bool read(InfoNotes& notes, const Bytes& bytes, bool* streamFailed = nullptr)
{
    MemoryStream_GP s;
    EXPECT_TRUE(s.open(Storage_GP::kModeRead, bytes.data(), static_cast<uint32_t>(bytes.size())));
    const bool ok = notes.setChunk(s);
    if (streamFailed)
        *streamFailed = s.hasFailed();
    return ok;
}

// Writes a valid header, then a length and a run of text that need not agree, so a test can
// announce more bytes than it supplies. The leading 0x13 is 19, the number of characters in the
// header.
Bytes chunkWithLength(uint32_t length, size_t textBytes)
{
    const std::string header = std::string(1, '\x13') + "kelvastrin info v01";
    Bytes b(header.begin(), header.end());
    // The length goes out lowest byte first: 100 becomes 64 00 00 00 in hexadecimal.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(length >> (8 * i)));
    b.insert(b.end(), textBytes, 'x');
    return b;
}

using Messages = testsupport::MessageCapture;

} // namespace

TEST(InfoNotes, RoundTripKeepsTheText)
{
    InfoNotes notes;
    // The explicit count of 33 is needed because the text contains a zero byte; built from the
    // bare literal, the string would end at "with a ".
    notes.setNotes(std::string("line one\nline two with a \0 inside", 33));
    const Bytes bytes = write(notes);
    EXPECT_EQ(bytes[0], 19);
    EXPECT_EQ(static_cast<int>(bytes.size()), notes.getChunkSize());
    InfoNotes copy;
    EXPECT_TRUE(read(copy, bytes));
    EXPECT_EQ(copy.getNotes(), notes.getNotes());
}

TEST(InfoNotes, EmptyNotesReadBackAsTheWelcomeText)
{
    InfoNotes notes;
    EXPECT_EQ(notes.getNotes(), InfoNotes::welcomeText());
    const size_t welcome = std::strlen(InfoNotes::welcomeText());
    EXPECT_GT(welcome, 150u);
    EXPECT_LT(welcome, 300u);
    InfoNotes target;
    target.setNotes("something");
    EXPECT_TRUE(read(target, chunkWithLength(0, 0)));
    EXPECT_EQ(target.getNotes(), InfoNotes::welcomeText());
    target.setNotes("");
    EXPECT_EQ(target.getNotes(), InfoNotes::welcomeText());
}

TEST(InfoNotes, BadChunksKeepTheNotes)
{
    Messages messages;
    InfoNotes good;
    good.setNotes("kept notes");
    Bytes wrongHeader = write(good);
    // Byte 0 is the header's length, so index 3 is its third letter. The length stays valid and
    // just the text is wrong.
    wrongHeader[3] = 'X';
    Bytes swapped = chunkWithLength(0x05000000u, 5); // 5 in the other byte order
    struct Case
    {
        const char* what;
        Bytes bytes;
        size_t messages;
        bool streamFails;
    };
    // Each row gives the number of messages expected and whether the stream should fail. A wrong
    // header is reported and the stream stays good. A length beyond the data fails the stream
    // without a message. Text one byte over the limit is refused though it is all there. Cutting
    // to 22 bytes leaves the 20 of the header and two of the four length bytes.
    const Case cases[] = {
        {"wrong header", wrongHeader, 1, false},
        {"length past the end", chunkWithLength(100, 10), 0, true},
        {"length byte-swapped", swapped, 0, true},
        {"over a mebibyte, all there", chunkWithLength(InfoNotes::maxNotesBytes + 1, InfoNotes::maxNotesBytes + 1), 0,
         false},
        {"cut in the length", [&] { Bytes b = write(good); b.resize(22); return b; }(), 0, true},
    };
    for (const Case& c : cases) {
        // The capture collects across the loop, so it is emptied to count each case by itself.
        messages.texts.clear();
        InfoNotes target;
        target.setNotes("kept notes");
        bool failed = false;
        EXPECT_FALSE(read(target, c.bytes, &failed)) << c.what;
        EXPECT_EQ(target.getNotes(), "kept notes") << c.what;
        EXPECT_EQ(messages.texts.size(), c.messages) << c.what;
        EXPECT_EQ(failed, c.streamFails) << c.what;
    }
    messages.texts.clear();
    InfoNotes target;
    read(target, wrongHeader);
    ASSERT_EQ(messages.texts.size(), 1u);
    // rfind() with position 0 can match at the start alone, so this checks the prefix and leaves
    // out the damaged header text after it.
    EXPECT_EQ(messages.texts[0].rfind("Failure: InfoForm::setChunk()\nHeader = ", 0), 0u);
}
