// A form resource (Form_KGL::read): the form versions 1 to 4, their
// backgrounds and sizes, and the control records of both layouts, made
// through the control registry.
#include "Common/Region_GP.h"
#include "Control_KGL.h"
#include "Form_KGL.h"
#include "Framework/ControlRegistry.h"
#include "FuzzReader.h"

namespace {

Control_KGL* makeControl()
{
    return new Control_KGL;
}

// The registry is process-wide: the plain control under a type name and an
// alias, as forms name their types.
bool prepare()
{
    Region_GP::initPool();
    ControlRegistry::add("Control", makeControl);
    ControlRegistry::add("control.dll", makeControl);
    return true;
}

struct FormResource
{
    struct Object
    {
        Object()
        {
            static const bool ready = prepare();
            (void)ready;
        }
        Form_KGL form;
    };
    // Forms of versions 1 to 3 are written in version 4, sizes are capped,
    // control rects kept to the usable coordinates,
    // old control data comes back in the current version and a control made
    // by its alias is written under that name.
    static constexpr fuzz::RoundTrip roundTrip = fuzz::RoundTrip::normalised;
    // A record that fails ends the read; the controls read before it stay,
    // as a form resource that fails part way keeps them.
    static constexpr fuzz::OnFailure onFailure = fuzz::OnFailure::usable;

    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        return fuzz::variants<Object>(3, [](Object& o, int v) {
            o.form.setSize({729, 64 * (v + 1)});
            if (v == 1) {
                o.form.setBackgroundMode(PanelItem_KGL::modeFramedPicture);
                o.form.setBackgroundPicture(109);
            }
            for (int i = 0; i < v * 3; ++i) {
                auto* c = new Control_KGL;
                c->setTypeName(i == 2 ? "control.dll" : "Control");
                c->setId(static_cast<std::uint32_t>(i + 1));
                c->setRect(Rect{10 * i, 4, 10 * i + 40, 44});
                c->setLayer(static_cast<std::uint32_t>(i % 8));
                o.form.addControl(c);
            }
        });
    }
    static bool read(Object& o, Stream_GP& s) { return o.form.read(s); }
    static void write(Object& o, Stream_GP& s) { o.form.write(s); }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(FormResource)
