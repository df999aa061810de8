// The editor chunk (type 9) of the whole-instrument preset: the collapsed
// flag, the four group flags and the thirteen view flags, the output
// panel's equaliser curves and the info panel's notes.
#include "forms/Sibrant/SibrantEditor.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "Lumivant APP/SibrantApp.h"
#include "Streams/Stream_GP.h"
#include "System/Message_GP.h"

int SibrantEditor::getChunkSize(int type) const
{
    if (type != chunkType)
        return 0;
    return static_cast<int>(std::strlen(chunkHeader)) + 1 + groupFlagCount + viewFlagCount +
           curves_.getChunkSize() + infoPanel_.getChunkSize();
}

int SibrantEditor::getChunk(Stream_GP& stream, int type)
{
    if (type == chunkType) {
        stream.writeShortString(chunkHeader);
        stream.writeBool(isCollapsed());
        for (int f = 0; f < groupFlagCount; ++f)
            stream.writeBool(getGroupFlag(f));
        for (int f = 0; f < viewFlagCount; ++f)
            stream.writeBool(getViewFlag(f));
        curves_.getChunk(stream, true);
        infoPanel_.getChunk(stream);
    }
    return getChunkSize(type);
}

bool SibrantEditor::setChunk(Stream_GP& stream, int type)
{
    if (type != chunkType)
        return false;
    std::unique_ptr<char[]> header(stream.readShortString());
    const char* read = header ? header.get() : "";

    // The presets before version 2.2 store four group flags in the oldest
    // editor chunk and the curves without their header.
    const bool olderPreset = model_ ? model_->editorChunkHasFourViewFlags : false;
    const bool curvesHaveHeader = model_ ? model_->breakpointChunkHasHeader : true;
    int groupBytes = 0;
    if (header && std::strcmp(read, chunkHeader) == 0)
        groupBytes = 4;
    else if (header && std::strcmp(read, chunkHeader20) == 0)
        groupBytes = 3;
    else if (header && std::strcmp(read, chunkHeader17) == 0)
        groupBytes = olderPreset ? 4 : 3;
    else {
        char message[320];
        std::snprintf(message, sizeof message, "Failure: SibrantEditor::setChunk()\nHeader = %s", read);
        Message_GP::show(message, Message_GP::buttonsOk, Message_GP::answerNone);
        return false;
    }
    // The oldest chunk marks the preset as one of an earlier format.
    if (std::strcmp(read, chunkHeader17) == 0 && model_)
        model_->legacyModulationsLoaded = true;

    const bool collapsed = stream.readUInt8() != 0;
    bool groups[groupFlagCount];
    for (int f = 0; f < groupFlagCount; ++f)
        groups[f] = f < groupBytes ? stream.readUInt8() != 0 : getGroupFlag(f);
    bool views[viewFlagCount];
    for (bool& v : views)
        v = stream.readUInt8() != 0;
    if (stream.hasFailed())
        return false;
    collapsed_.store(collapsed, std::memory_order_relaxed);
    for (int f = 0; f < groupFlagCount; ++f)
        groupFlags_[f].store(groups[f], std::memory_order_relaxed);
    for (int f = 0; f < viewFlagCount; ++f)
        viewFlags_[f].store(views[f], std::memory_order_relaxed);

    // A nested chunk that is refused keeps its own state and does not fail
    // the editor's. The curves' reader stops at a wrong header without a
    // word; the notes' then meet what follows and say so.
    curves_.setChunk(stream, curvesHaveHeader);
    if (!curvesHaveHeader && model_)
        model_->legacyModulationsLoaded = true;
    if (!stream.hasFailed())
        infoPanel_.setChunk(stream);
    // The equaliser writes the new curves into the gain stage on the GUI
    // thread: now, or on its next tick.
    if (doNowOrLater(curvesWork))
        outputPanel_.curvesReplaced();
    return !stream.hasFailed();
}
