#pragma once
#include <QByteArray>
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TFrmMain;
struct TExportRecordInfo;

// A file of the update folder as the start's import takes it: its size is the header's and both
// texts' lengths, it carries the file tag and this program's number, and its record checks out. The
// record and its header's fields when it is taken.
bool ReadUpdateTemplateFile(const QString &fileName, QByteArray &record, TExportRecordInfo &info);

// "导入模板": checks a template file and adds its template to the library.
class TFrmImports : public QDialog {
    Q_OBJECT
public:
    explicit TFrmImports(TFrmMain *main, QWidget *owner = nullptr);

    QLineEdit *XEdit1;          // template file
    QPushButton *BitBtn1;
    QPushButton *PNGButton2;
    QLineEdit *XEdit2;          // title
    QLineEdit *XEdit3;          // creation date
    QLineEdit *XEdit4;          // author
    QLineEdit *XEdit5;          // contact
    QComboBox *XComboBox1;      // target category, or a typed name
    QCheckBox *XCheckBox1;      // "兼容模式读取模版"
    QPushButton *XButton1;      // "确定"
    QPushButton *XButton2;      // "取消"

    QByteArray Record;          // the record read, empty before
    QStringList CategoryIds;
    QStringList CategoryTitles;
    QString TopCategoryId;
    bool Quiet = false;

    void LoadCategories();
    void BitBtn1Click();
    void XButton1Click();
    // The update folder's import of one file, without a question (Quiet is set): the file read,
    // the title it carries, the category the dialog offers (the one of that name, else the first).
    void ImportQuietly(const QString &fileName, const QString &title);

private:
    TFrmMain *FMain;
};

// The link targets of the import's messages: Config.ini [WebLinks] ProgramDownload and
// TemplateUpdate, the local help page when missing.
QString ProgramDownloadLink();
QString TemplateUpdateLink();
