// The main window's library on a copy of the built database: loading a stored waybill template
// (30 controls, a 400 x 300 photo) beside QDomDocument::setContent of the same XML, both sides
// alternating in one run (bar: at most 3 times); building the tree over 1,000 templates in 50
// categories (bar: 1 s). A benchmark, not a test: the exit code only says whether the bars held.
#include "BenchSupport.h"
#include "AppFolder.h"
#include "Base64.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "FireBirdDb.h"
#include "Main.h"
#include "MessageSink.h"
#include "PDesignPanel.h"
#include "PImage.h"
#include "PictureTexts.h"
#include "PrintControls.h"
#include "SettingsXml.h"
#include "TemplateXml.h"
#include "TextLocale.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <vector>

namespace {
int failures = 0;
constexpr int Rounds = 21;

struct TControlRow {
    const char *ClassName;
    int Count, Left, Top, Step, Width, Height;
};
// The waybill of the print benchmarks: 21 text fields, 3 dates, 2 currency edits, 2 labels, a
// Code 128, a QR code and a photo.
const TControlRow WaybillControls[] = {
    {"TQELVEdit", 7, 20, 20, 120, 110, 22},  {"TQELVEdit", 7, 20, 50, 120, 110, 22},
    {"TQELVEdit", 7, 20, 80, 120, 110, 22},  {"TQELVDateEdit", 3, 20, 240, 140, 120, 22},
    {"TQELVCurrencyEdit", 2, 460, 240, 140, 120, 22}, {"TQELVLabel", 2, 20, 450, 200, 180, 20},
    {"TQelv1dCode", 1, 20, 280, 0, 300, 70}, {"TQELVQRCode", 1, 340, 280, 0, 120, 120},
    {"TQELVImage", 1, 560, 280, 0, 280, 160},
};

void Report(const char *what, qint64 ms, qint64 limitMs, bool correct)
{
    const bool fast = ms <= limitMs;
    std::printf("%-48s %6lld ms (limit %lld)  %s%s\n", what, static_cast<long long>(ms), static_cast<long long>(limitMs),
                fast ? "ok" : "TOO SLOW", correct ? "" : "  WRONG RESULT");
    if (!fast || !correct)
        ++failures;
}

void Exec(const QString &sql, const QVariantList &params = {}, const QString &blobText = QString())
{
    TFireBirdQuery *query = NewQuery();
    query->ParamCheck = !params.isEmpty();   // PSQL bodies name their variables with ":"
    query->SetSQLText(sql);
    query->Params().SetValues(params);
    if (!blobText.isNull())
        query->ParamByName(QStringLiteral("Blob"))->SetAsBlob(blobText.toLatin1());
    query->ExecSQL();
    query->Transaction->Commit();
    FreeQuery(query);
}
} // namespace

