/*
 * Paints one flat colour over the control's rect and stores that colour behind the base data and a
 * version word. Both registered names lead to the same create function, so either gives the same
 * kind of control. The colour is the only state added to the base class, and read() and write()
 * must keep the same word order.
 */
#include "Controls/ShadeAreaControl_KGL.h"

#include "Framework/ControlRegistry.h"
#include "GDI/Picture_UIA.h"
#include "Streams/Stream_GP.h"

namespace {

const char* registeredName()
{
    return "ShadeArea";
}

Control_KGL* create()
{
    return new ShadeAreaControl_KGL;
}

} // namespace

void ShadeAreaControl_KGL::registerType()
{
    ControlRegistry::registerControlType(registeredName, create);
    ControlRegistry::add("Shade Area", create);
}

ShadeAreaControl_KGL::ShadeAreaControl_KGL()
{
    setLayer(defaultLayer);
}

ShadeAreaControl_KGL::~ShadeAreaControl_KGL() = default;

void ShadeAreaControl_KGL::draw(Picture_UIA* picture)
{
    if (!picture)
        return;
    const Rect& r = getRect();
    if (r.isEmpty())
        return;
    picture->fillRect(r.left, r.top, getWidth(), getHeight(), colour);
}

bool ShadeAreaControl_KGL::read(Stream_GP& stream)
{
    if (!Control_KGL::read(stream))
        return false;
    const std::uint32_t version = stream.readUInt32();
    if (!isStreamGood(stream) || version != streamVersion)
        return false;
    // Taken into a local first, so a stream that ends inside this word leaves the old colour
    // standing.
    const std::uint32_t stored = stream.readUInt32();
    if (!isStreamGood(stream))
        return false;
    colour = stored;
    return true;
}

bool ShadeAreaControl_KGL::write(Stream_GP& stream)
{
    if (!Control_KGL::write(stream))
        return false;
    stream.writeUInt32(streamVersion);
    stream.writeUInt32(colour);
    return isStreamGood(stream);
}
