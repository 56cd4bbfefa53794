// The designer on a template of 200 controls: loading it at most twice the plain two-pass load of
// the same text, saving both texts within 0.5 s, a selection change within 50 ms (median); the
// saved text equals the loaded one.
#include "BenchSupport.h"
#include "AppFolder.h"
#include "Design.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "PDesignPanel.h"
#include "PDesignSurface.h"
#include "PrintControls.h"
#include "TemplateTwoPassLoad.h"
#include "TemplateXml.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Counts the failed reports; main returns 1 if any report failed.
int failures = 0;

void Report(const char *what, double ms, double limit, bool correct)
{
    // The limit is inclusive: a time equal to it passes.
    const bool fast = ms <= limit;
    std::printf("%-48s %8.1f ms (limit %.1f)  %s%s\n", what, ms, limit, fast ? "ok" : "TOO SLOW",
                correct ? "" : "  WRONG RESULT");
    if (!fast || !correct)
        ++failures;
}

QString BuildTemplate(QScrollArea *host)
{
    TEditPanels page(0, host);
    for (int i = 0; i < 100; ++i) {
        QWidget *edit = CreatePrintControl(QStringLiteral("TQELVEdit"), page.DesignPanel);
        // The fields fill 20 rows of five ending at y 602, and the labels start at y 640, so no
        // two controls overlap.
        edit->setGeometry(10 + (i % 5) * 150, 10 + (i / 5) * 30, 140, 22);
        edit->setObjectName(QStringLiteral("QELVEdit%1").arg(i + 1));
        QWidget *label = CreatePrintControl(QStringLiteral("TQELVLabel"), page.DesignPanel);
        label->setGeometry(10 + (i % 5) * 150, 640 + (i / 5) * 30, 140, 22);
        label->setObjectName(QStringLiteral("QELVLabel%1").arg(i + 1));
    }
    QObject owner;
    return SaveTemplateXml(&page, &owner);
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!StageProgramFolder(folder, {"qelv.xml"}))
        return 1;
    RegisterPrintControls();
    DesignerOpen = true;

    TJvDesignScrollBox host;
    const QString xml = BuildTemplate(&host);
    QElapsedTimer timer;

    timer.start();
    {
        // The baseline loads the same text through the plain two-pass loader. reset() then frees
        // its page so it does not stay alive during the designer load.
        auto page = LoadTemplateInTwoPasses(xml, &host, CreatePrintControl);
        const double plainMs = timer.nsecsElapsed() / 1e6;
        std::printf("%-48s %8.1f ms\n", "plain two-pass load, 200 controls", plainMs);
        page.reset();

        auto form = std::make_unique<TFrmDesign>();
        timer.start();
        TEditPanels *loaded = form->LoadDesign(xml);
        // std::max with 1.0 keeps the bar at 2 ms or more when the plain load took under 1 ms.
        Report("TFrmDesign::LoadDesign, 200 controls", timer.nsecsElapsed() / 1e6, 2 * std::max(plainMs, 1.0),
               loaded && DesignerControlList.size() == 200);

        QString savedTemplate, savedSettings;
        // The callbacks capture the saved texts rather than writing files. The template must come
        // back identical to the loaded XML.
        form->OnSaveTemplateXml = [&](const QString &text, const QString &, bool) { savedTemplate = text; };
        form->OnSaveSettingsXml = [&](const QString &text, const QString &, bool) { savedSettings = text; };
        timer.start();
        form->SaveDesign();
        Report("TFrmDesign::SaveDesign, 200 controls", timer.nsecsElapsed() / 1e6, 500,
               savedTemplate == xml && !savedSettings.isEmpty());

        form->show();
        TJvDesignSurface *surface = loaded->DesignPanel->Surface();
        std::vector<double> times;
        // 7 and 200 share no factor, so (i * 7) % 200 visits 41 distinct controls: 0, 7, 14, and
        // on past 196 to 3, 10 and so on.
        for (int i = 0; i < 41; ++i) {
            QWidget *control = DesignerControlList.at((i * 7) % 200);
            timer.start();
            surface->SelectOnly(control);
            surface->SelectionChange();
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        // After sorting, index 41 / 2 = 20 holds the median.
        std::sort(times.begin(), times.end());
        Report("selection change (median of 41)", times.at(times.size() / 2), 50, form->SelectedControl != nullptr);
    }
    DesignerControlList.clear();
    SetProgramFolderForTest(QString());
    return failures == 0 ? 0 : 1;
}
