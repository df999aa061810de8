// A plug-in with an editor of its own for the host's editor tests: a
// 240 x 160 window that shows a known pattern (pixel (x, y) is
// editorTestPixel below, seed 0 until the first click), counts timer ticks,
// and logs the events it receives. vendorSpecific reports: 10 the event log
// (ptr, value = capacity), 11 the paints so far, 12 the window's X id, 13 the
// ticks so far, 14 what the host answered to audioMasterSizeWindow.

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "AEffGUIEditor.h"
#include "AudioEffectX.h"
#include "App/AppModuleStartup_UIA.h"
#include "App/AppModule_UIA.h"
#include "App/Application_UIA.h"
#include "Events/EventTimerSubscription_UIA.h"
#include "Events/Events_UIA.h"
#include "GDI/DeviceContext_UIA.h"
#include "GDI/Picture_UIA.h"
#include "Init_UIA.h"
#include "Windows/VSTWindow_UIA.h"

namespace {

// The picture, the window and the editor's rectangle all take their size from these two values.
constexpr int kWidth = 240;
constexpr int kHeight = 160;

uint32_t editorTestPixel(int x, int y, uint32_t seed)
{
    // The top byte makes each pixel opaque. The lower 24 bits follow the formula the tests hold as
    // editorPixel, so a change here needs the same change there. At (100, 0) with seed 0 the red
    // sum 300 wraps to 44.
    return 0xFF000000u | ((static_cast<uint32_t>(x) * 3u + seed) & 0xFFu) << 16 |
           ((static_cast<uint32_t>(y) * 5u + seed) & 0xFFu) << 8 | ((static_cast<uint32_t>(x + y) + 7u * seed) & 0xFFu);
}

// The program's module: the window library is started once per load, as
// the real instrument does it.
class EditorTestModule : public AppModule_UIA
{
protected:
    bool startUp() override
    {
        // The window library has to be running before the application object is made; a failed
        // start ends the module's start-up without one.
        if (!Init_UIA())
            return false;
        return attachMainObject(new Application_UIA);
    }
    void shutDown(bool) override
    {
        // The reverse of startUp: the main object goes while the window library is still up.
        deleteMainObject();
        Exit_UIA();
    }
};

// Must stay defined above libraryEntry. Statics of one source file are constructed in order and
// destroyed in reverse, so the module exists before it is started and still exists when it is
// stopped.
EditorTestModule module;

// Load and unload of the library stand in for the process attach and detach.
struct LibraryEntry
{
    LibraryEntry()
    {
        // The handle comes first, since startModule takes no argument that would say which module
        // to start.
        AppModuleStartup_UIA::setModuleHandle(&module);
        AppModuleStartup_UIA::startModule();
    }
    ~LibraryEntry() { AppModuleStartup_UIA::stopModule(); }
} libraryEntry;

// One object serves every window the editor opens: destroy ends the X window but leaves the
// picture, log, counters and seed. That lets the tests read the log after a close, and a reopened
// editor shows the pattern of the last click.
class EditorWindow : public VSTWindow_UIA
{
public:
    EditorWindow()
    {
        picture.allocate(kWidth, kHeight, true);
        paintPattern(0);
    }
    // Destroying here, while the object is still an EditorWindow, lets the destruction message
    // reach the handler below. From the base destructor a virtual call would no longer get to it.
    ~EditorWindow() override { destroy(); }

    void paintPattern(uint32_t seed)
    {
        // Changes only the picture in memory, stored row by row without gaps; a window already on
        // screen needs invalidateAll to show it.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                picture.getPixels()[y * kWidth + x] = editorTestPixel(x, y, seed);
    }

    // Cases that return write their own log line or none. Those that break reach the end, where
    // the bare message number is logged; creation and destruction leave their 1000000 and 1000001
    // this way.
    bool handleMessage(uint32_t message, void* data) override
    {
        char line[64];
        switch (message) {
        case EventNumber_UIA::timer:
            // Ticks are counted but not logged, as their lines would land at random between those
            // the tests expect side by side.
            ++ticks;
            return true;
        case EventNumber_UIA::windowCreated:
            subscribeTimer(&timer, 0, -10);
            break;
        case EventNumber_UIA::windowDestroyed:
            // The subscription belongs to one window; clearing the pointer leaves nothing stale
            // for the next creation.
            unsubscribeTimer(timer);
            timer = nullptr;
            break;
        case EventNumber_UIA::paint:
            ++paints;
            static_cast<PaintEvent*>(data)->dc->drawPicture(picture);
            break;
        case EventNumber_UIA::mouseButton: {
            const auto* m = static_cast<MouseEvent*>(data);
            std::snprintf(line, sizeof line, "1000 %d %d %u %u\n", m->x, m->y, m->button, m->action);
            log += line;
            // A release is logged but changes nothing, so one full click advances the seed by one.
            // The new pattern is in the picture before the repaint is requested.
            if (m->action == MouseAction_UIA::press) {
                paintPattern(++seed);
                invalidateAll();
            }
            return true;
        }
        case EventNumber_UIA::keyDown:
        case EventNumber_UIA::keyUp: {
            const auto* k = static_cast<KeyEvent*>(data);
            // The message number is printed with the key, which tells a press (1100) from a
            // release (1101).
            std::snprintf(line, sizeof line, "%u %u\n", message, k->key);
            log += line;
            return false;
        }
        case EventNumber_UIA::character:
            std::snprintf(line, sizeof line, "1102 %u\n", static_cast<CharacterEvent*>(data)->character);
            log += line;
            return true;
        default:
            break;
        }
        std::snprintf(line, sizeof line, "%u\n", message);
        log += line;
        return message == EventNumber_UIA::paint;
    }

