/*
 * Checks a registry that turns a name into a new control by calling the factory stored under that
 * name. Each test registers plain factory functions, directly or through a function that supplies
 * the name, then asks for controls by name and looks at what comes back. The entries are shared
 * static state, so the fixture clears them on both sides of a test.
 */
#include "Framework/ControlRegistry.h"

#include "Control_KGL.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The two empty subclasses exist so that a dynamic_cast can tell which factory made a control.
class FirstKind : public Control_KGL
{
};
class SecondKind : public Control_KGL
{
};

Control_KGL* makeFirst()
{
    return new FirstKind;
}
Control_KGL* makeSecond()
{
    return new SecondKind;
}
Control_KGL* makeNothing()
{
    return nullptr;
}
const char* selectorName()
{
    return "Selector";
}

// The registry is process-wide: every test starts and ends with it empty.
class ControlRegistryTest : public ::testing::Test
{
protected:
    ControlRegistryTest() { ControlRegistry::clear(); }
    ~ControlRegistryTest() override { ControlRegistry::clear(); }

    static std::unique_ptr<Control_KGL> create(const char* name)
    {
        // Takes ownership of the raw pointer, so a test frees its controls by leaving scope; a
        // null result becomes an empty pointer.
        return std::unique_ptr<Control_KGL>(ControlRegistry::createControl(name));
    }
};

TEST_F(ControlRegistryTest, CreatesByExactNameAndStampsTheEntryName)
{
    ControlRegistry::registerControlType(selectorName, makeFirst);
    ControlRegistry::add("selector.dll", makeFirst);
    ControlRegistry::add("Label", makeSecond);

    struct Case
    {
        const char* name;
        bool found;
        // Read only when found is true, since a failed lookup leaves no control to cast.
        bool first;
    };
    const Case cases[] = {
        {"Selector", true, true}, {"selector.dll", true, true}, {"Label", true, false},
        {"selector", false, false}, {"Selector ", false, false}, {"", false, false},
        {"Switch", false, false},
    };
    for (const Case& c : cases) {
        const auto control = create(c.name);
        ASSERT_EQ(control != nullptr, c.found) << c.name;
        if (!c.found)
            continue;
        // The type name must equal the entry's name, not the class: "Selector" and "selector.dll"
        // share one factory yet report different names.
        EXPECT_EQ(control->getTypeName(), c.name);
        EXPECT_EQ(dynamic_cast<FirstKind*>(control.get()) != nullptr, c.first) << c.name;
        EXPECT_TRUE(control->getAlias().empty());
    }
    EXPECT_EQ(create(nullptr), nullptr);
}

TEST_F(ControlRegistryTest, FirstRegistrationWinsAndDuplicatesAreKept)
{
    ControlRegistry::add("Selector", makeFirst);
    ControlRegistry::add("Selector", makeSecond);
    EXPECT_EQ(ControlRegistry::getEntryCount(), 2u);
    const auto control = create("Selector");
    EXPECT_NE(dynamic_cast<FirstKind*>(control.get()), nullptr);
}

TEST_F(ControlRegistryTest, EntriesKeepRegistrationOrderAndClearEmptiesThem)
{
    ControlRegistry::registerControlType(selectorName, makeFirst);
    ControlRegistry::add("Shade Area", makeSecond);
    // Stops the test here on a wrong count, because the next lines dereference entries 0 and 1.
    ASSERT_EQ(ControlRegistry::getEntryCount(), 2u);
    EXPECT_EQ(ControlRegistry::getEntry(0)->name, "Selector");
    EXPECT_EQ(ControlRegistry::getEntry(1)->name, "Shade Area");
    EXPECT_EQ(ControlRegistry::getEntry(2), nullptr);

    ControlRegistry::clear();
    EXPECT_EQ(ControlRegistry::getEntryCount(), 0u);
    EXPECT_EQ(create("Selector"), nullptr);
}

TEST_F(ControlRegistryTest, AFactoryThatGivesNothingOrNoFactoryAnswersNull)
{
    ControlRegistry::add("Broken", makeNothing);
    ControlRegistry::add("Empty", nullptr);
    EXPECT_EQ(create("Broken"), nullptr);
    EXPECT_EQ(create("Empty"), nullptr);
}

} // namespace
