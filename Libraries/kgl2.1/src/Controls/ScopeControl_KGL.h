#pragma once

#include "Control_KGL.h"
#include "Framework/PanelItem_KGL.h"

#include <cstdint>
#include <memory>

// A display of one value per pixel column: a connected trace, or bars from
// the bottom, over a background. Each value counts pixels above the bottom
// row; in trace mode -1 leaves a gap. Derived displays write the columns and
// invalidate.
//
// The column array always has one entry per pixel column of the rect: it is
// made at attachment (every value half the height) and follows every change
// of the rect's width, keeping the values it still has room for.
//
// Stream data after the base data, version 3 written: u32 traceColour, u8
// filled, the background panel item. Version 2: u32 traceColour; version 1:
// nothing; both without background (mode 0).
class ScopeControl_KGL : public Control_KGL
{
public:
    static constexpr std::uint32_t streamVersion = 3;
    static constexpr std::int32_t gap = -1;

    // "Scope" and the alias "scope.dll".
    static void registerType();

    ScopeControl_KGL();
    ~ScopeControl_KGL() override;

    void setRect(const Rect& r) override;
    void attachOwner(ControlOwner_KGL* form) override;
    void detachOwner() override;
    void draw(Picture_UIA* picture) override;
    // False for the base data, for other versions and a short record; a
    // failed read keeps the settings.
    bool read(Stream_GP& stream) override;
    bool write(Stream_GP& stream) override;

    void setBackgroundPicture(std::uint32_t id);
    // The background panel item's fill mode (PanelItem_KGL's modes).
    void setBackgroundMode(std::uint32_t mode);
    void setTraceColour(std::uint32_t argb);
    void setFilled(bool on);

    std::uint32_t getTraceColour() const { return traceColour; }
    bool isFilled() const { return filled != 0; }
    const PanelItem_KGL& getBackground() const { return background; }

    // The columns, one per pixel column of the rect (none before the first
    // attachment, or when they could not be had).
    std::int32_t* getColumns() { return columns.get(); }
    std::int32_t getColumnCount() const { return columnCount; }
    // Writes one column; an index outside the array is ignored.
    void setColumn(std::int32_t index, std::int32_t value);

private:
    PanelItem_KGL background;
    std::uint32_t traceColour = 0xFFFFFFFFu;
    std::unique_ptr<std::int32_t[]> columns;
    std::int32_t columnCount = 0;
    std::uint8_t filled = 0;

    // A new array for the rect's width; keep copies the old values over.
    void resizeColumns(bool keep);
    void drawBars(Picture_UIA& picture) const;
    void drawTrace(Picture_UIA& picture) const;
};
