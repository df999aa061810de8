// The editor chunk (type 9): flags, curves and notes, its older versions
// and what a damaged chunk leaves.
#include <gtest/gtest.h>

#include "MessageCapture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Lumivant APP/SibrantApp.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"
#include "System/Message_GP.h"
#include "forms/Sibrant/SibrantEditor.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Copies the buffer from its start up to tell(), the position after the last write, so a type that
// writes nothing gives an empty vector. The bytes are copied out because the stream ends with this
// function.
Bytes write(SibrantEditor& editor, int type = 9, uint32_t order = Stream_GP::kLittleEndian)
{
    MemoryStream_GP s;
    EXPECT_TRUE(s.create(Storage_GP::kModeReadWrite, 512, 512));
    s.setByteOrder(order);
    editor.getChunk(s, type);
    const auto* b = s.getMemoryStorage().getBuffer();
    return Bytes(b, b + s.getMemoryStorage().tell());
}

// Opens the stream over the given bytes with their exact size, so a shortened vector acts as a
// chunk cut off at that point. The byte order must be the one the bytes were written in.
bool read(SibrantEditor& editor, const Bytes& bytes, int type = 9, uint32_t order = Stream_GP::kLittleEndian)
{
    MemoryStream_GP s;
    EXPECT_TRUE(s.open(Storage_GP::kModeRead, bytes.data(), static_cast<uint32_t>(bytes.size())));
    s.setByteOrder(order);
    return editor.setChunk(s, type);
}

// A snapshot of the editor's switches, taken before and after a read to show whether a refused
// chunk changed one of them.
struct Flags
{
    bool collapsed;
    bool groups[SibrantEditor::groupFlagCount];
    bool views[SibrantEditor::viewFlagCount];

    static Flags of(const SibrantEditor& e)
    {
        Flags f{};
        f.collapsed = e.isCollapsed();
        for (int i = 0; i < SibrantEditor::groupFlagCount; ++i)
            f.groups[i] = e.getGroupFlag(i);
        for (int i = 0; i < SibrantEditor::viewFlagCount; ++i)
            f.views[i] = e.getViewFlag(i);
        return f;
    }
    bool operator==(const Flags& o) const
    {
        // The sizeof operands are member arrays, not pointers, so memcmp covers each whole array.
        return collapsed == o.collapsed && std::memcmp(groups, o.groups, sizeof groups) == 0 &&
               std::memcmp(views, o.views, sizeof views) == 0;
    }
};

// Each switch is set against its default: a fresh editor is collapsed, shows the synth panels,
// input A and the info panel, and hides the LFO and the sequencer. A read that took nothing would
// therefore show up in the comparisons.
void setSomeState(SibrantEditor& e)
{
    e.setCollapsed(false);
    e.setSynthPanelsVisible(false);
    e.setInputAVisible(false);
    e.setLfoPanelVisible(true);
    e.setSequencerPanelVisible(true);
    e.setInfoPanelVisible(false);
    e.getBreakPointCurves().setCurve(0, {{0.0f, 0.8f, 0.5f, false}, {1.0f, 0.3f, 0.6f, true}});
    e.getInfoPanel().setNotes("notes of the sound");
}

// A chunk of an older version: the header replaced, the group flags cut to n.
Bytes olderChunk(const Bytes& current, const char* header, int groupBytes)
{
    Bytes b = current;
    // Header texts are 18 characters long in these versions, so the length byte at index 0 stays
    // right. A header passed in must have at least that many characters.
    std::copy_n(header, 18, b.begin() + 1);
    // The group flags start at offset 20, after the length byte, the header and the collapsed
    // flag. With groupBytes 3 this removes byte 23, the synth group's flag; with 4 the range is
    // empty and nothing is removed.
    b.erase(b.begin() + 1 + 18 + 1 + groupBytes, b.begin() + 1 + 18 + 1 + 4);
    return b;
}

using Messages = testsupport::MessageCapture;

} // namespace

