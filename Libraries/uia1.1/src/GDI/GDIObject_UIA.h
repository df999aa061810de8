#pragma once

#include "GDI/GDIState_UIA.h"

#include <vector>

// The base of pens, brushes and fonts: the contexts that selected it.
// Releasing the object first makes each of them let go.
class GDIObject_UIA
{
public:
    GDIObject_UIA() = default;
    virtual ~GDIObject_UIA();
    GDIObject_UIA(const GDIObject_UIA&) = delete;
    GDIObject_UIA& operator=(const GDIObject_UIA&) = delete;

    std::size_t getUserCount() const { return users.size(); }

protected:
    // Every holder that selected this object releases it.
    void releaseUsers();

private:
    friend class GDIState_UIA::Holder;
    void addUser(GDIState_UIA::Holder* holder);
    void removeUser(GDIState_UIA::Holder* holder);

    std::vector<GDIState_UIA::Holder*> users;
};
