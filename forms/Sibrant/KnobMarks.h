#pragma once

#include <atomic>
#include <cstdint>

class QDSelectorKnob;

// The engine-side changes that wait for a panel's next timer tick, one cell
// per knob of the panel (the knob's place in the panel's own table).
//
// A panel's onParameterChanged may run on any thread, the audio thread
// among them, and also while the GUI thread builds the panel anew. So it
// never looks at a control: it finds the knob's place in the panel's table
// of constants and marks the cell here, with relaxed byte stores only. The
// tick takes the marks on the GUI thread and hands them to the knobs.
class KnobMarks
{
public:
    static constexpr int capacity = 16;

    KnobMarks() = default;
    KnobMarks(const KnobMarks&) = delete;
    KnobMarks& operator=(const KnobMarks&) = delete;

    // The knob must be re-read; with learnEnded a learnt MIDI controller made
    // the change, so the knob's MIDI learn has ended. Cells outside the
    // capacity are ignored.
    void mark(int slot, bool learnEnded);

    // Read and clear in one step (GUI thread).
    bool takeDirty(int slot);
    bool takeLearnEnded(int slot);
    bool isDirty(int slot) const;

    // Takes the cell's marks and hands them to its knob (null: they are
    // dropped): a learn that ended clears the knob's learn flag, and the
    // knob's own dirty flag is set for the panel's re-read.
    void handTo(int slot, QDSelectorKnob* knob);

private:
    static constexpr std::uint8_t dirtyBit = 1;
    static constexpr std::uint8_t learnEndedBit = 2;

    bool take(int slot, std::uint8_t bit);

    std::atomic<std::uint8_t> cells_[capacity] = {};
};