int main(int argc, char **argv)
{
    NameSystemTimeZoneWhenUnset();   // the process starts as the program's does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!StageProgramFolder(folder, {"db/QELV_DATA3.FDB", "qelv.xml"}))
        return 1;
    RegisterPrintControls();
    TRecordingMessageSink sink;
    SetMessageSink(&sink);

        QElapsedTimer timer;
    // A waybill of 30 controls with its photo, written by the designer's writer.
    QString xml;
    {
        DesignerOpen = true;
        TJvDesignScrollBox host;
        TEditPanels page(0, &host);
        for (const TControlRow &row : WaybillControls)
            for (int i = 0; i < row.Count; ++i)
                CreatePrintControl(QString::fromLatin1(row.ClassName), page.DesignPanel)
                    ->setGeometry(row.Left + i * row.Step, row.Top, row.Width, row.Height);
        auto *photo = page.DesignPanel->findChild<TQELVImage *>();
        const QByteArray photoBytes = PhotoBytes();
        photo->ImageDesign()->SetImageBase64(BufferToBase64(photoBytes.constData(), photoBytes.size()));
        xml = SaveTemplateXml(&page, nullptr);
    }
    DesignerControlList.clear();
    DesignerOpen = false;

    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    QObject owner;
    QString settings = XmlDocumentText(LoadStartDocument());
    settings = XmlAddValue(settings, QStringLiteral("REALWIDTH"), QStringLiteral("231"), &owner);
    Exec(QStringLiteral("insert into PP_List (ID, InnerID, ParaID, Title, AppId) values (1, 'C0', 'RPNULL', '类别', 29)"));
    Exec(QStringLiteral("insert into PP_Items (ID, InnerID, ParaID, Title, APPID, ItemType, RPData) values (1, 'T0', 'C0', '运单', 29, 1, :Blob)"),
         {QVariant()}, EncodeStringEx(xml));
    Exec(QStringLiteral("insert into PP_CustomData (ID, InnerID, CustomData) values (1, 'T0', :Blob)"), {QVariant()},
         EncodeStringEx(settings));
    {
        TFrmMain main;
        main.InitTemplateLibrary();
        main.BuildTemplateTree();
        main.QelvDocTreeView->setCurrentItem(main.TemplateNodeList.value(0));
        // Both sides alternate, so a busy machine slows them alike; the medians are compared.
        std::vector<double> ours, dom;
        bool loaded = true;
        for (int round = 0; round < Rounds; ++round) {
            timer.start();
            LastAppliedPropertyIndex = -1;
            main.LoadTemplate();
            ours.push_back(double(timer.nsecsElapsed()) / 1e6);
            loaded = loaded && main.CurrentPage && MainControlList.size() >= 30 && main.CurrentPage->RealWidth == 231;
            // The reference parses twice and only the second is timed: whatever state our load
            // leaves the heap in, the plain parse is measured at its best.
            for (int pass = 0; pass < 2; ++pass) {
                timer.start();
                QDomDocument document;
                QString message;
                const bool parsed = document.setContent(xml, &message);
                if (!parsed)
                    std::printf("setContent: %s\n", qPrintable(message));
                loaded = loaded && parsed;
                if (pass == 1)
                    dom.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
        }
        const TPCostomImage *photo = main.CurrentPage ? main.CurrentPage->DesignPanel->findChild<TPCostomImage *>() : nullptr;
        loaded = loaded && photo && photo->HasPicture() && photo->Graphic()->Width() == 400;
        std::printf("template of %lld characters, medians of %d alternating rounds\n", static_cast<long long>(xml.size()),
                    Rounds);
        if (!ReportRatio("LoadTemplate (30 controls, photo) / QDomDocument::setContent", MedianOf(ours), MedianOf(dom),
                         "ms", 3.0))
            ++failures;
        if (!loaded) {
            std::printf("WRONG RESULT: %d controls, width %d, photo %d x %d\n", int(MainControlList.size()),
                        main.CurrentPage ? main.CurrentPage->RealWidth : -1, photo && photo->HasPicture() ? photo->Graphic()->Width() : -1,
                        photo && photo->HasPicture() ? photo->Graphic()->Height() : -1);
            ++failures;
        }
    }
    MainControlList.clear();

    Exec(QStringLiteral("delete from PP_CustomData"));
    Exec(QStringLiteral("delete from PP_Items"));
    Exec(QStringLiteral("delete from PP_List"));
    Exec(QStringLiteral("execute block as declare c integer = 0; declare t integer = 0; begin\n"
                        "  while (c < 50) do begin\n"
                        "    insert into PP_List (ID, InnerID, ParaID, Title, AppId) values (:c, 'C' || :c, 'RPNULL', '类别' || :c, 29);\n"
                        "    t = 0;\n"
                        "    while (t < 20) do begin\n"
                        "      insert into PP_Items (ID, InnerID, ParaID, Title, APPID, ItemType, RPData)\n"
                        "        values (:c * 20 + :t, 'T' || (:c * 20 + :t), 'C' || :c, '模板' || (:c * 20 + :t), 29, 1, '');\n"
                        "      t = t + 1;\n"
                        "    end\n"
                        "    c = c + 1;\n"
                        "  end\n"
                        "end"));
    {
        TFrmMain main;
        main.InitTemplateLibrary();
        timer.start();
        main.BuildTemplateTree();
        const qint64 treeMs = timer.elapsed();

        Report("BuildTemplateTree, 1,000 templates in 50 categories", treeMs, 1000,
               main.TemplateNodeList.size() == 1000 && main.QelvDocTreeView->topLevelItemCount() == 50);
    }
    CloseMainDatabase();
    SetMessageSink(nullptr);
    SetProgramFolderForTest(QString());
    return failures == 0 ? 0 : 1;
}
