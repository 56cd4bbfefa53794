/*
 * Tests the cell-based entry controls that share one base: the six-cell zip code edit, the
 * eighteen-cell identity card edit, the password edit and, for their looks, the currency and money
 * edits. Each test makes a control on the fixture's panel, either by class name through Make or
 * directly, then checks its cell count, what the cells hold after SetZipCodeStr or typing, and the
 * flag and value its IQELVDBStore design interface reports. The password tests also gather the
 * current page into a print package, render it and save it as the last print info. They check that
 * the secret texts reach the paper but not the saved file or the history record.
 */
#include "CellFixture.h"
#include "PrintRecords.h"
#include "SecretPrintItems.h"

#include <QFile>
#include <QtTest/QTest>

TEST_F(CellControls, NewZipCodeControlAndItsStoreFlag)
{
    // Made by class name through the fixture, which may give null, so the assert stops the test
    // before any use of the pointer.
    auto *zip = Make<TQELVZipCodeEdit>("TQELVZipCodeEdit");
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->size(), QSize(284, 30));
    EXPECT_EQ(zip->CellsLength(), 6);
    // findChild takes the first QToolButton below the control, and a zip code edit is expected to
    // keep it hidden.
    EXPECT_TRUE(zip->findChild<QToolButton *>()->isHidden());
    auto *store = Supports<IQELVDBStore>(zip->GetDesign());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetDbStoreFlag(), 106);
    // Switching AsAddrPaser on changes what GetDbStoreFlag reports, and the write that follows
    // shows SetDbStoreFlag does not change the zip code's answer.
    zip->AsAddrPaser = true;
    EXPECT_EQ(store->GetDbStoreFlag(), 15);
    store->SetDbStoreFlag(5);
    EXPECT_EQ(store->GetDbStoreFlag(), 15) << "the zip code keeps its columns whatever is written";
    QString help;
    // The help text follows the object name, so a name ending in 3 gives the caption with 3 after
    // it.
    zip->setObjectName("QELVZipCodeEdit3");
    zip->GetDesign()->GetHelpText(help);
    EXPECT_EQ(help, QStringLiteral("邮政编码控件3"));
}

TEST_F(CellControls, ZipCodeTextFillsTheCellsFromTheLeft)
{
    TQELVZipCodeEdit zip(Panel());
    // Seven characters into six cells: each cell takes one character from the left, so the cells
    // read 1,0,0,0,8,0 and the seventh character is dropped.
    zip.SetZipCodeStr("1000800");
    EXPECT_EQ(CellTexts(&zip), (QStringList{"1", "0", "0", "0", "8", "0"}));
    // A shorter string empties the trailing cells instead of keeping the earlier digits there.
    zip.SetZipCodeStr("12");
    EXPECT_EQ(CellTexts(&zip), (QStringList{"1", "2", "", "", "", ""}));
    TDataStoreValue value;
    // The stored value is text holding only the characters present, "12", not padded to six.
    Supports<IQELVDBStore>(zip.GetDesign())->GetStoreValue(value);
    EXPECT_EQ(value.ValueType, svtText);
    EXPECT_EQ(value.TextValue, "12");
    // An empty value still prints one (empty) item per cell.
    zip.SetZipCodeStr("");
    // Six empty texts show that no cell's item is dropped for being empty.
    const QList<PrintItem> items = PrintItemsOf(&zip);
    EXPECT_EQ(ItemTexts(items), QStringList(6, QString()));
}

TEST_F(CellControls, CellsAmountReadsTheLastCellAsFen)
{
    TQELVZipCodeEdit zip(Panel());
    // "12345" fills cells 0 to 4 and leaves cell 5 empty; the clear makes sure of it.
    zip.SetZipCodeStr("12345");
    zip.Cells(5)->clear();
    // The six cells read "12345" and an empty fen cell: 1234.50 yuan.
    EXPECT_EQ(zip.CellsAmount(), 12345000);
    zip.SetZipCodeStr("012345");
    // The leading zero shifts every digit one cell right, so the cells read 12345 and the amount
    // falls tenfold.
    EXPECT_EQ(zip.CellsAmount(), 1234500);
}

TEST_F(CellControls, TypingMovesTheFocusAlongTheCells)
{
    TQELVZipCodeEdit zip(Panel());
    // Focus checks need a shown, active window; otherwise focusWidget does not follow the key
    // clicks.
    Host.show();
    Host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Host));
    zip.Cells(2)->setFocus();
    // A digit typed in cell 2 stays there and sends the focus on to cell 3.
    QTest::keyClick(zip.Cells(2), Qt::Key_5);
    EXPECT_EQ(zip.Cells(2)->text(), "5");
    EXPECT_EQ(QApplication::focusWidget(), zip.Cells(3));
    // The backspace goes to cell 0 while cell 3 holds the focus; cell 0 has no earlier cell to go
    // back to, so the focus stays where it is.
    QTest::keyClick(zip.Cells(0), Qt::Key_Backspace);
    EXPECT_EQ(QApplication::focusWidget(), zip.Cells(3)) << "backspace in the first cell moves nowhere";
    QTest::keyClick(zip.Cells(1), Qt::Key_A);
    EXPECT_EQ(zip.Cells(1)->text(), "") << "zip cells are digits only";
}

