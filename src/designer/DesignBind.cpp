// The binding group: what the selected control takes its value from (a dictionary entry or
// category, a column of an external source, a product-serial control) and the lists behind it.
#include "Design.h"

#include "AdoConnection.h"
#include "AppFolder.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "ExcelHelp.h"
#include "FileLog.h"
#include "FireBirdDb.h"
#include "FrmClearBind.h"
#include "FrmDataBind.h"
#include "FrmDict.h"
#include "MessageSink.h"
#include "PDesignPanel.h"
#include "PDesignSurface.h"
#include "ProgramOptions.h"
#include "PublishedProps.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"
#include "SystemFunctions.h"
#include "TemplateXml.h"
#include "WenkSqlDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <memory>

namespace {


// Shown as-is by BitBtn1Click in an information box.
const QString BindNotes = QStringLiteral(
    "  请勿为一个模版设置多个Excel文件，或一个Excel文件中的多个工作区(Sheet)\r\n"
    "若您如此设置，运行此模版时，只能使用一个Excel文件中的一个工作区\r\n \r\n"
    "推荐一个模版，只使用一个Excel文件的一个工作区");

// The glyph of the list's first entry, the one that opens the source window.
QIcon ExcelEntryGlyph()
{
    // A 16x16 transparent pixmap: the box drawn at 1,1 with size 13 covers pixels 1 to 14, leaving
    // a one-pixel margin.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x1d, 0x6f, 0x42));
    painter.setBrush(QColor(0xe3, 0xf2, 0xe8));
    painter.drawRect(1, 1, 13, 13);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("X"));
    return QIcon(pixmap);
}

IQELVDataBind *BindOf(QWidget *control)
{
    // Each step of the chain may yield null (no control, no element, no design, no data-bind
    // interface). The result is null in every such case, so callers test only the returned
    // pointer.
    IQELVElment *element = control ? Supports<IQELVElment>(AsInterface(control)) : nullptr;
    IQELVDesign *design = element ? element->GetDesign() : nullptr;
    return design ? Supports<IQELVDataBind>(design) : nullptr;
}

// Unbinding clears the source before the type: a control keeps no source once its type is -1.
void Unbind(IQELVDataBind *bind)
{
    bind->SetBindSource(QString());
    bind->SetBindTable(QString());
    bind->SetBindField(QString());
    bind->SetBindValue(QString());
    bind->SetBindType(-1);
}

QStringList FieldNamesOf(TDataSet *dataSet)
{
    // Names come back in field order; dataSet must not be null.
    QStringList names;
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        names << dataSet->Fields(i)->FieldName();
    return names;
}

QString ErrorText(const std::exception &error)
{
    // what() is read as UTF-8 for the message boxes below.
    return QString::fromUtf8(error.what());
}

}  // namespace

