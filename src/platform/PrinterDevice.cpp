#include "PrinterDevice.h"

#include "MessageSink.h"
#include "PrintService.h"
#include "PrintServiceLogin.h"

#include <QPaintDevice>
#include <QPainter>
#include <cmath>
#include <utility>

int TPaintDeviceDpi::dpiX() const
{
    // A null device reports 0 rather than being dereferenced.
    return FDevice ? FDevice->logicalDpiX() : 0;
}

int TPaintDeviceDpi::dpiY() const
{
    return FDevice ? FDevice->logicalDpiY() : 0;
}

const TDpiDevice &ScreenCanvas()
{
    // Built once on first call and fixed at 96 whatever the display reports, so layouts measured
    // on it do not shift between machines.
    static const TFixedDpiDevice Screen(ScreenCanvasDpi, ScreenCanvasDpi);
    return Screen;
}

QString PrinterDevice::PrinterName() const
{
    const QStringList printers = Printers();
    const int index = PrinterIndex();
    // Any index outside the list, such as -1 when no printer is listed, yields an empty name.
    return index >= 0 && index < printers.size() ? printers.at(index) : QString();
}

bool PrinterDevice::SelectDefaultPrinter()
{
    if (Printers().isEmpty())
        return false;
    // qMax turns a DefaultPrinterIndex of -1 into 0, the first listed printer; the list is known
    // to be non-empty here.
    SetPrinterIndex(qMax(0, DefaultPrinterIndex()));
    return true;
}

QString NoPrinterText(const PrinterDevice *printer)
{
    // A null printer and an empty ListError both fall through to the generic no-printer text.
    const QString reason = printer ? printer->ListError() : QString();
    return reason.isEmpty() ? QStringLiteral("未发现打印机!") : reason;
}

QString PrinterDevice::TakeNotice()
{
    // NoteAfterJob runs first so that anything it leaves through LeaveNotice is part of what is
    // taken now; std::exchange empties FNotice, so each notice is returned once.
    NoteAfterJob();
    return std::exchange(FNotice, QString());
}

void TellPrinterNotice(PrinterDevice *printer)
{
    if (!printer)
        return;
    const QString notice = printer->TakeNotice();
    // An empty notice shows no box.
    if (!notice.isEmpty())
        MessageSink()->MessageBox(notice, QStringLiteral("提示"), MB_ICONWARNING);
}

namespace {
// Not owned; while it is nullptr, Printer() hands out its own QtPrinterDevice.
PrinterDevice *InstalledPrinter = nullptr;

TPdfJobNotice &InstalledPdfJobNotice()
{
    // Constructed on first use; it stays empty until SetPdfJobNotice installs one.
    static TPdfJobNotice Notice;
    return Notice;
}
} // namespace

void SetPdfJobNotice(TPdfJobNotice notice)
{
    // Installing an empty function removes the notice, and NotifyPdfJob then does nothing.
    InstalledPdfJobNotice() = std::move(notice);
}

namespace {
QString &StandInNotice()
{
    static QString Notice;
    return Notice;
}
} // namespace

QString PdfStandInNotice()
{
    return StandInNotice();
}

void SetPdfStandInNotice(const QString &notice)
{
    StandInNotice() = notice;
}

void NotifyPdfJob(const QString &fileName)
{
    // The check is needed because calling an empty std::function throws std::bad_function_call.
    if (InstalledPdfJobNotice())
        InstalledPdfJobNotice()(fileName);
}

QString PrinterDevice::LastErrorOr(const QString &fallback) const
{
    const QString reason = LastError();
    return reason.isEmpty() ? fallback : reason;
}

TSpoolerRefusal NotAllowedRefusal()
{
    // The login state is per thread, so the answer only means something on the thread that ran the
    // refused exchange.
    return LoginRefusedInThisExchange() ? TSpoolerRefusal::LoginRefused : TSpoolerRefusal::NotAllowed;
}

