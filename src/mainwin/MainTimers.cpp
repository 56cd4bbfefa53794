/*
 * Timer and event handlers of the main window. Timer1Timer reloads the template tree on request
 * and after the designer, and re-applies print offsets once typing in the two offset edits has
 * paused. Timer2Timer picks up an address text handed over through addr.ini and Addr.txt. T3T asks
 * about saving print records at most once per settings load. eventFilter moves Tab presses to the
 * next control in hot-key order. The three timer handlers return at once while ClosingFlag is set.
 */
#include "Main.h"

#include "AppFolder.h"
#include "CodePage.h"
#include "ConfigIni.h"
#include "DesignedControls.h"
#include "FileLog.h"
#include "FireBirdDb.h"
#include "IniFile.h"
#include "MessageBoxes.h"
#include "NumEdit.h"
#include "ProgramClock.h"
#include "ProgramOptions.h"
#include "QELVControlComm.h"
#include "SpeedButton.h"
#include "XStandard.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QStringDecoder>

namespace {

// A hand-over text: UTF-8 or UTF-16 when it starts with a byte-order mark, else the system code page.
QString DecodeHandOverText(const QByteArray &bytes)
{
    // A text whose encoding is recognized is decoded with that encoding, and a U+FEFF still at its
    // start is removed.
    if (const auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        QString text = decoder(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return FromCodePage(bytes);
}

// The hot-key interface of a printable control, or nullptr.
IQELVHotKey *HotKeyOf(QWidget *control)
{
    IQELVElment *element = Supports<IQELVElment>(AsInterface(control));
    if (!element)
        return nullptr;
    IQELVDesign *design = element->GetDesign();
    return design ? Supports<IQELVHotKey>(design) : nullptr;
}

} // namespace

void TFrmMain::Timer1Timer(QObject *)
{
    if (ClosingFlag)
        return;
    try {
        if (ReloadRequest) {
            ReloadRequest = false;
            LoadTemplate();
        }
    } catch (const std::exception &error) {
        XApplicationEvents1Exception(this, QString::fromUtf8(error.what()));
    }
    if (DesignerClosed) {
        DesignerClosed = false;
        try {
            LoadTemplate();
        } catch (...) {
        }
    }
    try {
        ReloadAfterDesigner();
    } catch (const std::exception &error) {
        XApplicationEvents1Exception(this, QString::fromUtf8(error.what()));
    }
    if (!OffsetsChanged)
        return;
    try {
        const qint64 now = ProgramTickCount();
        // Checks that come fewer than 351 ticks after the last applied one return early.
        // OffsetsChanged is not cleared here.
        if (qAbs(now - LastOffsetCheck) <= 350)
            return;
        LastOffsetCheck = now;
        // A minus sign on its own is a number still being typed.
        for (const TIntEdit *edit : {XEdit3, XEdit4}) {
            if (edit->text() == QStringLiteral("-") || edit->text() == QStringLiteral("-0"))
                return;
        }
        cySpeedButton3->repaint();
        // The button is repainted before its click handler applies the offsets.
        cySpeedButton3Click(cySpeedButton3);
    } catch (...) {
    }
}

void TFrmMain::Timer2Timer(QObject *)
{
    if (ClosingFlag)
        return;
    TIniFile addrIni(ProgramPath(QStringLiteral("addr.ini")));
    // The hand-over is flag 1 under [addr] in addr.ini in the program folder, with the text itself
    // in Addr.txt.
    if (addrIni.ReadInteger(QStringLiteral("addr"), QStringLiteral("flag"), 0) != 1)
        return;
    // The flag is cleared first: an unreadable text is not offered again.
    addrIni.WriteInteger(QStringLiteral("addr"), QStringLiteral("flag"), 0);
    QFile file(ProgramPath(QStringLiteral("Addr.txt")));
    if (!file.open(QIODevice::ReadOnly)) {
        XApplicationEvents1Exception(this, QStringLiteral("Addr.txt: ") + file.errorString());
        return;
    }
    AddMemo->setPlainText(DecodeHandOverText(file.readAll()));
    // A blank text only gives a warning, and the memo keeps what was read.
    if (AddMemo->toPlainText().trimmed().isEmpty()) {
        MessageSink()->MessageBox(QStringLiteral("选择的地址无数据"), QStringLiteral("提示"), MB_OK | MB_ICONWARNING);
        return;
    }
    try {
        // Parse failures are dropped, and the window is raised only after a parse that did not
        // throw.
        ParseAddressText(AddMemo->toPlainText());
        BringToFront();
    } catch (...) {
    }
}

void TFrmMain::BringToFront()
{
    raise();
    activateWindow();
}

void TFrmMain::T3T(QObject *)
{
    if (ClosingFlag || !Settings.SettingsLoaded)
        return;
    // Cleared at once, so each settings load leads to at most one question.
    Settings.SettingsLoaded = false;
    if (!BoNoPrintRecords)
        return;
    TIniFile *ini = GetConfigIni();
    TIniReadFailures failures;
    const int asked = ini->ReadInteger(QStringLiteral("config"), QStringLiteral("BoShowPrintSave"), 0);
    // The question appears while the stored count is 0 to 3, and each No adds one. After four No
    // answers it is no longer asked.
    if (asked > 3)
        return;
    // countRead is false when failures recorded a failed read since it was created.
    const bool countRead = !failures.Any();
    const int answer = MessageSink()->MessageBox(
        QStringLiteral("确定保存打印记录卡?\r\n可在设置中心再次设置，此窗口只显示3-5次\r\n按[是]保存，按[否]不保存"),
        QStringLiteral("提示"), MB_YESNO | MB_ICONINFORMATION);
    if (answer == IDYES) {
        // Config row 25 gets the same value as BoNoPrintRecords: 0 after Yes, 1 after No.
        WriteConfigRow(25, 0);
        BoNoPrintRecords = false;
    } else {
        WriteConfigRow(25, 1);
        BoNoPrintRecords = true;
        if (countRead)   // a count that could not be read would start again at 1
            ini->WriteInteger(QStringLiteral("config"), QStringLiteral("BoShowPrintSave"), asked + 1);
    }
}

void TFrmMain::XEdit3Change(QObject *)
{
    OffsetsChanged = true;
}

void TFrmMain::WMUnsupportedSystem()
{
    ShowError(QStringLiteral("程序检测到，您正在使用不被支持的下列操作系统之一:\r\nWin Nt\r\nWin 2003 Server\r\nWin 2008 Server\r\nWin 2012 Server"),
              true, false);
}

void TFrmMain::XApplicationEvents1Exception(QObject *, const QString &message)
{
    // Nothing is shown; the log keeps a trace.
    LogError(QStringLiteral("未处理的异常: ") + message);
}

bool TFrmMain::XApplicationEvents1ShortCut(int keyCode)
{
    // Only key code 9 is handled; eventFilter passes 9 for Tab.
    if (keyCode != 9)
        return false;
    const TDesignedControlList &controls = CurrentControlList();
    int currentIndex = -1;
    for (const QPointer<QWidget> &control : controls) {
        // A null pointer ends the search, so controls after a deleted one are not looked at.
        if (!control)
            break;
        IQELVHotKey *hotKey = HotKeyOf(control);
        if (hotKey && hotKey->IsFocused()) {
            currentIndex = hotKey->GetHotKeyIndex();
            break;
        }
    }
    // With no focused hot-key control, the key is not consumed and Tab keeps its normal behavior.
    if (currentIndex < 0)
        return false;
    IQELVHotKey *next = nullptr;
    int nextIndex = 0;
    for (const QPointer<QWidget> &control : controls) {
        if (!control)
            break;
        IQELVHotKey *hotKey = HotKeyOf(control);
        if (!hotKey)
            continue;
        const int index = hotKey->GetHotKeyIndex();
        // Picks the smallest hot-key index above the current one; indexes of 0 or below never take
        // focus. For example, focused 2 with others 1, 4 and 3 moves to 3. When no larger index
        // exists, focus stays, but Tab is still consumed.
        if (index > 0 && index > currentIndex && (!next || index < nextIndex)) {
            next = hotKey;
            nextIndex = index;
        }
    }
    if (next) {
        try {
            next->FocusControl();
        } catch (...) {
        }
    }
    return true;
}

bool TFrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // A Tab consumed by the hot-key order, or a mouse release that WebImageClicked handles, stops
    // here.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab &&
        XApplicationEvents1ShortCut(9))
        return true;
    if (event->type() == QEvent::MouseButtonRelease && WebImageClicked(watched))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void TFrmMain::WriteConfigRow(int configId, int value)
{
    TFireBirdQuery *query = nullptr;
    try {
        query = NewQuery();
        // The delete and insert replace the row for the config id. The insert runs only when the
        // delete succeeded, and the commit happens only when both did.
        const bool written =
            ExecSql(query, QStringLiteral("delete from PP_CONFIG where CONFIGID = ?;"), false, {configId}) &&
            ExecSql(query,
                    QStringLiteral("insert into PP_CONFIG (ID, CONFIGID, CONFIG_CVALUE, CONFIG_IVALUE) values "
                                   "(Gen_ID(GEN_PP_CONFIG_ID, 1), ?, '', ?);"),
                    false, {configId, value});
        if (written)
            MainTransaction->Commit();
        else
            MainTransaction->Rollback();
    } catch (const std::exception &error) {
        // After an exception the rollback is attempted, and its own failure is dropped.
        LogErrorWithException(&error, QStringLiteral("WriteConfigRow"));
        try {
            MainTransaction->Rollback();
        } catch (...) {
        }
    }
    FreeQuery(query);
}