void TFrmDesign::BuildBindGroup(QWidget *host)
{
    GroupBox1 = new QGroupBox(QStringLiteral("数据绑定[提示:不显示绑定的数据]"), host);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *layout = new QVBoxLayout(GroupBox1);
    RadioButton1 = new QRadioButton(QStringLiteral("绑定字典表中的数据"), GroupBox1);
    RadioButton2 = new QRadioButton(QStringLiteral("绑定字典表中的分类"), GroupBox1);
    RadioButton3 = new QRadioButton(QStringLiteral("绑定数据库中的数据(excel、Access...)"), GroupBox1);
    RadioButton4 = new QRadioButton(QStringLiteral("来源于产品流水号生成器"), GroupBox1);
    EdBindId = new QLineEdit(GroupBox1);
    EdBindId->setObjectName(QStringLiteral("EdBindId"));
    EdBindId->setReadOnly(true);
    XBitBtn2 = new QPushButton(QStringLiteral("选择数据"), GroupBox1);
    XBitBtn2->setObjectName(QStringLiteral("XBitBtn2"));
    Cb_DictDir = new QComboBox(GroupBox1);
    Cb_DictDir->setObjectName(QStringLiteral("Cb_DictDir"));
    DbConnLabel = new QLabel(QStringLiteral("选择数据源"), GroupBox1);
    DbConnCombobox = new QComboBox(GroupBox1);
    DbConnCombobox->setObjectName(QStringLiteral("DbConnCombobox"));
    DbTableLabel = new QLabel(QStringLiteral("工作区"), GroupBox1);
    DbTableCombobox = new QComboBox(GroupBox1);
    DbTableCombobox->setObjectName(QStringLiteral("DbTableCombobox"));
    CBFieldLabel = new QLabel(QStringLiteral("字段"), GroupBox1);
    CBFieldCombobox = new QComboBox(GroupBox1);
    CBFieldCombobox->setObjectName(QStringLiteral("CBFieldCombobox"));
    SerialCombobox = new QComboBox(GroupBox1);
    SerialCombobox->setObjectName(QStringLiteral("SerialCombobox"));
    BitBtn2 = new QPushButton(QStringLiteral("取消绑定"), GroupBox1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("批量取消绑定"), GroupBox1);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn1 = new QPushButton(QStringLiteral("查看说明"), GroupBox1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // RadioButton1 to RadioButton4 get tags 0 to 3. These are the panel kinds passed to
    // ShowBindPanel, and the bind types ApplyBinding writes for the same radio.
    int tag = 0;
    for (QRadioButton *radio : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) {
        radio->setProperty("BindKind", tag);
        layout->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, [this, tag] {
            // FBindEventsOff is set while FillBindGroup loads a control, so nothing the panel does
            // during loading is written back into that control.
            if (FBindEventsOff)
                return;
            ShowBindPanel(tag);
            ApplyBinding();
        });
        ++tag;
    }
    for (QWidget *input : std::initializer_list<QWidget *>{EdBindId, XBitBtn2, Cb_DictDir, DbConnLabel, DbConnCombobox,
                                                           DbTableLabel, DbTableCombobox, CBFieldLabel, CBFieldCombobox,
                                                           SerialCombobox, BitBtn2, BitBtn3, BitBtn1})
        layout->addWidget(input);

    // Only the user's choices act; the lists are filled and selected from code without effect.
    connect(EdBindId, &QLineEdit::textChanged, this, [this] {
        // textChanged also fires when code calls setText. FillBindSelection relies on the flag
        // here; XBitBtn2Click sets the text with the flag off, so the entry binding is applied.
        if (!FBindEventsOff)
            ApplyBinding();
    });
    // activated fires only on user interaction, not on setCurrentIndex, so refilling or
    // preselecting these lists never applies a binding.
    for (QComboBox *combo : {Cb_DictDir, CBFieldCombobox, SerialCombobox})
        connect(combo, &QComboBox::activated, this, [this] {
            if (!FBindEventsOff)
                ApplyBinding();
        });
    // The source and sheet lists go through their own handlers, which reload the dependent lists
    // before applying.
    connect(DbConnCombobox, &QComboBox::activated, this, [this] {
        if (!FBindEventsOff)
            DbConnComboboxChange();
    });
    connect(DbTableCombobox, &QComboBox::activated, this, [this] {
        if (!FBindEventsOff)
            DbTableComboboxChange();
    });
    connect(XBitBtn2, &QPushButton::clicked, this, &TFrmDesign::XBitBtn2Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmDesign::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrmDesign::BitBtn3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmDesign::BitBtn1Click);
}

