/*
 * Copies a placeholder's stored properties into its bound control through an in-memory stream, and
 * puts a ready-made control in the position of a placeholder.
 */
#include "controls/QDPlaceholder.h"

#include "Control_KGL.h"
#include "Form_KGL.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"

namespace QDPlaceholder {

bool copyProperties(Control_KGL& placeholder, Control_KGL& bound)
{
    MemoryStream_GP data;
    if (!data.create(Storage_GP::kModeReadWrite, 256, 256) || !placeholder.write(data))
        return false;
    // Without the rewind the reader would start where the writer stopped.
    data.getMemoryStorage().seek(0, Storage_GP::kSeekStart);
    if (!bound.read(data))
        return false;
    bound.setTypeName(placeholder.getTypeName());
    bound.setAlias(placeholder.getAlias());
    return true;
}

bool takePlace(Form_KGL& form, std::uint32_t id, Control_KGL* control)
{
    const Control_KGL* placeholder = form.getControl(id);
    if (!placeholder || !control)
        return false;
    // Taken as a copy, because deleteControl ends the placeholder's life.
    const Rect rect = placeholder->getRect();
    form.deleteControl(id);
    control->setRect(rect);
    control->setId(id);
    form.addControl(control);
    return true;
}

} // namespace QDPlaceholder
