/*
 * Tests the three-list date control and its templates. Both fixtures fix the program clock, so
 * today's date, the BoNow default and the year list are the same on every run. The tests cover how
 * each style spells and places the year, month and day, where each part prints under rotation,
 * hand-made invalid dates, stored values, links between date controls, the unit labels and list
 * widths. A template read back in two passes is checked to look, read back and print as the
 * control it was saved from.
 */
#include "CellFixture.h"

#include "MessageSink.h"
#include "ProgramClock.h"
#include "TemplateTwoPassLoad.h"

class DateControl : public CellControls {
protected:
    void SetUp() override
    {
        CellControls::SetUp();
        // Every test sees the same now, so the expected texts do not depend on the day the tests
        // run.
        SetProgramNowForTest([] { return QDateTime(QDate(2016, 3, 5), QTime(10, 0)); });
    }
    // Gives the current texts of the year, month and day lists, in that order.
    static QStringList SelectedTexts(const TPCustomDateEdit *date)
    {
        return {date->YearList()->currentText(), date->MonthList()->currentText(), date->DayList()->currentText()};
    }
};

TEST_F(DateControl, EachStyleSpellsAndPrintsThreeParts)
{
    auto *date = Make<TQELVDateEdit>("TQELVDateEdit");
    ASSERT_NE(date, nullptr);
    date->setGeometry(10, 20, 284, 30);
    EXPECT_EQ(date->YearList()->count(), 101);
    // The year list starts three years before the fixed year and holds 101 entries.
    EXPECT_EQ(date->YearList()->itemData(0).toInt(), 2013);
    EXPECT_EQ(date->YearList()->itemData(100).toInt(), 2113);
    QObject *design = date->GetDesign()->GetDesignInstance();
    static const struct {
        TQELVDS Style;
        QStringList Texts;
        int YearPosition;   // the year list's position in hundredths of the usable width
    } Rows[] = {
        {DSCNNum, {"2016", "03", "05"}, 0},
        {DSCNChar, {QStringLiteral("贰零壹陆"), QStringLiteral("零叁"), QStringLiteral("零伍")}, 0},
        {DSENNum, {"2016", "3", "5"}, 66},
        {DSENChar, {"2016", "March", "5"}, 66},
        {DSCNSTDChar, {QStringLiteral("二0一六"), QStringLiteral("三"), QStringLiteral("五")}, 0},
    };
    // Each row changes only the style of the same control; the selection stays today's date and is
    // spelled per style.
    for (const auto &row : Rows) {
        SCOPED_TRACE(int(row.Style));
        SetPublishedValue(design, "QELVDateStyle", int(row.Style));
        EXPECT_EQ(SelectedTexts(date), row.Texts);
        // The usable width is 284 less 5, and the list's x is YearPosition hundredths of it plus
        // 2: for 66, int(279 * 0.66) + 2 = 186, so the English styles put the year after month and
        // day.
        EXPECT_EQ(date->YearList()->x(), int((284 - 5) / 100.0 * row.YearPosition) + 2);
        const QList<PrintItem> items = PrintItemsOf(date);
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(ItemTexts(items), row.Texts);
    }
}

TEST_F(DateControl, PrintRectanglesFollowTheRotation)
{
    auto *date = Make<TQELVDateEdit>("TQELVDateEdit");
    date->setGeometry(10, 20, 284, 30);
    QObject *design = date->GetDesign()->GetDesignInstance();
    for (int rotation : {0, 900}) {
        SetPublishedValue(design, "FontExtStyle", rotation);
        // r is the control's own rotated print rectangle, and each part's expected rect is worked
        // out from it.
        const TRect r = GetRotatedPrintRect(date, false, 0, 0);
        for (int part = 0; part < 3; ++part) {
            const QRect p = date->PartList(part)->geometry();
            const PrintItem item = date->GetPrintData()->GetPrintItem(part);
            // The unrotated rect is the part's geometry moved by the control's position 10, 20,
            // with right and bottom one past the last pixel.
            EXPECT_EQ(item.UnrotatedRect(), (TRect{10 + p.left(), 20 + p.top(), 10 + p.right() + 1, 20 + p.bottom() + 1}));
            // Unrotated, the part keeps its offset inside the control, added to r's corner; at 900
            // it spans r across, and its x range is counted down from the width 284, so a part at
            // x 0 that is 100 wide runs from r.Top + 184 to r.Top + 284.
            const TRect expected = rotation == 0
                ? TRect{qMax(p.left(), 0) + r.Left, qMax(p.top(), 0) + r.Top, qMax(p.left(), 0) + r.Left + p.width(), p.top() + r.Top + p.height()}
                : TRect{r.Left, 284 - (p.left() + p.width()) + r.Top, r.Right, 284 - p.left() + r.Top};
            EXPECT_EQ(item.Rect(), expected) << rotation << " part " << part;
            EXPECT_EQ(item.Rotation(), rotation);
            EXPECT_FALSE(item.HasHAlign());
        }
    }
}