TEST(SibrantEditorChunk, RoundTripsFlagsCurvesAndNotesInBothByteOrders)
{
    for (uint32_t order : {Stream_GP::kLittleEndian, Stream_GP::kBigEndian}) {
        SibrantEditor source;
        setSomeState(source);
        const Bytes bytes = write(source, 9, order);
        EXPECT_EQ(bytes[0], 18);
        EXPECT_EQ(std::memcmp(&bytes[1], "SibrantEditor v2.1", 18), 0);
        EXPECT_LE(static_cast<int>(bytes.size()), source.getChunkSize(9) + 3);
        SibrantEditor copy;
        EXPECT_TRUE(read(copy, bytes, 9, order));
        EXPECT_TRUE(Flags::of(copy) == Flags::of(source));
        EXPECT_TRUE(copy.getBreakPointCurves() == source.getBreakPointCurves());
        EXPECT_EQ(copy.getInfoPanel().getNotes(), "notes of the sound");
        // Writing the copy again must give the same bytes, which also covers stored values that
        // the getters above do not compare.
        EXPECT_EQ(write(copy, 9, order), bytes);
    }
}

TEST(SibrantEditorChunk, OtherTypesWriteAndReadNothing)
{
    SibrantEditor editor;
    EXPECT_TRUE(write(editor, 5).empty());
    // The temporary stream lives until the end of the full expression. It was not given storage by
    // create(), and the call must still return 0.
    EXPECT_EQ(editor.getChunk(*std::make_unique<MemoryStream_GP>(), 5), 0);
    EXPECT_EQ(editor.getChunkSize(5), 0);
    const Bytes bytes = write(editor, 9);
    EXPECT_FALSE(read(editor, bytes, 8));
}

TEST(SibrantEditorChunk, OlderVersionsStoreThreeOrFourGroupFlags)
{
    SibrantEditor source;
    setSomeState(source);
    const Bytes current = write(source);
    struct Case
    {
        const char* header;
        int groupBytes;
        bool presetBefore22; // the whole preset's header is V1.9 .. V2.1
        bool synthGroupTaken;
    };
    // The header v1.7 appears with both three and four group flags, so the header alone cannot
    // tell them apart. The model's flag decides, and it has to be set before the read.
    const Case cases[] = {
        {"SibrantEditor v2.0", 3, false, false},
        {"SibrantEditor v1.7", 4, true, true},
        {"SibrantEditor v1.7", 3, false, false},
    };
    for (const Case& c : cases) {
        SibrantApp model;
        model.editorChunkHasFourViewFlags = c.presetBefore22;
        SibrantEditor target;
        target.setModel(&model);
        // The stored synth flag is false, so the target must start with true; otherwise a flag
        // that was read and one that was left alone would look the same.
        ASSERT_TRUE(target.getGroupFlag(SibrantEditor::synthGroup));
        EXPECT_TRUE(read(target, olderChunk(current, c.header, c.groupBytes))) << c.header;
        EXPECT_EQ(target.getGroupFlag(SibrantEditor::synthGroup), !c.synthGroupTaken) << c.header;
        EXPECT_FALSE(target.getGroupFlag(SibrantEditor::inputAGroup)) << c.header;
        // The view flags follow the group flags directly. Reading one group byte too many or too
        // few would shift them and the nested chunks behind them.
        EXPECT_TRUE(target.getViewFlag(SibrantEditor::lfoPanelView)) << c.header;
        EXPECT_EQ(target.getInfoPanel().getNotes(), "notes of the sound") << c.header;
        EXPECT_EQ(model.legacyModulationsLoaded, std::strcmp(c.header, "SibrantEditor v1.7") == 0);
    }
}

