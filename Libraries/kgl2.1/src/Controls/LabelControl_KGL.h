#pragma once

#include "Controls/TextPanelControl_KGL.h"

#include <cstdint>

// A passive text: the text panel item drawn over the rect (titles, value
// read-outs, parameter names). It sits on the bottom layer and leaves every
// message to the control base. The editor changes its text at run time.
//
// Stream data after the base data: u32 version (1; any is accepted), the
// text panel item's data. Reading does not refit; attachment does.
class LabelControl_KGL : public TextPanelControl_KGL
{
public:
    static constexpr std::uint32_t streamVersion = 1;

    // "Label"; no alias.
    static void registerType();

    LabelControl_KGL();
    ~LabelControl_KGL() override;

    void draw(Picture_UIA* picture) override;
    // False when the base data fails, else the text panel item's answer.
    bool read(Stream_GP& stream) override;
    bool write(Stream_GP& stream) override;
};
