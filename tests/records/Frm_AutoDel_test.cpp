/*
 * Tests the TAutoDel_Frm range dialog. Unchecking XCheckBox1 enables the two integer range edits,
 * and checking it again disables them. AskAutoDelRange reports a confirmed range only when
 * XButton1 was pressed. The second test drives the dialog through the recording sink's
 * DialogHandler. The handler receives the shown dialog, can edit it, and returns the exec result.
 */
#include "Frm_AutoDel.h"

#include "MessageSink.h"
#include "NumEdit.h"
#include "XStandard.h"

#include <gtest/gtest.h>

TEST(AutoDelFrm, RangeIsEditableOnlyWithoutAll)
{
    TAutoDel_Frm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("批量删除"));
    // A new form starts with XCheckBox1 checked, so both range edits stay disabled until the first
    // click unchecks it.
    EXPECT_TRUE(form.XCheckBox1->isChecked());
    EXPECT_FALSE(form.IntEdit1->isEnabled());
    EXPECT_FALSE(form.IntEdit2->isEnabled());
    form.XCheckBox1->click();
    EXPECT_TRUE(form.IntEdit1->isEnabled());
    EXPECT_TRUE(form.IntEdit2->isEnabled());
    form.XCheckBox1->click();
    EXPECT_FALSE(form.IntEdit1->isEnabled());
}

TEST(AutoDelFrm, OnlyTheOkButtonConfirms)
{
    struct TCase {
        const char *Why;
        bool ClickAll;      // clear "全部" first
        bool PressOk;
        bool Confirmed;
        bool All;
    };
    // Each row is one way the dialog can end. Confirmed is what AskAutoDelRange must return, and
    // All, From and To are checked only when it is true.
    static const TCase kCases[] = {
        {"closed without OK: nothing confirmed", false, false, false, true},
        {"range cleared but closed: still nothing", true, false, false, false},
        {"OK with all", false, true, true, true},
        {"OK with a range", true, true, true, false},
    };
    for (const TCase &row : kCases) {
        SCOPED_TRACE(row.Why);
        TRecordingMessageSink sink;
        TMessageSinkGuard guard(&sink);
        sink.DialogHandler = [&row](QDialog *dialog) {
            auto *form = qobject_cast<TAutoDel_Frm *>(dialog);
            EXPECT_NE(form, nullptr);
            if (row.ClickAll) {
                form->XCheckBox1->click();
                form->IntEdit1->SetValue(12);
                form->IntEdit2->SetValue(40);
            }
            if (row.PressOk) {
                form->XButton1->click();
                return int(QDialog::Accepted);
            }
            // The window's close box: rejected, and an accepted result alone does not confirm either.
            form->reject();
            // Returning Accepted after reject() shows that the result depends on how the form
            // itself was closed.
            return int(QDialog::Accepted);
        };
        TAutoDelRange range;
        // When a range rather than all was confirmed, From and To must carry the 12 and 40 typed
        // in the handler.
        EXPECT_EQ(AskAutoDelRange(range), row.Confirmed);
        if (row.Confirmed) {
            EXPECT_EQ(range.All, row.All);
            if (!row.All) {
                EXPECT_EQ(range.From, 12);
                EXPECT_EQ(range.To, 40);
            }
        }
    }
}
