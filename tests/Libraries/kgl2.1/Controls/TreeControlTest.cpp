/*
 * Feeds a tree control presses, moves, drags and timer ticks, then checks the messages it sends,
 * the flags on its nodes, its scroll offset and the pixels it draws. The fixture joins the control
 * to an owner with test fonts and to a listener that keeps a copy of what it hears. A test acts,
 * compares the list of message numbers and then looks at single records. What was heard piles up,
 * so tests clear it between steps whenever they compare a fresh list. The last three tests work
 * without the fixture, on stream data, creation by registry name and extreme spacing values.
 */
#include "Controls/TreeControl_KGL.h"

#include "../support/ControlEvents.h"
#include "../support/ControlTestDoubles.h"
#include "../support/GlyphFontDoubles.h"
#include "Windows/DragDropManager_UIA.h"
#include "Events/Events_UIA.h"
#include "Framework/ControlRegistry.h"
#include "GDI/Picture_UIA.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace kgltest;

namespace {

// Tree 200 x 100 at (0, 0) with font 1 (glyphs 6 x 8): rows are
// max(8, 10) + 1 = 11 high from y 3; a row's icon cell starts at
// 3 + 4 * depth and its text 13 pixels later.
struct TreeFixture : ::testing::Test
{
    // Members are destroyed in reverse order, so the pool, declared first, outlives the tree and
    // the picture.
    RegionPoolScope pool;
    glyphfont::Resources res;
    RecordingControlOwner owner;
    CopyingListener<TreeNotification> listener{false};
    TreeControl_KGL tree;
    Picture_UIA picture;

    void SetUp() override
    {
        owner.fonts = &res.fonts;
        owner.pictures = &res.pictures;
        tree.setRect({0, 0, 200, 100});
        tree.setFontId(glyphfont::plainFont);
        tree.setId(9);
        tree.attachOwner(&owner);
        tree.addListener(&listener);
        ASSERT_TRUE(picture.allocate(200, 100, true));
    }

    // Runs before the members are destroyed, so the owner is still alive when the tree lets go of
    // it.
    void TearDown() override { tree.detachOwner(); }

    void render()
    {
        // Opaque black wipes the previous drawing; every pixel or glyph found afterwards comes
        // from this draw call.
        picture.fillRect(0, 0, 200, 100, 0xFF000000u);
        tree.draw(&picture);
    }

    // Screen position without scrolling: row 2 is at 3 + 22 = 25. A test that scrolls has to add
    // the offset itself.
    static std::int32_t rowY(int row) { return 3 + row * 11; }
    // For depth 2 this gives 3 + 8 + 13 = 24.
    static std::int32_t textX(int depth) { return 3 + 4 * depth + 13; }

