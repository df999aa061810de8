#pragma once

// A real form inside a real form manager (without a window) with in-memory
// pictures and a font, for the controls' tests: controls are added to the
// form, mouse, key and timer events go through the manager's routing, and
// the manager paints its off-screen picture, which the tests read back.
//
// Pictures: strips whose frame i is filled with frameColour(i); font 1 has
// fixed 4 x 6 glyphs, glyph g filled with glyphColour(g) (its alternative
// glyphs with altGlyphColour(g)), so a pixel tells which character lies
// there.

#include "Events/Events_UIA.h"
#include "FormManager_KGL.h"
#include "Form_KGL.h"
#include "Framework/ControlListener.h"
#include "Framework/ManagerContainer_KGL.h"
#include "GDI/Picture_UIA.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"
#include "ControlTestDoubles.h"
#include "ResourceDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ctltest {

using resdoubles::Bytes;

constexpr std::uint32_t rgb(std::uint32_t argb)
{
    return argb & 0xFFFFFFu;
}

constexpr std::uint32_t frameColour(std::uint32_t frame)
{
    return 0xFF203000u + frame;
}
constexpr std::uint32_t glyphColour(std::uint32_t character)
{
    return 0xFF000011u | (character << 8);
}
constexpr std::uint32_t altGlyphColour(std::uint32_t character)
{
    return 0xFF800000u | (character << 8);
}

constexpr std::int32_t glyphWidth = 4;
constexpr std::int32_t glyphHeight = 6;
constexpr std::uint32_t fontId = 1;
constexpr std::uint32_t glyphPictureId = 900;
constexpr std::uint32_t altGlyphPictureId = 901;
constexpr std::uint32_t formColour = 0xFF102030u;

// A 32-bit top-down TGA whose pixels come from colourAt(x, y).
inline Bytes tgaFrom(int w, int h, const std::function<std::uint32_t(int, int)>& colourAt)
{
    Bytes d = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
               static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8), 32, 0x28};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = colourAt(x, y);
            d.insert(d.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                               static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 24)});
        }
    return d;
}

// A picture of the map: frames of w x h, stacked (or side by side), each
// filled with its frame colour; frameCount is what the map says, drawn is
// how many frames the image holds.
struct StripPicture
{
    std::uint32_t id = 0;
    int w = 0;
    int h = 0;
    std::uint32_t frameCount = 0;
    int drawn = 0;
    bool sideBySide = false;
};

// A control with its id and rect into a form, which owns it from then on.
template <class C>
C* addTo(Form_KGL& form, C* control, std::uint32_t id, const Rect& r)
{
    control->setId(id);
    control->setRect(r);
    form.addControl(control);
    return control;
}

// A window-less link that owns a form manager and hands out the resources.
class TestLink : public ManagerContainer_KGL
{
public:
    TestLink() : ManagerContainer_KGL(nullptr, nullptr, true) {}
    WindowBase_UIA* getWindow() override { return nullptr; }
    EventTarget_UIA* getEventTarget() override { return nullptr; }
};

// The test pictures (strips of frameColour frames) and font 1 in a resource
// set that is open while the object lives.
class TestResources
{
public:
    explicit TestResources(const std::vector<StripPicture>& pictures)
    {
        std::vector<std::pair<std::uint32_t, resdoubles::Props>> entries;
        for (const StripPicture& p : pictures) {
            resdoubles::Props props;
            props.frames = p.frameCount;
            props.layout = p.sideBySide ? 2 : 1;
            entries.push_back({p.id, props});
            const int drawn = p.drawn > 0 ? p.drawn : static_cast<int>(std::max<std::uint32_t>(p.frameCount, 1));
            const int fullW = p.sideBySide ? p.w * drawn : p.w;
            const int fullH = p.sideBySide ? p.h : p.h * drawn;
            res.put("PICTURE", p.id, tgaFrom(fullW, fullH, [&](int x, int y) {
                        return frameColour(static_cast<std::uint32_t>(p.sideBySide ? x / p.w : y / p.h));
                    }));
        }
        entries.push_back({glyphPictureId, {}});
        entries.push_back({altGlyphPictureId, {}});
        res.put("PICTURE", glyphPictureId, tgaFrom(256 * glyphWidth, glyphHeight, [](int x, int) {
                    return glyphColour(static_cast<std::uint32_t>(x / glyphWidth));
                }));
        res.put("PICTURE", altGlyphPictureId, tgaFrom(256 * glyphWidth, glyphHeight, [](int x, int) {
                    return altGlyphColour(static_cast<std::uint32_t>(x / glyphWidth));
                }));
        res.put("PM", 1, resdoubles::pictureMap(entries));
        res.put("FM", 1, resdoubles::fontMap({fontId}));
        res.put("FNT", fontId, resdoubles::fontRecord(0, glyphPictureId, altGlyphPictureId, 0));
        set.open(1, 1);
    }
    ~TestResources() { set.close(); }
    TestResources(const TestResources&) = delete;
    TestResources& operator=(const TestResources&) = delete;

