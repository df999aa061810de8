/*
 * Checks three things about the toolkit's controls: the names the registry knows them by, the look
 * a text panel control starts with, and the references a control holds on pictures and fonts. The
 * tests are table driven: a row carries an expected result and a way to get a control, and a loop
 * works through the rows under a trace naming the current one. The registry test empties the
 * shared registry on entry and exit. The resource test writes a record from a detached control,
 * reads it into an attached one and compares reference counts before, after and once the control
 * is deleted.
 */
#include "Controls/ButtonMenu_KGL.h"
#include "Controls/LabelControl_KGL.h"
#include "Controls/LevelMonitorControl_KGL.h"
#include "Controls/ScopeControl_KGL.h"
#include "Controls/SelectorControl_KGL.h"
#include "Controls/ShadeAreaControl_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "Controls/TextEditControl_KGL.h"
#include "Controls/ListControl_KGL.h"
#include "Controls/TreeControl_KGL.h"
#include "Controls/ValueEditControl_KGL.h"
#include "FontHolder.h"
#include "FontManager_KGL.h"
#include "Framework/ControlRegistry.h"
#include "PictureHolder.h"
#include "PictureManager_KGL.h"
#include "../support/ControlHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The registry is process-wide: empty before and after.
struct EmptyRegistry
{
    // Entries left by an earlier test would shift the indexes and the count compared below.
    EmptyRegistry() { ControlRegistry::clear(); }
    // Runs on the early return of a failed ASSERT as well, so a failing test leaves no entries for
    // the next one.
    ~EmptyRegistry() { ControlRegistry::clear(); }
};

// The cast also accepts classes derived from C. It yields false for a null pointer too, so a false
// answer alone does not prove that a control was made.
template <class C>
bool isA(const Control_KGL* c)
{
    return dynamic_cast<const C*>(c) != nullptr;
}

TEST(ControlTypes, RegisterUnderTheirNamesAndAliasesInTheStartUpOrder)
{
    EmptyRegistry scope;
    // The order in which the program's start-up registers the toolkit's
    // types (the second control set's types stand between ButtonMenu's
    // followers and ValueEdit there).
    SelectorControl_KGL::registerType();
    ShadeAreaControl_KGL::registerType();
    SwitchControl_KGL::registerType();
    LabelControl_KGL::registerType();
    ButtonMenu_KGL::registerType();
    ScopeControl_KGL::registerType();
    LevelMonitorControl_KGL::registerType();
    ValueEditControl_KGL::registerType();

    struct Entry
    {
        const char* name;
        std::function<bool(const Control_KGL*)> is;
    };
    // Eight registrations give thirteen entries, because five types add a second name directly
    // after their first. The position counts as well as the name: entry 1 has to be
    // "selector.dll", ahead of "ShadeArea" at 2.
    const Entry expected[] = {
        {"Selector", isA<SelectorControl_KGL>},         {"selector.dll", isA<SelectorControl_KGL>},
        {"ShadeArea", isA<ShadeAreaControl_KGL>},       {"Shade Area", isA<ShadeAreaControl_KGL>},
        {"Switch", isA<SwitchControl_KGL>},             {"switch.dll", isA<SwitchControl_KGL>},
        {"Label", isA<LabelControl_KGL>},               {"ButtonMenu", isA<ButtonMenu_KGL>},
        {"Scope", isA<ScopeControl_KGL>},               {"scope.dll", isA<ScopeControl_KGL>},
        {"LevelMonitor", isA<LevelMonitorControl_KGL>}, {"levelMonitor.dll", isA<LevelMonitorControl_KGL>},
        {"ValueEdit", isA<ValueEditControl_KGL>},
    };
    // Fatal, since the loop dereferences getEntry(i) for as many entries as the table has.
    ASSERT_EQ(ControlRegistry::getEntryCount(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(ControlRegistry::getEntry(i)->name, expected[i].name);
        std::unique_ptr<Control_KGL> made(ControlRegistry::createControl(expected[i].name));
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(expected[i].is(made.get()));
        // The control answers with the name it was created by, so one made as "selector.dll"
        // reports that and not "Selector".
        EXPECT_EQ(made->getTypeName(), expected[i].name);
    }
    // A switch is not a menu button; the names are case-sensitive.
    std::unique_ptr<Control_KGL> plain(ControlRegistry::createControl("Switch"));
    // isA is false for null too, but the loop has already made a "Switch" successfully.
    EXPECT_FALSE(isA<ButtonMenu_KGL>(plain.get()));
    EXPECT_EQ(ControlRegistry::createControl("label"), nullptr);
    EXPECT_EQ(ControlRegistry::createControl("PopupMenu"), nullptr);
}

// The text panel each control made in code starts with: the item's
// defaults, with the grey colour background for the label, the switch and
// the menu button, and none for the value edit.
TEST(ControlTypes, TextPanelControlsStartWithTheirOwnLook)
{
    struct Entry
    {
        const char* what;
        // Hands out a new object that the caller owns; the loop puts it straight into a
        // unique_ptr.
        std::function<TextPanelControl_KGL*()> make;
        std::uint32_t mode;
    };
    const Entry entries[] = {
        {"label", [] { return new LabelControl_KGL; }, PanelItem_KGL::modeColour},
        {"switch", [] { return new SwitchControl_KGL; }, PanelItem_KGL::modeColour},
        {"button menu", [] { return new ButtonMenu_KGL; }, PanelItem_KGL::modeColour},
        {"value edit", [] { return new ValueEditControl_KGL; }, PanelItem_KGL::modeNone},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.what);
        std::unique_ptr<TextPanelControl_KGL> c(e.make());
        EXPECT_EQ(c->getBackgroundMode(), e.mode);
        // The value edit is expected to have the same grey stored although its mode is none.
        EXPECT_EQ(c->getBackgroundColour(), 0xFFB0B0B0u);
        EXPECT_EQ(c->getBackgroundPicture(), 0u);
        EXPECT_EQ(c->getFontId(), 0u);
        EXPECT_EQ(c->getText(), "");
        EXPECT_EQ(c->getTextAlignH(), 0u);
        EXPECT_EQ(c->getTextAlignV(), 0u);
        for (std::int32_t m : {c->getTextMarginLeft(), c->getTextMarginRight(), c->getTextMarginTop(),
                               c->getTextMarginBottom()})
            EXPECT_EQ(m, 1);
    }
}

