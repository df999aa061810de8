/*
 * Leaves the label's work to the inherited text panel item: drawing passes it the control's rect,
 * and the stream code puts a version word between the base data and the panel's data.
 */
#include "Controls/LabelControl_KGL.h"

#include "Framework/ControlRegistry.h"
#include "GDI/Picture_UIA.h"
#include "Streams/Stream_GP.h"

namespace {

const char* registeredName()
{
    return "Label";
}

Control_KGL* create()
{
    return new LabelControl_KGL;
}

} // namespace

void LabelControl_KGL::registerType()
{
    ControlRegistry::registerControlType(registeredName, create);
}

LabelControl_KGL::LabelControl_KGL() : TextPanelControl_KGL(PanelItem_KGL::modeColour)
{
    setLayer(0);
}

LabelControl_KGL::~LabelControl_KGL() = default;

void LabelControl_KGL::draw(Picture_UIA* picture)
{
    if (!picture)
        return;
    const Rect& r = getRect();
    panel.draw(*picture, r, 0, r, nullptr, false);
}

bool LabelControl_KGL::read(Stream_GP& stream)
{
    if (!Control_KGL::read(stream))
        return false;
    stream.readUInt32();
    if (!isStreamGood(stream))
        return false;
    // The data goes into a fresh item, so a record that breaks off here leaves the panel's look as
    // it was.
    TextPanelItem_KGL look;
    if (!readTextPanel(stream, look))
        return false;
    adoptTextPanel(look);
    return true;
}

bool LabelControl_KGL::write(Stream_GP& stream)
{
    if (!Control_KGL::write(stream))
        return false;
    stream.writeUInt32(streamVersion);
    return panel.write(stream);
}