    resdoubles::ResourceSet res;
    resdoubles::TestResourceManager set{res};
};

class Harness
{
public:
    // The manager stacks its forms from the top: with spacerHeight a form of
    // that height lies above the test form, which then starts that far down
    // in window coordinates.
    explicit Harness(const std::vector<StripPicture>& pictures = {}, Point formSize = {200, 150},
                     std::int32_t spacerHeight = 0)
        : resources(pictures)
    {
        link.setResources(&resources.set);
        form.setResourceManager(&resources.set);
        form.setBackgroundMode(PanelItem_KGL::modeColour);
        form.setBackgroundColour(formColour);
        if (spacerHeight > 0) {
            spacer.setResourceManager(&resources.set);
            manager().addForm(&spacer, {0, 0, formSize.x, spacerHeight}, true);
        }
        manager().addForm(&form, {0, 0, formSize.x, formSize.y}, true);
        form.attachResources();
    }

    ~Harness()
    {
        manager().hideOverlay();
        manager().removeForm(&form);
        manager().removeForm(&spacer);
        form.removeAllControls();
        form.detachResources();
    }

    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    FormManager_KGL& manager() { return *link.getFormManager(); }

    // The form owns (and deletes) what it is given.
    template <class C>
    C* add(C* control, std::uint32_t id, const Rect& r)
    {
        return addTo(form, control, id, r);
    }

    // --- events through the manager, in window coordinates ---

    bool send(std::uint32_t message, void* data) { return manager().handleEvent(message, data); }
    bool mouse(std::uint32_t message, std::int32_t x, std::int32_t y, std::uint32_t button, std::uint32_t action,
               std::uint32_t modifiers = 0, std::int32_t delta = 0)
    {
        MouseEvent e;
        e.x = x;
        e.y = y;
        e.button = button;
        e.action = action;
        e.modifiers = modifiers;
        e.delta = delta;
        return send(message, &e);
    }
    bool press(std::int32_t x, std::int32_t y, std::uint32_t button = MouseButton_UIA::left, std::uint32_t mods = 0)
    {
        return mouse(EventNumber_UIA::mouseButton, x, y, button, MouseAction_UIA::press, mods);
    }
    bool release(std::int32_t x, std::int32_t y, std::uint32_t button = MouseButton_UIA::left, std::uint32_t mods = 0)
    {
        return mouse(EventNumber_UIA::mouseButton, x, y, button, MouseAction_UIA::release, mods);
    }
    bool doubleClick(std::int32_t x, std::int32_t y, std::uint32_t button = MouseButton_UIA::left)
    {
        return mouse(EventNumber_UIA::mouseButton, x, y, button, MouseAction_UIA::doubleClick);
    }
    bool move(std::int32_t x, std::int32_t y, std::uint32_t mods = 0)
    {
        return mouse(EventNumber_UIA::mouseMove, x, y, 0, 0, mods);
    }
    bool wheel(std::int32_t x, std::int32_t y, std::int32_t delta, std::uint32_t mods = 0)
    {
        return mouse(EventNumber_UIA::mouseWheel, x, y, 0, 0, mods, delta);
    }
    bool key(std::uint32_t code)
    {
        KeyEvent k;
        k.key = code;
        k.scanKey = code & 0xFFFF;
        k.firstPress = 1;
        return send(EventNumber_UIA::keyDown, &k);
    }
    bool character(char c)
    {
        CharacterEvent e;
        e.character = static_cast<std::uint8_t>(c);
        return send(EventNumber_UIA::character, &e);
    }
    void type(const std::string& text)
    {
        for (char c : text)
            character(c);
    }
    // One 40 ms tick: the forms' timers, then an incremental redraw.
    void tick()
    {
        TimerEvent t;
        t.periodMs = 40;
        send(EventNumber_UIA::timer, &t);
    }

    // --- pixels ---

