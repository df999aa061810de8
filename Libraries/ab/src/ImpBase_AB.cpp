/*
 * Assigns host buffers to the engine's pins and passes the engine's requests on to the linked
 * interface. The pin tables are members that each connect call rebuilds, so a returned table holds
 * only until the next call for the same direction. The interface pointer is tested at every use,
 * because the object can exist before one is linked.
 */
#include "ImpBase_AB.h"

#include <algorithm>

#include "InterfaceBase_AB.h"

void ImpBase_AB::rewindEvents()
{
    if (interface_)
        interface_->rewindEvents();
}

float** ImpBase_AB::connect(float** host, int32_t count, bool output, float** table, int32_t pins)
{
    pins = std::clamp(pins, 0, maxPins);
    int32_t next = 0;
    // Clears all the slots, not just the pins in use, so no pointer from an earlier call remains.
    for (int32_t i = 0; i < maxPins; ++i)
        table[i] = nullptr;
    for (int32_t i = 0; i < pins; ++i) {
        // A disabled pin uses up no host buffer: with three pins, the first disabled, and two
        // buffers, the table reads null, buffer 0, buffer 1.
        if (interface_ && interface_->isPinDisabled(output, i))
            continue;
        if (host && next < count)
            table[i] = host[next++];
    }
    return table;
}

float** ImpBase_AB::connectOutputs(float** host, int32_t count)
{
    return connect(host, count, true, outputPins_, getOutputPinCount());
}

float** ImpBase_AB::connectInputs(float** host, int32_t count)
{
    return connect(host, count, false, inputPins_, getInputPinCount());
}

void ImpBase_AB::setOverloadGuard(bool on, int32_t percent)
{
    if (interface_)
        interface_->setOverloadGuard(on, percent);
}

void ImpBase_AB::automate(int32_t /*index*/, float /*value*/) {}

bool ImpBase_AB::suspendOnOverload()
{
    return false;
}

bool ImpBase_AB::getNextEvent(int32_t frame, EngineEvent_AB* event, int32_t* nextFrame)
{
    if (!interface_)
        return false;
    // Asks for the MIDI kind only; with no interface, event and nextFrame stay untouched.
    return interface_->getNextEvent(frame, event, EngineEvent_AB::kindMidi, nextFrame);
}

void ImpBase_AB::setRateConversionEnabled(bool on)
{
    if (interface_)
        interface_->setRateConversionEnabled(on);
}

void ImpBase_AB::setFixedBlocks(bool on, int32_t size, bool passMultiples)
{
    if (interface_)
        interface_->setFixedBlocks(on, size, passMultiples);
}

void ImpBase_AB::suspend(bool on)
{
    if (interface_)
        interface_->suspend(on);
}

void ImpBase_AB::setClipOutputs(bool on)
{
    if (interface_)
        interface_->setClipOutputs(on);
}

int32_t ImpBase_AB::getHostSampleRate() const
{
    return interface_ ? interface_->getHostSampleRate() : 0;
}

int32_t ImpBase_AB::getCpuLoad() const
{
    return interface_ ? interface_->getCpuLoad() : 0;
}

bool ImpBase_AB::getSampleRateRatio(int32_t* q, int32_t* p) const
{
    // Without an interface q and p are not written, so callers must check the result first.
    return interface_ ? interface_->getSampleRateRatio(q, p) : false;
}

void ImpBase_AB::setSampleRateRatio(bool fixed, int32_t q, int32_t p)
{
    if (interface_)
        interface_->setSampleRateRatio(fixed, q, p);
}

void ImpBase_AB::getTimeInfo(VstTimeInfo* info)
{
    if (interface_)
        interface_->getEngineTimeInfo(info);
}

void ImpBase_AB::latencyChanged()
{
    if (interface_)
        interface_->latencyChanged();
}