    std::vector<std::uint32_t> messages() const { return listener.messages(); }
    // at() throws for a missing record, so a test with too few messages fails here instead of
    // reading past the end.
    const TreeNotification& record(std::size_t i) const { return listener.heard.at(i).record; }
};

TEST_F(TreeFixture, FreshTreeShowsOneRootRowWithAPlusCell)
{
    EXPECT_EQ(tree.getVisibleRowCount(), 1);
    std::int32_t w = 0, h = 0;
    tree.getContentSize(w, h);
    EXPECT_EQ(h, 11);
    // The six glyphs of "<root>" take 36 pixels; with the 10-pixel icon cell and 3 more the width
    // is 49.
    EXPECT_EQ(w, 3 + 6 * 6 + 10);
    render();
    const auto glyphs = glyphfont::glyphsOnRow(picture, rowY(0));
    ASSERT_EQ(glyphfont::textOnRow(picture, rowY(0)), "+<root>");
    EXPECT_EQ(glyphs[0].x, 3 + 2); // centred in the 10-pixel cell
    EXPECT_EQ(glyphs[1].x, textX(0));
    // The background colour fills the rest of the tree.
    EXPECT_EQ(picture.getPixels()[60 * 200 + 100], ScrollablePaneControl_KGL::defaultBackgroundColour);
    // Row 1 would start at y 14, right below the root; finding no text there shows that nothing
    // else is listed.
    EXPECT_EQ(glyphfont::textOnRow(picture, rowY(1)), "");
}

TEST_F(TreeFixture, OpenChildrenAreIndentedRowsClosedOnesAreHidden)
{
    // A null parent hangs the node under the root, so a has depth 1 and a1 depth 2. The root shows
    // its children without being opened first.
    TreeNode* a = tree.addNode(nullptr, "a");
    TreeNode* a1 = tree.addNode(a, "a1");
    tree.addNode(nullptr, "b");
    render();
    EXPECT_EQ(tree.getVisibleRowCount(), 3);
    // Reading starts at the text column, which keeps the icon cell out of the compared string.
    EXPECT_EQ(glyphfont::textOnRow(picture, rowY(1), textX(1)), "a");
    EXPECT_EQ(glyphfont::textOnRow(picture, rowY(2), textX(1)), "b");
    // The flag is written straight into the node, past the control, so layout() is called by hand
    // to bring the rows up to date before drawing.
    a->open = 1;
    tree.layout();
    render();
    EXPECT_EQ(tree.getVisibleRowCount(), 4);
    EXPECT_EQ(glyphfont::glyphsOnRow(picture, rowY(2), textX(2)).at(0).x, textX(2));
    EXPECT_EQ(glyphfont::textOnRow(picture, rowY(2), textX(2)), "a1");
    EXPECT_EQ(glyphfont::textOnRow(picture, rowY(3), textX(1)), "b");
    EXPECT_EQ(a1->depth, 2);
}

TEST_F(TreeFixture, ClickingTheRootRowClearsEverySelectionWithOneMessagePerNode)
{
    TreeNode* a = tree.addNode(nullptr, "a");
    TreeNode* b = tree.addNode(nullptr, "b");
    TreeNode* c = tree.addNode(nullptr, "c");
    a->selected = 1;
    c->selected = 1;
    EXPECT_TRUE(sendPress(tree, textX(0) + 2, rowY(0) + 2));
    // The press itself is told first, with the root as its node. Then a and c each get a 100106 in
    // tree order; b was not selected and stays silent.
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{100101, 100106, 100106}));
    EXPECT_EQ(record(0).node, tree.getRoot());
    EXPECT_EQ(record(0).sourceMessage, 1000u);
    EXPECT_EQ(record(1).node, a);
    EXPECT_EQ(record(2).node, c);
    EXPECT_FALSE(a->selected || b->selected || c->selected);
    EXPECT_EQ(tree.getFocusNode(), nullptr);
}

TEST_F(TreeFixture, PressSelectsAloneShiftWithMultiSelectTogglesOnlyTheClickedNode)
{
    TreeNode* a = tree.addNode(nullptr, "a");
    TreeNode* b = tree.addNode(nullptr, "b");
    a->selected = 1;
    sendPress(tree, textX(1), rowY(2) + 1);
    // The old selection is taken back before the new one is made: 100106 for a comes ahead of
    // 100105 for b.
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{100101, 100106, 100105}));
    EXPECT_EQ(record(1).node, a);
    EXPECT_EQ(record(2).node, b);
    EXPECT_TRUE(b->selected && !a->selected);
    EXPECT_EQ(tree.getFocusNode(), b);

    // Without multiSelect Shift changes nothing.
    listener.heard.clear();
    sendPress(tree, textX(1), rowY(1) + 1, Modifier_UIA::shift);
    EXPECT_TRUE(a->selected && !b->selected);

    tree.setMultiSelect(true);
    listener.heard.clear();
    // With multiSelect on, a is not deselected, so the press on b adds a single 100105. The next
    // Shift press, on a, takes just that node out again.
    sendPress(tree, textX(1), rowY(2) + 1, Modifier_UIA::shift);
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{100101, 100105}));
    EXPECT_TRUE(a->selected && b->selected);
    listener.heard.clear();
    sendPress(tree, textX(1), rowY(1) + 1, Modifier_UIA::shift);
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{100101, 100106}));
    EXPECT_TRUE(!a->selected && b->selected);
    // A press on a selected node without Shift keeps the others.
    listener.heard.clear();
    sendPress(tree, textX(1), rowY(2) + 1);
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{100101}));
}