QString SpoolerRefusalText(TSpoolerRefusal refusal, const QString &printer, const QString &spoolerText)
{
    // Both parts may be empty. With printer "P" and a remote server "s:631", named becomes 打印机[P]
    // and where becomes (打印服务器: s:631); for a local service, where is empty and drops out of the
    // text.
    const QString named = printer.isEmpty() ? QString() : QStringLiteral("打印机[%1]").arg(printer);
    const QString server = RemotePrintServer();
    const QString where = server.isEmpty() ? QString() : QStringLiteral("(打印服务器: %1)").arg(server);
    QString words;
    switch (refusal) {
    case TSpoolerRefusal::PrinterGone:
        words = QStringLiteral("%1已不存在(可能已被删除或改名)，请选择其他打印机，或重新添加该打印机后再打印").arg(named);
        break;
    case TSpoolerRefusal::ServiceUnreachable:
        // The service is at fault, not a printer: it is named, and what could not be done.
        words = QStringLiteral("无法连接打印服务%1，%2：打印服务没有启动或无法访问，请确认打印服务(CUPS)已启动并可以访问后再打印")
                    .arg(where, printer.isEmpty() ? QStringLiteral("无法取得打印机列表")
                                                  : QStringLiteral("打印任务没有送到%1").arg(named));
        break;
    case TSpoolerRefusal::ServiceNotAnswering:
        // The two-argument arg fills %1 and %2; the following arg(int) then fills the lowest
        // marker left, %3, with the silence bound in seconds.
        words = QStringLiteral("打印服务没有响应%1，%2：打印服务%3秒内没有任何回应，请确认打印服务(CUPS)、"
                               "打印服务器和网络工作正常后再打印")
                    .arg(where, printer.isEmpty() ? QStringLiteral("无法取得打印机列表") : named + QStringLiteral("不能打印"))
                    .arg(PrintServiceSilenceSeconds);
        break;
    case TSpoolerRefusal::ConnectionLost:
        words = QStringLiteral("与打印服务的连接中断%1，%2：打印服务断开或拒绝了连接，请确认打印服务(CUPS)、"
                               "打印服务器和网络工作正常后再打印")
                    .arg(where, printer.isEmpty() ? QStringLiteral("无法取得打印机列表") : named + QStringLiteral("不能打印"));
        break;
    case TSpoolerRefusal::LoginRefused:
        // A cancelled question keeps the words of not being allowed; this is a name or password refused.
        words = QStringLiteral("打印服务拒绝了输入的用户名或密码%1，%2：请确认用户名和密码正确，下次打印时会再次询问")
                    .arg(where, printer.isEmpty() ? QStringLiteral("无法取得打印机列表") : named + QStringLiteral("不能打印"));
        break;
    case TSpoolerRefusal::NotAcceptingJobs:
        words = QStringLiteral("%1不接受打印任务，请在打印机管理中设为接受任务后再打印，或选择其他打印机").arg(named);
        break;
    case TSpoolerRefusal::NotAllowed:
        words = printer.isEmpty() ? QStringLiteral("没有使用打印服务的权限，无法取得打印机列表，请联系管理员")
                                  : QStringLiteral("没有在%1上打印的权限，请联系管理员，或选择其他打印机").arg(named);
        break;
    case TSpoolerRefusal::NotAPrintService:
        words = QStringLiteral("打印服务的回答无法识别%1，%2：回答的不是打印服务(CUPS)，可能是转到别处的地址或网页，"
                               "请确认打印服务器的设置后再打印")
                    .arg(where, printer.isEmpty() ? QStringLiteral("无法取得打印机列表") : named + QStringLiteral("不能打印"));
        break;
    case TSpoolerRefusal::FormatNotConverted:
        // %1 appears twice, and a single arg replaces every occurrence of the lowest marker.
        words = QStringLiteral("打印服务无法把打印文档转换成%1能接受的格式，%1不能打印：请为它安装合适的驱动程序或打印过滤器，"
                               "或选择其他打印机")
                    .arg(printer.isEmpty() ? QStringLiteral("打印机") : named);
        break;
    case TSpoolerRefusal::Other:
        words = QStringLiteral("%1未接受打印任务，请检查打印机和打印服务的状态后再打印").arg(named);
        break;
    case TSpoolerRefusal::ServiceError:
        words = QStringLiteral("打印服务回答了错误%1，%2：请确认打印服务(CUPS)和打印服务器工作正常后再打印")
                    .arg(where, printer.isEmpty() ? QStringLiteral("无法取得打印机列表") : named + QStringLiteral("不能打印"));
        break;
    }
    // The spooler's own text goes on a line of its own, after CRLF, and only when it has any.
    return spoolerText.isEmpty() ? words : words + QStringLiteral("\r\n打印服务: ") + spoolerText;
}

