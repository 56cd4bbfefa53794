/*
 * Declares the controller interface and its one implementation. The abstract base keeps the
 * surface and declares key and mouse entry points that report whether the event was consumed.
 * TJvDesignController keeps the drag state from a press to its release.
 */
#pragma once
#include "PDesignSurface.h"

#include <QPointer>
#include <memory>

class TJvDesignCustomMouseTool;

// Turns the keys and mouse actions of the hooked windows into operations on the surface.
// Positions are container coordinates; the answers say whether the event is consumed.
class TJvDesignCustomController {
public:
    explicit TJvDesignCustomController(TJvDesignSurface *surface);
    virtual ~TJvDesignCustomController();
    TJvDesignSurface *Surface() const { return FSurface; }
    virtual TJvDesignRect DragRect() const = 0;
    virtual bool KeyDown(int key) = 0;
    virtual bool KeyUp(int key) = 0;
    virtual bool MouseDown(Qt::KeyboardModifiers shift, int x, int y) = 0;
    virtual bool MouseMove(Qt::KeyboardModifiers shift, int x, int y) = 0;
    virtual bool MouseUp(Qt::KeyboardModifiers shift, int x, int y) = 0;

private:
    TJvDesignSurface *FSurface;
};

class TJvDesignController : public TJvDesignCustomController {
public:
    explicit TJvDesignController(TJvDesignSurface *surface);
    ~TJvDesignController() override;
    TJvDesignRect DragRect() const override { return FDragRect; }
    bool KeyDown(int key) override;
    bool KeyUp(int key) override;
    bool MouseDown(Qt::KeyboardModifiers shift, int x, int y) override;
    bool MouseMove(Qt::KeyboardModifiers shift, int x, int y) override;
    bool MouseUp(Qt::KeyboardModifiers shift, int x, int y) override;
    TJvDesignDragMode DragMode() const { return FDragMode; }
    bool MouseIsDown() const { return FMouseIsDown; }

private:
    // Set by MouseDown and cleared by MouseUp. As a QPointer it becomes null if the widget is
    // deleted during the drag.
    QPointer<QWidget> FClicked;
    // Chosen in MouseDown and read in MouseUp, which creates a control only for dmCreate.
    TJvDesignDragMode FDragMode = dmNone;
    // The normalized rectangle of the last finished drag.
    TJvDesignRect FDragRect;
    // The modifiers seen by the last KeyDown, merged into the next KeyUp.
    Qt::KeyboardModifiers FKeys;
    bool FMouseIsDown = false;
    // Exists only between MouseDown and MouseUp.
    std::unique_ptr<TJvDesignCustomMouseTool> FMouseTool;
};
