// The info panel built from its form with the library's artwork: the notes
// in the edit, the welcome text for empty notes, the chunk, a chunk read on
// another thread reaching the edit on the GUI's tick.
#include "forms/Generic/InfoForm.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Controls/TextEditControl_KGL.h"
#include "Events/Events_UIA.h"
#include "Lumivant APP/SibrantApp.h"
#include "EditorForms.h"
#include "MessageCapture.h"
#include "ResourceManager_KGL.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"

namespace {

using testsupport::MessageCapture;

// Builds a chunk by hand, header as a short string and then the notes, without the panel's own
// writer. Tests can therefore feed in a foreign header and compare the panel's output with bytes
// it did not produce.
std::vector<std::uint8_t> chunkWith(const char* header, const std::string& notes)
{
    MemoryStream_GP s;
    s.create(Storage_GP::kModeReadWrite, 256, 256);
    s.writeShortString(header);
    s.writeString(notes);
    const std::uint8_t* b = s.getMemoryStorage().getBuffer();
    // The position after the last write bounds the copy, so unused room in the buffer stays out.
    // The bytes have to be copied because the stream that holds them ends with this function.
    return {b, b + s.getMemoryStorage().tell()};
}

class InfoFormTest : public ::testing::Test
{
protected:
    // The artwork is opened and handed to the panel before create(), which builds the controls
    // from the form. The ASSERT on the notes edit lets the tests dereference it without checking
    // again.
    void SetUp() override
    {
        ASSERT_TRUE(resources.open(1, 1));
        panel.setResourceManager(&resources);
        ASSERT_TRUE(panel.create(0));
        ASSERT_NE(panel.getNotesEdit(), nullptr);
    }
    void TearDown() override { resources.close(); }