QString NoDefaultPrinterText()
{
    const QString words = QStringLiteral("没有设定默认打印机，打印服务有多台打印机，不知道该用哪一台：请设定默认打印机，"
                                         "例如用命令 lpoptions -d 打印机名称(只对当前用户)，");
    const QString server = RemotePrintServer();
    // With no remote server, the user is pointed at the local CUPS page; otherwise at the server's
    // administrator.
    if (server.isEmpty())
        return words + QStringLiteral("或在打印服务 CUPS 的网页 %1 中打开打印机，设为服务器默认").arg(PrintServicePrintersPage());
    return words + QStringLiteral("或请打印服务器 %1 的管理员在它的网页 %2 中设为服务器默认").arg(server, PrintServicePrintersPage());
}

QString ForeignAnswerText(int httpStatus)
{
    return QStringLiteral("HTTP %1").arg(httpStatus);
}

void TellPrintFailed(const QString &reason)
{
    MessageSink()->MessageBox(QStringLiteral("打印失败!\r\n打印失败:\r\n") + reason, QStringLiteral("错误!"), MB_ICONERROR);
}

PrinterDevice *Printer()
{
    if (InstalledPrinter)
        return InstalledPrinter;
    // Never destroyed: a QPrinter must not outlive the application object at exit.
    static QtPrinterDevice *Default = nullptr;
    // The first call only creates the object, since its constructor already asks; a list that
    // failed then is asked for again at each later call.
    if (!Default)
        Default = new QtPrinterDevice;
    else
        Default->AskListAgain();   // a list that did not come is asked for at the next use
    return Default;
}

void SetPrinter(PrinterDevice *printer)
{
    InstalledPrinter = printer;
}

// An empty printer list starts with FIndex -1, so HasDevice is false and raw jobs and forms are
// refused.
ImagePrinterDevice::ImagePrinterDevice(const QStringList &printers, int dpiX, int dpiY)
    : FPrinters(printers), FIndex(printers.isEmpty() ? -1 : 0), FDpiX(dpiX), FDpiY(dpiY)
{
}

ImagePrinterDevice::~ImagePrinterDevice()
{
    if (FPainter)
        EndDoc();
}

void ImagePrinterDevice::SetPrinterIndex(int index)
{
    // An out-of-range index falls back to the first printer, or to -1 when none is listed.
    FIndex = index >= 0 && index < FPrinters.size() ? index : (FPrinters.isEmpty() ? -1 : 0);
}

void ImagePrinterDevice::SetDpi(int dpiX, int dpiY)
{
    FDpiX = dpiX;
    FDpiY = dpiY;
}

bool ImagePrinterDevice::SetUserPaperSize(int widthTenthsMm, int lengthTenthsMm)
{
    // Non-positive sizes are refused and the paper stays as it was. For example, 2100 × 2970
    // tenths of a millimetre become 210 × 297 mm.
    if (widthTenthsMm <= 0 || lengthTenthsMm <= 0)
        return false;
    FPaperMm = QSizeF(widthTenthsMm / 10.0, lengthTenthsMm / 10.0);
    return true;
}

QSize ImagePrinterDevice::PagePixelSize() const
{
    QSizeF mm = FPaperMm;
    if (FOrientation == TPrinterOrientation::poLandscape)
        mm.transpose();
    // For A4 at 300 dpi: 210 / 25.4 × 300 = 2480.3, rounded to 2480; 297 / 25.4 × 300 = 3507.9,
    // rounded to 3508.
    return QSize(int(std::lround(mm.width() / 25.4 * FDpiX)), int(std::lround(mm.height() / 25.4 * FDpiY)));
}

QPainter *ImagePrinterDevice::BeginDoc()
{
    // A second BeginDoc while a job is open returns nullptr and leaves that job untouched.
    // Otherwise Pages restarts for the new job, while Titles keeps every job's title.
    if (FPainter)
        return nullptr;
    FLastError.clear();
    Pages.clear();
    Titles.append(FTitle);
    FPainter = new QPainter;
    NewPage();
    return FPainter;
}