    Picture_UIA picture;
    EventTimerSubscription_UIA* timer = nullptr;
    std::string log;
    int paints = 0;
    int ticks = 0;
    uint32_t seed = 0;
};

// Links the effect's editor calls to the window: open creates it inside the host's, close destroys
// it, and keys are passed on to it. The window is a member, so it can be queried when closed.
class EditorTestEditor : public AEffGUIEditor
{
public:
    explicit EditorTestEditor(AudioEffect* effect) : AEffGUIEditor(effect)
    {
        rect.right = kWidth;
        rect.bottom = kHeight;
    }

    bool open(void* parentWindow) override
    {
        AEffGUIEditor::open(parentWindow);
        VSTWindowParams p;
        p.flags = WindowParams::sizeGiven | WindowParams::clientSize | WindowParams::parentGiven;
        p.right = kWidth;
        p.bottom = kHeight;
        // The host passes its X window id in the pointer argument; it is a number and is not
        // dereferenced.
        p.hostWindow = reinterpret_cast<HWND>(parentWindow);
        p.editor = this;
        if (!window.create(p))
            return false;
        // Asked only once the window exists, so a failed creation leaves the earlier answer in
        // place: -1 if the host was never asked, else 0 or 1.
        sizeAnswer = static_cast<AudioEffectX*>(effect)->sizeWindow(kWidth, kHeight) ? 1 : 0;
        return true;
    }
    void close() override
    {
        window.destroy();
        AEffGUIEditor::close();
    }
    // Only a positive result counts as used; zero and negative ones both tell the host that the
    // key was not taken.
    bool onKeyDown(VstKeyCode& key) override { return window.onHostKeyDown(key) > 0; }
    bool onKeyUp(VstKeyCode& key) override { return window.onHostKeyUp(key) > 0; }

    EditorWindow window;
    int sizeAnswer = -1;
};

class EditorTestPlugin : public AudioEffectX
{
public:
    explicit EditorTestPlugin(audioMasterCallback master) : AudioEffectX(master, 1, 0)
    {
        setUniqueID(fourCharCode('E', 'T', 's', 't'));
        setNumInputs(2);
        setNumOutputs(2);
        canProcessReplacing();
        // Kept under its own type as well, because vendorSpecific reads the window and the size
        // answer directly.
        guiEditor = new EditorTestEditor(this);
        setEditor(guiEditor);
    }

    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override
    {
        for (int c = 0; c < 2; ++c)
            std::memcpy(outputs[c], inputs[c], sizeof(float) * static_cast<size_t>(frames));
    }

    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float) override
    {
        EditorWindow& w = guiEditor->window;
        switch (index) {
        case 10:
            if (!ptr || value <= 0)
                return 0;
            // The text is cut to value - 1 characters and terminated, but the return value is the
            // full length. A log of 5000 characters in a 4096 byte buffer yields 4095 and returns
            // 5000, so a caller can detect the cut.
            std::snprintf(static_cast<char*>(ptr), static_cast<size_t>(value), "%s", w.log.c_str());
            return static_cast<VstIntPtr>(w.log.size());
        case 11:
            return w.paints;
        case 12:
            return static_cast<VstIntPtr>(w.getHWND());
        case 13:
            return w.ticks;
        case 14:
            return guiEditor->sizeAnswer;
        default:
            return 0;
        }
    }

private:
    EditorTestEditor* guiEditor;
};

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback master)
{
    // The version is asked before any effect exists, hence the null first argument. A host that
    // answers 0 gets no effect.
    if (!master || master(nullptr, audioMasterOpcode::version, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    // Without nothrow, a failed allocation would throw through a C entry; this way the host
    // receives null.
    auto* plugin = new (std::nothrow) EditorTestPlugin(master);
    return plugin ? plugin->getAeffect() : nullptr;
}