    // Everything drawn again into the off-screen picture.
    Picture_UIA& paintAll()
    {
        manager().redraw(manager().getOffscreen(), false);
        return *manager().getOffscreen();
    }
    // What changed since the last redraw, as the tick would draw it.
    Picture_UIA& paintChanges()
    {
        manager().redraw(manager().getOffscreen(), true);
        return *manager().getOffscreen();
    }
    std::uint32_t pixel(std::int32_t x, std::int32_t y)
    {
        const Picture_UIA& p = *manager().getOffscreen();
        if (x < 0 || y < 0 || x >= static_cast<std::int32_t>(p.getWidth()) ||
            y >= static_cast<std::int32_t>(p.getHeight()))
            return 0xDEADBEEFu;
        return rgb(p.getPixels()[static_cast<std::size_t>(y) * p.getWidth() + static_cast<std::size_t>(x)]);
    }

    kgltest::RegionPoolScope pool;
    TestResources resources;
    TestLink link;
    Form_KGL spacer;
    Form_KGL form;
};

// Serialises a control's record and reads it back.
inline Bytes writeRecord(Control_KGL& control, bool* ok = nullptr)
{
    MemoryStream_GP s;
    s.create(Storage_GP::kModeReadWrite, 256, 256);
    const bool good = control.write(s);
    if (ok)
        *ok = good;
    const std::int32_t n = s.getMemoryStorage().tell();
    const auto* p = static_cast<const std::uint8_t*>(s.getMemoryStorage().getBuffer());
    return Bytes(p, p + n);
}

inline bool readRecord(Control_KGL& control, const Bytes& data)
{
    MemoryStream_GP s;
    s.open(Storage_GP::kModeRead, data.data(), static_cast<std::uint32_t>(data.size()));
    return control.read(s);
}

// Little-endian record data.
struct Record
{
    Bytes b;
    Record& u8(std::uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Record& u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Record& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    Record& f32(float v)
    {
        std::uint32_t bits = 0;
        static_assert(sizeof bits == sizeof v);
        std::memcpy(&bits, &v, sizeof bits);
        return u32(bits);
    }
    Record& str(const std::string& s)
    {
        u32(static_cast<std::uint32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Version 6 base data.
    Record& base(const Rect& r, std::uint32_t layer = 3)
    {
        return u32(6).i32(r.left).i32(r.top).i32(r.right).i32(r.bottom).u8(1).u32(0).u32(layer);
    }
    Record& panel(std::uint32_t mode, std::uint32_t colour, std::uint32_t picture)
    {
        return u32(1).u32(mode).u32(colour).u32(1).u32(picture);
    }
    Record& text(std::uint32_t font, std::uint32_t alignH, std::uint32_t alignV, const std::string& s)
    {
        return u32(1).u32(1).u32(font).u32(alignH).u32(alignV).str(s);
    }
    // A version 2 text panel item with margins 1.
    Record& textPanel(std::uint32_t mode, std::uint32_t colour, std::uint32_t picture, const std::string& s)
    {
        u32(2).panel(mode, colour, picture).text(fontId, 0, 0, s);
        return i32(1).i32(1).i32(1).i32(1);
    }
};

// Every cut of a good record short of its end must fail without a crash and
// leave what the control writes unchanged.
template <class C>
void expectEveryCutFails(const Bytes& good)
{
    C reference;
    ASSERT_TRUE(readRecord(reference, good));
    const Bytes before = writeRecord(reference);
    for (std::size_t n = 0; n < good.size(); ++n) {
        C control;
        ASSERT_TRUE(readRecord(control, good));
        EXPECT_FALSE(readRecord(control, Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n))))
            << "cut at " << n;
        EXPECT_EQ(writeRecord(control), before) << "cut at " << n;
    }
}

// A listener that writes down every message it hears and keeps copies of
// the records of the messages it is told to (the records live on the
// sender's stack only while it notifies).
class Listener : public ControlListener
{
public:
    template <class R>
    void keep(std::uint32_t message, std::vector<R>& into)
    {
        copiers[message] = [&into](void* data) {
            if (data)
                into.push_back(*static_cast<const R*>(data));
        };
    }

    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override
    {
        ids.push_back(controlId);
        messages.push_back(message);
        const auto copier = copiers.find(message);
        if (copier != copiers.end())
            copier->second(data);
        if (action)
            action(message, data);
        return answer;
    }

    int count(std::uint32_t message) const
    {
        return static_cast<int>(std::count(messages.begin(), messages.end(), message));
    }

    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> messages;
    bool answer = false;
    std::function<void(std::uint32_t, void*)> action;

private:
    std::map<std::uint32_t, std::function<void(void*)>> copiers;
};

} // namespace ctltest
