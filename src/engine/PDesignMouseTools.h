#pragma once
#include "PDesignSurface.h"

#include <QPoint>
#include <QRect>
#include <vector>

// A tool lives for one drag, from mouse down to mouse up (container coordinates).
class TJvDesignCustomMouseTool {
public:
    virtual ~TJvDesignCustomMouseTool() = default;
    TJvDesignRect DragRect;
    virtual void MouseDown(Qt::KeyboardModifiers shift, int x, int y) = 0;
    virtual void MouseMove(Qt::KeyboardModifiers shift, int x, int y) = 0;
    virtual void MouseUp(Qt::KeyboardModifiers shift, int x, int y) = 0;
};

class TJvDesignMouseTool : public TJvDesignCustomMouseTool {
public:
    explicit TJvDesignMouseTool(TJvDesignSurface *surface);
    // (last - start) in each axis, truncated toward zero to a multiple of 4.
    virtual QPoint MouseDelta() const;

protected:
    TJvDesignSurface *FSurface;
    QPoint FMouseLast;
    QPoint FMouseStart;
};

// Drags the selection: dotted outlines follow the mouse, the controls move on mouse up.
class TJvDesignMover : public TJvDesignMouseTool {
public:
    explicit TJvDesignMover(TJvDesignSurface *surface);
    void MouseDown(Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(Qt::KeyboardModifiers shift, int x, int y) override;

private:
    void CalcDragRects();
    void PaintDragRects();
    void ApplyDragRects();
    std::vector<QRect> FDragRects;   // in each control's parent coordinates
};

// A dotted rectangle from the start point; selects nothing by itself.
class TJvDesignBander : public TJvDesignMouseTool {
public:
    explicit TJvDesignBander(TJvDesignSurface *surface);
    void MouseDown(Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(Qt::KeyboardModifiers shift, int x, int y) override;

protected:
    // The window whose coordinates the rectangle uses.
    virtual QWidget *GetClient() const;
    virtual void CalcDragRect();
    virtual void PaintDragRect();
};

// Drags one handle of the first selected control; the control takes the rectangle on mouse up.
class TJvDesignSizer : public TJvDesignBander {
public:
    TJvDesignSizer(TJvDesignSurface *surface, TJvDesignHandleId handle);
    void MouseUp(Qt::KeyboardModifiers shift, int x, int y) override;

protected:
    QWidget *GetClient() const override;
    void CalcDragRect() override;

private:
    TJvDesignHandleId FHandle;
};