    // Opens the stream over the caller's bytes and passes on setChunk()'s verdict. It runs on
    // whatever thread calls it, which the threaded test relies on.
    bool read(const std::vector<std::uint8_t>& bytes)
    {
        MemoryStream_GP s;
        s.open(Storage_GP::kModeRead, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        return panel.setChunk(s);
    }
    const std::string& shown() const { return panel.getNotesEdit()->getText(); }
    // Hands the panel a timer event directly, so each test decides when the GUI's tick happens.
    void tick()
    {
        TimerEvent t{};
        panel.handleMessage(EventNumber_UIA::timer, &t);
    }

    // Declared before the panel, so it is constructed first and destroyed after it.
    testsupport::EditorFormsScope forms;
    ResourceManager_KGL resources;
    InfoForm panel;
};

} // namespace

TEST_F(InfoFormTest, ItIsBuiltFromItsFormShowingTheWelcomeText)
{
    EXPECT_EQ(panel.getFormId(), InfoForm::formResource);
    EXPECT_TRUE(panel.getNotesEdit()->getScrollBarsEnabled()) << "the notes are many lines";
    EXPECT_EQ(shown(), InfoNotes::welcomeText());
    EXPECT_EQ(panel.getNotes(), InfoNotes::welcomeText());
    // Its size now is its minimum; the editor makes it taller.
    Point minimum;
    panel.getMinimumSize(minimum);
    EXPECT_EQ(minimum.x, 729);
    EXPECT_EQ(minimum.y, 64);
    EXPECT_TRUE(panel.isResizable());
    panel.setSize(Point{729, 180});
    // With a height of 180 the edit must end at 176, four units above the panel's bottom edge.
    EXPECT_EQ(panel.getNotesEdit()->getRect().bottom, 180 - 4) << "the notes follow the bottom edge";
    ASSERT_NE(panel.getControl(InfoForm::lowerCapControl), nullptr);
    panel.setLowerCapVisible(false);
    EXPECT_FALSE(panel.getControl(InfoForm::lowerCapControl)->isVisible());
}

TEST_F(InfoFormTest, ChunksCarryTheNotesAndEmptyOnesReadAsTheWelcomeText)
{
    // Read on the test's own thread, the notes show in the edit at once, without a tick.
    EXPECT_TRUE(read(chunkWith(InfoNotes::chunkHeader, "Formant shift on B.")));
    EXPECT_EQ(panel.getNotes(), "Formant shift on B.");
    EXPECT_EQ(shown(), "Formant shift on B.");
    MemoryStream_GP out;
    out.create(Storage_GP::kModeReadWrite, 256, 256);
    // The count getChunk() returns must agree with the size announced by getChunkSize(). The
    // comparison below then pins the layout byte for byte.
    EXPECT_EQ(panel.getChunk(out), panel.getChunkSize());
    const std::uint8_t* b = out.getMemoryStorage().getBuffer();
    EXPECT_EQ(std::vector<std::uint8_t>(b, b + out.getMemoryStorage().tell()),
              chunkWith(InfoNotes::chunkHeader, "Formant shift on B."));

    EXPECT_TRUE(read(chunkWith(InfoNotes::chunkHeader, "")));
    EXPECT_EQ(panel.getNotes(), InfoNotes::welcomeText());
    EXPECT_EQ(shown(), InfoNotes::welcomeText());
}

TEST_F(InfoFormTest, AWrongHeaderLeavesTheNotesAndTheEdit)
{
    panel.setNotes("kept");
    MessageCapture messages;
    // This header has the same length as the accepted one and differs in its last digit, so the
    // whole text has to match, not just its length or beginning.
    EXPECT_FALSE(read(chunkWith("kelvastrin info v02", "lost")));
    // Comparing the whole list also proves that exactly one message appeared, and that it quotes
    // the header that was read.
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Failure: InfoForm::setChunk()\nHeader = kelvastrin info v02"});
    EXPECT_EQ(panel.getNotes(), "kept");
    EXPECT_EQ(shown(), "kept");
}

TEST_F(InfoFormTest, AnEditFinishedStoresItsTextAndAClearedOneTheWelcome)
{
    TextEditControl_KGL& edit = *panel.getNotesEdit();
    edit.setText("typed by hand");
    // The notification carries the same text as the edit, as it would after real typing.
    TextEditNotification done{1100, nullptr, "typed by hand"};
    EXPECT_TRUE(panel.onControlEvent(InfoForm::notesControl, TextEditControl_KGL::textCommitted, &done));
    EXPECT_EQ(panel.getNotes(), "typed by hand");

    edit.setText("");
    TextEditNotification cleared{1100, nullptr, ""};
    EXPECT_TRUE(panel.onControlEvent(InfoForm::notesControl, TextEditControl_KGL::textCommitted, &cleared));
    // The kept notes turn into the welcome text within the event itself; what the edit shows is
    // checked after the tick.
    EXPECT_EQ(panel.getNotes(), InfoNotes::welcomeText());
    tick();
    EXPECT_EQ(shown(), InfoNotes::welcomeText()) << "the edit shows what is kept";
    // Other controls and messages are not the panel's.
    EXPECT_FALSE(panel.onControlEvent(InfoForm::lowerCapControl, TextEditControl_KGL::textCommitted, &done));
    // The right control with a different message is refused too, so both the id and the message
    // must match.
    EXPECT_FALSE(panel.onControlEvent(InfoForm::notesControl, TextEditControl_KGL::editEnded, &done));
}

TEST_F(InfoFormTest, NotesReadOnAnotherThreadReachTheEditOnTheTick)
{
    const std::vector<std::uint8_t> chunk = chunkWith(InfoNotes::chunkHeader, "from the host's thread");
    // The lambda uses the chunk and the panel by reference, so both must outlive the thread.
    // Joining before the checks also orders the thread's writes before the reads below, which
    // would otherwise race.
    std::thread host([&] { EXPECT_TRUE(read(chunk)); });
    host.join();
    EXPECT_EQ(panel.getNotes(), "from the host's thread");
    EXPECT_EQ(shown(), InfoNotes::welcomeText()) << "the edit is the GUI's";
    tick();
    EXPECT_EQ(shown(), "from the host's thread");
}
