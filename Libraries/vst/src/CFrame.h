#pragma once

#include "CView.h"

#include <vector>

class AEffGUIEditor;

// The container of an editor inside the host's editor window. Here it is a
// record of that window (the host's handle), the frame's place and size in
// it, whether it is shown, and the views it holds; the window library's
// editor window derives from it and puts its own window into the host's.
// While it lives it is its editor's frame, so that the editor's idle reaches
// it.
class CFrame : public CView
{
public:
    CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor);
    // Deletes the views still held and leaves its editor.
    ~CFrame() override;

    virtual bool open(void* point = nullptr);
    virtual bool close();
    bool isVisible() const { return visible; }

    // The frame's place in the host's window.
    bool getPosition(int& x, int& y) const;
    bool getSize(CRect& out) const;
    bool setSize(int width, int height);

    // The frame owns the views added; removeView with forget deletes.
    bool addView(CView* view);
    bool removeView(CView* view, bool forget = true);
    bool isChild(const CView* view) const;
    void setEditView(CView* view) { editView = view; }
    CView* getEditView() const { return editView; }
    bool setModalView(CView* view);
    CView* getModalView() const { return modalView; }

    // Called by the editor's idle; the window library pumps its events here.
    virtual void idle();

    void* getSystemWindow() const { return systemWindow; }
    AEffGUIEditor* getEditor() const { return editor; }

private:
    void* systemWindow;
    AEffGUIEditor* editor;
    CRect frameSize;
    bool visible = false;
    std::vector<CView*> views;
    CView* editView = nullptr;
    CView* modalView = nullptr;
};
