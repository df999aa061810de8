#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One row of a popup menu.
struct PopupMenuItem
{
    std::string text;
    std::string altText;   // the alternative text given, or else the text itself
    std::int32_t id = -1;
    std::uint8_t isSeparator = 0;
};

// A menu drawn by KGL inside the editor window: a list of text rows and
// separators. The rows are numbered from 0 in the order they were added, so
// fillers that clear the menu and then add one row per choice get row index ==
// choice number.
class PopupMenu_KGL
{
public:
    PopupMenu_KGL();
    virtual ~PopupMenu_KGL();
    PopupMenu_KGL(const PopupMenu_KGL&) = delete;
    PopupMenu_KGL& operator=(const PopupMenu_KGL&) = delete;

    // Appends a row and answers its index. A null text adds an empty row; a
    // null altText makes the text the alternative text too.
    std::int32_t addItem(const char* text, const char* altText, std::int32_t id);
    // Appends a separator row (empty text, id -1) and answers its index.
    std::int32_t addSeparator();
    // Deletes every row; the selected and highlighted indices become -1.
    void removeAllItems();

    std::int32_t getItemCount() const { return static_cast<std::int32_t>(items.size()); }
    // The row at index, or null outside 0..count-1.
    const PopupMenuItem* getItem(std::int32_t index) const;

    // The chosen row (-1: none).
    std::int32_t getSelectedIndex() const { return selectedIndex; }
    void setSelectedIndex(std::int32_t index) { selectedIndex = index; }
    // The row under the pointer (-1: none).
    std::int32_t getHighlightIndex() const { return highlightIndex; }
    void setHighlightIndex(std::int32_t index) { highlightIndex = index; }

private:
    std::vector<std::unique_ptr<PopupMenuItem>> items;
    std::int32_t selectedIndex = -1;
    std::int32_t highlightIndex = -1;
};