TEST_F(TreeFixture, IconPressAndTextDoubleClickOpenAndClose)
{
    TreeNode* a = tree.addNode(nullptr, "a");
    tree.addNode(a, "a1");
    // The icon cell of depth 1 starts at 3 + 4 = 7 and is 10 wide, so x 8 is inside it, well
    // before the text at 20.
    const std::int32_t iconX = 3 + 4 + 1;
    sendPress(tree, iconX, rowY(1) + 1);
    // A press on the icon opens the node and leaves the selection alone, which is why no 100105
    // follows.
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{100101, 100107}));
    EXPECT_TRUE(a->open);
    EXPECT_FALSE(a->selected);
    // Root, a and a1. No layout() call is needed here because the control opened the node itself.
    EXPECT_EQ(tree.getVisibleRowCount(), 3);
    listener.heard.clear();
    sendDoubleClick(tree, textX(1), rowY(1) + 1);
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{100101, 100108}));
    EXPECT_FALSE(a->open);
    // A double click on the icon does nothing more than the press did.
    listener.heard.clear();
    sendDoubleClick(tree, iconX, rowY(1) + 1);
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{100101}));
    // Past the text nothing is hit.
    listener.heard.clear();
    // The text "a" covers x 20 to 25, so 26 is the first pixel past it. The press is still told,
    // but with a null node.
    sendPress(tree, textX(1) + 6, rowY(1) + 1);
    ASSERT_EQ(messages(), (std::vector<std::uint32_t>{100101}));
    EXPECT_EQ(record(0).node, nullptr);
}

TEST_F(TreeFixture, SelectedNodeGetsTheFillAndTheAlternativeGlyphs)
{
    tree.setFontId(glyphfont::altFont);
    TreeNode* a = tree.addNode(nullptr, "ab");
    a->selected = 1;
    render();
    const auto glyphs = glyphfont::glyphsOnRow(picture, rowY(1));
    // The icon cell's "+" comes first, then "a" and "b"; the node has no children and still shows
    // the "+".
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_FALSE(glyphs[0].alternative); // the "+" cell
    EXPECT_TRUE(glyphs[1].alternative && glyphs[2].alternative);
    // The fill covers the text's row below the 8 glyph rows.
    EXPECT_NE(picture.getPixels()[(rowY(1) + 9) * 200 + textX(1)], ScrollablePaneControl_KGL::defaultBackgroundColour);
    // Two glyphs of 6 pixels end the text at 20 + 12 = 32, where the background must show again.
    // The sample lies at y 14 + 9 = 23, below the glyphs but within the row.
    EXPECT_EQ(picture.getPixels()[(rowY(1) + 9) * 200 + textX(1) + 12],
              ScrollablePaneControl_KGL::defaultBackgroundColour);
}

TEST_F(TreeFixture, MoveAfterPressAnnouncesDragOnlyWhenEnabled)
{
    tree.addNode(nullptr, "a");
    sendPress(tree, textX(1), rowY(1) + 1);
    // The move is refused while dragging is off, and the press before it has already selected the
    // node, so the second press below adds no selection message.
    EXPECT_FALSE(sendMove(tree, textX(1) + 20, rowY(1)));
    tree.setDragEnabled(true);
    listener.heard.clear();
    sendPress(tree, textX(1), rowY(1) + 1);
    EXPECT_TRUE(sendMove(tree, textX(1) + 20, rowY(1)));
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{100101, 100102}));
    EXPECT_EQ(record(1).sourceMessage, 1001u);
    // The pointer is at x 40 by now, past the text that ends at 25, and the record carries no
    // node.
    EXPECT_EQ(record(1).node, nullptr);
    // Once only.
    EXPECT_FALSE(sendMove(tree, textX(1) + 25, rowY(1)));
}

