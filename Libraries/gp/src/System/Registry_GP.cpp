#include "System/Registry_GP.h"

Registry_GP* Registry_GP::instance = nullptr;

Registry_GP::~Registry_GP() = default;

bool Registry_GP::init(const std::string& applicationName, const std::string& /*applicationId*/)
{
    // A second init replaces the store instead of leaking the first one.
    exit();
    instance = createStore_(applicationName);
    return true;
}

bool Registry_GP::exit()
{
    Registry_GP* store = instance;
    instance = nullptr;
    delete store;
    return true;
}
