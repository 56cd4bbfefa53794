#pragma once
#include "RoadProgram.h"

#include <QLineEdit>
#include <functional>

class QComboBox;
class QTreeWidget;
class TFrmConfig;
class TFrmDesign;

// Steps of the template library that many roads walk, each as a user does it in the main window.

// The visible line edit of a modal window at this place among its visible line edits (0: first).
QLineEdit *VisibleLineEdit(QWidget *window, int index = 0);
// "新建类别": types the name into the input box and confirms it.
bool RoadNewCategory(TRoadProgram &program, const QString &name);
// Selects a node of the template tree by its caption.
bool RoadSelectNode(TRoadProgram &program, const QString &caption);
// "新建模版" under the selected category: name, size in millimetres (the dialog's own when 0) and
// a background picture file (none when empty), typed into the dialog, "自动缩小图片到合适的大小"
// ticked when shrink is set; then "确定". With boxAfter, an answer that clicks OK on a message box
// coming after "确定" is armed just before it and left there.
bool RoadNewTemplate(TRoadProgram &program, const QString &name, const QString &picture = QString(), int width = 0,
                     int height = 0, bool shrink = false, std::unique_ptr<TModalAnswer> *boxAfter = nullptr);
// The start of most roads: the program started, a category made and selected, a template made in
// it (with the background picture when one is given).
bool RoadStartWithTemplate(TRoadProgram &program, const QString &category, const QString &name,
                           const QString &picture = QString());
// "修改设计模板" on the ribbon page "模板管理": `design` runs inside the designer's window while it
// is open and ends by closing it (or leaves it to be closed by the close box).
bool RoadDesign(TRoadProgram &program, const std::function<void(TFrmDesign *designer)> &design);
// "打印" on the ribbon page "打印", the PDF entry double-clicked in the printer list; the PDF the
// job wrote (empty, with a failure, when none came).
QString RoadPrintToPdf(TRoadProgram &program);
// Answers the next printer list: the printers it lists go to `listed` (when given), the one named
// is clicked, then "确定".
std::unique_ptr<TModalAnswer> AnswerPrinterList(QStringList *listed = nullptr, const QString &printer = QString());
// Waits until print/ holds more PDFs than `before` (names); the new ones, by name.
QStringList WaitForNewPdfs(TRoadProgram &program, const QStringList &before, int count = 1);
// The visible text fields of the main window's page, top first (once the page has loaded).
QList<QWidget *> RoadPageEdits(TRoadProgram &program);
// Picks an entry of a combo box with the mouse: the box opens its list, the entry is clicked.
bool ChooseInCombo(QComboBox *combo, const QString &text);
// In the designer: the palette button, then a click on the page at `at`; the control added there
// (nullptr, with a failure, when none was).
QWidget *RoadAddControl(TFrmDesign *designer, const QString &palette, QPoint at);
// In the designer: the inspector's tab brought forward, the value cell of the published property
// clicked and the value typed over it, then Enter. Works on the selected control.
bool RoadSetProperty(TFrmDesign *designer, const QString &property, const QString &value);
// The ribbon page with this caption, then the command button on it.
bool RoadRibbonCommand(TRoadProgram &program, const QString &page, const QString &command);
// "设置中心" on its ribbon page: `change` runs on the open window, then `button` closes it
// ("保存并关闭" saves). False, with a failure, when the window did not open or did not close.
bool RoadSettingsCentre(TRoadProgram &program, const std::function<void(TFrmConfig *settings)> &change,
                        const QString &button = QStringLiteral("保存并关闭"));

// The selected template gets one edit box in the designer ("编辑框", then a click on the page at
// `at`) and is saved.
bool RoadDesignEditBox(TRoadProgram &program, QPoint at = QPoint(60, 80));
// The backup reminder the main window's close box shows ("请选择"): the choice clicked, then "确定".
std::unique_ptr<TModalAnswer> AnswerCloseQuestion(const QString &choice);
// The values typed into the first text field of the main window's page (once the page has loaded),
// then "打印" on the PDF entry; the PDF the job wrote (empty, with a failure, when none came).
QString RoadTypeAndPrint(TRoadProgram &program, const QString &values);
// Answers the next count-down between two prints ("自动打印等待窗口") on the pinned clock: its first
// figure, whether it is still open a millisecond before `waitMs` has passed and whether it is gone
// at `waitMs` are added to `seen` ("1500毫秒", "open", "closed").
std::unique_ptr<TModalAnswer> AnswerCountDown(TRoadProgram &program, int waitMs, QStringList &seen);
