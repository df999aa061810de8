#pragma once

#include <atomic>
#include <cstdint>

class QDSibrantControl;

// What one editor panel keeps for engine-side parameter changes: the fixed
// table of its bound controls by (parameter index, instance), built with the
// panel, and the marks the notifications leave in it.
//
// The instance (subIndex) tells apart the modules a multi-instance panel
// shows (four LFOs, four analysis modules, two step sequencers; 0
// elsewhere). Marking may come from any thread, the audio thread included,
// so every mark is a relaxed atomic byte and every table entry an atomic
// pointer: no lock, no allocation. The panel's timer tick on the GUI thread
// takes the marks (reads and clears them) and re-reads those controls; a
// mark set while a tick runs is seen on the next tick at the latest.
class ParameterDirtyTable
{
public:
    static constexpr int indexCount = 128;  // local parameter indices 0..127
    static constexpr int subIndexCount = 4; // instances 0..3

    ParameterDirtyTable() = default;
    ParameterDirtyTable(const ParameterDirtyTable&) = delete;
    ParameterDirtyTable& operator=(const ParameterDirtyTable&) = delete;

    // The control that shows (index, subIndex); set while the panel is
    // built, before any notification can reach it. Out of range: ignored.
    void bind(int index, int subIndex, QDSibrantControl* control);
    QDSibrantControl* boundControl(int index, int subIndex) const;

    // Marks the cell and the panel dirty; with fromController also records
    // that the control's MIDI learn has ended. Out-of-range cells are ignored
    // (no control shows them).
    void mark(int index, int subIndex, bool fromController);

    bool isDirty(int index, int subIndex) const;
    bool isLearnEnded(int index, int subIndex) const;
    bool isPanelDirty() const { return panelDirty_.load(std::memory_order_relaxed) != 0; }
    bool isRefreshPending() const { return refreshPending_.load(std::memory_order_relaxed) != 0; }

    // GUI tick: read and clear in one step.
    bool takeDirty(int index, int subIndex);
    bool takeLearnEnded(int index, int subIndex);
    bool takePanelDirty() { return panelDirty_.exchange(0, std::memory_order_relaxed) != 0; }

    // GUI tick, once the panel mark was taken: every marked cell is cleared
    // and handed to visit(index, subIndex, control or null, learnEnded).
    template <class Visit>
    void takeMarks(Visit&& visit);

    // The whole panel re-reads all its controls on its next tick.
    void requestRefresh() { refreshPending_.store(1, std::memory_order_relaxed); }
    bool takeRefresh() { return refreshPending_.exchange(0, std::memory_order_relaxed) != 0; }

    // Clears every mark (the bound controls stay).
    void clear();

private:
    static bool inRange(int index, int subIndex)
    {
        return index >= 0 && index < indexCount && subIndex >= 0 && subIndex < subIndexCount;
    }

    std::atomic<QDSibrantControl*> controls_[subIndexCount][indexCount] = {};
    std::atomic<uint8_t> dirty_[subIndexCount][indexCount] = {};
    std::atomic<uint8_t> learnEnded_[subIndexCount][indexCount] = {};
    std::atomic<uint8_t> panelDirty_{0};
    std::atomic<uint8_t> refreshPending_{0};
};

template <class Visit>
void ParameterDirtyTable::takeMarks(Visit&& visit)
{
    for (int s = 0; s < subIndexCount; ++s)
        for (int i = 0; i < indexCount; ++i) {
            // The learn mark is set before the dirty mark, so it is taken
            // after it: a change that comes between the two is seen whole on
            // the next tick.
            if (!takeDirty(i, s))
                continue;
            const bool learnEnded = takeLearnEnded(i, s);
            visit(i, s, controls_[s][i].load(std::memory_order_relaxed), learnEnded);
        }
}
