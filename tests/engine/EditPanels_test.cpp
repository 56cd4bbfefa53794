/*
 * Tests for TEditPanels, a design page whose TQELVDesignPanel sits inside a scroll host and
 * carries four link labels, a JPEG background, a default printer name and a visibility flag. A
 * test builds a page on the fixture's TJvDesignScrollBox, drives one setter or user action, and
 * reads the result back from the page, its panel or the panel's design surface. SetUp and TearDown
 * set and reset the global designer state (DesignerOpen, DesignerControlList), so each test starts
 * with no leftover designer controls. The last test checks that TEditpanelsList frees the pages it
 * holds and that each page frees its panel.
 */
#include "Base64.h"
#include "EditPanels.h"
#include "PDesignSelector.h"
#include "PictureTexts.h"
#include "ProgramClock.h"
#include "QelvTypes.h"
#include "TemplateStandIns.h"
#include "TemplateTwoPassLoad.h"
#include "TemplateXml.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Encodes a solid image of the given size as JPEG in memory, so SetImageData gets real JPEG bytes
// whose width and height are known in advance.
QByteArray JpegBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// Gives the raw 16-byte MD5 of the UTF-8 text, so two long base64 backgrounds compare by digest
// instead of in full.
QByteArray Md5(const QString &text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5);
}

class EditPanels : public ::testing::Test {
protected:
    // The 300 x 200 host size is what an empty background falls back to in BackgroundSizes.
    void SetUp() override
    {
        Host.resize(300, 200);
        DesignerOpen = true;
    }
    void TearDown() override
    {
        DesignerOpen = false;
        DesignerControlList.clear();
    }
    TJvDesignScrollBox Host;
};

// One row per link field: a pointer to the member, then its expected left, top and tooltip, so a
// single loop checks all four links.
struct TLinkRow {
    TPageLink *TEditPanels::*Field;
    int Left;
    int Top;
    const char *Hint;
};

TEST_F(EditPanels, CreateBuildsPanelAndLinks)
{
    // Pins the clock so the panel's object name carries a known day number; the clock is restored
    // as soon as the constructor has read it.
    SetProgramNowForTest([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 30)); });
    TEditPanels page(0, &Host);
    SetProgramNowForTest(nullptr);

    EXPECT_EQ(page.size(), QSize(0, 0));
    EXPECT_TRUE(page.isHidden());
    EXPECT_EQ(page.BackgroundImage->parent(), nullptr);
    EXPECT_EQ(page.BackgroundImage->pos(), QPoint(1, 1));
    ASSERT_TRUE(page.DesignPanel);
    EXPECT_EQ(Host.widget(), page.DesignPanel.data()) << "the host scrolls the panel and owns it";
    EXPECT_TRUE(page.DesignPanel->isHidden());
    EXPECT_EQ(page.DesignPanel->property("Tag").toInt(), 1) << "the designer's host";
    EXPECT_EQ(Host.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(Host.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(page.Modified);
    EXPECT_TRUE(page.PanelVisible);
    EXPECT_TRUE(page.DesignPanel->OnPaint);

    // The whole-day part of the pinned time as a TDateTime, floored and printed as an integer, is
    // the number that must follow "DesignPanel" in the name.
    const QString days = QString::number(qint64(std::floor(ToTDateTime(QDateTime(QDate(2026, 12, 13), QTime(9, 30))))));
    EXPECT_TRUE(page.DesignPanel->objectName().startsWith("DesignPanel" + days)) << page.DesignPanel->objectName().toStdString();
    TEditPanels second(0, &Host);
    EXPECT_NE(second.DesignPanel->objectName(), page.DesignPanel->objectName()) << "same day, different names";
    EXPECT_TRUE(page.DesignPanel) << "a second page on the host leaves the first page's panel alive";

    const TLinkRow Links[] = {
        {&TEditPanels::PaperFeedLink, 15, 10, "点此修改模板走纸长度!"},
        {&TEditPanels::PrintRangeLink, 200, 10, "点此修改模板打印范围长宽!"},
        {&TEditPanels::DefaultPrinterLink, 15, 35, "点此修改模板默认打印机!"},
        {&TEditPanels::SpareLink, 50, 35, ""},
    };
    for (const TLinkRow &row : Links) {
        TPageLink *link = page.*row.Field;
        ASSERT_TRUE(link);
        EXPECT_EQ(link->parentWidget(), page.DesignPanel.data());
        EXPECT_EQ(link->pos(), QPoint(row.Left, row.Top));
        EXPECT_EQ(link->width(), 230);
        EXPECT_EQ(link->toolTip(), QString::fromUtf8(row.Hint));
        EXPECT_EQ(link->text(), " ");
        EXPECT_EQ(link->font().pointSize(), 9);
        EXPECT_TRUE(link->font().underline());
        EXPECT_TRUE(link->KeepUnderline());
        EXPECT_EQ(link->Entercolor(), clBlue);
        EXPECT_EQ(link->Leavecolor(), clTeal);
        // The label's text colour is still the leave colour (teal, 0/128/128) because the pointer
        // has not entered it.
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 128, 128)) << "teal";
        EXPECT_TRUE(link->isHidden());
    }

    // A plain QScrollArea is not a TJvDesignScrollBox, so the panel's Tag comes out 0 here instead
    // of 1.
    QScrollArea plain;
    TEditPanels mainPage(0, &plain);
    EXPECT_EQ(mainPage.DesignPanel->property("Tag").toInt(), 0) << "any other host";
}

