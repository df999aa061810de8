#include "Menus/PopupMenu_KGL.h"

PopupMenu_KGL::PopupMenu_KGL() = default;

PopupMenu_KGL::~PopupMenu_KGL() = default;

std::int32_t PopupMenu_KGL::addItem(const char* text, const char* altText, std::int32_t id)
{
    auto item = std::make_unique<PopupMenuItem>();
    item->text = text ? text : "";
    item->altText = altText ? altText : item->text;
    item->id = id;
    items.push_back(std::move(item));
    return getItemCount() - 1;
}

std::int32_t PopupMenu_KGL::addSeparator()
{
    auto item = std::make_unique<PopupMenuItem>();
    item->isSeparator = 1;
    items.push_back(std::move(item));
    return getItemCount() - 1;
}

void PopupMenu_KGL::removeAllItems()
{
    items.clear();
    selectedIndex = -1;
    highlightIndex = -1;
}

const PopupMenuItem* PopupMenu_KGL::getItem(std::int32_t index) const
{
    if (index < 0 || index >= getItemCount())
        return nullptr;
    return items[static_cast<std::size_t>(index)].get();
}