TEST_F(TreeFixture, DragHoveringNearAnEdgeScrollsEveryTickUntilItLeaves)
{
    // Thirty nodes and the root make 31 rows, 341 pixels in a control 100 high, which leaves room
    // to scroll both ways from -100.
    for (int i = 0; i < 30; ++i)
        tree.addNode(nullptr, "n");
    tree.setAcceptsDrops(true);
    // The listener's answer decides whether a drag is taken; without this line dragOver would be
    // refused as in the next test.
    listener.answer = true;
    tree.scrollTo(0, -100);
    DragEvent drag;
    drag.x = textX(1);
    drag.y = 3 + 10;
    EXPECT_TRUE(tree.send(EventNumber_UIA::dragOver, &drag));
    EXPECT_EQ(drag.acceptor, &tree);
    // A positive step moves the content down, towards its start. Hovering only sets the step; the
    // ticks apply it, so three of them take the offset from -100 to -70.
    EXPECT_EQ(tree.getDropScrollStep(), 10);
    ASSERT_NE(tree.getDropTarget(), nullptr);
    sendTicks(tree, 3);
    EXPECT_EQ(tree.getScrollY(), -70);
    drag.y = 50;
    tree.send(EventNumber_UIA::dragOver, &drag);
    // In the middle of the tree the step returns to 0, so further ticks leave the offset where it
    // is.
    EXPECT_EQ(tree.getDropScrollStep(), 0);
    sendTicks(tree, 3);
    EXPECT_EQ(tree.getScrollY(), -70);
    // Near the bottom it scrolls the other way.
    drag.y = 97 - 10;
    // At y 87, 10 pixels above 97, the step is -10, and one tick goes from -70 to -80.
    tree.send(EventNumber_UIA::dragOver, &drag);
    EXPECT_EQ(tree.getDropScrollStep(), -10);
    sendTicks(tree, 1);
    EXPECT_EQ(tree.getScrollY(), -80);
    // The drop tells the target; the end of the drag clears it.
    listener.heard.clear();
    tree.send(EventNumber_UIA::dragDrop, &drag);
    ASSERT_EQ(messages(), (std::vector<std::uint32_t>{100104}));
    // The target is still set after the drop; it takes dragEnd to forget it and to stop the
    // scrolling.
    EXPECT_EQ(record(0).node, tree.getDropTarget());
    tree.send(EventNumber_UIA::dragEnd, &drag);
    EXPECT_EQ(tree.getDropTarget(), nullptr);
    EXPECT_EQ(tree.getDropScrollStep(), 0);
}

TEST_F(TreeFixture, RefusedOrUnwantedDragsFindNoTarget)
{
    tree.addNode(nullptr, "a");
    DragEvent drag;
    drag.x = textX(1);
    drag.y = rowY(1) + 1;
    // With drops switched off the listener is not even asked. Once they are on it gets 100103 with
    // the node under the pointer, and its refusal leaves both the acceptor and the target null.
    EXPECT_FALSE(tree.send(EventNumber_UIA::dragOver, &drag));
    EXPECT_TRUE(listener.heard.empty()); // not a drop target
    tree.setAcceptsDrops(true);
    EXPECT_FALSE(tree.send(EventNumber_UIA::dragOver, &drag));
    ASSERT_EQ(messages(), (std::vector<std::uint32_t>{100103}));
    EXPECT_NE(record(0).node, nullptr);
    EXPECT_EQ(drag.acceptor, nullptr);
    EXPECT_EQ(tree.getDropTarget(), nullptr);
}

TEST_F(TreeFixture, ListenersMayRemoveNodesWhileTheyAreTold)
{
    TreeNode* a = tree.addNode(nullptr, "a");
    TreeNode* b = tree.addNode(nullptr, "b");
    TreeNode* c = tree.addNode(nullptr, "c");
    tree.addNode(c, "c1");
    a->selected = 1;
    c->selected = 1;
    // Each node told of its deselection takes the next selected one with it.
    listener.action = [&](std::uint32_t message, void* data) {
        auto* r = static_cast<TreeNotification*>(data);
        // For a both conditions hold: c goes first, together with its child c1, and then a itself.
        // The control must not go on to c, which no longer exists when its turn would come.
        if (message == 100106 && r->node == a)
            tree.removeNode(c);
        if (message == 100106)
            tree.removeNode(r->node);
    };
    sendPress(tree, textX(0), rowY(0) + 1);
    // One 100106 instead of two, because c was removed before it could be told. Only b is left
    // under the root.
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{100101, 100106}));
    EXPECT_EQ(tree.getRoot()->getChildCount(), 1u);
    EXPECT_EQ(tree.getRoot()->getChild(0), b);

    // The clicked node vanishes while 100101 is told.
    listener.heard.clear();
    listener.action = [&](std::uint32_t message, void* data) {
        if (message == 100101)
            tree.removeNode(static_cast<TreeNotification*>(data)->node);
    };
    sendPress(tree, textX(1), rowY(1) + 1);
    // The press on b ends after its first message: with the node gone there is no 100105 and no
    // focus.
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{100101}));
    EXPECT_EQ(tree.getRoot()->getChildCount(), 0u);
    EXPECT_EQ(tree.getFocusNode(), nullptr);
    // The root itself cannot be removed, even when it has no children left.
    EXPECT_FALSE(tree.removeNode(tree.getRoot()));
    render();
}