TEST_F(EditPanels, ImageDataKeepsTheJpegBytesThroughSaveAndLoad)
{
    // Gives save and load a program folder that holds the shipped qelv.xml.
    TTempProgramFolder folder;
    ASSERT_TRUE(QFile::copy(ShippedFile("qelv.xml"), folder.File("qelv.xml")));
    QObject owner;
    const QByteArray jpeg = JpegBytes(640, 480);
    const QString imageData = BufferToBase64(jpeg.constData(), jpeg.size());

    QString saved;
    {
        // The page lives only in this block, so the page loaded below is rebuilt from the saved
        // XML alone and not from a live object.
        TEditPanels page(0, &Host);
        page.SetImageData(imageData);
        EXPECT_EQ(page.GetImageData(), imageData);
        EXPECT_EQ(page.DesignPanel->size(), QSize(640, 480)) << "the panel takes the picture's size";
        EXPECT_EQ(page.GetBackgroundWidth(), 640);
        EXPECT_EQ(page.GetBackgroundHeight(), 480);
        saved = SaveTemplateXml(&page, &owner);
    }
    auto loaded = LoadTemplateInTwoPasses(saved, &Host, CreateStandIn);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Md5(loaded->GetImageData()), Md5(imageData)) << "the MD5 key of the background stays";
    // Saving the loaded page must give the same XML text, proving that the load lost nothing the
    // save writes.
    EXPECT_EQ(SaveTemplateXml(loaded.get(), &owner), saved);
}

TEST_F(EditPanels, BackgroundSizes)
{
    TEditPanels page(0, &Host);
    EXPECT_EQ(page.GetImageData(), "") << "no graphic yet";
    // Without a graphic both background sizes report 1, not 0.
    EXPECT_EQ(page.GetBackgroundWidth(), 1);
    EXPECT_EQ(page.GetBackgroundHeight(), 1);
    page.ApplyBackground();
    EXPECT_EQ(page.BackgroundGraphic(), nullptr) << "without a graphic nothing happens";

    // Even an empty text creates a graphic, and the panel then falls back to the host's 300 x 200.
    page.SetImageData("");
    ASSERT_NE(page.BackgroundGraphic(), nullptr);
    EXPECT_EQ(page.GetImageData(), "") << "an empty text leaves the background empty";
    EXPECT_EQ(page.DesignPanel->size(), Host.size()) << "an empty picture: the host's size";

    const QByteArray jpeg = JpegBytes(50, 30);
    page.SetImageData(BufferToBase64(jpeg.constData(), jpeg.size()));
    EXPECT_EQ(page.DesignPanel->size(), QSize(50, 30));
    // EncodeStringEx output is valid encoded text whose bytes are not a JPEG, so the decode
    // succeeds but the image reader refuses it and the 50 x 30 picture stays.
    page.SetImageData(EncodeStringEx("garbage that is no JPEG"));
    EXPECT_EQ(page.DesignPanel->size(), QSize(50, 30)) << "a picture the reader refuses keeps the old one";
    EXPECT_EQ(page.GetBackgroundWidth(), 50);
}