// A record read while the control is attached to its form names other
// pictures and fonts: the control ends up holding those, once each, and
// nothing of the old ones; detached, it holds nothing at all.
TEST(ControlResources, ARecordReadWhileAttachedSwapsThePicturesAndFontsItHolds)
{
    constexpr std::uint32_t oldPicture = 500, newPicture = 501, oldFont = ctltest::fontId, newFont = 2;
    struct Entry
    {
        const char* what;
        std::function<Control_KGL*()> make;
        std::function<void(Control_KGL&, std::uint32_t picture, std::uint32_t font)> style;
        // Tell which counts should be above zero while the old ids are set; a selector, for
        // example, holds a picture but no font.
        bool usesPicture, usesFont;
    };
    // Serves the label, the switch and the value edit, which share the text panel base. A control
    // of another type would make the reference cast throw std::bad_cast and so fail the test.
    const auto panelStyle = [](Control_KGL& c, std::uint32_t picture, std::uint32_t font) {
        auto& p = dynamic_cast<TextPanelControl_KGL&>(c);
        p.setBackgroundMode(PanelItem_KGL::modePicture);
        p.setBackgroundPicture(picture);
        p.setFontId(font);
    };
    const Entry entries[] = {
        {"label", [] { return new LabelControl_KGL; }, panelStyle, true, true},
        {"switch", [] { return new SwitchControl_KGL; }, panelStyle, true, true},
        {"value edit", [] { return new ValueEditControl_KGL; }, panelStyle, true, true},
        {"text edit", [] { return new TextEditControl_KGL; },
         [](Control_KGL& c, std::uint32_t picture, std::uint32_t font) {
             auto& t = dynamic_cast<TextEditControl_KGL&>(c);
             t.setBackgroundPicture(picture);
             t.setFontId(font);
         },
         true, true},
        {"list", [] { return new ListControl_KGL; },
         [](Control_KGL& c, std::uint32_t picture, std::uint32_t font) {
             auto& l = dynamic_cast<ListControl_KGL&>(c);
             // One picture goes into both icon slots and one font into header and rows, so the
             // test compares counts with each other and does not expect a fixed number.
             l.setIconPictureIds(picture, picture);
             l.setHeaderFontId(font);
             l.setRowFontId(font);
         },
         true, true},
        {"tree", [] { return new TreeControl_KGL; },
         [](Control_KGL& c, std::uint32_t picture, std::uint32_t font) {
             auto& t = dynamic_cast<TreeControl_KGL&>(c);
             t.setIconPictureId(picture);
             t.setFontId(font);
         },
         true, true},
        {"selector", [] { return new SelectorControl_KGL; },
         [](Control_KGL& c, std::uint32_t picture, std::uint32_t) {
             dynamic_cast<SelectorControl_KGL&>(c).setPicture(picture);
         },
         true, false},
        {"level monitor", [] { return new LevelMonitorControl_KGL; },
         [](Control_KGL& c, std::uint32_t picture, std::uint32_t) {
             dynamic_cast<LevelMonitorControl_KGL&>(c).setPicture(picture);
         },
         true, false},
        {"scope", [] { return new ScopeControl_KGL; },
         [](Control_KGL& c, std::uint32_t picture, std::uint32_t) {
             dynamic_cast<ScopeControl_KGL&>(c).setBackgroundPicture(picture);
         },
         true, false},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.what);
        ctltest::Harness h({{oldPicture, 8, 8, 1}, {newPicture, 8, 8, 1}});
        // The harness provides oldFont; newFont needs its own record, built on the same glyph
        // pictures.
        h.resources.res.put("FNT", newFont,
                            resdoubles::fontRecord(0, ctltest::glyphPictureId, ctltest::altGlyphPictureId, 0));
        PictureManager_KGL& pictures = *h.resources.set.getPictureManager();
        FontManager_KGL& fonts = *h.resources.set.getFontManager();
        // No holder counts as zero references, so a released picture passes whether its holder is
        // gone or merely unused.
        const auto pictureCount = [&](std::uint32_t id) {
            const PictureHolder* holder = pictures.findHolder(id);
            return holder ? holder->refCount : 0u;
        };
        const auto fontCount = [&](std::uint32_t id) {
            const FontHolder* holder = fonts.findHolder(id);
            return holder ? holder->refCount : 0u;
        };

        std::unique_ptr<Control_KGL> twin(e.make());
        // The twin stays detached and serves to produce a record that names the new ids.
        e.style(*twin, newPicture, newFont);
        const ctltest::Bytes record = ctltest::writeRecord(*twin);

        // From here the form has the control under id 7, and deleteControl(7) below ends its life;
        // no unique_ptr may hold it too.
        Control_KGL* live = h.add(e.make(), 7, {10, 10, 60, 40});
        e.style(*live, oldPicture, oldFont);
        // Without this check a control that had not taken the old picture would pass the zero
        // count below for the wrong reason.
        EXPECT_EQ(pictureCount(oldPicture) > 0, e.usesPicture);
        EXPECT_EQ(fontCount(oldFont) > 0, e.usesFont);
        const std::uint32_t picturesHeld = pictureCount(oldPicture);
        const std::uint32_t fontsHeld = fontCount(oldFont);

        // Reading has to give up the old references and take the new ones in one go, as the
        // control stays attached.
        ASSERT_TRUE(ctltest::readRecord(*live, record));
        EXPECT_EQ(pictureCount(oldPicture), 0u);
        EXPECT_EQ(fontCount(oldFont), 0u);
        EXPECT_EQ(pictureCount(newPicture), picturesHeld) << "the same references, now of the new picture";
        // For a type without a font fontsHeld is 0, so this also demands that newFont stays
        // unheld.
        EXPECT_EQ(fontCount(newFont), fontsHeld);

        h.form.deleteControl(7);
        // Both ids are checked, so a reference left over from the swap would show here as well as
        // one left by the deletion. The pointer live is dangling by now.
        for (std::uint32_t id : {oldPicture, newPicture})
            EXPECT_EQ(pictureCount(id), 0u) << "picture " << id;
        for (std::uint32_t id : {oldFont, newFont})
            EXPECT_EQ(fontCount(id), 0u) << "font " << id;
    }
}

} // namespace
