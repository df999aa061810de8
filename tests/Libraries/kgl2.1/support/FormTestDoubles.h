/*
 * Lets a test lay out form bytes by hand, load them into a form, watch what its controls receive
 * and write the form back. ProbeTypes fills the process-wide registry with makers for the type
 * names used in such data, so it has to exist before the read. Builder::probeData, Probe::read and
 * Probe::write share one layout and must change together. RecordingContainer takes the place above
 * the forms and logs their requests.
 */
#pragma once

// A control that writes down what reaches it, registered under test type
// names, and helpers to lay out and read form data.

#include "Control_KGL.h"
#include "Events/Events_UIA.h"
#include "Form_KGL.h"
#include "FormContainer_KGL.h"
#include "Framework/ControlRegistry.h"
#include "GDI/Picture_UIA.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace formtest {

using Bytes = std::vector<std::uint8_t>;

// A control with one word of data of its own (its colour), which it fills
// its rect with. It records every message with the point of mouse records.
class Probe : public Control_KGL
{
public:
    struct Heard
    {
        std::uint32_t message = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
    };

    static constexpr const char* typeName = "Probe";
    static constexpr const char* failingTypeName = "BrokenProbe";
    static constexpr std::uint32_t dataVersion = 1;

    explicit Probe(std::uint32_t colour = 0xFF336699u) : colour(colour) {}
    ~Probe() override
    {
        // The flag belongs to the test and must outlive the probe. It is set here and not cleared
        // anywhere in this class.
        if (destroyed)
            *destroyed = true;
    }

    bool handleMessage(std::uint32_t message, void* data) override
    {
        Heard h;
        h.message = message;
        // Numbers 1000 to 1099 are taken to carry a MouseEvent, and the cast is unchecked, so a
        // test must not send other data under them. Message 1100, or null data, is logged with the
        // point 0,0.
        if (message >= 1000 && message <= 1099 && data) {
            const auto* e = static_cast<const MouseEvent*>(data);
            h.x = e->x;
            h.y = e->y;
        }
        // The order is log, action, base class, so the action sees the probe before Control_KGL
        // has handled the message. The action must not delete the probe, whose members are used
        // afterwards.
        heard.push_back(h);
        if (action)
            action(message, data);
        Control_KGL::handleMessage(message, data);
        // The base class result is dropped; a test controls the reply through answer alone.
        return answer;
    }

    void draw(Picture_UIA* picture) override
    {
        const Rect& r = getRect();
        // fillRect takes a size, not the far corner: a rect with left 10, top 20, right 50 and
        // bottom 40 fills 40 by 20 pixels from 10,20.
        picture->fillRect(r.left, r.top, r.right - r.left, r.bottom - r.top, colour);
        ++draws;
    }

    bool read(Stream_GP& stream) override
    {
        if (!Control_KGL::read(stream))
            return false;
        // The version word is consumed without a check. Without this read, the next one would take
        // the version for the colour.
        stream.readUInt32();
        const std::uint32_t c = stream.readUInt32();
        // Checked before colour is assigned, so a failed read keeps the old colour. With failRead
        // set, the probe's bytes have been consumed by the time it refuses.
        if (stream.hasFailed() || failRead)
            return false;
        colour = c;
        return true;
    }

    bool write(Stream_GP& stream) override
    {
        Control_KGL::write(stream);
        stream.writeUInt32(dataVersion);
        stream.writeUInt32(colour);
        // One check after the base part and both words is enough if the failure flag stays set
        // once a write has failed.
        return !stream.hasFailed();
    }

    std::vector<std::uint32_t> messages() const
    {
        std::vector<std::uint32_t> out;
        for (const Heard& h : heard)
            out.push_back(h.message);
        return out;
    }
    int count(std::uint32_t message) const
    {
        int n = 0;
        for (const Heard& h : heard)
            n += h.message == message ? 1 : 0;
        return n;
    }

    std::uint32_t colour;
    bool answer = false;
    bool failRead = false;
    int draws = 0;
    bool* destroyed = nullptr;
    std::vector<Heard> heard;
    std::function<void(std::uint32_t, void*)> action;
};

// A plain function, so that it can be handed to the registry as a maker. The new probe belongs to
// the caller.
inline Control_KGL* makeProbe()
{
    return new Probe;
}

inline Control_KGL* makeBrokenProbe()
{
    auto* p = new Probe;
    // The probe is built normally and fails later, in read, so a test can meet a control that
    // refuses data which is itself complete.
    p->failRead = true;
    return p;
}

// Registers the probe types for one test; the registry is process-wide and
// is emptied again afterwards.
struct ProbeTypes
{
    ProbeTypes()
    {
        // Drops whatever was registered before, so just the three names below are known. Two of
        // them lead to the same maker.
        ControlRegistry::clear();
        ControlRegistry::add(Probe::typeName, makeProbe);
        ControlRegistry::add("probe.dll", makeProbe);
        ControlRegistry::add(Probe::failingTypeName, makeBrokenProbe);
    }
    ~ProbeTypes() { ControlRegistry::clear(); }
    // The destructor of a copy would empty the registry while the original is still in use.
    ProbeTypes(const ProbeTypes&) = delete;
    ProbeTypes& operator=(const ProbeTypes&) = delete;
};

