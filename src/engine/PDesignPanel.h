#pragma once
#include "PDesignSurface.h"

#include <QFrame>
#include <QImage>
#include <QScrollArea>

class QPainter;

// A control that draws on its design panel beside itself (the wrap preview of text fields). A child
// may not paint on its parent, so the panel calls every such child at the end of its own paint.
class IQELVPanelPainter {
public:
    virtual void PaintOnPanel(QPainter &painter) = 0;
protected:
    ~IQELVPanelPainter() = default;
};

// The design panel of a template page: draws the form's background picture and, while its surface
// is active, the dotted rules; its surface makes it an editing area.
class TQELVDesignPanel : public QFrame {
    Q_OBJECT
public:
    explicit TQELVDesignPanel(QWidget *owner = nullptr);
    ~TQELVDesignPanel() override;

    TJvDesignSurface *Surface() const { return FSurface; }
    bool Active() const;
    void SetActive(bool value);
    bool DrawRules() const { return FDrawRules; }
    void SetDrawRules(bool value);

    TDesignNotifyEvent OnPaint;
    TDesignNotifyEvent OnChange() const;
    void SetOnChange(TDesignNotifyEvent value);
    TJvDesignGetAddClassEvent OnGetAddClass() const;
    void SetOnGetAddClass(TJvDesignGetAddClassEvent value);
    TDesignNotifyEvent OnSelectionChange() const;
    void SetOnSelectionChange(TDesignNotifyEvent value);

    // The background picture, drawn at (0, 0).
    const QImage &BackgroundJpeg() const { return FBackgroundJpeg; }
    void SetBackgroundJpeg(const QImage &image);
    // Decodes JPEG bytes into the background; false (background unchanged) when they do not decode.
    bool LoadBackgroundJpeg(const QByteArray &bytes);

    // Fires OnPaint (sender: the panel) when set; text fields call it on their parent panel.
    void DoPaintEvent();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TJvDesignSurface *FSurface;
    bool FDrawRules = true;
    QImage FBackgroundJpeg;
};

// The designer's scroll box: unlike the standard one it does not scroll a control into view when
// the control takes the focus.
class TJvDesignScrollBox : public QScrollArea {
    Q_OBJECT
public:
    explicit TJvDesignScrollBox(QWidget *owner = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;
};
