/*
 * Keeps a view's rectangle; draw does nothing unless a derived class overrides it.
 */
#include "CView.h"

CView::CView(const CRect& s)
    : size(s)
{
}

CView::~CView() = default;

void CView::draw() {}
