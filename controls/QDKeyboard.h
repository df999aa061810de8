#pragma once

#include <cstdint>

#include "Control_KGL.h"
#include "Framework/ResourceRef.h"
#include "controls/QDSibrantControl.h"

struct MouseEvent;

// Record of the keyboard's 100101: a key went down or up.
struct KeyboardNotification
{
    std::uint32_t source = 1000;
    const MouseEvent* event = nullptr;
    std::int32_t note = 0;      // octave x 12 + key
    std::uint32_t velocity = 0; // the key's new state: 112 down, 0 up
};

// One octave of piano keys (72 x 40 pixels of artwork) to play notes or to
// edit the notes of a chord memory. Momentary: a key sounds while it is held
// (the release anywhere lets it go). Toggle: each press turns a key on or
// off. Every change goes to the listeners as 100101; pressed keys are
// painted in a translucent red over the keyboard picture.
//
// GUI thread only.
class QDKeyboard : public Control_KGL, public QDSibrantControl
{
public:
    static constexpr std::uint32_t keyMessage = 100101;
    static constexpr std::uint32_t pictureId = 93;
    static constexpr int keyCount = 12;
    static constexpr std::uint32_t pressVelocity = 112;
    static constexpr std::uint32_t defaultKeyColour = 0xDDDD0000u;

    // A key's sensitive and painted areas, relative to the control: the
    // upper part (every key) and the lower part (white keys only; empty for
    // a black key).
    struct KeyArea
    {
        Rect upper;
        Rect lower;
    };

    QDKeyboard();
    ~QDKeyboard() override;

    // Mouse messages are all answered: presses play or toggle a key, a
    // release lets the held key go, enter and leave fill and empty the help
    // line. Others go to the base.
    bool handleMessage(std::uint32_t message, void* data) override;
    // The base's, then the keyboard picture.
    void attachOwner(ControlOwner_KGL* form) override;
    // Gives the picture back (its id stays), then the base's.
    void detachOwner() override;
    void draw(Picture_UIA* picture) override;

    // Every key up; no redraw, no notification.
    void clearKeys();
    // Momentary mode also clears the keys.
    void setMomentary(bool on);
    bool isMomentary() const { return momentary_; }
    // The key under a point relative to the control; -1 for none.
    static std::int32_t keyAt(std::int32_t x, std::int32_t y);
    static const KeyArea& keyArea(int key);

    // The panel sets the octave once and the key states when it shows a
    // chord memory (0 up, else the velocity shown), then invalidates.
    void setOctave(std::uint32_t value) { octave_ = value; }
    std::uint32_t getOctave() const { return octave_; }
    void setKeyState(int key, std::uint32_t state);
    std::uint32_t getKeyState(int key) const;
    void setKeyColour(std::uint32_t argb) { keyColour_ = argb; }
    std::int32_t getHeldKey() const { return heldKey_; }

private:
    void sendKey(const MouseEvent* event, std::int32_t key);

    bool momentary_ = true;
    std::uint32_t octave_ = 3;
    std::int32_t heldKey_ = -1;
    std::uint32_t keyColour_ = defaultKeyColour;
    PictureRef picture_;
    std::uint32_t keyState_[keyCount] = {};
};