// Little-endian (or big-endian) layout of form data, independent of the
// stream class.
struct Builder
{
    // Set this before adding numbers, as bytes already in b are not rearranged. It affects u32 and
    // what is built on it, string lengths included, but not single bytes or characters.
    bool bigEndian = false;
    Bytes b;

    Builder& u8(std::uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Builder& u32(std::uint32_t v)
    {
        // 0x11223344 becomes 44 33 22 11; with bigEndian the shifts run 24, 16, 8, 0 and give 11
        // 22 33 44.
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (bigEndian ? 24 - 8 * i : 8 * i)));
        return *this;
    }
    Builder& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    Builder& str(const std::string& s)
    {
        // The length takes four bytes and no terminator follows: "ab" becomes 02 00 00 00 61 62 in
        // little-endian order.
        u32(static_cast<std::uint32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Builder& shortStr(const std::string& s)
    {
        // The length is cast to one byte, so s may have at most 255 characters.
        u8(static_cast<std::uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // A panel item: mode, colour, picture id.
    Builder& panel(std::uint32_t mode, std::uint32_t colour, std::uint32_t picture)
    {
        return u32(1).u32(mode).u32(colour).u32(1).u32(picture);
    }
    // A probe's own data after a version 6 base.
    Builder& probeData(const Rect& r, std::uint32_t layer, std::uint32_t colour)
    {
        // The first 29 bytes are the base part. The last two words are what Probe::read takes
        // itself: a 1, equal to dataVersion, and the colour. That makes 37 bytes.
        return u32(6).i32(r.left).i32(r.top).i32(r.right).i32(r.bottom).u8(1).u32(0).u32(layer).u32(1).u32(colour);
    }
    // A version 4 record of a probe.
    Builder& record(std::int32_t id, const std::string& type, const Rect& r, std::uint32_t layer = 3,
                    std::uint32_t colour = 0xFF112233u, const std::string& alias = "")
    {
        // For type "Probe" and no alias this head takes 4 + 4 + 9 + 4 = 21 bytes, so the whole
        // record has 58.
        u32(1).i32(id).str(type).str(alias);
        return probeData(r, layer, colour);
    }
};

inline bool readForm(Form_KGL& f, const Bytes& data, std::uint32_t byteOrder = Stream_GP::kLittleEndian)
{
    MemoryStream_GP s;
    s.open(Storage_GP::kModeRead, data.data(), static_cast<std::uint32_t>(data.size()));
    // Must come before the read and agree with the Builder's bigEndian, or every multi-byte number
    // arrives with its bytes swapped.
    s.setByteOrder(byteOrder);
    return f.read(s);
}

inline Bytes writeForm(Form_KGL& f, bool* ok = nullptr)
{
    MemoryStream_GP s;
    s.create(Storage_GP::kModeReadWrite, 256, 256);
    const bool good = f.write(s);
    if (ok)
        *ok = good;
    // The position after writing is taken as the length, since the buffer can be larger than what
    // was written. The bytes are copied out because the stream ends with this function, and they
    // are returned even when the write failed; ok tells the two apart.
    const std::int32_t n = s.getMemoryStorage().tell();
    const auto* p = static_cast<const std::uint8_t*>(s.getMemoryStorage().getBuffer());
    return Bytes(p, p + n);
}

// A container without a window: records the requests of its forms.
class RecordingContainer : public FormContainer_KGL
{
public:
    std::vector<std::string> calls;

    void controlEnabledChanged(Control_KGL*) override { calls.push_back("enabled"); }
    void controlVisibilityChanged(Control_KGL*) override { calls.push_back("visible"); }
    void focusRequest(Control_KGL*, Form_KGL*, bool canFocus) override
    {
        calls.push_back(canFocus ? "focus" : "clearFocus");
    }
    void keyboardRequest(Control_KGL*, bool on) override { calls.push_back(on ? "keyboard" : "keyboardOff"); }
    bool rectToScreen(Form_KGL* f, Rect& r) override
    {
        // Without a window, container coordinates serve as both screen and window coordinates. The
        // rect is converted in place and the call succeeds.
        formRectToContainer(f, r);
        return true;
    }
    bool rectToWindow(Form_KGL* f, Rect& r) override
    {
        formRectToContainer(f, r);
        return true;
    }
    bool pointToScreen(Form_KGL* f, Point& p) override
    {
        formPointToContainer(f, p);
        return true;
    }
    bool pointToWindow(Form_KGL* f, Point& p) override
    {
        formPointToContainer(f, p);
        return true;
    }
    // Kept apart from calls so a test can check which control left. The pointers are not owned and
    // may outlast their controls.
    void controlLeaving(Form_KGL*, Control_KGL* c) override { left.push_back(c); }

    std::vector<Control_KGL*> left;
};

} // namespace formtest
