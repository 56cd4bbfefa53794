// A template's product serial setting block as a loaded template hands it over (its "_" base64 text),
// then every part read and the serial text built against a throw-away copy of the main database.
#include "FuzzSupport.h"

#include "Base64.h"
#include "EditPanels.h"
#include "FireBirdDb.h"
#include "PDesignPanel.h"
#include "PrintControls.h"
#include "ProgramClock.h"

using PProductSerial::TProductSerialDesigned;

namespace {
struct TSerialPage {
    TJvDesignScrollBox Host;
    std::unique_ptr<TEditPanels> Page;
    TProductSerialDesigned *Design = nullptr;
};

TSerialPage *StartSerialPage()
{
    CopyBuiltProgramFiles({QStringLiteral("qelv.xml")});
    RegisterPrintControls();
    SetProgramNowForTest([] { return QDateTime(QDate(2024, 3, 9), QTime(10, 0)); });
    OpenCopiedMainDatabase();
    DesignerOpen = true;
    auto *serial = new TSerialPage;
    serial->Page = std::make_unique<TEditPanels>(0, &serial->Host);
    auto *control = CreatePrintControl(QStringLiteral("TProductSerial"), serial->Page->DesignPanel);
    auto *edit = dynamic_cast<TCustomProductSerial *>(control);
    edit->SetID(QStringLiteral("PS1"));
    serial->Design = dynamic_cast<TProductSerialDesigned *>(edit->GetDesign());
    return serial;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    static TSerialPage *serial = StartSerialPage();
    TProductSerialDesigned *design = serial->Design;
    const QByteArray block = FuzzBytes(data, size);
    design->SetProductSerialSetting(QString::fromLatin1(Base64EncodeBuffer(block.constData(), block.size())).replace('/', '_'));
    const int count = design->GetPartCount();
    QByteArray part;
    for (int i = 0; i < count; ++i) {
        (void)design->Part(i);
        design->GetPart(i, part);
    }
    (void)design->GetProductSerialSetting();
    try {
        QString text;
        design->GetSerialText(text);
        QString messages;
        (void)design->CheckPrintCounters(messages);
    } catch (const std::exception &) {
        // Database refusals of damaged counter numbers are reported to the caller, not crashes.
    }
    return 0;
}
