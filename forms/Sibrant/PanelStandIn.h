#pragma once

#include <cstdint>
#include <string>

#include "forms/Sibrant/SibrantForm.h"

// A panel that is not built yet, standing in with the form of its own: the
// panel's size, its rail and the caps the editor's layout shows and hides,
// and its title. So the editor stacks every panel at its true height and
// the views grow and shrink the window as they will with the panels. It has
// no parameters: it marks what it is told (the base panel's table) and
// re-reads nothing.
class PanelStandIn : public SibrantForm
{
public:
    // The title label the stand-in forms carry.
    static constexpr std::uint32_t titleControl = 1001;

    PanelStandIn(std::int32_t formResource, const char* title);

    // Builds from the panel's own form resource whatever id is passed, and
    // writes the panel's title (two panels share a form).
    bool create(std::int32_t formId) override;

    std::int32_t getFormResource() const { return formResource; }
    const std::string& getTitle() const { return title; }

private:
    std::int32_t formResource;
    std::string title;
};
