#include "ControlsFixture.h"

namespace {
using ControlFactory = ControlsFixture;

TEST_F(ControlFactory, SerialKindsAreCreatedByName)
{
    for (const char *name : {"TProductSerial", "TOpSerial", "TQelvLetterSN", "TQelvGoodsSN", "TQelvPaperSN"}) {
        QWidget *control = CreatePrintControl(QString::fromLatin1(name), Panel());
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(QString::fromLatin1(control->metaObject()->className()), QString::fromLatin1(name));
    }
}
} // namespace
