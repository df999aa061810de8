#pragma once

#include <cstdint>

#include "Controls/SelectorControl_KGL.h"
#include "controls/QDSibrantControl.h"

class SibrantForm;

// A key-point button of the morph panel: the toolkit selector of its
// placeholder with a help line of name and help text (it belongs to no
// parameter, so its mixin has no owner). A right press or double click asks
// the panel to load a snapshot into this key point.
class QDFadeButton : public SelectorControl_KGL, public QDSibrantControl
{
public:
    // What the panel that makes key-point buttons offers them.
    class Panel
    {
    public:
        virtual ~Panel() = default;
        // (x, y) of the click in the panel; the button's id.
        virtual void loadKeyPointSnapshot(std::int32_t x, std::int32_t y, std::uint32_t controlId) = 0;
    };

    // Replaces the "Selector" placeholder with that id as the switch factory
    // does (QDSwitch::create), but without an owner for the mixin; the form
    // is the button's panel when it offers Panel.
    static QDFadeButton* create(SibrantForm* form, std::uint32_t id, const char* name, const char* help);

    QDFadeButton();
    ~QDFadeButton() override;

    bool handleMessage(std::uint32_t message, void* data) override;

    Panel* getPanel() const { return panel; }

private:
    Panel* panel = nullptr;
};
