#pragma once

#include <atomic>
#include <cstdint>

class KolmProductImpl;
class LabelControl_KGL;
class SibrantForm;

// What every parameter-bound control of the editor carries as its second
// base, after its toolkit control: the parameter it edits (local index in its
// unit, module or effect, and the host's automation index), the texts that
// describe it, and the four labels of the header's help line that it fills
// while the pointer is over it. The toolkit controls know nothing of
// parameters; the bound control classes route their mouse messages here.
class QDSibrantControl
{
public:
    static constexpr int nameCapacity = 64;
    static constexpr int valueTextCapacity = 32;
    static constexpr int helpCapacity = 128;

    QDSibrantControl();
    QDSibrantControl(const QDSibrantControl&) = delete;
    QDSibrantControl& operator=(const QDSibrantControl&) = delete;
    virtual ~QDSibrantControl();

    // The help line: the value text (automatable parameters only), the name,
    // the help and the MIDI assignment.
    virtual void showInfo(void* event);
    virtual void updateMidiInfo(void* event);
    // Empties all four labels that are present.
    virtual void clearInfo();
    // The mixin shows no MIDI assignment; the knobs do.
    virtual void showMidiAssignment(LabelControl_KGL* label);

    // The panel; the product is the host container of the panel's instrument
    // (none without one).
    void setOwner(SibrantForm* form);
    SibrantForm* getOwner() const { return owner; }
    // The same: in a bound control getOwner also names the toolkit control's
    // owner form, so the bound classes use this one.
    SibrantForm* getOwnerForm() const { return owner; }
    KolmProductImpl* getProduct() const { return product; }

    void setLocalIndex(std::int32_t index) { localIndex = index; }
    std::int32_t getLocalIndex() const { return localIndex; }
    // Also takes the parameter's long name and help text from the
    // automation model.
    void setAutomationIndex(std::int32_t index);
    std::int32_t getAutomationIndex() const { return automationIndex; }

    // The learn flag is also cleared by a learnt controller's notification,
    // which may come from the audio thread: a single byte, read on the next
    // GUI tick.
    bool isLearning() const { return learning.load(std::memory_order_relaxed); }
    void setLearning(bool on) { learning.store(on, std::memory_order_relaxed); }
    void setNameFollowsParameter(bool on) { nameFollowsParameter = on; }
    bool getNameFollowsParameter() const { return nameFollowsParameter; }

    // The texts are cut to their fields; each is also shown on its label
    // when that label is present.
    void setName(const char* text);
    void setHelp(const char* text);
    void setValueText(const char* text);
    // The texts a factory gives its control: a null name reads "????", a
    // null help "no help available". They are only stored (the help line
    // shows them when the pointer comes), so building a panel leaves the
    // help line as it was.
    void setTexts(const char* nameText, const char* helpText);
    const char* getName() const { return name; }
    const char* getHelp() const { return help; }
    const char* getValueText() const { return valueText; }

    // Sends the host an automation notice for an automatable parameter.
    void automate(float value);
    void showName();
    void showHelp();

    // The header's help-line labels, copied from the panel.
    void setHelpLineLabels(LabelControl_KGL* nameLabel, LabelControl_KGL* valueLabel,
                           LabelControl_KGL* midiLabel, LabelControl_KGL* helpLabel);
    LabelControl_KGL* getNameLabel() const { return nameLabel; }
    LabelControl_KGL* getValueLabel() const { return valueLabel; }
    LabelControl_KGL* getMidiLabel() const { return midiLabel; }
    LabelControl_KGL* getHelpLabel() const { return helpLabel; }

protected:
    // The hover routing of the switches, labels, edits and menu buttons:
    // enter and move fill the help line, leave empties it.
    void followPointer(std::uint32_t message, void* event);

    SibrantForm* owner = nullptr;
    KolmProductImpl* product = nullptr;
    std::int32_t localIndex = 0;
    std::int32_t automationIndex = -1;
    std::atomic<bool> learning{false};
    bool nameFollowsParameter = false;
    LabelControl_KGL* nameLabel = nullptr;
    LabelControl_KGL* valueLabel = nullptr;
    LabelControl_KGL* midiLabel = nullptr;
    LabelControl_KGL* helpLabel = nullptr;
    char name[nameCapacity];
    char valueText[valueTextCapacity];
    char help[helpCapacity];
};
