#pragma once
#include "AppGlobals.h"
#include "ConfigRows.h"
#include "AppFolder.h"
#include "FileLog.h"
#include "FireBirdDb.h"
#include "MainSettings.h"
#include "MessageSink.h"
#include "PrintRecords.h"
#include "PrinterDevice.h"
#include "ProgramOptions.h"
#include "ProgramClock.h"
#include "TestSupport.h"

#include "../engine/RenderFixtures.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

// An image printer that keeps the pages and the title of every job, not only of the last one.
class TJobPrinter : public ImagePrinterDevice {
public:
    TJobPrinter() : ImagePrinterDevice({QStringLiteral("Image Printer"), QStringLiteral("Second")}, 96, 96) {}
    bool EndDoc() override
    {
        const QList<QImage> pages = Pages;
        const bool ended = ImagePrinterDevice::EndDoc();
        for (const QImage &page : pages)
            JobPages.append(page);
        JobTitles.append(Title());
        return ended;
    }
    QList<QImage> JobPages;     // the first page of each job, in order
    QStringList JobTitles;
};

// A copy of the built database as the first start leaves it, opened as the main database, with
// the program clock pinned, a recording message sink and an image printer.
class HistoryFixture : public ::testing::Test {
protected:
    static QDateTime Now() { return QDateTime(QDate(2026, 3, 15), QTime(10, 30)); }

    void SetUp() override
    {
        // The offscreen platform says so each time a window asks for what it cannot do (raise, size hints).
        PreviousHandler() = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context,
                                                      const QString &message) {
            if (message.startsWith(QStringLiteral("This plugin does not support ")))
                return;
            if (PreviousHandler())
                PreviousHandler()(type, context, message);
            else
                fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        });
        // The log writer keeps the folder it started in for the whole run: it starts in one that
        // outlives every test (and goes after the writer's last pass), not in this test's folder.
        if (!LogWriter()) {
            static QTemporaryDir logHome;
            SetProgramFolderForTest(logHome.path());
            StartLogWriter();
            QString folder = Folder.Path();
            folder.chop(1);
            SetProgramFolderForTest(folder);
        }
        SetProgramNowForTest([] { return Now(); });
        SetMessageSink(&Sink);
        SetPrinter(&PrintDevice);
        LastSqlError.clear();
        OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
        // As the program's first start leaves the database: its settings load runs the schema steps.
        TMainSettings settings;
        settings.LoadSettings();
        ASSERT_TRUE(settings.SettingsLoaded);
        ResetProgramOptions();
    }
    void TearDown() override
    {
        CloseDatabase();
        SetPrinter(nullptr);
        SetMessageSink(nullptr);
        SetProgramNowForTest(nullptr);
        ResetProgramOptions();
        qInstallMessageHandler(PreviousHandler());
    }
    void CloseDatabase()
    {
        FreeConfigQuery();
        CloseMainDatabase();
    }
    QString DatabaseFile() const { return Folder.File(QStringLiteral("db/QELV_DATA3.FDB")); }
    // isql-fb's answer to a select, once the program's connection is closed.
    QString Isql(const QString &sql)
    {
        CloseDatabase();
        return RunIsql(DatabaseFile(), sql);
    }

    // One stored page: a 314-byte header (or the older 158 when both format words are 0).
    static QByteArray Record(const QList<PrintItem> &items, double paperWidth = 210, double paperHeight = 297,
                             bool oldHeader = false, double offsetX = 0, double offsetY = 0)
    {
        TPrintPageHeader header;
        header.Title = QStringLiteral("运单");
        if (oldHeader)
            header.FormatWord1 = header.FormatWord2 = 0;
        header.OffsetXMm = offsetX;
        header.OffsetYMm = offsetY;
        header.PaperWidthMm = paperWidth;
        header.PaperHeightMm = paperHeight;
        return BuildHistoryRecord(header, BuildPrintPackage(items));
    }
    // Inserts a history row; its id.
    qint64 AddHistory(const QString &title, const QByteArray &record, bool zipped, const QDateTime &created,
                      qint64 linkId = 0)
    {
        const qint64 id = ++FLastHistoryId;
        const QString innerId = QStringLiteral("%1").arg(id, 32, 10, QLatin1Char('0'));
        EXPECT_TRUE(ExecSqlCommit(QStringLiteral("insert into PP_PrintHistory (ID, innerid, Title, PrintData, isGZip, "
                                                 "OPID, OPNAME, CREATEDATE, LINKID) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                  {id, innerId, title, EncodeHistoryRecord(record, zipped), zipped ? 1 : 0,
                                   CurrentOperatorId, CurrentOperatorName, created, linkId}))
            << LastSqlError.toStdString();
        return id;
    }

    TTempProgramFolder Folder{true};
    TRecordingMessageSink Sink;
    TJobPrinter PrintDevice;

private:
    qint64 FLastHistoryId = 0;
    static QtMessageHandler &PreviousHandler()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
};
