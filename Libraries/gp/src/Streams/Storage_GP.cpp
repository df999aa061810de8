/*
 * Gives storages their shared virtual destructor and default open test.
 */
#include "Streams/Storage_GP.h"

Storage_GP::~Storage_GP() = default;

bool Storage_GP::isOpen() const
{
    return state != kStateClosed;
}
