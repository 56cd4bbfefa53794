#pragma once
#include "QelvDataBind.h"
#include "PrintGraphics.h"
#include "PrintItem.h"
#include "QelvControlBase.h"
#include "XAdditional.h"

#include <array>
#include <memory>
#include <optional>

class TPImageDesigned;

// The cache folder beside the program, ending with "/".
QString ImageCacheFolder();
// The cache file of a control ID: "Image_JPG_<ID>.jpg" in the cache folder when the trimmed ID
// holds only letters, digits, "-" and "_" (every ID the program makes does); otherwise the ID's
// lower-case MD5 stands for it, so a template's ID can never lead outside the folder.
QString ImageCacheFileName(const QString &id);
// The names ImageCacheFileName gives, as a regular expression of the whole name.
QString ImageCacheNameShape();
// The picture turned a quarter turn clockwise: the source's top-left corner goes to the target's
// top-right, top-right to bottom-right, bottom-left to top-left.
QImage TurnBitmapClockwise(const QImage &image);

// A picture on the template (logo, stamp, a photo named by a data row), printed as a kind-1 JPEG
// item. A copy lives in the cache folder, which printing reads by default.
class TPCostomImage : public TQelvPrintableControl<TXImage> {
    Q_OBJECT
public:
    explicit TPCostomImage(QWidget *owner = nullptr);
    ~TPCostomImage() override;

    int TextStyle = 0;
    bool BoPrintImage = true;
    bool BoPrintLoadFromFile = true;
    bool FromFileFlag = false;   // the picture came from a file while BoPrintLoadFromFile was on
    QString PictureFile;         // what printing reads: the cache file or the bound file

    // The picture's graphic (a JPEG or a bitmap); nullptr when the picture holds none.
    TGraphic *Graphic() const { return FGraphic.get(); }
    bool HasPicture() const { return FGraphic && !FGraphic->IsEmpty(); }
    // Replaces the graphic (nullptr removes it) and shows it.
    void SetGraphic(std::unique_ptr<TGraphic> graphic);
    // Loads a .bmp or JPEG file by its content; throws std::runtime_error when it is no picture.
    void LoadPictureFromFile(const QString &fileName);
    // Writes the picture as a JPEG of quality 100 (a JPEG as loaded); false when that failed.
    bool SavePictureToFile(const QString &fileName) const;
    // The double-click: a file dialog for a .jpg or .bmp picture.
    void PickImage();
    // Creates the cache folder and its note file and points the picture file at the cache file.
    void PrepareImageCache();
    // True once for each damaged picture the control is given (TGraphic::Damaged): whoever prints
    // tells the user, once, rather than print nothing without a word.
    bool TakeUntoldDamage();
    // Hides and shows the control so it repaints.
    void RefreshControl();
    // IQELVElment: an image's Refresh repaints it.
    void Refresh() override { RefreshControl(); }
    // The design object, made on first use.
    TPImageDesigned *ImageDesign();

    static void RegisterPublished();

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
    std::unique_ptr<TQelvBasePrint> NewPrintData() override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<TGraphic> FGraphic;
    bool FPixmapStale = false;   // the graphic changed and the shown pixmap is not made yet
    QByteArray FToldDamage;      // digest of the damaged picture last told about
};

class TPImageDesigned : public TQelvBaseDesigned,
                        public IQelvImageDesign,
                        public TQelvDataBindFields,
                        public IQELVFontDesign,
                        public IQELVDesign {
    Q_OBJECT
public:
    explicit TPImageDesigned(TPCostomImage *control) : FControl(control) {}
    TPCostomImage *Control() const { return FControl; }
    QWidget *ControlWidget() const { return FControl; }

    // IQelvImageDesign
    void SetImageBase64(const QString &text) override;
    void LoadImageFile(const QString &fileName) override;

    // IQELVDataBind
    // The picture named by a data row's value; see the .cpp for the steps.
    void SetBindValue(const QString &path) override;

    // IQELVFontDesign
    int GetFontDesignKind() override { return 1; }
    int GetFontExtStyle() override { return FFontExtStyle; }
    void SetFontExtStyle(int value) override { FFontExtStyle = value; }

    // IQELVDesign
    QObject *GetDesignInstance() override { return this; }
    int GetTextStyle() override { return FControl->TextStyle; }
    void GetName(QString &) override {}
    void GetHelpText(QString &text) override;
    void SetName(const QString &) override {}
    QObject *GetDesignObject() override { return this; }

    // The picture as base64 "_" JPEG text; empty for none.
    QString GetImageData() const;
    QString GetControlId() const { return FControl->ID(); }
    void SetControlId(const QString &id) { FControl->SetID(id); }
    QString GetControlName() const { return FControl->objectName(); }
    void SetControlName(const QString &name) { WriteControlName(FControl, name); }
    bool GetPAutoSize() const { return FControl->Stretch(); }
    void SetPAutoSize(bool value);
    void SetBoPrintLoadFromFile(bool value);

    // Restores the picture from the kept text (kept source 0) or the kept file (1).
    void ReloadImage();
    QString CacheFile() const { return FCacheFile; }

    static void RegisterPublished();

private:
    friend class TPCostomImage;
    friend class TPImagePrintData;
    // Caption, ":" and the message, to ImageMessageSink.
    void Report(const QString &message) const;
    // Step 5 of the binding: loads the file and reports a missing picture with the two codes.
    void LoadBoundFile(const QString &fileName, const QString &noPicture, const QString &noGraphic);

    TPCostomImage *FControl;
    int FKeptFontSize = 9;
    int FFontExtStyle = 0;
    QString FKeptBase64;
    int FKeptSource = 0;
    QString FKeptFile;
    QString FCacheFile;
};

class TPImagePrintData : public TQelvBasePrint, public IQELVPrintData {
public:
    explicit TPImagePrintData(TPCostomImage *control) : FControl(control) {}
    int GetPrintItemCount() override { return FControl->BoPrintImage ? 1 : 0; }
    PrintItem GetPrintItem(int index) override;

private:
    // What the kept print text was made from: the picture's settings and its source bytes,
    // compared whole (a digest of a photo's bytes cost more than the rest of a page's items).
    struct TPrintSource {
        std::array<qint64, 5> Shape{};
        QString Suffix;
        QByteArray Bytes;
        bool operator==(const TPrintSource &) const = default;
    };
    TPCostomImage *FControl;
    std::optional<TPrintSource> FSource;
    QByteArray FData;    // the kept print text, as the item stores it (UTF-16 little-endian)
    PrintItem FItem;     // the last item given out, whose bytes later pages share
};

// The final class templates store.
class TQELVImage : public TPCostomImage {
    Q_OBJECT
public:
    explicit TQELVImage(QWidget *owner = nullptr) : TPCostomImage(owner) {}
};
