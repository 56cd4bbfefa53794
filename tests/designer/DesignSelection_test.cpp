/*
 * Tests what the designer shows and writes when a control is selected: the extension page, text
 * tools, binding group, status text and control list for each kind, and how option pages write
 * into the selected control's design. Controls are placed with Place and selected with Select, and
 * their design interfaces are reached through Supports on the object returned by GetDesign.
 * Selecting a control refills its page from that control, and later clicks on the page write back
 * into the same control.
 */
#include "DesignFixture.h"

#include "Launcher.h"
#include "StoredValues.h"

#include <QDir>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QImage>
#include <QListView>
#include <QPushButton>
#include <QUrl>
#include <QLabel>
#include <QTimer>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

using DesignSelection = DesignFixture;

namespace {
// The binding group title expected for kinds whose row has Binding false.
const QString Unsupported = QStringLiteral("数据绑定(此控件不支持)\r\n请用鼠标选择一个模版上的组件");

// One row of expectations for each palette kind placed by the first test.
struct TKindRow {
    const char *Button;
    const char *Page;        // the one tab shown on the extension panel; empty: panel hidden
    bool TextTools;          // bold, italic ... enabled
    bool Binding;            // the binding group offers its inputs
};
}  // namespace

TEST_F(DesignSelection, EachKindShowsItsPageToolsAndBindingCaption)
{
    const TKindRow rows[] = {
        {"EditBtn", "快递单数据保存选项", true, true},
        {"LabelBtn", "", true, false},   // a label stores nothing: no page
        {"PQelv1dCodeBtn", "条码", true, true},
        {"PlineBtn", "直线", false, false},
        {"PShapeBtn", "多边型", false, false},
        {"ImageBtn", "图片库", false, true},
        {"DateTimeBtn", "快递单数据保存选项", true, false},
    };
    Open();
    Panel()->resize(1200, 900);
    int i = 0;
    for (const TKindRow &row : rows) {
        // Two columns 500 pixels apart and rows 220 apart keep the controls from overlapping; the
        // entry with i = 3 lands at (510, 230).
        QWidget *control = Place(row.Button, QPoint(10 + (i % 2) * 500, 10 + (i / 2) * 220));
        ++i;
        ASSERT_NE(control, nullptr) << row.Button;
        Select(control);
        EXPECT_EQ(Form->SelectedControl, control) << row.Button;
        EXPECT_EQ(Form->VisibleExtPage(), QString::fromUtf8(row.Page)) << row.Button;
        EXPECT_TRUE(Form->DelBtn->isEnabled()) << row.Button;
        EXPECT_EQ(Form->FontBoldBtn->isEnabled(), row.TextTools) << row.Button;
        if (row.Binding)
            EXPECT_EQ(Form->GroupBox1->title(), QStringLiteral("数据绑定")) << row.Button;
        else
            EXPECT_EQ(Form->GroupBox1->title(), Unsupported) << row.Button;
        EXPECT_EQ(Form->RadioButton1->isVisibleTo(Form->GroupBox1), row.Binding) << row.Button;
        // The status text is the control's caption followed by the hint to use the delete button.
        EXPECT_EQ(Form->StatusPanel(0)->text(), CaptionOf(control) + QStringLiteral("[按上方的删除组件按钮删除]"));
        // i was incremented after placing, so it equals the number of controls placed so far and
        // thus the expected size of the control list.
        EXPECT_EQ(Form->Cb_ControlList->count(), i);
    }
}

TEST_F(DesignSelection, StoreFlagShowsEveryOptionOfThatTagAndAClickSetsIt)
{
    Open();
    Panel()->resize(800, 600);
    QWidget *edit = Place("EditBtn", QPoint(20, 20));
    auto *store = Supports<IQELVDBStore>(Supports<IQELVElment>(AsInterface(edit))->GetDesign());
    // Flag 24 is set directly on the design. Selecting another control and then the edit again
    // makes the page refill from the stored flag.
    store->SetDbStoreFlag(24);
    Select(Place("LabelBtn", QPoint(300, 300)));
    Select(edit);
    QStringList checked;
    for (QRadioButton *option : Form->StoreOptions)
        if (option->isChecked())
            checked << option->text();
    // More than one option can carry the same tag, so both options of tag 24 are expected to be
    // checked at once.
    EXPECT_EQ(checked, QStringList({QStringLiteral("件数"), QStringLiteral("预付金额")}));
    EXPECT_FALSE(Form->LetterAddrNone->isChecked());

    for (QRadioButton *option : Form->StoreOptions)
        if (option->text() == QStringLiteral("收件人--手机"))
            option->click();
    // Clicking an option stores its tag, here 7, and leaves only that option checked.
    EXPECT_EQ(store->GetDbStoreFlag(), 7);
    checked.clear();
    for (QRadioButton *option : Form->StoreOptions)
        if (option->isChecked())
            checked << option->text();
    EXPECT_EQ(checked, QStringList{QStringLiteral("收件人--手机")});
    // The no-address option stores flag 0.
    Form->LetterAddrNone->click();
    EXPECT_EQ(store->GetDbStoreFlag(), 0);
}

