// The base data of a toolkit control inside a form's control record
// (Control_KGL::read), current version 6 and the older versions 0..5.
#include "Control_KGL.h"
#include "FuzzReader.h"

namespace {

struct ControlRecord
{
    struct Object
    {
        Control_KGL control;
    };
    // Older versions are written as version 6, a transparency byte as 0 or 1,
    // and a rect beyond the usable coordinates is kept to them.
    static constexpr fuzz::RoundTrip roundTrip = fuzz::RoundTrip::normalised;
    // A record is applied value by value, so a short one keeps what came
    // before the cut (the form that reads it is refused as a whole).
    static constexpr fuzz::OnFailure onFailure = fuzz::OnFailure::usable;

    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        return fuzz::variants<Object>(3, [](Object& o, int v) {
            if (v > 0) {
                o.control.setRect(Rect{10 * v, 20, 110 * v, 60 + v});
                o.control.setLayer(static_cast<std::uint32_t>(v * 2));
            }
        });
    }
    static bool read(Object& o, Stream_GP& s) { return o.control.read(s); }
    static void write(Object& o, Stream_GP& s) { o.control.write(s); }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(ControlRecord)