void TFrmDesign::BuildBindTools(QWidget *toolHost)
{
    // When the host's layout is not a QVBoxLayout, the row is built but never placed.
    auto *rows = qobject_cast<QVBoxLayout *>(toolHost->layout());
    auto *row = new QHBoxLayout;
    const auto button = [toolHost](const char *name, const QString &text) {
        auto *tool = new QToolButton(toolHost);
        tool->setObjectName(QString::fromLatin1(name));
        tool->setText(text);
        tool->setToolTip(text);
        tool->setAutoRaise(true);
        return tool;
    };
    ToolButton7 = button("ToolButton7", QStringLiteral("设置字典数据"));
    ToolButton8 = button("ToolButton8", QStringLiteral("设置外部Excel数据"));
    ToolButton16 = button("ToolButton16", QStringLiteral("批量取消绑定"));
    // The workbook-setup window stays reachable through the first entry of DbConnCombobox.
    ToolButton8->setVisible(false);
    connect(ToolButton7, &QToolButton::clicked, this, &TFrmDesign::ToolButton7Click);
    connect(ToolButton8, &QToolButton::clicked, this, &TFrmDesign::ToolButton8Click);
    // Shares the batch-unbind handler with BitBtn3.
    connect(ToolButton16, &QToolButton::clicked, this, &TFrmDesign::BitBtn3Click);
    row->addWidget(ToolButton7);
    row->addWidget(ToolButton8);
    row->addWidget(ToolButton16);
    row->addSpacing(12);
    row->setObjectName(QStringLiteral("BindToolRow"));
    if (rows)
        rows->addLayout(row);
}

void TFrmDesign::FillBindSources()
{
    // The blockers silence both lists' signals until the function returns.
    const QSignalBlocker dirBlocker(Cb_DictDir);
    const QSignalBlocker connBlocker(DbConnCombobox);
    Cb_DictDir->clear();
    // Parallel lists: DictDirIds[i] belongs to Cb_DictDir item i. BindSourceIds, BindSourceValues
    // and BindSourceTypes [i] belong to DbConnCombobox item i+1, because item 0 is the setup entry
    // added below.
    DictDirIds.clear();
    DbConnCombobox->clear();
    BindSourceIds.clear();
    BindSourceValues.clear();
    BindSourceTypes.clear();
    DbTableCombobox->clear();
    CBFieldCombobox->clear();
    SerialCombobox->clear();
    SerialControls.clear();

    // Without MainConnection there is no query, and only the setup entry is listed.
    std::unique_ptr<TFireBirdQuery> query(MainConnection ? NewQuery() : nullptr);
    if (query && OpenSql(query.get(), DictDirListSql(), false)) {
        for (query->First(); !query->Eof(); query->Next()) {
            Cb_DictDir->addItem(query->FieldByName(QStringLiteral("Title"))->AsString());
            DictDirIds << query->FieldByName(QStringLiteral("InnerId"))->AsString();
        }
    }
    // Added between the two queries, so it is item 0 even when the source query fails; the +1/-1
    // offsets elsewhere depend on this.
    DbConnCombobox->addItem(ExcelEntryGlyph(), QStringLiteral("设置绑定的Excel文件"));
    if (query && OpenSql(query.get(), QStringLiteral("select * from PP_DataBind order by id;"), false)) {
        for (query->First(); !query->Eof(); query->Next()) {
            DbConnCombobox->addItem(query->FieldByName(QStringLiteral("Title"))->AsString());
            BindSourceTypes << query->FieldByName(QStringLiteral("BINDTYPE"))->AsInteger();
            BindSourceIds << query->FieldByName(QStringLiteral("InnerId"))->AsString();
            BindSourceValues << query->FieldByName(QStringLiteral("BindValue"))->AsString();
        }
    }
    if (query)
        query->Close();
    // Nothing is selected after a refill; FillBindSelection picks entries from the stored binding.
    Cb_DictDir->setCurrentIndex(-1);
    DbConnCombobox->setCurrentIndex(-1);
}

