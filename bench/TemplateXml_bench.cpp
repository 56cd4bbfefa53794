// A template of 200 stand-in controls on a page with a background picture: saving it, loading it
// in two passes and saving it again each take under 0.3 s, and the second text equals the first.
#include "AppFolder.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "PictureTexts.h"
#include "TemplateStandIns.h"
#include "TemplateTwoPassLoad.h"
#include "TemplateXml.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {
int failures = 0;

void Report(const char *what, qint64 ms, bool correct)
{
    const bool fast = ms < 300;
    std::printf("%-44s %6lld ms  %s%s\n", what, static_cast<long long>(ms), fast ? "ok" : "TOO SLOW",
                correct ? "" : "  WRONG RESULT");
    if (!fast || !correct)
        ++failures;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    QFile::copy(QCoreApplication::applicationDirPath() + "/../bin/qelv.xml", folder.path() + "/qelv.xml");
    SetProgramFolderForTest(folder.path());
    TStandInEditDesign::Register();
    DesignerOpen = true;

    QImage picture(1000, 1400, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 90);

    TJvDesignScrollBox host;
    QObject owner;
    QElapsedTimer timer;
    QString first;
    {
        TEditPanels page(0, &host);
        page.SetImageData(BufferToBase64(jpeg.constData(), jpeg.size()));
        for (int i = 0; i < 100; ++i) {
            auto *edit = new TStandInEdit(page.DesignPanel);
            edit->setObjectName(QStringLiteral("StandInEdit%1").arg(i + 1));
            edit->Design->ControlId = QStringLiteral("E%1").arg(i);
            edit->Design->Caption = QStringLiteral("字段 %1").arg(i);
            edit->Design->LinkedId = QStringLiteral("S%1").arg(i);
            auto *shape = new TStandInShape(page.DesignPanel);
            shape->Design->ControlId = QStringLiteral("S%1").arg(i);
        }
        timer.start();
        first = SaveTemplateXml(&page, &owner);
        Report("SaveTemplateXml, 200 controls", timer.elapsed(), first.count("TYPE=\"CLASS\"") == 201);
    }
    timer.start();
    auto page = LoadTemplateInTwoPasses(first, &host, CreateStandIn);
    const qint64 loadMs = timer.elapsed();
    bool linked = DesignerControlList.size() == 200;
    for (const QPointer<QWidget> &entry : DesignerControlList)
        if (auto *edit = dynamic_cast<TStandInEdit *>(entry.data()))
            linked = linked && edit->Design->LinkedControl;
    Report("two-pass load, 200 controls", loadMs, page && linked);
    timer.start();
    const QString second = SaveTemplateXml(page.get(), &owner);
    Report("SaveTemplateXml again", timer.elapsed(), second == first);
    page.reset();
    SetProgramFolderForTest(QString());
    return failures == 0 ? 0 : 1;
}

#include "moc_TemplateStandIns.cpp"