TEST(SibrantEditorChunk, PresetsBeforeVersionTwoTwoStoreTheCurvesWithoutHeader)
{
    SibrantEditor source;
    setSomeState(source);
    Bytes bytes = write(source);
    // Drop the curves' header: the older presets wrote none.
    const size_t curvesAt = 1 + 18 + 1 + 4 + 13;
    ASSERT_EQ(bytes[curvesAt], 22);
    // Removes 23 bytes, the length byte 22 and the 22 characters of the curves' header, so the
    // curve data follows the view flags directly.
    bytes.erase(bytes.begin() + curvesAt, bytes.begin() + curvesAt + 23);
    SibrantApp model;
    model.breakpointChunkHasHeader = false;
    SibrantEditor target;
    target.setModel(&model);
    EXPECT_TRUE(read(target, bytes));
    EXPECT_TRUE(target.getBreakPointCurves() == source.getBreakPointCurves());
    // The editor header here is still v2.1, so the missing curves header is what marks the
    // modulations as legacy.
    EXPECT_TRUE(model.legacyModulationsLoaded);
}

TEST(SibrantEditorChunk, BadChunksKeepTheEditorsState)
{
    SibrantEditor source;
    setSomeState(source);
    const Bytes good = write(source);

    Messages messages;
    Bytes wrongHeader = good;
    // Index 5 is the fifth character of the header, as index 0 holds its length: the 'a' of
    // Sibrant becomes '?', which the message below repeats.
    wrongHeader[5] = '?';
    {
        SibrantEditor target;
        const Flags before = Flags::of(target);
        EXPECT_FALSE(read(target, wrongHeader));
        EXPECT_TRUE(Flags::of(target) == before);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0], "Failure: SibrantEditor::setChunk()\nHeader = Sibr?ntEditor v2.1");
    }
    // Cut anywhere in the flags: nothing of them is taken.
    for (size_t n = 19; n < 1 + 18 + 18; ++n) {
        SibrantEditor target;
        const Flags before = Flags::of(target);
        EXPECT_FALSE(read(target, Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)))) << n;
        EXPECT_TRUE(Flags::of(target) == before) << n;
    }
    // Cut in the nested chunks: the flags are in, curves and notes keep
    // their own state unless they were read whole.
    const size_t curvesEnd = 1 + 18 + 18 + 1 + 22 + 2 + 2 + 2 * 13;
    for (size_t n = 1 + 18 + 18; n < good.size(); ++n) {
        messages.texts.clear();
        SibrantEditor target;
        target.getInfoPanel().setNotes("old");
        EXPECT_FALSE(read(target, Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)))) << n;
        EXPECT_FALSE(target.isCollapsed()) << n;
        EXPECT_EQ(target.getInfoPanel().getNotes(), "old") << n;
        // From offset 90 on the curves are complete in the cut chunk and may be taken, so only
        // shorter cuts must leave the default curves.
        if (n < curvesEnd) {
            EXPECT_TRUE(target.getBreakPointCurves() == BreakPointCurves()) << n;
        }
        EXPECT_LE(messages.texts.size(), 1u) << n;
    }
}

TEST(SibrantEditorChunk, ANestedChunkRefusedDoesNotFailTheEditorChunk)
{
    SibrantEditor source;
    setSomeState(source);
    Bytes bytes = write(source);
    // Counted back from the end, because the notes chunk comes last: a length byte, a 19-character
    // header, 4 bytes and the 18 characters of the text, 42 bytes together.
    const size_t notesAt = bytes.size() - (1 + 19 + 4 + std::strlen("notes of the sound"));
    ASSERT_EQ(bytes[notesAt], 19);
    // Spoils the first character of the notes' header and leaves the sizes alone, so only InfoForm
    // refuses. The editor's own read still succeeds and keeps the flags it took.
    bytes[notesAt + 1] = 'K';
    Messages messages;
    SibrantEditor target;
    target.getInfoPanel().setNotes("old");
    EXPECT_TRUE(read(target, bytes));
    EXPECT_FALSE(target.isCollapsed());
    EXPECT_EQ(target.getInfoPanel().getNotes(), "old");
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0].rfind("Failure: InfoForm::setChunk()", 0), 0u);
}