TEST_F(CellControls, IdCardCheckCellTakesDigitsAndXOnly)
{
    auto *card = Make<TPersonCardCodeEdit>("TPersonCardCodeEdit");
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->CellsLength(), 18);
    // The last of the eighteen cells refuses A but takes x.
    QTest::keyClick(card->Cells(17), Qt::Key_A);
    EXPECT_EQ(card->Cells(17)->text(), "");
    QTest::keyClicks(card->Cells(17), "x");
    EXPECT_EQ(card->Cells(17)->text(), "x");
    // The first cell takes a letter, so the digits-or-x rule is asserted only for the last cell.
    QTest::keyClicks(card->Cells(0), "a");
    EXPECT_EQ(card->Cells(0)->text(), "a");
    auto *store = Supports<IQELVDBStore>(card->GetDesign());
    // The card edit answers the same flags as the zip code: 106 by default and 15 with AsAddrPaser
    // on.
    EXPECT_EQ(store->GetDbStoreFlag(), 106);
    card->AsAddrPaser = true;
    EXPECT_EQ(store->GetDbStoreFlag(), 15);
}

TEST_F(CellControls, PasswordCellsFollowEditLen)
{
    auto *password = Make<TPassWordEdit>("TPassWordEdit");
    ASSERT_NE(password, nullptr);
    // Made through the factory, a password edit has no cells until EditLen is written.
    EXPECT_EQ(password->CellsLength(), 0);
    QObject *design = password->GetDesign()->GetDesignInstance();
    // Each row writes EditLen with the designer flag as given and expects a cell count: 40 is
    // capped at 32, 1 gives one cell, and with the designer open a write of 4 leaves the previous
    // row's count of 1.
    static const struct {
        int Written, Cells;
        bool Designer;
    } Rows[] = {
        {6, 6, false},
        {40, 32, false},   // capped
        {1, 1, false},     // a single cell: the width divisor would be 0
        {4, 1, true},      // the designer keeps the cells
        {18, 18, false},
    };
    for (const auto &row : Rows) {
        DesignerOpen = row.Designer;
        SetPublishedValue(design, "EditLen", row.Written);
        EXPECT_EQ(password->CellsLength(), row.Cells) << row.Written;
    }
    // Put back so the typing below and later code run with the designer taken as closed.
    DesignerOpen = false;
    // Eighteen password cells: box 18 is no check digit.
    QTest::keyClicks(password->Cells(17), "q");
    EXPECT_EQ(password->Cells(17)->text(), "q");
    EXPECT_EQ(password->Cells(0)->echoMode(), QLineEdit::Password);
    auto *store = Supports<IQELVDBStore>(password->GetDesign());
    // Unlike the zip and card edits, the password's store flag starts at 0 and keeps whatever is
    // written.
    EXPECT_EQ(store->GetDbStoreFlag(), 0);
    store->SetDbStoreFlag(23);
    EXPECT_EQ(store->GetDbStoreFlag(), 23);
}