void TFrmDesign::ShowBindPanel(int kind)
{
    // Every input is hidden first, and then only those of the requested kind are shown. Kind 4
    // shows none, and unknown kinds show none either.
    for (QWidget *input : std::initializer_list<QWidget *>{EdBindId, XBitBtn2, Cb_DictDir, DbConnLabel, DbConnCombobox,
                                                           DbTableLabel, DbTableCombobox, CBFieldLabel, CBFieldCombobox,
                                                           SerialCombobox})
        input->setVisible(false);
    switch (kind) {
    case 0:
        EdBindId->setVisible(true);
        XBitBtn2->setVisible(true);
        break;
    case 1: Cb_DictDir->setVisible(true); break;
    case 2:
        for (QWidget *input : std::initializer_list<QWidget *>{DbConnLabel, DbConnCombobox, DbTableLabel, DbTableCombobox,
                                                               CBFieldLabel, CBFieldCombobox})
            input->setVisible(true);
        // The field list is emptied here; OpenBindSource refills it once a source is chosen.
        CBFieldCombobox->clear();
        break;
    case 3: {
        SerialCombobox->clear();
        SerialControls.clear();
        // The serial list is rebuilt from the page's controls whose class name is TProductSerial,
        // in any case, and that have a design. SerialControls[i] matches SerialCombobox item i.
        // The QPointer entries can become null later, and ApplyBinding then gets null from
        // value().
        for (const QPointer<QWidget> &control : CurrentControlList()) {
            if (!control || QString::fromLatin1(control->metaObject()->className())
                                    .compare(QLatin1String("TProductSerial"), Qt::CaseInsensitive) != 0)
                continue;
            IQELVElment *element = Supports<IQELVElment>(AsInterface(control));
            if (!element || !element->GetDesign())
                continue;
            QString caption;
            element->GetDesign()->GetHelpText(caption);
            SerialCombobox->addItem(caption);
            SerialControls << control;
        }
        SerialCombobox->setCurrentIndex(-1);
        SerialCombobox->setVisible(true);
        break;
    }
    default: break;
    }
    QRadioButton *radios[] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
    // Kind 4 has no panel of its own, but it checks the serial radio. A kind outside 0 to 4 leaves
    // every radio unchecked.
    const int checked = kind == 4 ? 3 : kind;
    for (int i = 0; i < 4; ++i) {
        // setChecked emits toggled, never clicked; the blocker silences toggled as well.
        const QSignalBlocker blocker(radios[i]);
        radios[i]->setChecked(i == checked);
    }
}

void TFrmDesign::FillBindGroup(IQELVDesign *design)
{
    const QList<QWidget *> children = GroupBox1->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    IQELVDataBind *bind = design ? Supports<IQELVDataBind>(design) : nullptr;
    // A control without data binding hides the whole group and shows only the title.
    if (!bind) {
        for (QWidget *child : children)
            child->setVisible(false);
        GroupBox1->setTitle(QStringLiteral("数据绑定(此控件不支持)\r\n请用鼠标选择一个模版上的组件"));
        return;
    }
    // Set for the whole load. The catch clears the flag before rethrowing, so an exception never
    // leaves the panel's handlers disabled.
    FBindEventsOff = true;
    try {
        // The serial choice is offered only when the design also supports serial binding.
        RadioButton4->setEnabled(Supports<IQELVSerialDataBind>(design) != nullptr);
        for (QWidget *child : std::initializer_list<QWidget *>{RadioButton1, RadioButton2, BitBtn2, BitBtn3, BitBtn1})
            child->setVisible(true);
        GroupBox1->setTitle(QStringLiteral("数据绑定"));
        // Previous selections are cleared first, so values from the last control cannot show
        // through when the new binding has no match.
        Cb_DictDir->setCurrentIndex(-1);
        DbConnCombobox->setCurrentIndex(-1);
        EdBindId->clear();
        DbTableCombobox->clear();
        FillBindSelection(bind, bind->GetBindType());
    } catch (...) {
        FBindEventsOff = false;
        throw;
    }
    FBindEventsOff = false;
}

