#pragma once
#include <QAbstractButton>
#include <QPixmap>

// The image buttons of the dialogs: a flat button with a normal, a mouse-over and a pressed picture
// and a caption beside the picture.
class TPNGButton : public QAbstractButton {
    Q_OBJECT
public:
    enum TButtonLayout { blImageLeft, blImageRight, blImageTop, blImageBottom };

    explicit TPNGButton(QWidget *owner = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }
    QPixmap ImageNormal() const { return FImageNormal; }
    void SetImageNormal(const QPixmap &image);
    QPixmap ImageOver() const { return FImageOver; }
    void SetImageOver(const QPixmap &image);
    QPixmap ImageDown() const { return FImageDown; }
    void SetImageDown(const QPixmap &image);
    TButtonLayout ButtonLayout() const { return FLayout; }
    void SetButtonLayout(TButtonLayout layout);
    // The picture the button shows in its present state.
    QPixmap CurrentImage() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPixmap FImageNormal, FImageOver, FImageDown;
    TButtonLayout FLayout = blImageTop;
    bool FMouseOver = false;
};
