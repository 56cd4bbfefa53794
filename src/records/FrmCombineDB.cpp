/*
 * Builds the dialog that decides, per template, which fields mark two rows as one order and how
 * their texts are joined, and moves those choices in and out of a settings XML string. The opener
 * calls LoadSettings with the rows and the XML before showing the dialog, and the seven field
 * boxes are matched to their keys by position. Both save buttons rewrite SettingsXml through
 * SaveSettings and raise Saved or MergeRequested before accepting, while Close rejects and leaves
 * both flags false.
 */
#include "FrmCombineDB.h"

#include "Base64.h"
#include "DataSet.h"
#include "FileLog.h"
#include "SettingsXml.h"
#include "XStandard.h"

#include <QLabel>

namespace {

// The settings key of each field box, in the order FieldBoxes() gives them.
const char *const kFieldKeys[] = {"Combine_CB_1", "Combine_CB_2", "Combine_CA_1", "Combine_CA_2",
                                  "Combine_CA_3", "Combine_CA_4", "Combine_CA_5"};
// Settings keys of sEdit_1, sEdit_2 and sEdit_3 in that order; LoadSettings and SaveSettings pair
// them by index.
const char *const kSeparatorKeys[] = {"Combine_sEdit_1", "Combine_sEdit_2", "Combine_sEdit_3"};

// Places a caption at a fixed spot; a width of 0 sizes the label to its text, while any other
// width fixes it at that width and 20 pixels high.
QLabel *Note(QWidget *parent, const QString &text, int x, int y, int width = 0)
{
    auto *label = new QLabel(text, parent);
    label->move(x, y);
    if (width > 0)
        label->resize(width, 20);
    else
        label->adjustSize();
    return label;
}

TXComboBox *FieldBox(QWidget *parent, const char *name, int x, int y)
{
    auto *box = new TXComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(x, y, 130, 22);
    return box;
}

TXEdit *SeparatorEdit(QWidget *parent, const char *name, int x, int y)
{
    auto *edit = new TXEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(x, y, 60, 22);
    return edit;
}

TXButton *Button(QWidget *parent, const char *name, const QString &caption, int x, int y, int width)
{
    auto *button = new TXButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setGeometry(x, y, width, 28);
    return button;
}

} // namespace