void TFrmDesign::FillBindSelection(IQELVDataBind *bind, int type)
{
    switch (type) {
    case 0:
        ShowBindPanel(0);
        EdBindId->setText(bind->GetBindField());
        break;
    case 1:
        ShowBindPanel(1);
        // indexOf gives -1 when the stored source is no longer listed, which leaves the list
        // without a selection.
        Cb_DictDir->setCurrentIndex(int(DictDirIds.indexOf(bind->GetBindSource())));
        break;
    case 2: {
        ShowBindPanel(2);
        // Position in the parallel lists. A source at BindSourceIds[2] is selected as
        // DbConnCombobox item 3.
        const int index = int(BindSourceIds.indexOf(bind->GetBindSource()));
        if (index < 0)
            break;
        DbConnCombobox->setCurrentIndex(index + 1);
        const QString table = bind->GetBindTable();
        const QString field = bind->GetBindField();
        // The source is opened before the text lookups, because that call fills the table and
        // field lists they search.
        OpenBindSource(BindSourceValues.at(index), BindSourceTypes.at(index), index, table);
        // MatchFixedString compares without case; a field name that is no longer present gives -1
        // and no selection.
        CBFieldCombobox->setCurrentIndex(CBFieldCombobox->findText(field, Qt::MatchFixedString));
        // For a CSV-style source (kind 2) the sheet list holds only a disabled placeholder, so no
        // table is looked for.
        if (DbTableCombobox->isEnabled())
            DbTableCombobox->setCurrentIndex(DbTableCombobox->findText(table, Qt::MatchFixedString));
        break;
    }
    case 3: {
        ShowBindPanel(3);
        const QString source = bind->GetBindSource();
        for (int i = 0; i < SerialControls.size(); ++i) {
            IQELVElment *element = SerialControls.at(i) ? Supports<IQELVElment>(AsInterface(SerialControls.at(i))) : nullptr;
            // The stored source is the serial control's ID, as ApplyBinding writes it from the
            // published ID property. It is matched without case.
            if (element && element->GetID().compare(source, Qt::CaseInsensitive) == 0) {
                SerialCombobox->setCurrentIndex(i);
                break;
            }
        }
        break;
    }
    case 4: ShowBindPanel(4); break;
    // Unbound controls (type -1) and any unknown type show the entry panel with RadioButton1
    // checked.
    default: ShowBindPanel(0); break;
    }
}

void TFrmDesign::ApplyBinding()
{
    IQELVDataBind *bind = BindOf(SelectedControl);
    if (!bind)
        return;
    // Only the type is written for entry binding; its source and field are written by
    // XBitBtn2Click. QList::value gives an empty string for any out-of-range index. For example,
    // DbConnCombobox index -1 or 0 gives value(-2) or value(-1), which both store an empty source.
    if (RadioButton1->isChecked()) {
        bind->SetBindType(0);
    } else if (RadioButton2->isChecked()) {
        bind->SetBindType(1);
        bind->SetBindSource(DictDirIds.value(Cb_DictDir->currentIndex()));
    } else if (RadioButton3->isChecked()) {
        bind->SetBindType(2);
        bind->SetBindSource(BindSourceIds.value(DbConnCombobox->currentIndex() - 1));
        bind->SetBindTable(DbTableCombobox->currentText());
        bind->SetBindField(CBFieldCombobox->currentText());
    } else if (RadioButton4->isChecked()) {
        // The binding changes only when a live serial control publishing ID is selected. Otherwise
        // the control keeps its binding, type included.
        QWidget *serial = SerialControls.value(SerialCombobox->currentIndex());
        if (serial && PublishesProperty(serial, QStringLiteral("ID"))) {
            bind->SetBindType(3);
            bind->SetBindSource(GetPublishedValue(serial, QStringLiteral("ID")).toString());
        }
    }
}

