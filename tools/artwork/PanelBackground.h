#pragma once

#include "FormDescription.h"
#include "Pictures.h"

#include <memory>

class Picture_UIA;

namespace artwork {

// The background picture of a panel whose description asks for one: the
// slate tile (picture 109) over the form's size, then its decorations
// (section frames with their titles, captions, wells, lamp sockets and
// meter scales), the texts rendered at the size of the picture font each
// matches, so they read like the labels of the other panels.
std::unique_ptr<Picture_UIA> renderPanelBackground(const FormDescription& description, const DrawContext& context);

// Where a decoration's text lands: the box of its ink (empty without text).
// A section's title and a caption must lie inside the decoration's box.
Rect textBounds(const Decoration& decoration, const DrawContext& context);

} // namespace artwork
