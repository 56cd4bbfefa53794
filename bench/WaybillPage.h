#pragma once
// The waybill page of the print benchmarks, as the program prints it, and the plain-painter program
// (plain_waybill, built beside the benchmarks) that draws the same page with Qt alone: the same 30
// texts at the same places, the same 400 x 300 photo stretched to 120 x 90, a 25 x 25 QR code and a
// Code 128 on a 230 x 127 mm page at 600 dpi.
#include "Base64.h"
#include "BenchSupport.h"
#include "PImage.h"
#include "PQelvBarCode.h"
#include "PQrCode.h"
#include "PictureTexts.h"
#include "PrintControls.h"
#include "PrintItem.h"
#include "PublishedProps.h"
#include "QELVInterface.h"

#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QFile>
#include <ctime>
#include <sys/resource.h>

namespace waybill {

// The reference's texts: the first 20 end in the page's last digit there and here.
inline const QStringList &Texts()
{
    static const QStringList texts = {
        QStringLiteral("张三丰"), QStringLiteral("北京市海淀区中关村大街27号中关村大厦8层801室"), QStringLiteral("13800138000"),
        QStringLiteral("李四光"), QStringLiteral("上海市浦东新区世纪大道100号环球金融中心45楼"), QStringLiteral("021-68881234"),
        QStringLiteral("文件资料"), QStringLiteral("易碎品，请轻拿轻放"), QStringLiteral("到付"), QStringLiteral("1件"),
        QStringLiteral("2.5公斤"), QStringLiteral("北京顺义分拨中心"), QStringLiteral("上海浦东转运中心"), QStringLiteral("王五"),
        QStringLiteral("代收货款：伍佰元整"), QStringLiteral("保价：壹仟元"), QStringLiteral("备注：工作日送达，联系前先电话"),
        QStringLiteral("广东省深圳市南山区科技园南区高新南七道"), QStringLiteral("518057"), QStringLiteral("赵六"),
        QStringLiteral("2024"), QStringLiteral("05"), QStringLiteral("01"), QStringLiteral("2024"), QStringLiteral("05"),
        QStringLiteral("02"), QStringLiteral("1 2 3 4 5 0 0"), QStringLiteral("1 2 3 4 6 0 0"), QStringLiteral("寄件人签名"),
        QStringLiteral("收件人签名")};
    return texts;
}

inline QString FieldText(int field, int page)
{
    return field < 20 ? Texts()[field] + QString::number(page % 10) : Texts()[field];
}

// The waybill number of a page, which its Code 128 carries.
inline QString WaybillNumber(int page)
{
    return QStringLiteral("SF%1").arg(1000000000LL + page);
}

inline void SetText(QWidget *control, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(text);
    else if (auto *label = qobject_cast<TXLabel *>(control))
        label->SetCaption(text);
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        combo->setEditText(text);
    else if (auto *inner = control->findChild<QLineEdit *>())
        inner->setText(text);
}

// 33 controls: the 30 texts (28 edits, the two signature lines as labels) where the reference draws
// them, a Code 128 without its digits, a QR code and the photo.
struct TWaybillPage {
    QList<QWidget *> Fields;         // in the reference's order
    TQelv1dCode *Barcode = nullptr;
    TQELVQRCode *Qr = nullptr;
    TQELVImage *Photo = nullptr;
    QList<QWidget *> All;

    explicit TWaybillPage(QWidget *panel)
    {
        auto make = [&](const char *name, int x, int y, int w, int h) {
            QWidget *control = CreatePrintControl(QString::fromLatin1(name), panel);
            control->setGeometry(x, y, w, h);
            All << control;
            return control;
        };
        for (int i = 0; i < Texts().size(); ++i) {
            QWidget *control = make(i < 28 ? "TQELVEdit" : "TQELVLabel", 20 + (i % 2) * 300, 20 + (i / 2) * 30, 280, 26);
            Fields << control;
            SetText(control, FieldText(i, 0));
        }
        Barcode = dynamic_cast<TQelv1dCode *>(make("TQelv1dCode", 500, 200, 180, 50));
        Barcode->CodeType = bcCode128B;
        // Bars alone, as the reference draws its symbol: the digits beneath would be one text more,
        // in a font of their own that every PDF file then embeds.
        Barcode->BarCodeTextType = 1;
        Barcode->SetText(WaybillNumber(0).toLatin1());
        Qr = dynamic_cast<TQELVQRCode *>(make("TQELVQRCode", 700, 40, 100, 100));
        Photo = dynamic_cast<TQELVImage *>(make("TQELVImage", 350, 360, 120, 90));
        const QByteArray photo = PhotoBytes();
        SetPublishedValue(Photo->ImageDesign(), "ImageData", BufferToBase64(photo.constData(), photo.size()));
    }

    // The page's values set, then the print items of every control, as the print routine asks them.
    QList<PrintItem> Items(int page) const
    {
        for (int index = 0; index < 20; ++index)
            SetText(Fields[index], FieldText(index, page));
        const QString code = WaybillNumber(page);
        Barcode->SetText(code.toLatin1());
        Qr->SetQRText(QStringLiteral("运单 ") + code);
        QList<PrintItem> items;
        for (QWidget *control : All) {
            auto *element = dynamic_cast<IQELVElment *>(control);
            IQELVPrintData *print = element ? element->GetPrintData() : nullptr;
            if (!print)
                continue;
            for (int index = 0; index < print->GetPrintItemCount(); ++index) {
                const PrintItem item = print->GetPrintItem(index);
                if (!item.IsNull())
                    items << item;
            }
        }
        return items;
    }
};

// CPU time of this process, in milliseconds.
inline double ProcessCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// CPU time of the ended child processes, in milliseconds.
inline double ChildrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct TSideTime {
    double CpuMs = 0;
    double WallMs = 0;
};

// Runs a program to its end, adding its CPU and wall time; false when it failed. Its output is kept
// in output when one is given.
inline bool RunTimed(const QString &program, const QStringList &arguments, TSideTime &time, QByteArray *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(output ? QProcess::MergedChannels : QProcess::ForwardedErrorChannel);
    const double cpu = ChildrenCpuMs();
    QElapsedTimer wall;
    wall.start();
    process.start(program, arguments);
    const bool ran = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    time.WallMs += double(wall.nsecsElapsed()) / 1e6;
    time.CpuMs += ChildrenCpuMs() - cpu;
    if (output)
        *output = process.readAll();
    return ran;
}

// Runs the plain-painter program (beside this one) with the arguments.
inline bool RunPlainWaybill(const QStringList &arguments, TSideTime &time)
{
    return RunTimed(QCoreApplication::applicationDirPath() + QStringLiteral("/plain_waybill"), arguments, time);
}

// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
inline QByteArray LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

// The number of page objects in a PDF file.
inline int PdfPageCount(const QString &fileName)
{
    static const QRegularExpression PageObject(QStringLiteral("/Type\\s*/Page(?!s)"));
    QFile pdf(fileName);
    if (!pdf.open(QIODevice::ReadOnly))
        return 0;
    return int(QString::fromLatin1(pdf.readAll()).count(PageObject));
}

} // namespace waybill