void TFrmDesign::OpenBindSource(const QString &connection, int kind, int index, const QString &wantedTable)
{
    Q_UNUSED(index);
    QString file = connection;
    // Kinds 0 and 2 name a file. If it cannot be found, both lists and FLastOpenedSource are
    // cleared, so the next successful open refills the sheet list.
    if (kind == 0 || kind == 2) {
        // A moved test workbook is looked for beside the program; other files are not.
        file = LocateBoundWorkbook(file);
        if (!QFile::exists(file)) {
            FLastOpenedSource.clear();
            CBFieldCombobox->clear();
            DbTableCombobox->clear();
            return;
        }
    }

    // A kind-2 file is read as a single table. The sheet list holds a disabled placeholder, and
    // the field names come from Excel when it is preferred and installed, or from a CSV data set
    // otherwise.
    if (kind == 2) {
        DbTableCombobox->clear();
        DbTableCombobox->addItem(QStringLiteral("---"));
        DbTableCombobox->setCurrentIndex(0);
        DbTableCombobox->setEnabled(false);
        try {
            TWenkMemoryDataSet data;
            QStringList fields;
            if (BoPreferExcel && IsExcelInstalled()) {
                ExcelSheetToDataSet(file, QString(), &data, QString());
                fields = FieldNamesOf(&data);
            } else {
                // The CSV data set is freed on both paths. The catch rethrows to the outer
                // handler, which reports the error.
                TQELVCsvDataSet *csv = NewCsvDataSet();
                try {
                    csv->FileName = file;
                    csv->Open();
                    fields = FieldNamesOf(csv);
                } catch (...) {
                    FreeCsvDataSet(csv);
                    throw;
                }
                FreeCsvDataSet(csv);
            }
            // The list is replaced only after a successful read, so a failed read leaves the
            // previous fields in place.
            CBFieldCombobox->clear();
            CBFieldCombobox->addItems(fields);
            CBFieldCombobox->setCurrentIndex(-1);
        } catch (const std::exception &error) {
            MessageSink()->MessageBox(QStringLiteral("打开CSV文件产生一个错误：\r\n") + ErrorText(error) + QStringLiteral("\r\n")
                                          + QStringLiteral("FileName:") + file + QStringLiteral("  "),
                                      QStringLiteral("错误"), MB_OK | MB_ICONERROR | MB_TOPMOST);
        }
        return;
    }

    // Kind 0 builds a workbook connection string from the file. Any other kind uses the stored
    // connection text as it is.
    DbTableCombobox->setEnabled(true);
    try {
        TAdoConnection adoConnection;
        adoConnection.LoginPrompt = false;
        TAdoQuery query;
        query.Connection = &adoConnection;
        adoConnection.ConnectionString = kind == 0 ? GetExcelConnectionString(ExcelProviderType, file, IsWindows8())
                                                   : connection;
        adoConnection.Open();
        QStringList tables;
        for (const QString &name : adoConnection.GetTableNames(kind == 0))
            tables << name.toUpper();
        // With no tables, the lists and FLastOpenedSource stay as they were.
        if (tables.isEmpty())
            return;
        // The wanted table is chosen without regard to case, or else the first one listed. For
        // tables {SHEET1$, DATA$}, a wanted "data$" gives DATA$, and an empty one gives SHEET1$.
        QString table = tables.first();
        for (const QString &name : tables)
            if (name.compare(wantedTable, Qt::CaseInsensitive) == 0)
                table = name;
        // The table is always one the connection listed; the query finds it in the catalogue's
        // own spelling and lets the driver quote it.
        query.SqlText = kind == 0 ? QStringLiteral("select * from [%1]").arg(table)
                                  : QStringLiteral("select * from %1").arg(table);
        TWenkMemoryDataSet data;
        // A workbook with Excel preferred is read through Excel, so the provider connection is
        // closed first.
        if (kind == 0 && BoPreferExcel && IsExcelInstalled()) {
            adoConnection.Close();
            ExcelSheetToDataSet(file, table, &data, QString());
        } else {
            // Only the field names are listed: the rows stay with the query.
            query.Open();
            CopyDataSetToMemData(&query, &data, {}, true);
            query.Close();
        }
        // Refilled on every opening, the same source and table again included: the caller may have
        // emptied the list.
        const QString shown = CBFieldCombobox->currentText();
        CBFieldCombobox->clear();
        CBFieldCombobox->addItems(FieldNamesOf(&data));
        CBFieldCombobox->setCurrentIndex(shown.isEmpty() ? -1 : CBFieldCombobox->findText(shown));
        // Reopening the connection last opened keeps a non-empty sheet list, so the user's sheet
        // choice survives DbTableComboboxChange. Any other case replaces the list and selects its
        // first sheet. FillBindSelection then reselects the stored sheet by name.
        if (!(connection == FLastOpenedSource && DbTableCombobox->count() > 0)) {
            DbTableCombobox->clear();
            DbTableCombobox->addItems(tables);
            DbTableCombobox->setCurrentIndex(0);
        }
        FLastOpenedSource = connection;
    } catch (const std::exception &error) {
        MessageSink()->MessageBox(QStringLiteral("打开Excel文件产生一个错误：\r\n") + ErrorText(error) + QStringLiteral("\r\n")
                                      + QStringLiteral("excelType:") + QString::number(ExcelProviderType)
                                      + QStringLiteral("  "),
                                  QStringLiteral("错误"), MB_OK | MB_ICONERROR | MB_TOPMOST);
    }
}

