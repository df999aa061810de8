#pragma once

#include <string>
#include <vector>

#include "System/Message_GP.h"

namespace testsupport {

// The texts of the message boxes shown while it lives; each box answers its
// default button.
struct MessageCapture
{
    std::vector<std::string> texts;
    Message_GP::ScopedHandler handler{[this](const Message_GP::Box& box) {
        texts.push_back(box.text);
        return box.defaultAnswer();
    }};
};

} // namespace testsupport
