/*
 * Brings up the surroundings of a dialog test and asks the X server about the windows a dialog
 * makes. SetUp runs the base first, then fills the control registry if needed and opens the
 * artwork; TearDown closes in the opposite order. The queries all go over the connection host, and
 * shoot sizes its picture with sizeOf.
 */
#pragma once

#include "../Libraries/uia1.1/support/ModalDriver.h"
#include "Screenshot.h"

#include "Common/Region_GP.h"
#include "Framework/ControlRegistry.h"
#include "Lumivant APP/SibrantApp.h"
#include "ResourceManager_KGL.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

// The host of the tests of the instrument's dialogs: the X host and a
// running application (uiatest::ModalX11TestHost), the library's artwork
// and the toolkit's control types, which the dialogs' forms are made of.
class DialogTestHost : public uiatest::ModalX11TestHost
{
protected:
    void SetUp() override
    {
        ModalX11TestHost::SetUp();
        // A skip or fatal failure in the base's SetUp only returns from that function, so it has
        // to be tested for here.
        if (IsSkipped() || HasFatalFailure())
            return;
        bool registered = false;
        // The registry outlives a single test, so an entry named "Switch" from an earlier one
        // prevents a second registration.
        for (std::size_t i = 0; i < ControlRegistry::getEntryCount(); ++i)
            registered = registered || ControlRegistry::getEntry(i)->name == "Switch";
        if (!registered)
            SibrantApp::registerControlTypes();
        ASSERT_TRUE(resources.open(1, 1));
    }

    void TearDown() override
    {
        // googletest calls TearDown even after SetUp skipped or failed, so this can run without an
        // earlier open.
        resources.close();
        ModalX11TestHost::TearDown();
    }

    // The window a top-level window is transient for (None: none).
    Window transientFor(Window w)
    {
        Window owner = None;
        XSync(host, False);
        return XGetTransientForHint(host, w, &owner) ? owner : None;
    }

    bool hasAtom(Window w, const char* property, const char* value)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        // The length counts 32-bit units, so at most the first 16 atoms are looked at. Xlib hands
        // format 32 data back as an array of longs, which is why the cast to Atom fits.
        if (XGetWindowProperty(host, w, XInternAtom(host, property, False), 0, 16, False, XA_ATOM, &type, &format,
                               &count, &after, &data) == Success && data) {
            const Atom wanted = XInternAtom(host, value, False);
            for (unsigned long i = 0; i < count; ++i)
                found = found || reinterpret_cast<Atom*>(data)[i] == wanted;
        }
        if (data)
            XFree(data);
        return found;
    }

    std::string titleOf(Window w)
    {
        char* name = nullptr;
        std::string title;
        if (XFetchName(host, w, &name) && name)
            title = name;
        if (name)
            XFree(name);
        return title;
    }

    Size sizeOf(Window w)
    {
        Window root = None;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(host, w, &root, &x, &y, &width, &height, &border, &depth);
        return Size{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    }

    // What the window shows, kept under the name for a person to look at.
    std::vector<std::uint32_t> shoot(const std::string& name, Window w)
    {
        XSync(host, False);
        const Size size = sizeOf(w);
        std::vector<std::uint32_t> pixels = readPixels(w, size.width, size.height);
        keepScreenshot(name, size.width, size.height, pixels);
        return pixels;
    }

    // Declared before resources, so the pool is set up first and released last, after TearDown.
    struct RegionPool
    {
        RegionPool() { Region_GP::initPool(); }
        ~RegionPool() { Region_GP::exitPool(); }
    } pool;
    ResourceManager_KGL resources;
};

} // namespace testsupport
