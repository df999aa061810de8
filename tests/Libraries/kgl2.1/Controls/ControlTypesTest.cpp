#include "Controls/ButtonMenu_KGL.h"
#include "Controls/LabelControl_KGL.h"
#include "Controls/LevelMonitorControl_KGL.h"
#include "Controls/ScopeControl_KGL.h"
#include "Controls/SelectorControl_KGL.h"
#include "Controls/ShadeAreaControl_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "Controls/ValueEditControl_KGL.h"
#include "Framework/ControlRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The registry is process-wide: empty before and after.
struct EmptyRegistry
{
    EmptyRegistry() { ControlRegistry::clear(); }
    ~EmptyRegistry() { ControlRegistry::clear(); }
};

template <class C>
bool isA(const Control_KGL* c)
{
    return dynamic_cast<const C*>(c) != nullptr;
}

TEST(ControlTypes, RegisterUnderTheirNamesAndAliasesInTheStartUpOrder)
{
    EmptyRegistry scope;
    // The order in which the program's start-up registers the toolkit's
    // types (the second control set's types stand between ButtonMenu's
    // followers and ValueEdit there).
    SelectorControl_KGL::registerType();
    ShadeAreaControl_KGL::registerType();
    SwitchControl_KGL::registerType();
    LabelControl_KGL::registerType();
    ButtonMenu_KGL::registerType();
    ScopeControl_KGL::registerType();
    LevelMonitorControl_KGL::registerType();
    ValueEditControl_KGL::registerType();

    struct Entry
    {
        const char* name;
        std::function<bool(const Control_KGL*)> is;
    };
    const Entry expected[] = {
        {"Selector", isA<SelectorControl_KGL>},         {"selector.dll", isA<SelectorControl_KGL>},
        {"ShadeArea", isA<ShadeAreaControl_KGL>},       {"Shade Area", isA<ShadeAreaControl_KGL>},
        {"Switch", isA<SwitchControl_KGL>},             {"switch.dll", isA<SwitchControl_KGL>},
        {"Label", isA<LabelControl_KGL>},               {"ButtonMenu", isA<ButtonMenu_KGL>},
        {"Scope", isA<ScopeControl_KGL>},               {"scope.dll", isA<ScopeControl_KGL>},
        {"LevelMonitor", isA<LevelMonitorControl_KGL>}, {"levelMonitor.dll", isA<LevelMonitorControl_KGL>},
        {"ValueEdit", isA<ValueEditControl_KGL>},
    };
    ASSERT_EQ(ControlRegistry::getEntryCount(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(ControlRegistry::getEntry(i)->name, expected[i].name);
        std::unique_ptr<Control_KGL> made(ControlRegistry::createControl(expected[i].name));
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(expected[i].is(made.get()));
        EXPECT_EQ(made->getTypeName(), expected[i].name);
    }
    // A switch is not a menu button; the names are case-sensitive.
    std::unique_ptr<Control_KGL> plain(ControlRegistry::createControl("Switch"));
    EXPECT_FALSE(isA<ButtonMenu_KGL>(plain.get()));
    EXPECT_EQ(ControlRegistry::createControl("label"), nullptr);
    EXPECT_EQ(ControlRegistry::createControl("PopupMenu"), nullptr);
}

} // namespace
