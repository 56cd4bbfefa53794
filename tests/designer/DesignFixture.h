#pragma once
// A designer opened as the main window opens it: designer list current, the window created and
// filled, the template loaded, recording callbacks installed, shown offscreen (not modally).
#include "Design.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "FileLog.h"
#include "MessageSink.h"
#include "PDesignPanel.h"
#include "PDesignSurface.h"
#include "PngButton.h"
#include "PrintControls.h"
#include "ProgramClock.h"
#include "QELVInterface.h"
#include "QELVControlComm.h"
#include "QELVPInspector.h"
#include "TemplateXml.h"
#include "TestSupport.h"
#include "ValidateEdit.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// The offscreen platform reports that it cannot grab the mouse or pass size hints on; the rest passes.
inline QtMessageHandler &PreviousMessageHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}
inline void DropOffscreenNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (PreviousMessageHandler())
        PreviousMessageHandler()(type, context, message);
}

struct TSavedText {
    QString Which;      // "template" or "settings"
    QString Xml;
    QString Dbid;
    bool Keep = true;
};

class DesignFixture : public ::testing::Test {
protected:
    explicit DesignFixture(bool withDatabases = false) : Folder(withDatabases) {}

    void SetUp() override
    {
        PreviousMessageHandler() = qInstallMessageHandler(DropOffscreenNotes);
        SetProgramNowForTest([] { return QDateTime(QDate(2016, 3, 5), QTime(10, 0)); });
        RegisterPrintControls();
        if (!QFile::exists(Folder.File("qelv.xml"))) {
            ASSERT_TRUE(QFile::copy(ShippedFile("qelv.xml"), Folder.File("qelv.xml")));
        }
        DesignerOpen = true;
        DesignerControlList.clear();
        LastAppliedPropertyIndex = -1;
        PendingAddClass().clear();
    }
    void TearDown() override
    {
        Form.reset();
        // The log writer keeps the folder of the test that first logged; it ends with its test, so no
        // later test's line makes that removed folder again.
        StopLogWriter();
        DesignerControlList.clear();
        DesignerOpen = false;
        PendingAddClass().clear();
        SetProgramNowForTest(nullptr);
        qInstallMessageHandler(PreviousMessageHandler());
    }

    // The text of an empty page: what a new template holds.
    static QString EmptyTemplate()
    {
        const TDesignedControlList kept = DesignerControlList;
        DesignerControlList.clear();
        TJvDesignScrollBox host;
        TEditPanels page(0, &host);
        page.Title = QStringLiteral("空白");
        QObject owner;
        const QString xml = SaveTemplateXml(&page, &owner);
        DesignerControlList = kept;
        return xml;
    }

    TFrmDesign *Open(const QString &xml = EmptyTemplate(), const QString &dbid = QStringLiteral("INNER-1"))
    {
        Form = std::make_unique<TFrmDesign>();
        Form->XEdit1->setText(QStringLiteral("230"));
        Form->XEdit2->setText(QStringLiteral("127"));
        Form->XEdit3->setText(QStringLiteral("0"));
        Form->XEdit4->setText(QStringLiteral("0"));
        Form->FillBindSources();
        TEditPanels *page = Form->LoadDesign(xml);
        Form->SavedTemplateXml = xml;
        if (page) {
            page->DBID = dbid;
            page->setVisible(false);
        }
        Form->MarkCurrentPage();
        Form->OnSaveTemplateXml = [this](const QString &text, const QString &id, bool keep) {
            Saved.push_back({QStringLiteral("template"), text, id, keep});
        };
        Form->OnSaveSettingsXml = [this](const QString &text, const QString &id, bool keep) {
            Saved.push_back({QStringLiteral("settings"), text, id, keep});
        };
        Form->SavedSettingsXml = Form->BuildSettingsXml();
        Form->show();
        return Form.get();
    }

    TQELVDesignPanel *Panel() const { return CurrentDesignPage->DesignPanel; }

    void Click(QWidget *target, QPoint local)
    {
        QTest::mousePress(target, Qt::LeftButton, {}, local);
        QTest::mouseRelease(target, Qt::LeftButton, {}, local);
    }

    TPNGButton *PaletteButton(const QString &name) const
    {
        for (TPNGButton *button : Form->PaletteButtons)
            if (button->objectName() == name)
                return button;
        return nullptr;
    }

    // A palette click, then a click on the empty panel: the new control.
    QWidget *Place(const QString &buttonName, QPoint at)
    {
        PaletteButton(buttonName)->click();
        const int before = int(DesignerControlList.size());
        Click(Panel(), at);
        return int(DesignerControlList.size()) > before ? DesignerControlList.last().data() : nullptr;
    }

    void Select(QWidget *control)
    {
        Click(control, QPoint(3, 3));
    }

    static QString CaptionOf(QWidget *control)
    {
        QString caption;
        Supports<IQELVElment>(AsInterface(control))->GetDesign()->GetHelpText(caption);
        return caption;
    }

    static QObject *DesignOf(QWidget *control) { return DesignInstanceOf(control); }

    TTempProgramFolder Folder;
    TRecordingMessageSink Sink;
    TMessageSinkGuard SinkGuard{&Sink};
    std::unique_ptr<TFrmDesign> Form;
    std::vector<TSavedText> Saved;
};
