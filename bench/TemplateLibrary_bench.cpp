// The main window's library on a copy of the built database: loading a stored template of 200
// controls takes at most three times the engine's two-pass load of the same text and under 0.5 s;
// building the tree over 1,000 templates in 50 categories takes under 1 s.
#include "BenchSupport.h"
#include "AppFolder.h"
#include "Base64.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "FireBirdDb.h"
#include "Main.h"
#include "MessageSink.h"
#include "PDesignPanel.h"
#include "PrintControls.h"
#include "SettingsXml.h"
#include "TemplateTwoPassLoad.h"
#include "TemplateXml.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>

namespace {
int failures = 0;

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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!StageProgramFolder(folder, {"db/QELV_DATA3.FDB", "qelv.xml"}))
        return 1;
    RegisterPrintControls();
    TRecordingMessageSink sink;
    SetMessageSink(&sink);

    // 200 controls written by the designer's writer.
    QString xml;
    {
        DesignerOpen = true;
        TJvDesignScrollBox host;
        TEditPanels page(0, &host);
        for (int i = 0; i < 100; ++i) {
            auto *edit = dynamic_cast<TQELVEdit *>(CreatePrintControl(QStringLiteral("TQELVEdit"), page.DesignPanel));
            edit->setGeometry(10, 10 + i * 5, 120, 22);
            CreatePrintControl(QStringLiteral("TQELVLabel"), page.DesignPanel)->setGeometry(200, 10 + i * 5, 80, 20);
        }
        xml = SaveTemplateXml(&page, nullptr);
    }
    DesignerControlList.clear();
    QElapsedTimer timer;
    qint64 engineMs = 0;
    {
        TJvDesignScrollBox host;
        LastAppliedPropertyIndex = -1;
        timer.start();
        auto page = LoadTemplateInTwoPasses(xml, &host, CreatePrintControl);
        engineMs = qMax<qint64>(1, timer.elapsed());
        Report("engine two-pass load, 200 controls", engineMs, 500, page && DesignerControlList.size() == 200);
    }
    DesignerControlList.clear();
    DesignerOpen = false;

    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    QObject owner;
    QString settings = XmlDocumentText(LoadStartDocument());
    settings = XmlAddValue(settings, QStringLiteral("REALWIDTH"), QStringLiteral("231"), &owner);
    Exec(QStringLiteral("insert into PP_List (ID, InnerID, ParaID, Title, AppId) values (1, 'C0', 'RPNULL', '类别', 29)"));
    Exec(QStringLiteral("insert into PP_Items (ID, InnerID, ParaID, Title, APPID, ItemType, RPData) values (1, 'T0', 'C0', '大模板', 29, 1, :Blob)"),
         {QVariant()}, EncodeStringEx(xml));
    Exec(QStringLiteral("insert into PP_CustomData (ID, InnerID, CustomData) values (1, 'T0', :Blob)"), {QVariant()},
         EncodeStringEx(settings));
    {
        TFrmMain main;
        main.InitTemplateLibrary();
        main.BuildTemplateTree();
        main.QelvDocTreeView->setCurrentItem(main.TemplateNodeList.value(0));
        LastAppliedPropertyIndex = -1;
        timer.start();
        main.LoadTemplate();
        const qint64 loadMs = timer.elapsed();
        const bool loaded = main.CurrentPage && MainControlList.size() == 200 && main.CurrentPage->RealWidth == 231;
        Report("LoadTemplate of a stored template, 200 controls", loadMs, qMin<qint64>(500, 3 * engineMs), loaded);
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
