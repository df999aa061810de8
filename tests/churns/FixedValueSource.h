#pragma once

#include "Control Rate Modules/ControlRateModule.h"
#include "churns/ModulationChurn.h"

// A modulation source that gives one value for the whole block, and the
// wiring that makes it modulate one parameter of a churn.
namespace churntest {

class FixedValueSource : public ControlRateModule
{
public:
    explicit FixedValueSource(float value)
    {
        setBlockSize(128);
        enabled.store(true);
        rowIndex = 0;
        for (int k = 0; k < valueCount; ++k)
            values[k] = value;
    }
    int numParameters() const override { return 1; }
    void restart() override {}
    void process(float**, int) override {}
    void tempoChanged() override {}
    void setParameter(int, float) override {}
    float getParameter(int) const override { return 0.0f; }
    void getParameterText(int, char* text) override { text[0] = 0; }
};

// The source adds amount x its value to parameter `target` of the churn
// (amount -1..+1).
inline void modulate(ModulationChurn& churn, FixedValueSource& source, int target, float amount)
{
    churn.addSourceRow(&source);
    churn.setModulationAmount(target, amount * 0.5f + 0.5f, &source);
    churn.rebuildActiveLists(nullptr, false);
}

} // namespace churntest