bool ImagePrinterDevice::NewPage()
{
    if (!FPainter)
        return false;
    // The painter is ended before append, because appending may move the earlier images the
    // painter was drawing on.
    if (FPainter->isActive())
        FPainter->end();
    QImage page(PagePixelSize(), QImage::Format_RGB32);
    page.fill(Qt::white);
    // At 300 dpi, 300 / 0.0254 = 11811.02, stored as 11811 dots per metre.
    page.setDotsPerMeterX(int(std::lround(FDpiX / 0.0254)));
    page.setDotsPerMeterY(int(std::lround(FDpiY / 0.0254)));
    Pages.append(page);
    return FPainter->begin(&Pages.last());
}

bool ImagePrinterDevice::EndDoc()
{
    if (!FPainter)
        return false;
    FPainter->end();
    delete FPainter;
    FPainter = nullptr;
    // A refused job keeps its pages for inspection. FLastError is cleared only by the next
    // BeginDoc.
    if (!RefuseJobs.isEmpty()) {
        FLastError = RefuseJobs;
        return false;
    }
    return true;
}

void ImagePrinterDevice::AbortDoc()
{
    if (!FPainter)
        return;
    FPainter->end();
    delete FPainter;
    FPainter = nullptr;
    // Discarding empties Pages and counts the job in AbortedJobs; nothing is recorded as sent.
    Pages.clear();
    ++AbortedJobs;
}

bool ImagePrinterDevice::OpenRawJob(const QString &documentName)
{
    // A raw job needs a chosen printer, and only one can be open at a time.
    if (FIndex < 0 || FRawOpen)
        return false;
    RawJobs.append(TRawJob{documentName, QByteArray(), false});
    FRawOpen = true;
    return true;
}

bool ImagePrinterDevice::WriteRaw(const QByteArray &data)
{
    // With RefuseRaw set, the job still opens but every write fails and nothing is appended.
    if (!FRawOpen || RefuseRaw)
        return false;
    RawJobs.last().Data += data;
    return true;
}

void ImagePrinterDevice::CloseRawJob()
{
    if (!FRawOpen)
        return;
    RawJobs.last().Ended = true;
    FRawOpen = false;
}

bool ImagePrinterDevice::GetForm(const QString &name, TPrinterForm &form)
{
    // Forms are kept per printer name; value() on an unknown printer yields an empty list, so the
    // search finds nothing.
    for (const TPrinterForm &kept : FForms.value(PrinterName())) {
        if (kept.Name == name) {
            form = kept;
            return true;
        }
    }
    return false;
}

bool ImagePrinterDevice::AddForm(const TPrinterForm &form)
{
    TPrinterForm existing;
    // Nameless forms and names already kept for this printer are refused, so names stay unique per
    // printer.
    if (FIndex < 0 || form.Name.isEmpty() || GetForm(form.Name, existing))
        return false;
    FForms[PrinterName()].append(form);
    ++FormWrites;
    return true;
}

bool ImagePrinterDevice::SetForm(const TPrinterForm &form)
{
    for (TPrinterForm &kept : FForms[PrinterName()]) {
        if (kept.Name == form.Name) {
            kept = form;
            ++FormWrites;
            return true;
        }
    }
    return false;
}

QList<TPrinterForm> ImagePrinterDevice::Forms() const
{
    return FForms.value(PrinterName());
}

bool ImagePrinterDevice::SelectForm(const QString &name)
{
    TPrinterForm form;
    if (!GetForm(name, form))
        return false;
    // Form sizes are in thousandths of a millimetre, and SetUserPaperSize takes tenths. For
    // example, Width 210000 / 100 = 2100 tenths, which is 210 mm.
    return SetUserPaperSize(int(std::lround(form.Width / 100.0)), int(std::lround(form.Height / 100.0)));
}

void ImagePrinterDevice::ShowProperties(QWidget *)
{
    // The dialog counts only when a printer is chosen.
    if (FIndex >= 0)
        ++PropertiesShown;
}