void TFrmDesign::DbConnComboboxChange()
{
    if (!RadioButton3->isChecked())
        return;
    const int entry = DbConnCombobox->currentIndex();
    if (entry <= 0) {
        // The first entry sets up sources: nothing stays chosen.
        DbConnCombobox->setCurrentIndex(-1);
        // The window is opened through a queued call, after this activated handler returns. It
        // reloads all lists when it closes.
        PostDataBindsMessage();
        return;
    }
    const int index = entry - 1;
    if (index >= BindSourceIds.size())
        return;
    SetBoundSourceName(2, BindSourceIds.at(index));
    // The new source is written before the lists are emptied.
    ApplyBinding();
    {
        FBindEventsOff = true;
        // An empty sheet list makes OpenBindSource refill it even for the same connection. An
        // empty field list leaves no previous pick to keep.
        CBFieldCombobox->clear();
        DbTableCombobox->clear();
        FBindEventsOff = false;
    }
    // An empty wanted table makes OpenBindSource take the first listed table.
    OpenBindSource(BindSourceValues.at(index), BindSourceTypes.at(index), index, QString());
}

void TFrmDesign::DbTableComboboxChange()
{
    if (!RadioButton3->isChecked())
        return;
    // The same item-to-list offset of one as in DbConnComboboxChange.
    const int index = DbConnCombobox->currentIndex() - 1;
    if (index < 0 || index >= BindSourceIds.size())
        return;
    const QString table = DbTableCombobox->currentText();
    // Errors from reopening are swallowed, so the sheet choice is still applied and recorded with
    // whatever fields the list holds.
    try {
        OpenBindSource(BindSourceValues.at(index), BindSourceTypes.at(index), index, table);
    } catch (...) {
    }
    ApplyBinding();
    QStringList fields;
    for (int i = 0; i < CBFieldCombobox->count(); ++i)
        fields << CBFieldCombobox->itemText(i);
    // The field names passed are those of the list as refilled for the new sheet.
    SetBoundSourceTable(2, table, fields);
}

void TFrmDesign::SelectBoundControl(QWidget *control)
{
    if (!control || !CurrentDesignPage || !CurrentDesignPage->DesignPanel)
        return;
    TJvDesignSurface *surface = CurrentDesignPage->DesignPanel->Surface();
    // The handler is detached while selecting, and SelectionChanged is then called directly, so
    // the selection-change work runs exactly once.
    const TDesignNotifyEvent handler = surface->OnSelectionChange;
    surface->OnSelectionChange = nullptr;
    surface->SelectOnly(control);
    surface->OnSelectionChange = handler;
    SelectionChanged(surface);
}