TEST_F(DateControl, ShortYearAppendedTextsAndSkippedParts)
{
    TQELVDateEdit date(Panel());
    // BoShortYear keeps the last two digits of the year, and AppendYear is added after them.
    date.BoShortYear = true;
    date.AppendYear = QStringLiteral("年");
    EXPECT_EQ(PrintItemText(date.GetPrintData()->GetPrintItem(0)), QStringLiteral("16年"));
    // In the capitals style the short year is spelled out as well.
    date.SetDateStyle(DSCNChar);
    EXPECT_EQ(PrintItemText(date.GetPrintData()->GetPrintItem(0)), QStringLiteral("壹陆年"));
    // With the month not printed there are still three slots; slot 1 holds a null item, so the day
    // stays at index 2.
    date.BoPrintMonth = false;
    EXPECT_EQ(date.GetPrintData()->GetPrintItemCount(), 3);
    EXPECT_TRUE(date.GetPrintData()->GetPrintItem(1).IsNull());
}

TEST_F(DateControl, HandMadeInvalidDateIsReported)
{
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    TQELVDateEdit date(Panel());
    static const struct {
        int Year, Month, Day;
        QString Message;
    } Rows[] = {
        {2016, 4, 31, QStringLiteral("无效的日期\r\n4月为[30]天")},
        {2017, 2, 30, QStringLiteral("无效的日期\r\n2月为[28]天")},
        {2016, 2, 29, QString()},
    };
    // Each row clears the sink, picks the three entries by their data and runs the hand-change
    // check: an impossible day gives exactly one message, and 29 February in a leap year gives
    // none.
    for (const auto &row : Rows) {
        sink.Requests.clear();
        date.YearList()->setCurrentIndex(date.YearList()->findData(row.Year));
        date.MonthList()->setCurrentIndex(date.MonthList()->findData(row.Month));
        date.DayList()->setCurrentIndex(date.DayList()->findData(row.Day));
        date.CheckHandChange();
        if (row.Message.isEmpty()) {
            EXPECT_TRUE(sink.Requests.empty());
            // For a valid day, the day list's tooltip names that day.
            EXPECT_EQ(date.DayList()->toolTip(), QStringLiteral("29日"));
        } else {
            ASSERT_EQ(sink.Requests.size(), 1u);
            EXPECT_EQ(sink.Requests[0].Text, row.Message);
        }
    }
}

TEST_F(DateControl, StoredValuesRestoreTheDate)
{
    TQELVDateEdit date(Panel());
    auto *store = Supports<IQELVDBStore>(date.GetDesign());
    static const struct {
        const char *Text;
        QDate Expected;
    } Rows[] = {
        {"20160301", QDate(2016, 3, 1)},
        {"2016-03-02", QDate(2016, 3, 2)},
        {"20161301", QDate(2016, 3, 2)},   // month 13: nothing changes
        {"19950607", QDate(1995, 6, 7)},   // older than the year list: the year joins it
    };
    // The rows run on one control in order, so a refused text leaves the date the row before it
    // set; both the eight-digit form and the dashed form are read.
    for (const auto &row : Rows) {
        TDataStoreValue value;
        value.ValueType = svtText;
        value.TextValue = QString::fromLatin1(row.Text);
        store->SetStoreValue(value);
        EXPECT_EQ(date.SelectedDate(), row.Expected) << row.Text;
    }
    // Reading 1995 extended the year list, which now begins there.
    EXPECT_EQ(date.YearList()->itemData(0).toInt(), 1995);
    TDataStoreValue value;
    // By default the date comes back as eight-digit text; with DbSaveAsDate it comes back as a
    // date-time value.
    store->GetStoreValue(value);
    EXPECT_EQ(value.TextValue, "19950607");
    SetPublishedValue(date.GetDesign()->GetDesignInstance(), "DbSaveAsDate", 1);
    store->GetStoreValue(value);
    EXPECT_EQ(value.ValueType, svtDateTime);
    EXPECT_EQ(FromTDateTime(value.DateTimeValue).date(), QDate(1995, 6, 7));
}

