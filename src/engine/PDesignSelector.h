#pragma once
#include "PDesignSurface.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class TJvDesignHandles;

// Grip indexes of one strip: left, middle, right on a horizontal strip, middle on a vertical one.
enum { dgNone = -1, dgLeft = 0, dgMiddle = 1, dgRight = 2, dgVerticalMiddle = 3 };

// One of the four strips around a selected control; paints the dotted frame and, when its set is
// resizable, the grips.
class TJvDesignHandle : public QWidget {
    Q_OBJECT
public:
    TJvDesignHandle(TJvDesignHandles *handles, QWidget *parent);
    TJvDesignHandles *Handles() const { return FHandles; }
    // The grip at a point of the strip, dgNone when none.
    int HitRect(int x, int y) const;
    QRect GripRect(int grip) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TJvDesignHandles *FHandles;
};

// The four strips (top, left, right, bottom) around one selected control.
class TJvDesignHandles : public QObject {
    Q_OBJECT
public:
    TJvDesignHandles(QObject *owner, QWidget *container, bool resizable);
    ~TJvDesignHandles() override;
    QWidget *Container() const { return FContainer; }
    QWidget *Selected() const { return FSelected; }
    // Without place the strips stay where they are until UpdateHandles.
    void SetSelected(QWidget *control, bool place = true);
    bool Resizable() const { return FResizable; }
    void SetResizable(bool value);
    TJvDesignHandle *Handle(int index) const { return FHandles[index]; }
    bool IsHandle(const QWidget *widget) const;
    // Places the strips around the control and shows them, or hides them.
    void UpdateHandles();
    // The handle position at a point in container coordinates.
    TJvDesignHandleId HitRect(int x, int y) const;
    // The control's rectangle in container coordinates.
    QRect ControlRect() const;

private:
    QPointer<QWidget> FContainer;
    QWidget *FSelected = nullptr;   // the selector drops the set when the control dies
    bool FResizable;
    QPointer<TJvDesignHandle> FHandles[4];
};

class TJvDesignCustomSelector : public QObject {
    Q_OBJECT
public:
    explicit TJvDesignCustomSelector(TJvDesignSurface *surface);
    TJvDesignSurface *Surface() const { return FSurface; }
    virtual int Count() const = 0;
    virtual QWidget *Selection(int index) const = 0;
    virtual void SetSelection(int index, QWidget *control) = 0;
    virtual bool IsSelected(QWidget *control) const = 0;
    // A handle window answers the control it surrounds; any other control itself.
    virtual QWidget *GetClientControl(QWidget *control) const = 0;
    virtual Qt::CursorShape GetCursor(int x, int y) = 0;
    virtual TJvDesignHandleId GetHitHandle(int x, int y) = 0;
    virtual void AddToSelection(QWidget *control) = 0;
    virtual void ClearSelection() = 0;
    virtual void RemoveFromSelection(QWidget *control) = 0;
    virtual void RefreshHandles() = 0;

private:
    TJvDesignSurface *FSurface;
};

class TJvDesignSelector : public TJvDesignCustomSelector {
    Q_OBJECT
public:
    explicit TJvDesignSelector(TJvDesignSurface *surface);
    ~TJvDesignSelector() override;
    int HandleWidth() const { return FHandleWidth; }
    int Count() const override;
    QWidget *Selection(int index) const override;
    void SetSelection(int index, QWidget *control) override;
    bool IsSelected(QWidget *control) const override;
    QWidget *GetClientControl(QWidget *control) const override;
    Qt::CursorShape GetCursor(int x, int y) override;
    TJvDesignHandleId GetHitHandle(int x, int y) override;
    void AddToSelection(QWidget *control) override;
    void ClearSelection() override;
    void RemoveFromSelection(QWidget *control) override;
    void RefreshHandles() override;
    TJvDesignHandles *FindHandles(const QWidget *control) const;

private:
    void ShowHideResizeHandles();
    int FHandleWidth = 8;
    std::vector<std::unique_ptr<TJvDesignHandles>> FHandles;
};