void TFrmDesign::XBitBtn2Click()
{
    IQELVDataBind *bind = BindOf(SelectedControl);
    TFrmDicts dicts(this);
    // The dictionary window opens for picking; the pick is read back from DictDetailQuery's
    // current record.
    dicts.SetPickMode();
    // "关闭" is the way out of the pick list: the entry left current when it closes is the pick,
    // however the window was closed.
    MessageSink()->ExecDialog(&dicts);
    // The dialog runs even without a bindable control; its pick is then ignored.
    if (!bind)
        return;
    // An inactive or empty detail query means nothing was picked.
    if (!DictDetailQuery || !DictDetailQuery->Active() || DictDetailQuery->IsEmpty())
        return;
    const QString title = DictDetailQuery->FieldByName(QStringLiteral("Title"))->AsString();
    const QString innerId = DictDetailQuery->FieldByName(QStringLiteral("InnerId"))->AsString();
    // The edit's change applies the entry binding first, so the control takes the source.
    EdBindId->setText(title);
    ApplyBinding();
    // The entry branch of ApplyBinding writes only the type, so the source and field written here
    // survive the final call.
    bind->SetBindSource(innerId);
    bind->SetBindField(title);
    ApplyBinding();
}

void TFrmDesign::BitBtn2Click()
{
    IQELVDataBind *bind = BindOf(SelectedControl);
    if (!bind)
        return;
    Unbind(bind);
    // Reselecting the control refreshes the panel for its now-unbound state.
    SelectBoundControl(SelectedControl);
}

void TFrmDesign::BitBtn3Click()
{
    // A QPointer, so a control destroyed meanwhile is not reselected.
    QPointer<QWidget> before = SelectedControl;
    auto dialog = std::make_unique<TFrmClearBind>(this);
    MessageSink()->ExecDialog(dialog.get());
    // However the dialog was closed, its boxes say what goes.
    const bool entries = dialog->CheckBox1->isChecked();
    const bool categories = dialog->CheckBox2->isChecked();
    const bool serials = dialog->CheckBox3->isChecked();
    const bool external = dialog->CheckBox4->isChecked();
    const bool quick = dialog->CheckBox5->isChecked();
    const TDesignedControlList controls = CurrentControlList();
    for (const QPointer<QWidget> &control : controls) {
        IQELVDataBind *bind = BindOf(control);
        if (!bind)
            continue;
        const int type = bind->GetBindType();
        // Each type is unbound by its own box, and types 2, 3 and 4 also by the quick box. For
        // example, type 4 goes only when quick is checked, and an unbound control (-1) is never
        // touched.
        const bool unbind = (type == 0 && entries) || (type == 1 && categories) || (type == 2 && external)
                            || (type == 3 && serials) || ((type == 2 || type == 3 || type == 4) && quick);
        if (!unbind)
            continue;
        Unbind(bind);
        // Each unbound control is selected in turn; the earlier selection is restored at the end.
        SelectBoundControl(control);
    }
    dialog.reset();
    if (before)
        SelectBoundControl(before);
}

void TFrmDesign::BitBtn1Click()
{
    MessageSink()->MessageBox(BindNotes, QStringLiteral("提示"), MB_OK | MB_ICONINFORMATION);
}

void TFrmDesign::ToolButton7Click()
{
    {
        // The scope destroys the dictionary window before the lists are reloaded.
        TFrmDicts dicts(this);
        MessageSink()->ExecDialog(&dicts);
    }
    FillBindSources();
}

void TFrmDesign::ToolButton8Click()
{
    OpenDataBindsWindow();
}

void TFrmDesign::PostDataBindsMessage()
{
    // Queued, so the window opens only after the current event handler has returned.
    QMetaObject::invokeMethod(this, &TFrmDesign::OpenDataBindsWindow, Qt::QueuedConnection);
}

void TFrmDesign::OpenDataBindsWindow()
{
    {
        // The scope destroys the sources window before FillBindSources reloads the source list.
        TFrmDataBinds sources(this);
        MessageSink()->ExecDialog(&sources);
    }
    FillBindSources();
}