TEST_F(TreeFixture, VeryDeepTreeIsMeasuredDrawnHitAndDeletedWithoutRecursion)
{
    // A chain with one child per level; a recursive walk would need 100000 nested calls and could
    // exhaust the stack.
    constexpr int depth = 100000;
    TreeNode* n = tree.getRoot();
    for (int i = 0; i < depth; ++i) {
        n = tree.addNode(n, "x");
        // Each level has to be open, or the rows below it would be hidden and left out of the
        // measured size.
        n->open = 1;
    }
    EXPECT_EQ(n->depth, depth);
    std::int32_t w = 0, h = 0;
    tree.getContentSize(w, h);
    EXPECT_EQ(h, (depth + 1) * 11);
    EXPECT_EQ(w, 3 + 4 * depth + 6 + 10);
    // Shifts by 5000 levels in both directions: row 5000 lands at y 3 and its text at x 3 + 20000
    // + 13 - 20000 = 16, the place of the root's text when nothing is scrolled.
    tree.scrollTo(-4 * 5000, -11 * 5000);
    render();
    EXPECT_EQ(glyphfont::textOnRow(picture, rowY(0), textX(0), 200), "x");
    // Starts as true so that the false expected below must have been written by hitTest.
    bool onIcon = true;
    TreeNode* hit = tree.hitTest(textX(5000) - 4 * 5000, rowY(0) + 1, &onIcon);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->depth, 5000);
    EXPECT_FALSE(onIcon);
    tree.deselectAll(true, 0, nullptr, 0, 0);
    // Removing the root's one child deletes the whole chain of 100000 nodes.
    EXPECT_TRUE(tree.removeNode(tree.getRoot()->getChild(0)));
}

