#include "controls/QDPlaceholder.h"

#include "Control_KGL.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"

namespace QDPlaceholder {

bool copyProperties(Control_KGL& placeholder, Control_KGL& bound)
{
    MemoryStream_GP data;
    if (!data.create(Storage_GP::kModeReadWrite, 256, 256) || !placeholder.write(data))
        return false;
    data.getMemoryStorage().seek(0, Storage_GP::kSeekStart);
    if (!bound.read(data))
        return false;
    bound.setTypeName(placeholder.getTypeName());
    bound.setAlias(placeholder.getAlias());
    return true;
}

} // namespace QDPlaceholder
