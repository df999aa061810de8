#pragma once

#include <cstdint>

#include "churns/ModulationChurn.h"

// Type 6: a level LFO over the whole spectrum. A 256-step wave advances by a
// set number of steps every hop, and every bin is scaled by 1 - wave x depth.
//
// Parameters: 0 "depth", 1 "speed" (e1² x 50 table steps per hop), 2
// "function" (the wave: Sawdown, Sawup, Square, Triangle, Sine in fifths of
// the range).
//
// The wave table (256 floats) is taken from the pool once, at construction;
// the FFT size does not touch it.
class Foam : public virtual ModulationChurn
{
public:
    static constexpr int32_t foamType = 6;
    static constexpr int tableSize = 256;

    // Wave shapes (the values the shape field takes).
    enum Shape : uint16_t
    {
        sawdown = 10,
        sawup = 11,
        square = 12,
        triangle = 13,
        sine = 14,
    };

    Foam(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap, double sampleRate,
         int16_t channels);
    ~Foam() override;

    void process(SpectrumBuffer** spectra, int32_t count, int32_t hop) override;

    int32_t getType() const override;
    void getName(char* out) const override;
    // Nothing is written for a channel out of range; "none" past index 2.
    void getParameterName(uint16_t channel, uint16_t index, char* out) const override;
    void getParameterDisplay(uint16_t channel, uint16_t index, char* out) const override;

    // The shape a parameter value selects.
    static Shape shapeFor(float value);
    // The text of a shape.
    static const char* shapeName(Shape shape);

    Shape getShape() const { return static_cast<Shape>(shape_); }
    float getPhase() const { return phase_; }
    // Entry i of the current wave table; 0 outside it or without a table.
    float getTableValue(int i) const;

private:
    void buildTable(Shape shape);

    uint16_t shape_ = sawdown;
    float* table_ = nullptr;
    float depth_ = 0.0f;
    float phase_ = 0.0f;
    float increment_ = 16.0f;
};