// Lays out every control at fixed coordinates: the first group reads as field 1 same and field 2
// same, the second as field 1 = field 2 + separator + field 3 + separator + field 4 + separator +
// field 5.
TFrmCombineDB::TFrmCombineDB(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("合并收件人相同的数据"));
    setFixedSize(640, 330);

    Note(this, QStringLiteral("提示："), 12, 10);
    Note(this, QStringLiteral("以下设置，只对当前模板生效"), 60, 10);

    auto *conditions = new TXGroupBox(this);
    conditions->setTitle(QStringLiteral("判断重复定单的条件"));
    conditions->setGeometry(10, 36, 620, 90);
    Note(conditions, QStringLiteral("字段1"), 10, 26);
    CB_1 = FieldBox(conditions, "CB_1", 50, 24);
    Note(conditions, QStringLiteral("相同"), 185, 26);
    Note(conditions, QStringLiteral("并且字段2"), 230, 26);
    CB_2 = FieldBox(conditions, "CB_2", 295, 24);
    Note(conditions, QStringLiteral("相同"), 430, 26);
    CB_Use2 = new TXCheckBox(conditions);
    CB_Use2->setObjectName(QStringLiteral("CB_Use2"));
    CB_Use2->setText(QStringLiteral("启 用"));
    CB_Use2->setGeometry(470, 24, 80, 22);
    CB_Use3 = new TXCheckBox(conditions);
    CB_Use3->setObjectName(QStringLiteral("CB_Use3"));
    CB_Use3->setText(QStringLiteral("或下一行为空[阿里巴巴模式]"));
    CB_Use3->setGeometry(50, 56, 260, 22);

    auto *joining = new TXGroupBox(this);
    joining->setTitle(QStringLiteral(" 重复定单合并方式"));
    joining->setGeometry(10, 134, 620, 140);
    Note(joining, QStringLiteral("字段1"), 10, 26);
    CA_1 = FieldBox(joining, "CA_1", 50, 24);
    Note(joining, QStringLiteral("＝"), 185, 26);
    Note(joining, QStringLiteral("字段2"), 10, 60);
    CA_2 = FieldBox(joining, "CA_2", 50, 58);
    Note(joining, QStringLiteral("+"), 185, 60);
    Note(joining, QStringLiteral("分隔符"), 200, 60);
    sEdit_1 = SeparatorEdit(joining, "sEdit_1", 245, 58);
    Note(joining, QStringLiteral("+"), 310, 60);
    Note(joining, QStringLiteral("字段3"), 325, 60);
    CA_3 = FieldBox(joining, "CA_3", 365, 58);
    Note(joining, QStringLiteral("+"), 500, 60);
    Note(joining, QStringLiteral("分隔符"), 10, 96);
    sEdit_2 = SeparatorEdit(joining, "sEdit_2", 55, 94);
    Note(joining, QStringLiteral("+"), 120, 96);
    Note(joining, QStringLiteral("字段4"), 132, 96);
    CA_4 = FieldBox(joining, "CA_4", 170, 94);
    Note(joining, QStringLiteral("+"), 305, 96);
    Note(joining, QStringLiteral("分隔符"), 318, 96);
    sEdit_3 = SeparatorEdit(joining, "sEdit_3", 362, 94);
    Note(joining, QStringLiteral("+"), 426, 96);
    Note(joining, QStringLiteral("字段5"), 438, 96);
    CA_5 = FieldBox(joining, "CA_5", 476, 94);

    BtnSave = Button(this, "BtnSave", QStringLiteral("只保存设置"), 10, 290, 110);
    BtnSaveAndMerge = Button(this, "BtnSaveAndMerge", QStringLiteral("保存设置并且合并数据"), 130, 290, 170);
    BtnClear = Button(this, "BtnClear", QStringLiteral("清空设置"), 410, 290, 100);
    BtnClose = Button(this, "BtnClose", QStringLiteral("关闭"), 520, 290, 100);

    connect(BtnSave, &QPushButton::clicked, this, &TFrmCombineDB::BtnSaveClick);
    connect(BtnSaveAndMerge, &QPushButton::clicked, this, &TFrmCombineDB::BtnSaveAndMergeClick);
    connect(BtnClear, &QPushButton::clicked, this, &TFrmCombineDB::BtnClearClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

QList<TXComboBox *> TFrmCombineDB::FieldBoxes() const
{
    // The order here must match kFieldKeys, since LoadSettings and SaveSettings pair box i with
    // key i.
    return {CB_1, CB_2, CA_1, CA_2, CA_3, CA_4, CA_5};
}

void TFrmCombineDB::LoadSettings(TDataSet *rows, const QString &settingsXml)
{
    SettingsXml = settingsXml;
    QStringList names;
    // A null or closed data set leaves the list empty, so every box ends up empty with no
    // selection; the BoPrint field is never offered and names are trimmed.
    if (rows && rows->Active())
        for (const QString &name : rows->FieldNames())
            if (name.trimmed().compare(QStringLiteral("BoPrint"), Qt::CaseInsensitive) != 0)
                names << name.trimmed();
    const QList<TXComboBox *> boxes = FieldBoxes();
    for (int i = 0; i < boxes.size(); ++i) {
        TXComboBox *box = boxes[i];
        box->clear();
        box->addItems(names);
        const QString stored = XmlGetValue(SettingsXml, QString::fromLatin1(kFieldKeys[i]), this).trimmed();
        int selected = -1;
        // Picks the first name equal to the stored value ignoring case, e.g. with names Id, Tel,
        // NAME a stored "Name" selects index 2; an empty or unmatched value keeps index -1, which
        // shows no selection.
        for (int n = 0; n < names.size() && selected < 0 && !stored.isEmpty(); ++n)
            if (names[n].compare(stored, Qt::CaseInsensitive) == 0)
                selected = n;
        box->setCurrentIndex(selected);
    }
    const QList<TXEdit *> separators{sEdit_1, sEdit_2, sEdit_3};
    for (int i = 0; i < 3; ++i)
        separators[i]->setText(DecodeStringEx(XmlGetValue(SettingsXml, QString::fromLatin1(kSeparatorKeys[i]), this)));
    // Only text that parses to the integer 1 counts as checked: " 1" and "01" do, while a missing
    // key, "true" or "2" do not.
    const auto isOne = [this](const char *key) {
        bool ok = false;
        return XmlGetValue(SettingsXml, QString::fromLatin1(key), this).trimmed().toInt(&ok) == 1 && ok;
    };
    CB_Use2->setChecked(isOne("Combine_CB_Use2"));
    CB_Use3->setChecked(isOne("Combine_CB_Use3"));
}

bool TFrmCombineDB::SaveSettings()
{
    try {
        // Each XmlSetValue call returns the updated text, which feeds the next call; the version
        // key is written first.
        QString xml = XmlSetValue(SettingsXml, QStringLiteral("Combine_VER"), QStringLiteral("1.0"), this);
        const QList<TXComboBox *> boxes = FieldBoxes();
        for (int i = 0; i < boxes.size(); ++i)
            xml = XmlSetValue(xml, QString::fromLatin1(kFieldKeys[i]), boxes[i]->currentText(), this, true);
        const QList<TXEdit *> separators{sEdit_1, sEdit_2, sEdit_3};
        for (int i = 0; i < 3; ++i)
            xml = XmlSetValue(xml, QString::fromLatin1(kSeparatorKeys[i]), EncodeStringEx(separators[i]->text()), this);
        xml = XmlSetValue(xml, QStringLiteral("Combine_CB_Use2"), CB_Use2->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), this);
        xml = XmlSetValue(xml, QStringLiteral("Combine_CB_Use3"), CB_Use3->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), this);
        // SettingsXml changes only after every write succeeded, so an exception leaves the
        // previous XML in place.
        SettingsXml = xml;
        return true;
    } catch (const std::exception &error) {
        LogError(QStringLiteral("merge settings not saved: ") + QString::fromUtf8(error.what()));
        return false;
    }
}

void TFrmCombineDB::BtnSaveClick()
{
    // On failure the dialog stays open and Saved stays false.
    if (!SaveSettings())
        return;
    Saved = true;
    accept();
}

void TFrmCombineDB::BtnSaveAndMergeClick()
{
    // The merge request is raised and the dialog accepted whatever SaveSettings returns; Saved is
    // not set here.
    SaveSettings();
    MergeRequested = true;
    accept();
}

void TFrmCombineDB::BtnClearClick()
{
    // Only the controls are cleared; SettingsXml keeps the old choices until one of the save
    // buttons runs.
    for (TXComboBox *box : FieldBoxes())
        box->setCurrentIndex(-1);
    for (TXEdit *edit : {sEdit_1, sEdit_2, sEdit_3})
        edit->clear();
    CB_Use2->setChecked(false);
    CB_Use3->setChecked(false);
}
