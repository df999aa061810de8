/*
 * Keeps an object's back links to its holders.
 */
#include "GDI/GDIObject_UIA.h"

#include <algorithm>

GDIObject_UIA::~GDIObject_UIA()
{
    releaseUsers();
}

void GDIObject_UIA::releaseUsers()
{
    // Each Holder::release removes itself through removeUser, so the list shrinks until the loop
    // ends.
    while (!users.empty())
        users.back()->release();
}

void GDIObject_UIA::addUser(GDIState_UIA::Holder* holder)
{
    users.push_back(holder);
}

void GDIObject_UIA::removeUser(GDIState_UIA::Holder* holder)
{
    std::erase(users, holder);
}
