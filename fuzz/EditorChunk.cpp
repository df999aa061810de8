// The editor chunk (SibrantEditor::setChunk, chunk type 9, "SibrantEditor
// v2.1" and its older versions): the collapsed flag, the group and view
// flags, the nested equaliser curves and the info notes.
#include "FuzzReader.h"
#include "forms/Sibrant/SibrantEditor.h"

namespace {

struct EditorChunk
{
    struct Object
    {
        // Without a model, as the editor object is before the root wires it:
        // the layout switches are those of the current preset format.
        SibrantEditor editor;
    };
    // Older headers are written as "SibrantEditor v2.1", a flag byte as 0 or
    // 1, and the curves as their reader keeps them.
    static constexpr fuzz::RoundTrip roundTrip = fuzz::RoundTrip::normalised;
    // The flags are taken once all of them are read; a refused curve or
    // notes chunk after them keeps its own state, the flags stay taken.
    static constexpr fuzz::OnFailure onFailure = fuzz::OnFailure::usable;

    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        return fuzz::variants<Object>(3, [](Object& o, int v) {
            if (v == 0)
                return;
            SibrantEditor& e = o.editor;
            e.setCollapsed(v == 2);
            e.setInfoPanelVisible(v == 1);
            e.setInputAVisible(v == 2);
            e.setInputBVisible(v == 1);
            e.setLfoPanelVisible(true);
            e.setSequencerPanelVisible(v == 1);
            e.setKeyboardPanelVisible(v == 2);
            e.setSynthPanelsVisible(v == 1);
            e.setMorphPanelVisible(v == 2);
            e.setWaveSynthView(v == 2, false);
            e.setGroupDisplays(v == 1, false);
            BreakPointCurves& curves = e.getBreakPointCurves();
            curves.setCurveCount(v);
            curves.setCurve(0, {{0.0f, 0.9f, 0.5f, true}, {0.4f, 0.2f, 0.3f, false}, {1.0f, 0.8f, 0.7f, true}});
            if (v == 2)
                curves.setCurve(1, {{0.0f, 0.5f, 0.5f, false}, {0.25f, 0.1f, 0.2f, true}, {1.0f, 0.5f, 0.5f, false}});
            e.getInfoPanel().setNotes(v == 1 ? "Bass under the vocal, slow LFO on the master." : "x\ny\tz");
        });
    }
    static bool read(Object& o, Stream_GP& s) { return o.editor.setChunk(s, SibrantEditor::chunkType); }
    static void write(Object& o, Stream_GP& s) { o.editor.getChunk(s, SibrantEditor::chunkType); }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(EditorChunk)