TEST_F(EditPanels, PrinterTextAndVisibility)
{
    TEditPanels page(0, &Host);
    EXPECT_EQ(page.GetBase64DefaultPrint(), "");
    // The printer name goes in encoded and is stored decoded in DefaultPrinter; an empty encoded
    // text clears it.
    page.SetBase64DefaultPrint(EncodeStringEx(QStringLiteral("办公室打印机")));
    EXPECT_EQ(page.DefaultPrinter, QStringLiteral("办公室打印机"));
    page.SetBase64DefaultPrint("");
    EXPECT_EQ(page.DefaultPrinter, "");

    page.SetPrintPaperHeight(297.5);
    EXPECT_DOUBLE_EQ(page.PrintPaperHeight, 297.5);
    page.SetPanelVisible(true);
    EXPECT_FALSE(page.DesignPanel->isHidden());
    page.SetPanelVisible(false);
    EXPECT_TRUE(page.DesignPanel->isHidden());
    EXPECT_FALSE(page.PanelVisible);
}

TEST_F(EditPanels, RepaintPanelOnAnActiveSurfaceOnlyRepaints)
{
    TEditPanels page(0, &Host);
    Host.show();
    page.SetPanelVisible(true);
    auto *control = new TStandInEdit(page.DesignPanel);
    control->move(40, 40);
    page.DesignPanel->SetActive(true);
    page.DesignPanel->Surface()->SelectOnly(control);
    page.DesignPanel->Surface()->PendingClass = "TStandInEdit";
    // With the class registered and pending, a stray placement at (0, 0) would succeed, so the
    // list keeping its one entry below shows that RepaintPanel placed nothing.
    RegisterDesignClass("TStandInEdit", [](QWidget *owner) { return new TStandInEdit(owner); });

    page.RepaintPanel();
    // Runs the queued paint so that anything the repaint triggers has happened before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.DesignPanel->Surface()->IsSelected(control));
    EXPECT_EQ(DesignerControlList.size(), 1) << "no control created at (0, 0)";
    page.DesignPanel->SetActive(false);
    UnregisterDesignClass("TStandInEdit");
}

TEST_F(EditPanels, ActivePageSelectsAndMovesInStepsOfFour)
{
    // A real window with a layout gives the host a size and lets the window become active, which
    // QTest mouse input needs.
    QWidget window;
    window.resize(700, 500);
    auto *layout = new QVBoxLayout(&window);
    auto *host = new TJvDesignScrollBox(&window);
    layout->addWidget(host);
    TEditPanels page(0, host);
    const QByteArray jpeg = JpegBytes(600, 400);
    // A 600 x 400 background makes the panel large enough to hold the control at (100, 100) and
    // the drag below.
    page.SetImageData(BufferToBase64(jpeg.constData(), jpeg.size()));
    auto *control = new TStandInEdit(page.DesignPanel);
    control->setGeometry(100, 100, 120, 40);
    page.SetPanelVisible(true);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    TQELVDesignPanel *panel = page.DesignPanel;
    panel->SetActive(true);

    // A click on the control selects it, and the selector then shows its handles.
    QTest::mousePress(control, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(panel->Surface()->IsSelected(control));
    TJvDesignHandles *handles = static_cast<TJvDesignSelector *>(panel->Surface()->Selector())->FindHandles(control);
    ASSERT_TRUE(handles);
    EXPECT_TRUE(handles->Handle(0)->isVisible());

    // A drag from (110, 110) to (117, 102) moves by (7, -8). Seven pixels give one whole step of
    // 4, and -8 is exactly two steps, so the control moves from (100, 100) to (104, 92).
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(110, 110));
    QTest::mouseMove(panel, QPoint(117, 102));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(117, 102));
    EXPECT_EQ(control->pos(), QPoint(104, 92)) << "7 pixels make one step of 4, -8 two";
    panel->SetActive(false);
}

TEST_F(EditPanels, PageListOwnsItsPages)
{
    // QPointer turns null when its object is deleted, which lets the test see who freed the page
    // and the panel.
    QPointer<TEditPanels> first;
    QPointer<TQELVDesignPanel> panel;
    {
        TEditpanelsList list;
        first = new TEditPanels(0, &Host);
        panel = first->DesignPanel;
        EXPECT_EQ(list.Add(first), 0);
        EXPECT_EQ(list.Add(new TEditPanels(0, &Host)), 1);
        EXPECT_EQ(list.IndexOf(first), 0);
        // Deleting index 0 destroys that page and, with it, the panel the page made, even though
        // the host shows that panel.
        list.Delete(0);
        EXPECT_TRUE(first.isNull());
        EXPECT_TRUE(panel.isNull()) << "the page frees its panel";
        EXPECT_EQ(list.Count(), 1);
        // The remaining page moves to index 0; watching it shows that the list's destructor frees
        // the pages it still holds.
        first = list.Items(0);
    }
    EXPECT_TRUE(first.isNull()) << "freed with the list";
}

} // namespace

#include "moc_TemplateStandIns.cpp"