TEST_F(DateControl, LinkedDateControlsFollowEvenInACycle)
{
    auto *source = Make<TQELVDateEdit>("TQELVDateEdit");
    auto *follower = Make<TQELVDateEdit>("TQELVDateEdit");
    // Setting DateLinkId on the follower links it to the source and adds the follower's ID to the
    // source's Followers.
    SetPublishedValue(follower->GetDesign()->GetDesignInstance(), "DateLinkId", source->GetID());
    EXPECT_EQ(follower->Link(), source);
    EXPECT_EQ(GetPublishedValue(follower, "DateLinkId").toString(), source->GetID());
    EXPECT_EQ(source->Followers, QStringList{follower->GetID()});
    source->SetDate(QDate(2018, 7, 9));
    EXPECT_EQ(follower->SelectedDate(), QDate(2018, 7, 9));
    // Linked back: a date set on either side reaches the other and the pushing stops.
    SetPublishedValue(source->GetDesign()->GetDesignInstance(), "DateLinkId", follower->GetID());
    follower->SetDate(QDate(2019, 1, 2));
    EXPECT_EQ(source->SelectedDate(), QDate(2019, 1, 2));
    source->SetDate(QDate(2020, 2, 29));
    EXPECT_EQ(follower->SelectedDate(), QDate(2020, 2, 29));
}

