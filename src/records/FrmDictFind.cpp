/*
 * Builds the entry pick window: a grid over the shared entry query DictDetailQuery with three
 * fixed columns, a blue hint label and a close button. The constructor lays out the widgets, wires
 * double-click to accept and the button to reject, centres the window and only then binds the
 * grid. The window never moves or reopens the query, so the caller reads the pick from
 * DictDetailQuery's current row, whichever way the dialog ends.
 */
#include "FrmDictFind.h"

#include "FireBirdDb.h"
#include "FrmDict.h"
#include "XStandard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TFrmDictFinds::TFrmDictFinds(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmDictFinds"));
    setWindowTitle(QStringLiteral("选择数据"));
    resize(480, 360);

    DBGrid2 = new TDictGrid(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    XLabel1 = new TXLabel(this);
    XLabel1->setObjectName(QStringLiteral("XLabel1"));
    XLabel1->setText(QStringLiteral("请在字典表设置中修改数据"));
    QPalette blue = XLabel1->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    XLabel1->setPalette(blue);
    XBitBtn5 = new TXButton(this);
    XBitBtn5->setObjectName(QStringLiteral("XBitBtn5"));
    XBitBtn5->setText(QStringLiteral("关闭"));

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(XLabel1, 1);
    bottom->addWidget(XBitBtn5);
    auto *main = new QVBoxLayout(this);
    main->addWidget(DBGrid2, 1);
    main->addLayout(bottom);

    connect(DBGrid2, &QAbstractItemView::doubleClicked, this, &TFrmDictFinds::DBGrid2DblClick);
    connect(XBitBtn5, &QPushButton::clicked, this, &TFrmDictFinds::XBitBtn5Click);
    CentreOnOwner(this);
    FormCreate();
}

void TFrmDictFinds::FormCreate()
{
    setWindowState(Qt::WindowNoState);
    // The grid only shows the query; the caller must have opened it on a category before the
    // window appears.
    DBGrid2->ShowDataSet(DictDetailQuery, {{QStringLiteral("id"), QStringLiteral("序号")},
                                           {QStringLiteral("Title"), QStringLiteral("字典标题")},
                                           {QStringLiteral("DictData"), QStringLiteral("字典数据")}});
}

void TFrmDictFinds::DBGrid2DblClick()
{
    accept();
}

void TFrmDictFinds::XBitBtn5Click()
{
    // Rejecting leaves the query row where it is, so only exec()'s result tells a close apart from
    // a double-click.
    reject();
}
