// The designer's batch commands over a template of 500 controls: each command within 50 ms, and
// each leaves the controls it must change changed.
#include "BenchSupport.h"
#include "AppFolder.h"
#include "Design.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "FrmFont.h"
#include "FrmNum.h"
#include "InputStrFrm.h"
#include "MessageSink.h"
#include "PDesignPanel.h"
#include "PDesignSurface.h"
#include "PEdit.h"
#include "PrintControls.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"
#include "TemplateXml.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {
// Counts the rows that were too slow or wrong; main's exit code is 0 only while this stays 0.
int failures = 0;

void Report(const char *what, double ms, double limit, bool correct)
{
    // The limit is inclusive: a time equal to it passes.
    const bool fast = ms <= limit;
    std::printf("%-44s %8.2f ms (limit %.1f)  %s%s\n", what, ms, limit, fast ? "ok" : "TOO SLOW",
                correct ? "" : "  WRONG RESULT");
    if (!fast || !correct)
        ++failures;
}

// 250 text fields in five columns of 50 and 250 labels in rows, each a few pixels off its neighbours.
QString BuildTemplate(QScrollArea *host)
{
    TEditPanels page(0, host);
    // The 4000 x 4000 panel holds every control: fields reach at most x 952 and y 1502, labels at
    // most x 2590 and y 994.
    page.DesignPanel->resize(4000, 4000);
    for (int i = 0; i < 250; ++i) {
        QWidget *edit = CreatePrintControl(QStringLiteral("TQELVEdit"), page.DesignPanel);
        // Every odd row of five (i / 5 odd) is shifted 1 px right and made 1 px wider. For i = 7
        // this gives x = 10 + 400 + 1 = 411 and width 141. Each column therefore holds 25 fields
        // at one left and width and 25 at the other.
        edit->setGeometry(10 + (i % 5) * 200 + (i / 5) % 2, 10 + (i / 5) * 30, 140 + (i / 5) % 2, 22);
        edit->setObjectName(QStringLiteral("QELVEdit%1").arg(i + 1));
        QWidget *label = CreatePrintControl(QStringLiteral("TQELVLabel"), page.DesignPanel);
        // Labels sit ten to a row, each 0 to 2 px below the row's top by i % 3. For example, label
        // i = 1 sits at y 11 while i = 0 sits at y 10.
        label->setGeometry(1100 + (i % 10) * 150, 10 + (i / 10) * 40 + i % 3, 140, 22);
        label->setObjectName(QStringLiteral("QELVLabel%1").arg(i + 1));
    }
    // The page and owner are destroyed on return; only the saved XML text outlives this function.
    QObject owner;
    return SaveTemplateXml(&page, &owner);
}

