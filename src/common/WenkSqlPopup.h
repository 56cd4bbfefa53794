#pragma once
#include "Colors.h"
#include "DropButton.h"
#include "NotifyEvent.h"
#include "ValidateEdit.h"

#include <QPointer>
#include <QWidget>

// The frameless pop-up of the lookup edits: a stay-on-top tool window with a 1-pixel border.
class TWenkSqlPopupForm : public QWidget {
    Q_OBJECT
public:
    static constexpr TColor PopupColor = 14149867;      // RGB 235, 232, 215
    enum TModalResult { mrNone = 0, mrCancel = 2 };

    explicit TWenkSqlPopupForm(QWidget *owner = nullptr);
    // Set while the pop-up is open; cleared whenever it hides.
    bool Dropped = false;
    int ModalResult = mrNone;
    // Shows the form (not modal) where it was placed; nothing when it is already visible.
    virtual void ShowPopup();

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

class TWenkSqlDbPopupForm : public TWenkSqlPopupForm {
    Q_OBJECT
public:
    using TWenkSqlPopupForm::TWenkSqlPopupForm;
};

// Where a pop-up of formSize opens under (or, when the screen ends, above) a control whose client
// origin is at clientOrigin: left edges aligned with popupLeft, right edges otherwise; shifted
// left to end at the screen's right edge.
QPoint PlacePopupAt(const QPoint &clientOrigin, const QSize &controlSize, const QSize &formSize,
                    const QRect &screen, bool popupLeft, bool ctl3D);

// An edit with a drop button that opens a pop-up form. The base of the lookup combobox and, through
// it, of every text field of a template.
class TWenkSqlCustomCombobox : public TJvValidateEdit {
    Q_OBJECT
public:
    explicit TWenkSqlCustomCombobox(QWidget *owner = nullptr);
    ~TWenkSqlCustomCombobox() override;

    // The pop-up form, made by CreatePopupForm at its first use (a virtual call cannot reach a
    // descendant from the constructor).
    TWenkSqlPopupForm *PopupForm();
    bool HasPopupForm() const { return FPopupForm != nullptr; }
    quint32 PopupWidth() const { return FPopupWidth; }
    void SetPopupWidth(quint32 width);
    quint32 PopupHeight() const { return FPopupHeight; }
    void SetPopupHeight(quint32 height);
    bool PopupTop = true;           // kept for the forms; placement follows the screen
    bool PopupLeft = true;
    bool ShowButton() const { return FButton.Enabled(); }
    void SetShowButton(bool show) { FButton.SetEnabled(show); }
    TDropButton &DropButton() { return FButton; }
    bool DrawLine = false;          // kept for the forms; painting does not use it
    TColor LineColor = clBlack;
    bool Ctl3D = true;
    TNotifyEvent OnDropButtonClick;
    bool Dropped() const { return FPopupForm && FPopupForm->Dropped; }

    // The drop button's action: opens the pop-up or closes the open one.
    void TogglePopup();
    void ClosePopup();

    virtual void PlacePopup();
    virtual TWenkSqlPopupForm *CreatePopupForm();
    virtual void PopupResized() {}
    virtual bool CanDropDown() { return true; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool FDestroying = false;

private:
    void WatchPopup(bool on);
    bool InsidePopup(QObject *object) const;

    TWenkSqlPopupForm *FPopupForm = nullptr;
    quint32 FPopupWidth = 0;
    quint32 FPopupHeight = 0;
    TDropButton FButton;
    bool FWatching = false;
};