TEST_F(DesignSelection, LineAndBarcodePagesWriteTheirValuesIntoTheControl)
{
    Open();
    Panel()->resize(800, 600);
    QWidget *line = Place("PlineBtn", QPoint(20, 20));
    Select(line);
    auto *lineDesign = Supports<IQelvLineDesign>(Supports<IQELVElment>(AsInterface(line))->GetDesign());
    Form->RG_Line1.at(3)->click();
    EXPECT_EQ(lineDesign->GetlineType(), 3);
    EXPECT_EQ(Form->RG_Line1.at(2)->text(), QStringLiteral("右上->左下   /"));
    Form->LineWidthEdit->setValue(11);   // beyond the spin edit's range
    // QSpinBox clamps setValue to its range, so the control receives the maximum, 10.
    EXPECT_EQ(lineDesign->GetPenWidth(), 10);
    Form->LinePenButtons.at(2)->click();
    EXPECT_EQ(lineDesign->GetPenStyle(), 2);

    QWidget *barcode = Place("PQelv1dCodeBtn", QPoint(300, 300));
    Select(barcode);
    auto *code = Supports<IQelv1dBarCodeDesign>(Supports<IQELVElment>(AsInterface(barcode))->GetDesign());
    Form->Rg_1DBarCode.at(14)->click();   // EAN13
    EXPECT_EQ(code->GetBarCode1DType(), 14);
    // Choosing part data unchecks the all-data box and sets sub-text type 1.
    Form->BarcodePartDataCb->click();
    EXPECT_FALSE(Form->BarcodeAllDataCb->isChecked());
    EXPECT_EQ(code->GetBarCodeSubTextType(), 1);
    Form->BarcodeNoTextCb->click();
    EXPECT_EQ(code->GetBarCodeTextType(), 1);
    // Changing the barcode options shows a balloon hint, which is expected to hide after 6000 ms.
    ASSERT_NE(BalloonHint(), nullptr);
    EXPECT_EQ(BalloonHint()->HintLabel->text(), QStringLiteral("可选择条码类型"));
    EXPECT_EQ(BalloonHint()->HideTimer->interval(), 6000);
    // Selecting the line again refills its page from the control without writing back.
    Select(line);
    EXPECT_TRUE(Form->RG_Line1.at(3)->isChecked());
    // The width read back is the clamped 10, not the 11 that was asked for.
    EXPECT_EQ(Form->LineWidthEdit->value(), 10);
}

TEST_F(DesignSelection, AnOutlinedShapeAfterAFilledOneKeepsItsOutline)
{
    Open();
    Panel()->resize(800, 600);
    QWidget *filled = Place("PShapeBtn", QPoint(20, 20));
    QWidget *outlined = Place("PShapeBtn", QPoint(400, 300));
    auto shapeOf = [](QWidget *control) {
        return Supports<IQelvShapeDesign>(Supports<IQELVElment>(AsInterface(control))->GetDesign());
    };
    Select(filled);
    Form->Rg_Shape2.at(1)->click();   // "实体"
    EXPECT_TRUE(shapeOf(filled)->GetFullFill());
    // Selecting the second shape refills the page from that shape, so the outline option is
    // checked and the first shape's fill does not carry over.
    Select(outlined);
    EXPECT_TRUE(Form->Rg_Shape2.at(0)->isChecked());
    // Only the pen width is written. Full fill stays false because the page was refilled from this
    // shape rather than reused.
    Form->ShapeWidthEdit->setValue(4);
    EXPECT_EQ(shapeOf(outlined)->GetpenWidth(), 4);
    EXPECT_FALSE(shapeOf(outlined)->GetFullFill());
}

TEST_F(DesignSelection, PickingFromTheControlListSelectsThatControl)
{
    Open();
    Panel()->resize(800, 600);
    QWidget *edit = Place("EditBtn", QPoint(20, 20));
    Place("LabelBtn", QPoint(300, 300));
    // Picking by caption selects the control and points the inspector at its design object.
    Form->PickControlFromList(CaptionOf(edit));
    EXPECT_EQ(Form->SelectedControl, edit);
    EXPECT_EQ(Form->Inspector1->InspectedObject(), DesignOf(edit));
}

TEST_F(DesignSelection, PictureLibraryLoadsTheClickedFileAndOpensItsFolder)
{
    // A JPEG and a PNG are written into the image folder; the model is expected to list only the
    // JPEG.
    ASSERT_TRUE(QDir().mkpath(Folder.File("image")));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(Folder.File("image/red.jpg"), "JPEG"));
    ASSERT_TRUE(picture.save(Folder.File("image/skipped.png"), "PNG"));
    // The recording launcher collects the URLs the form asks to open instead of opening them. It
    // is unset at the end so later tests do not reach this stack object.
    TRecordingLauncher launcher;
    SetLauncher(&launcher);
    Open();
    Panel()->resize(800, 600);
    QWidget *image = Place("ImageBtn", QPoint(20, 20));
    Select(image);
    ASSERT_EQ(Form->VisibleExtPage(), QStringLiteral("图片库"));
    const QModelIndex root = Form->ImageThumbnails->rootIndex();
    // QFileSystemModel fills its rows asynchronously, so the test waits up to five seconds for the
    // single row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->ImageFileModel->rowCount(root) == 1; }, 5000));
    const QModelIndex file = Form->ImageFileModel->index(0, 0, root);
    EXPECT_EQ(Form->ImageFileModel->fileName(file), "red.jpg");
    const QString before = GetPublishedValue(DesignOf(image), "ImageData").toString();
    // Emitting clicked directly takes the place of a user click on the thumbnail; the ImageData
    // property must then differ from its earlier value.
    emit Form->ImageThumbnails->clicked(file);
    EXPECT_NE(GetPublishedValue(DesignOf(image), "ImageData").toString(), before);

    Form->OpenImageFolderBtn->click();
    EXPECT_EQ(launcher.Urls, QStringList{QUrl::fromLocalFile(Folder.File("image")).toString()});
    SetLauncher(nullptr);
}
