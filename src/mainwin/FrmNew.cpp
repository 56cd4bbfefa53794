/*
 * Builds the new-template dialog and leaves its answers in the public edits for the caller to
 * read: the name, the width and height in millimetres as text, a background picture path and the
 * auto-shrink box. The size starts at 231 by 127, the same as the first preset button; the second
 * preset sets 215 by 140. Only the 确定 button sets Confirmed before accepting, so the caller can
 * tell that from closing the window. Nothing here checks that the size fields hold numbers.
 */
#include "FrmNew.h"

#include "MessageSink.h"
#include "PlainText.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TFrmNew::TFrmNew(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmNew"));
    setWindowTitle(QStringLiteral("新建模版"));
    auto *form = new QFormLayout;
    XEdit1 = new QLineEdit(this);
    XEdit1->setObjectName(QStringLiteral("XEdit1"));
    // The default width and height are FastSetBtn1's preset.
    XEdit2 = new QLineEdit(QStringLiteral("231"), this);
    XEdit2->setObjectName(QStringLiteral("XEdit2"));
    XEdit2->setToolTip(QStringLiteral("修改成票据、信封、证件等物品的真实长度"));
    XEdit3 = new QLineEdit(QStringLiteral("127"), this);
    XEdit3->setObjectName(QStringLiteral("XEdit3"));
    XEdit3->setToolTip(QStringLiteral("修改成票据、信封、证件等物品的真实宽度"));
    XEdit4 = new QLineEdit(this);
    XEdit4->setObjectName(QStringLiteral("XEdit4"));
    XSpeedButton1 = new QToolButton(this);
    XSpeedButton1->setObjectName(QStringLiteral("XSpeedButton1"));
    XSpeedButton1->setText(QStringLiteral("选择背景图片"));
    auto *pictureRow = new QHBoxLayout;
    pictureRow->addWidget(XEdit4);
    pictureRow->addWidget(XSpeedButton1);
    form->addRow(QStringLiteral("名称"), XEdit1);
    form->addRow(QStringLiteral("宽度(水平|左右)"), XEdit2);
    form->addRow(QStringLiteral("高度(垂直|上下)"), XEdit3);
    form->addRow(QStringLiteral("背景图片"), pictureRow);
    AutoChk = new QCheckBox(QStringLiteral("自动缩小图片到合适的大小"), this);
    AutoChk->setObjectName(QStringLiteral("AutoChk"));
    FastSetBtn1 = new QPushButton(QStringLiteral("中通、圆通、申通、韵达等长宽"), this);
    FastSetBtn1->setObjectName(QStringLiteral("FastSetBtn1"));
    FastSetBtn2 = new QPushButton(QStringLiteral("顺丰、Ems等长宽"), this);
    FastSetBtn2->setObjectName(QStringLiteral("FastSetBtn2"));
    cySpeedButton9 = new QPushButton(QStringLiteral("确定"), this);
    cySpeedButton9->setObjectName(QStringLiteral("cySpeedButton9"));
    auto *presets = new QHBoxLayout;
    presets->addWidget(FastSetBtn1);
    presets->addWidget(FastSetBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(AutoChk);
    layout->addLayout(presets);
    layout->addWidget(cySpeedButton9);
    connect(XSpeedButton1, &QToolButton::clicked, this, [this] { XSpeedButton1Click(); });
    connect(cySpeedButton9, &QPushButton::clicked, this, [this] { cySpeedButton9Click(); });
    // Each preset only rewrites the two size fields; the name and picture stay as they are.
    connect(FastSetBtn1, &QPushButton::clicked, this, [this] { SetSize(231, 127); });
    connect(FastSetBtn2, &QPushButton::clicked, this, [this] { SetSize(215, 140); });
}

void TFrmNew::XSpeedButton1Click()
{
    // The filter gives a description and its patterns separated by |. Cancelling returns an empty
    // name and keeps the previous path.
    const QString file =
        MessageSink()->OpenFileName(QStringLiteral("选择背景图片"), QString(), QStringLiteral("图像文件(JPEG,BMP)|*.jpg;*.bmp"));
    if (file.isEmpty())
        return;
    XEdit4->setText(file);
    // The tooltip shows the whole path as plain text.
    XEdit4->setToolTip(PlainToolTip(file));
}

void TFrmNew::cySpeedButton9Click()
{
    // Confirmed is set before accept, so it is true whenever the dialog closed through this
    // button.
    Confirmed = true;
    accept();
}

void TFrmNew::SetSize(int width, int height)
{
    // Only the texts change; the values are written as plain integers, such as "215" and "140".
    XEdit2->setText(QString::number(width));
    XEdit3->setText(QString::number(height));
}
