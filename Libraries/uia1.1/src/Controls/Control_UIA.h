#pragma once

#include <cstdint>

// A control of the window library, identified within its dialog by an id.
// Its notifications (event 1) start with a pointer to it.
class Control_UIA
{
public:
    explicit Control_UIA(std::int32_t id = 0);
    virtual ~Control_UIA();
    Control_UIA(const Control_UIA&) = delete;
    Control_UIA& operator=(const Control_UIA&) = delete;

    std::int32_t getId() const { return id; }

private:
    std::int32_t id;
};