QAction *Item(TFrmDesign *form, const char *name)
{
    // Finds the menu action by its object name and returns nullptr when none has that name.
    return form->OperateMenu->findChild<QAction *>(QString::fromLatin1(name));
}
} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the widgets be created and shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!StageProgramFolder(folder, {"qelv.xml"}))
        return 1;
    RegisterPrintControls();
    DesignerOpen = true;
    // The sink records message boxes and answers dialogs through DialogHandler; each row requires
    // BoxTexts() to stay empty.
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    {
        TJvDesignScrollBox host;
        const QString xml = BuildTemplate(&host);
        auto form = std::make_unique<TFrmDesign>();
        TEditPanels *page = form->LoadDesign(xml);
        // BuildTemplate made 250 fields and 250 labels, so 500 controls must load.
        if (!page || DesignerControlList.size() != 500) {
            std::printf("template did not load\n");
            return 1;
        }
        form->show();
        // Every field starts read-only so the N7 row has something to undo.
        for (const QPointer<QWidget> &control : DesignerControlList)
            if (auto *field = qobject_cast<TPCostomEdit *>(control.data()))
                field->SetReadOnly(true);
        // The checks below rely on even indices being fields and odd ones labels, the order
        // BuildTemplate created them in.
        QWidget *edit = DesignerControlList.at(0);     // first text field, top of its column
        QWidget *label = DesignerControlList.at(1);    // first label, start of its row
        auto select = [&](QWidget *control) {
            // SelectionChange runs after SelectOnly so the form takes up the new model control
            // before the command fires.
            page->DesignPanel->Surface()->SelectOnly(control);
            page->DesignPanel->Surface()->SelectionChange();
        };
        auto fieldsAt = [&](int left, int width) {
            // Counts the fields that share one left edge and width; deleted controls are skipped
            // through the null QPointer.
            int count = 0;
            for (const QPointer<QWidget> &control : DesignerControlList)
                if (control && control->inherits("TQELVEdit") && control->x() == left && control->width() == width)
                    ++count;
            return count;
        };
        QElapsedTimer timer;
        // Each row gives a name, a menu action name, the control to select, a dialog answer
        // (nullptr where none is expected) and a check. The checks work out as follows. N4 must
        // give all 50 fields of the model's column one left and width. N16 must give all 250
        // fields one left and width. N13 with "3" must move label 1 from x 1100 to 1103.
        const struct {
            const char *Name;
            const char *Item;
            QWidget *Model;
            std::function<int(QDialog *)> Answer;
            std::function<bool()> Check;
        } rows[] = {
            {"水平对齐 (label row)", "N3", label, nullptr,
             [&] { return DesignerControlList.at(3)->y() == label->y(); }},
            {"垂直对齐 (edit column)", "N4", edit, nullptr, [&] { return fieldsAt(edit->x(), edit->width()) == 50; }},
            {"批量取消编辑框只读", "N7", edit, nullptr,
             [&] { return !static_cast<TPCostomEdit *>(DesignerControlList.at(490).data())->ReadOnly(); }},
            {"批量取消右侧按钮", "N22", edit, nullptr,
             [&] { return !static_cast<TPCostomEdit *>(DesignerControlList.at(10).data())->ShowRightQuickConfig; }},
            {"批量设置字体 (column)", "N9", edit,
             [](QDialog *dialog) {
                 auto *font = static_cast<TFrmFont *>(dialog);
                 // Presets the font dialog and clicks its set button; the return value 1 is handed
                 // back as the dialog's result.
                 font->Preset({"BenchFace", 12, 2, false});
                 font->SetFontBtn->click();
                 return 1;
             },
             [&] {
                 // Control 490 is field i = 245, in the model's column (245 % 5 == 0) but 49 rows
                 // down, so the check shows the batch reached the column's far end.
                 auto *text = Supports<IQELVTextDesign>(AsInterface(DesignInstanceOf(DesignerControlList.at(490))));
                 return text->GetFontName() == QLatin1String("BenchFace");
             }},
            {"批量设置数值类型", "N10", edit,
             [](QDialog *dialog) {
                 auto *num = static_cast<TFrmNum *>(dialog);
                 num->IntegerRd->setChecked(true);
                 num->OkBtn->click();
                 return 1;
             },
             [&] { return static_cast<TPCostomEdit *>(DesignerControlList.at(490).data())->DisplayFormat() == dfInteger; }},
            {"批量水平移动", "N13", edit,
             [](QDialog *dialog) {
                 auto *box = static_cast<TFrmInputStr *>(dialog);
                 // The text "3" is the offset, in pixels, by which the batch move shifts the
                 // controls.
                 box->Edit->SetText("3");
                 box->PNGButton1Click();
                 return 1;
             },
             [&] { return DesignerControlList.at(1)->x() == 1103; }},
            {"批量垂直设置左|宽", "N16", edit, nullptr, [&] { return fieldsAt(edit->x(), edit->width()) == 250; }},
        };
        for (const auto &row : rows) {
            select(row.Model);
            sink.DialogHandler = row.Answer;
            timer.start();
            // Only the trigger is timed; selecting and setting the handler happen before the clock
            // starts.
            Item(form.get(), row.Item)->trigger();
            // nsecsElapsed gives sub-millisecond resolution, which matters against a 50 ms limit.
            const double ms = timer.nsecsElapsed() / 1e6;
            // The check runs after the time is taken, so its own cost is not counted.
            Report(row.Name, ms, 50, row.Check() && sink.BoxTexts().isEmpty());
        }
    }
    // Global designer state is reset only after the form and host have been destroyed at the end
    // of the block above.
    DesignerControlList.clear();
    SetProgramFolderForTest(QString());
    return failures == 0 ? 0 : 1;
}