TEST(TreeControlStreamTest, RoundTripAndOlderVersions)
{
    RegionPoolScope pool;
    resdoubles::Builder b;
    TreeControl_KGL original;
    original.setRect({1, 2, 30, 40});
    original.setMultiSelect(true);
    original.setFontId(7);
    original.setIconPictureId(8);
    original.setBackgroundColour(0x11223344u);
    MemoryStream_GP out;
    out.create(Storage_GP::kModeReadWrite, 64, 64);
    ASSERT_TRUE(original.write(out));
    const auto* bytes = static_cast<const std::uint8_t*>(out.getMemoryStorage().getBuffer());
    // The write position marks the end of the record, so the copy holds what was written and not
    // the rest of the buffer.
    const std::vector<std::uint8_t> data(bytes, bytes + out.getMemoryStorage().tell());
    // Base data (4 + 16 + 1 + 4 + 4) then 4 + 1 + 12 + 4 + 16 + 1 + 8.
    EXPECT_EQ(data.size(), 29u + 46u);

    TreeControl_KGL copy;
    MemoryStream_GP in;
    in.open(Storage_GP::kModeRead, data.data(), static_cast<std::uint32_t>(data.size()));
    ASSERT_TRUE(copy.read(in));
    EXPECT_TRUE(copy.getMultiSelect());
    EXPECT_EQ(copy.getFontId(), 7u);
    EXPECT_EQ(copy.getIconPictureId(), 8u);
    EXPECT_EQ(copy.getBackgroundColour(), 0x11223344u);
    EXPECT_EQ(copy.getRect().right, 30);

    // Puts the same 29 bytes of base data before each body, so the cases differ only from the
    // tree's own version number onwards.
    const auto readBody = [](const std::vector<std::uint8_t>& body, TreeControl_KGL& t) {
        resdoubles::Builder base;
        base.u32(6).i32(0).i32(0).i32(10).i32(10).u8(1).u32(0).u32(3);
        base.b.insert(base.b.end(), body.begin(), body.end());
        MemoryStream_GP s;
        s.open(Storage_GP::kModeRead, base.b.data(), static_cast<std::uint32_t>(base.b.size()));
        return t.read(s);
    };
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> body;
        bool ok;
        std::uint32_t fontId;
        std::int32_t indent;
    };
    resdoubles::Builder v2, v3, v1, v99, cut;
    // The third signed number is the indent, 9 here. Version 2 ends before the font id, which
    // therefore stays 0; version 3 adds two words, the second being the font id 12.
    v2.u32(2).u8(1).i32(2).i32(3).i32(9).u32(5).u32(1).u32(2).u32(3).u32(4);
    v3.u32(3).u8(1).i32(2).i32(3).i32(9).u32(5).u32(1).u32(2).u32(3).u32(4).u32(1).u32(12);
    v1.u32(1);
    // For versions 1 and 99 the read succeeds and the defaults stay: font 0 and indent 4.
    v99.u32(99).u32(0xDEADBEEF);
    // Stops after two of the three spacing numbers. The read fails and the indent is still 4.
    cut.u32(4).u8(1).i32(2).i32(3);
    const Case cases[] = {
        {"version 2", v2.b, true, 0, 9},     {"version 3", v3.b, true, 12, 9}, {"version 1", v1.b, true, 0, 4},
        {"version 99", v99.b, true, 0, 4}, {"cut", cut.b, false, 0, 4},     {"no version", {}, false, 0, 4},
    };
    for (const Case& c : cases) {
        TreeControl_KGL t;
        EXPECT_EQ(readBody(c.body, t), c.ok) << c.what;
        EXPECT_EQ(t.getFontId(), c.fontId) << c.what;
        EXPECT_EQ(t.getIndent(), c.indent) << c.what;
    }
}

TEST(TreeControlRegistryTest, RegistersUnderItsName)
{
    // The registry is shared by the whole test program, so it is emptied before and after;
    // otherwise types would carry over from one test to another.
    ControlRegistry::clear();
    TreeControl_KGL::registerType();
    std::unique_ptr<Control_KGL> c(ControlRegistry::createControl("Tree View"));
    ASSERT_NE(dynamic_cast<TreeControl_KGL*>(c.get()), nullptr);
    EXPECT_EQ(c->getTypeName(), "Tree View");
    ControlRegistry::clear();
}

TEST(TreeControlHostileTest, DamagedSpacingAndIndentStayDefined)
{
    RegionPoolScope pool;
    TreeControl_KGL t;
    resdoubles::Builder b;
    b.u32(6).i32(0).i32(0).i32(100).i32(100).u8(1).u32(0).u32(3);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    b.u32(2).u8(1).i32(-2147483647 - 1).i32(2147483647).i32(2147483647).u32(0).u32(1).u32(2).u32(3).u32(4);
    MemoryStream_GP s;
    s.open(Storage_GP::kModeRead, b.b.data(), static_cast<std::uint32_t>(b.b.size()));
    ASSERT_TRUE(t.read(s));
    // Whatever the record says, a row stays one pixel high at least.
    EXPECT_EQ(t.getLineHeight(), 1);
    TreeNode* n = t.addNode(nullptr, "a");
    t.addNode(n, "b");
    // Opening n shows a row at depth 2, where the indent times the depth, 2 * 2147483647, no
    // longer fits 32 bits. The drawing, press and wheel below have no expected result; they just
    // have to finish.
    n->open = 1;
    Picture_UIA p;
    ASSERT_TRUE(p.allocate(100, 100, true));
    t.draw(&p);
    sendPress(t, 50, 5);
    sendWheel(t, 50, 50, -120);
}

} // namespace