TEST_F(DateControl, UnitLabelsStandRightOfTheirListsWhenShown)
{
    auto *date = Make<TQELVDateEdit>("TQELVDateEdit");
    date->setGeometry(10, 20, 284, 30);
    QObject *design = date->GetDesign()->GetDesignInstance();
    SetPublishedValue(design, "QELVDateStyle", int(DSENNum));
    QImage image(date->size(), QImage::Format_ARGB32);
    date->render(&image);   // the control paints the units itself while no label shows them
    date->SetShowDateTimeLabel(true);
    // Finds the direct child label whose left edge meets the right edge of the part's list.
    auto labelRightOf = [date](int part) -> QLabel * {
        const QRect list = date->PartList(part)->geometry();
        for (QLabel *label : date->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (label->x() == list.x() + list.width())
                return label;
        return nullptr;
    };
    static const struct {
        TQELVDS Style;
        const char *Units[3];
    } Rows[] = {{DSENNum, {"Y", "M", "D"}}, {DSCNNum, {"年", "月", "日"}}};
    for (const auto &row : Rows) {
        SCOPED_TRACE(int(row.Style));
        SetPublishedValue(design, "QELVDateStyle", int(row.Style));
        for (int part = 0; part < 3; ++part) {
            QLabel *label = labelRightOf(part);
            ASSERT_NE(label, nullptr) << part;
            EXPECT_EQ(label->text(), QString::fromUtf8(row.Units[part]));
            // Each unit label is 20 by 30 and sits 3 pixels below the top of its list.
            EXPECT_EQ(label->size(), QSize(20, 30));
            EXPECT_EQ(label->y(), date->PartList(part)->y() + 3);
            EXPECT_FALSE(label->isHidden());
            // Above its own list, below the next list (the today button after the day's).
            const QObjectList children = date->children();
            // A later child is painted over an earlier sibling, so the index checks put each label
            // above its own list and under the next widget.
            QWidget *next = part < 2 ? static_cast<QWidget *>(date->PartList(part + 1)) : date->findChild<QToolButton *>();
            EXPECT_LT(children.indexOf(date->PartList(part)), children.indexOf(label));
            EXPECT_LT(children.indexOf(label), children.indexOf(next));
        }
    }
    // Turning the labels off hides them, and all of them are still found as children.
    date->SetShowDateTimeLabel(false);
    for (QLabel *label : date->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(label->isHidden());
}

TEST_F(DateControl, ListWidthsFollowTheFontAndTheStyle)
{
    TQELVDateEdit date(Panel());
    QObject *design = date.GetDesign()->GetDesignInstance();
    static const struct {
        TQELVDS Style;
        int FontSize;
        bool Bold;
    } Rows[] = {
        {DSCNNum, 9, false},
        {DSCNNum, 20, false},   // a font measured for the first time
        {DSCNChar, 20, false},  // a Chinese style measures its own text
        {DSCNNum, 20, true},
        {DSCNNum, 9, false},    // back to a font measured before
        {DSCNSTDChar, 9, false},
    };
    // The rows run in order on one control. Each list is a character width w times the characters
    // the part needs, plus 25: for digit styles w is the width of ten digits divided by 9, for the
    // Chinese styles half the width of a two-character sample, and there the month and day take 3
    // characters instead of 2.
    for (const auto &row : Rows) {
        SCOPED_TRACE(QString("style %1 size %2 bold %3").arg(int(row.Style)).arg(row.FontSize).arg(row.Bold).toStdString());
        SetPublishedValue(design, "FontSize", row.FontSize);
        SetPublishedValue(design, "FontBold", row.Bold);
        SetPublishedValue(design, "QELVDateStyle", int(row.Style));
        const QFontMetrics metrics(QelvQFont(date.Font));
        const bool chinese = row.Style == DSCNChar || row.Style == DSCNSTDChar;
        const int w = chinese ? metrics.horizontalAdvance(QStringLiteral("阊羼")) / 2 : metrics.horizontalAdvance(QStringLiteral("1234567890")) / 9;
        EXPECT_EQ(date.YearList()->width(), 4 * w + 25);
        EXPECT_EQ(date.MonthList()->width(), (chinese ? 3 : 2) * w + 25);
        EXPECT_EQ(date.DayList()->width(), (chinese ? 3 : 2) * w + 25);
        // The lists also take the control's font.
        EXPECT_EQ(date.YearList()->font(), QelvQFont(date.Font));
    }
}

// Templates are saved and read in the designer.
class DateTemplates : public ControlsFixture {
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        SetProgramNowForTest([] { return QDateTime(QDate(2016, 3, 5), QTime(10, 0)); });
    }
    // What the user sees, reads back and prints of each date control of the page, in order.
    QStringList Looks() const
    {
        // Each control becomes one "|"-joined line: the date, whether the now button shows, then
        // for each part the current text, every entry with its data, the font, the text colour,
        // the geometry with the hidden flag, and the print item's bytes in hex.
        QStringList looks;
        for (TPCustomDateEdit *date : Panel()->findChildren<TPCustomDateEdit *>()) {
            QStringList look{QString::number(date->Date()), QString::number(date->ShowNowBtn())};
            for (int part = 0; part < 3; ++part) {
                const TXComboBox *list = date->PartList(part);
                QStringList entries;
                for (int i = 0; i < list->count(); ++i)
                    entries << list->itemText(i) + QLatin1Char('=') + list->itemData(i).toString();
                const QRect r = list->geometry();
                look << list->currentText() << entries.join(QLatin1Char(' ')) << list->font().toString()
                     << list->palette().color(QPalette::Text).name()
                     << QString("%1 %2 %3 %4 %5").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(list->isHidden());
                const PrintItem item = date->GetPrintData()->GetPrintItem(part);
                look << QString::fromLatin1(item.Buffer().toHex());
            }
            looks << look.join(QLatin1Char('|'));
        }
        return looks;
    }
};

// A date control read from a template shows, reads back and prints what the same control set up
// property by property does: with BoNow today's date, without it the first entries.
TEST_F(DateTemplates, ReadAsWhenSetUpPropertyByProperty)
{
    static const struct {
        TQELVDS Style;
        bool BoNow;
        int FontSize;
        bool Bold;
        const char *Texts[3];
    } Rows[] = {
        {DSCNNum, true, 9, false, {"2016", "03", "05"}},
        {DSCNChar, true, 14, true, {"贰零壹陆", "零叁", "零伍"}},
        {DSENNum, false, 9, false, {"2013", "1", "1"}},
        {DSENChar, false, 12, false, {"2013", "Jan", "1"}},
    };
    for (const auto &row : Rows) {
        auto *date = Make<TQELVDateEdit>("TQELVDateEdit");
        // Each control stands 40 pixels below the one before it, so none overlaps.
        date->setGeometry(10, 20 + 40 * int(&row - Rows), 284, 30);
        QObject *design = date->GetDesign()->GetDesignInstance();
        SetPublishedValue(design, "FontSize", row.FontSize);
        SetPublishedValue(design, "FontBold", row.Bold);
        // With BoNow the lists pick today's date; without it they keep their first entries.
        SetPublishedValue(design, "BoNow", row.BoNow);
        SetPublishedValue(design, "QELVDateStyle", int(row.Style));
        for (int part = 0; part < 3; ++part)
            EXPECT_EQ(date->PartList(part)->currentText().toStdString(), row.Texts[part]);
    }
    // The looks are taken before saving, so the loaded page can be compared line by line.
    const QStringList before = Looks();
    ASSERT_EQ(before.size(), 4);
    QObject owner;
    const QString saved = SaveTemplateXml(Page.get(), &owner);

    Page.reset();
    // DesignerControlList is emptied along with the page, so the load starts without the old
    // controls in it.
    DesignerControlList.clear();
    Page = LoadTemplateInTwoPasses(saved, &Host, CreatePrintControl);
    ASSERT_TRUE(Page);
    const QStringList after = Looks();
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].toStdString(), before[i].toStdString()) << "control " << i;
}