TEST_F(CellControls, PasswordPrintsButNeverReachesLastPrintInfo)
{
    auto *password = Make<TPassWordEdit>("TPassWordEdit");
    // The control is placed at 10,10 so its boxes fall inside the 800 by 400 image rendered below.
    password->setGeometry(10, 10, 200, 30);
    SetPublishedValue(password->GetDesign()->GetDesignInstance(), "EditLen", 6);
    ASSERT_EQ(password->CellsLength(), 6);
    password->SetZipCodeStr(QStringLiteral("甲乙丙丁戊己"));
    auto *store = Supports<IQELVDBStore>(password->GetDesign());
    // The password never stores: CanStore is false and the stored text stays empty even with six
    // characters in the cells.
    EXPECT_FALSE(store->CanStore());
    TDataStoreValue value;
    store->GetStoreValue(value);
    EXPECT_EQ(value.TextValue, QString());

    const PrintPackage package = CurrentPagePackage();
    ASSERT_EQ(package.Count(), 6);
    const QImage page = RenderedPage(package);
    for (int i = 0; i < 6; ++i) {
        const TXEdit *cell = password->Cells(i);
        // Cell positions are relative to the control, so the control's position is added to find
        // each box on the page; 30 is the control's height.
        EXPECT_GT(InkIn(page, QRect(password->pos() + cell->pos(), QSize(cell->width(), 30))), 0) << "box " << i;
        EXPECT_TRUE(IsSecretPrintItem(package.Item(i)));
    }
    ASSERT_TRUE(SaveLastPrintInfo(package, 0, 0, 210, 297));
    QFile file(Folder.File("LastPrintInfo.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // The saved file is as long as the package in memory, so the texts are overwritten in place
    // rather than removed.
    EXPECT_EQ(stored.size(), package.Bytes().size());
    // The history record is masked before it is compressed, too.
    const QByteArray history = BuildHistoryRecord(TPrintPageHeader(), package);
    // Each character's two UTF-16 bytes, in machine order, must be in the package in memory but in
    // neither the saved file nor the history record.
    for (const QChar c : QStringLiteral("甲乙丙丁戊己")) {
        const QByteArray utf16(reinterpret_cast<const char *>(&c), 2);
        EXPECT_TRUE(package.Bytes().contains(utf16));
        EXPECT_FALSE(stored.contains(utf16)) << int(c.unicode());
        EXPECT_FALSE(history.contains(utf16)) << int(c.unicode());
    }
    // Read back, each saved item's text is a single space and it is no longer marked secret.
    const PrintPackage reread = PrintPackage::FromBytes(stored);
    ASSERT_EQ(reread.Count(), 6);
    EXPECT_EQ(PrintItemText(reread.Item(0)), " ");
    EXPECT_FALSE(IsSecretPrintItem(reread.Item(0)));
    // The package in memory keeps its texts for the printer.
    EXPECT_EQ(PrintItemText(package.Item(0)), QStringLiteral("甲"));
}

// Every cell shows the control's font and font colour on its kind's background, whether it was
// made with the control, rebuilt for a new count or the font came later; the cash-on-delivery
// edit's input box and caption keep the page's font.
TEST_F(CellControls, CellsShowTheControlsFontAndColours)
{
    auto *zip = Make<TQELVZipCodeEdit>("TQELVZipCodeEdit");
    auto *currency = Make<TQELVCurrencyEdit>("TQELVCurrencyEdit");
    auto *cnMoney = Make<TQelvCnMoneyEdit>("TQelvCnMoneyEdit");
    auto *card = Make<TPersonCardCodeEdit>("TPersonCardCodeEdit");
    ASSERT_TRUE(zip && currency && cnMoney && card);
    const QFont pageFont = Panel()->font();
    const struct {
        TPCustomZipCodeEdit *Edit;
        TColor Background;
    } Rows[] = {
        {zip, clInfoBk},
        {currency, clWhite},   // the flat ledger is white, fraction cells too
        {cnMoney, clInfoBk},
        {card, clInfoBk},
    };
    // Compares every cell with the font built from the control's Font, with its colour in the
    // Inactive group for three text roles and with the row's background as Base; the label tells
    // which stage failed.
    auto expectLook = [&](const char *when) {
        for (const auto &row : Rows) {
            const QFont wanted = QelvQFont(row.Edit->Font);
            const QColor text = TColorToQColor(row.Edit->Font.Color());
            ASSERT_GT(row.Edit->CellsLength(), 0);
            for (int i = 0; i < row.Edit->CellsLength(); ++i) {
                const TXEdit *cell = row.Edit->Cells(i);
                const QString where = QStringLiteral("%1 %2 cell %3").arg(when, row.Edit->metaObject()->className()).arg(i);
                EXPECT_EQ(cell->font().family(), wanted.family()) << where.toStdString();
                EXPECT_EQ(cell->font().pixelSize(), wanted.pixelSize()) << where.toStdString();
                EXPECT_EQ(cell->font().bold(), wanted.bold()) << where.toStdString();
                for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
                    EXPECT_EQ(cell->palette().color(QPalette::Inactive, role), text) << where.toStdString() << " role " << role;
                EXPECT_EQ(cell->palette().color(QPalette::Inactive, QPalette::Base), TColorToQColor(row.Background))
                    << where.toStdString();
            }
        }
        EXPECT_EQ(cnMoney->InputBox()->font(), pageFont) << when;
        EXPECT_EQ(cnMoney->CaptionLabel()->font(), pageFont) << when;
    };
    expectLook("new");
    // Each control gets a new font size, boldness and colour through its published values, and a
    // new geometry.
    for (const auto &row : Rows) {
        QObject *design = row.Edit->GetDesign()->GetDesignInstance();
        SetPublishedValue(design, "FontSize", 14);
        SetPublishedValue(design, "FontBold", 1);
        SetPublishedValue(design, "FontColor", 0x0000FF);
        row.Edit->setGeometry(30, 40, 300, 36);
    }
    expectLook("new font");
    // Writing IsK rebuilds the currency edit's cells, six of them, and the new cells must come
    // with the same font and colours.
    SetPublishedValue(currency->GetDesign()->GetDesignInstance(), "IsK", 1);
    ASSERT_EQ(currency->CellsLength(), 6);
    expectLook("rebuilt");
}
