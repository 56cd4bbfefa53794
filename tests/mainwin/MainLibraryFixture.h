#pragma once
// The main window on a program folder of its own with copies of the built databases, the main
// database open and every modal request answered by a recording sink.
#include "Base64.h"
#include "ConfigIni.h"
#include "FrmNew.h"
#include "InputStrFrm.h"
#include "ValidateEdit.h"
#include "DesignedControls.h"
#include "FireBirdDb.h"
#include "Main.h"
#include "MessageSink.h"
#include "PrintControls.h"
#include "QELVInterface.h"
#include "TestSupport.h"

#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

class MainLibraryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPrintControls();
        // The offscreen platform cannot raise windows; the wait window asks it to.
        FPreviousHandler = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (!text.contains(QLatin1String("does not support raise()")))
                FPreviousHandlerStatic(type, context, text);
        });
        FPreviousHandlerStatic = FPreviousHandler;
        DesignerOpen = false;
        OpenMainDatabase("db\\QELV_DATA3.FDB");
        Main = std::make_unique<TFrmMain>();
        Main->InitTemplateLibrary();
        // Input boxes take the queued text answers; other dialogs go to Dialogs.
        Sink.DialogHandler = [this](QDialog *dialog) {
            if (auto *input = qobject_cast<TFrmInputStr *>(dialog)) {
                if (Sink.TextAnswers.empty())
                    return 0;
                input->Edit->setText(Sink.TextAnswers.front());
                Sink.TextAnswers.pop_front();
                input->PNGButton1Click();
                return 1;
            }
            return Dialogs ? Dialogs(dialog) : 0;
        };
    }
    void TearDown() override
    {
        Main.reset();
        CloseMainDatabase();
        qInstallMessageHandler(FPreviousHandler);
    }
    QtMessageHandler FPreviousHandler = nullptr;
    static inline QtMessageHandler FPreviousHandlerStatic = nullptr;
    // Closes the connection so isql-fb can open the file, then opens it again.
    QString Isql(const QString &sql)
    {
        CloseMainDatabase();
        const QString out = RunIsql(Folder.File("db/QELV_DATA3.FDB"), sql);
        OpenMainDatabase("db\\QELV_DATA3.FDB");
        return out;
    }
    QTreeWidget *Tree() const { return Main->QelvDocTreeView; }
    TRPItem *Data(QTreeWidgetItem *node) const { return TFrmMain::NodeData(node); }
    // A category at the top level, made through the input box.
    QTreeWidgetItem *NewCategory(const QString &name)
    {
        Tree()->setCurrentItem(nullptr);
        Sink.TextAnswers.push_back(name);
        Main->NewCategory();
        return Tree()->topLevelItem(0);
    }
    // The tree built again from the database.
    void Rebuild()
    {
        Tree()->clear();
        Main->TemplateNodeList.clear();
        Main->TemplateTitleList.clear();
        Main->BuildTemplateTree();
    }
    // A template made through the new-template dialog under the selected node.
    void NewTemplate(const QString &name, const QString &width = "231", const QString &height = "127",
                     const QString &picture = QString(), bool shrink = false);

    // A template made through the dialog whose two texts are then replaced; the tree is built
    // again and the template loaded. Returns its InnerID.
    QString StoreAndLoad(const QString &templateXml, const QString &settingsXml)
    {
        NewCategory("模板");
        Tree()->setCurrentItem(Tree()->topLevelItem(0));
        Dialogs = [](QDialog *dialog) {
            auto *form = qobject_cast<TFrmNew *>(dialog);
            form->XEdit1->setText("快递单");
            form->cySpeedButton9Click();
            return 1;
        };
        Main->CreateTemplate();
        Dialogs = nullptr;
        const QString innerId = Main->CurrentPage ? Main->CurrentPage->DBID : QString();
        EXPECT_TRUE(Main->SaveTemplateData(EncodeStringEx(templateXml), innerId));
        EXPECT_TRUE(Main->SaveCustomData(EncodeStringEx(settingsXml), innerId));
        Main->PageList.Clear();
        Main->CurrentPage = nullptr;
        Rebuild();
        return innerId;
    }

    TTempProgramFolder Folder{true};
    TRecordingMessageSink Sink;
    std::function<int(QDialog *)> Dialogs;
    TMessageSinkGuard SinkGuard{&Sink};
    std::unique_ptr<TFrmMain> Main;
};
