/*
 * Holds a bitmap or JPEG picture, shows it, and prints it as base64 JPEG text. Pictures arrive
 * from the template's base64 text, from a file picked by double click, or from a bound path. When
 * BoPrintLoadFromFile is on, the picture is also written to a JPEG cache file named from the
 * control's ID, and printing reads that file instead of the graphic. The design object remembers
 * which source was used last, so a print that finds no picture can reload it, and the print data
 * keeps its last source key, encoded text and item so that repeated pages skip decoding.
 */
#include "PImage.h"

#include "AppFolder.h"
#include "AppGlobals.h"
#include "CodePage.h"
#include "FileReplace.h"
#include "FireBirdDb.h"
#include "MessageSink.h"
#include "PictureTexts.h"
#include "PrintItem.h"
#include "ProcessValues.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QTransform>
#include <cstring>
#include <stdexcept>

namespace {
// Written once into the cache folder; its presence shows that the folder has already been made.
const QString NoteFileName = QStringLiteral("目录说明.txt");
// An ID that names its cache file as it is.
const QString PlainId = QStringLiteral("[A-Za-z0-9_-]+");

QByteArray FileBytesOrThrow(const QString &fileName)
{
    QByteArray bytes;
    if (!ReadFileBytes(fileName, bytes))
        throw std::runtime_error(QStringLiteral("Cannot open file \"%1\"").arg(fileName).toStdString());
    return bytes;
}

// A graphic of the file's own format: "BM" bytes a bitmap, anything else a JPEG.
std::unique_ptr<TGraphic> GraphicFromBytes(const QByteArray &bytes, const QString &fileName)
{
    std::unique_ptr<TGraphic> graphic;
    // Only the first two bytes decide; any other format is tried as a JPEG and raises when it does
    // not load.
    if (bytes.startsWith("BM"))
        graphic = std::make_unique<BitmapImage>();
    else
        graphic = NewJpegImage();
    if (!graphic->LoadFromBytes(bytes))
        throw std::runtime_error(QStringLiteral("Invalid picture file \"%1\"").arg(fileName).toStdString());
    return graphic;
}

std::unique_ptr<JpegImage> JpegOf(const QImage &image)
{
    std::unique_ptr<JpegImage> jpeg = NewJpegImage();
    if (!image.isNull())
        jpeg->Assign(image);
    return jpeg;
}

bool HasExtension(const QString &fileName, const char *extension)
{
    // The compare ignores case and looks only at the last suffix: "a.JPG" and "b.tar.jpg" both
    // match "jpg".
    return QFileInfo(fileName).suffix().compare(QLatin1String(extension), Qt::CaseInsensitive) == 0;
}

void Pause()
{
    if (BoundValuePause)
        QThread::msleep(600);
}
} // namespace

QString ImageCacheFolder()
{
    return ProgramFolder() + QStringLiteral("Cache/Image/");
}

QString ImageCacheNameShape()
{
    // A pattern, with the dot escaped, that matches the names ImageCacheFileName makes; hashed
    // names match too, since hex digits are in the plain set.
    return QStringLiteral("Image_JPG_%1\\.jpg").arg(PlainId);
}

QString ImageCacheFileName(const QString &id)
{
    static const QRegularExpression Plain(QRegularExpression::anchoredPattern(PlainId));
    QString name = id.trimmed();
    // An ID with any other character, such as a space, a slash or a Chinese character, is replaced
    // by its 32-character MD5 hex, so the file name cannot leave the cache folder.
    if (!Plain.match(name).hasMatch())
        name = QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5).toHex());
    return ImageCacheFolder() + QStringLiteral("Image_JPG_%1.jpg").arg(name);
}

QImage TurnBitmapClockwise(const QImage &image)
{
    // Because Qt's y axis points down, a positive 90 is a clockwise quarter turn;
    // FastTransformation leaves the pixels unsmoothed.
    return image.transformed(QTransform().rotate(90), Qt::FastTransformation);
}

TPCostomImage::TPCostomImage(QWidget *owner) : TQelvPrintableControl<TXImage>(owner)
{
    setToolTip(QStringLiteral("双击选择图片"));
    SetStretch(true);
    RegisterDesignedControl();
    const QString defaultPicture = ProgramPath(QStringLiteral("res\\Default.jpg"));
    if (QFile::exists(defaultPicture)) {
        try {
            // A default picture that fails to load leaves the control without a picture, and the
            // error is swallowed.
            LoadPictureFromFile(defaultPicture);
        } catch (...) {
        }
    }
}

TPCostomImage::~TPCostomImage()
{
    ReleaseParts();
    FGraphic.reset();
}

void TPCostomImage::SetGraphic(std::unique_ptr<TGraphic> graphic)
{
    FGraphic = std::move(graphic);
    // The screen picture is made when the control is first drawn, so a loaded template's photo
    // is decoded then rather than while the page is built.
    clear();
    // No repaint is requested when there is no picture.
    FPixmapStale = HasPicture();
    if (FPixmapStale)
        update();
}

void TPCostomImage::paintEvent(QPaintEvent *event)
{
    if (FPixmapStale) {
        // The flag is cleared first, so each new graphic is converted to a pixmap only once, on
        // its first paint.
        FPixmapStale = false;
        if (HasPicture())
            SetPicture(QPixmap::fromImage(FGraphic->Image()));
    }
    TQelvPrintableControl<TXImage>::paintEvent(event);
}

void TPCostomImage::LoadPictureFromFile(const QString &fileName)
{
    const QByteArray bytes = FileBytesOrThrow(fileName);
    SetGraphic(GraphicFromBytes(bytes, fileName));
}

bool TPCostomImage::SavePictureToFile(const QString &fileName) const
{
    if (!HasPicture())
        return false;
    // A cache file is always a JPEG: printing reads it as one.
    QByteArray bytes;
    // A JPEG that was read from bytes is written back byte for byte, avoiding another lossy
    // encode; any other graphic is encoded afresh.
    if (const auto *jpeg = dynamic_cast<const JpegImage *>(FGraphic.get()); jpeg && !jpeg->LoadedBytes().isEmpty())
        bytes = jpeg->LoadedBytes();
    else
        bytes = JpegOf(FGraphic->Image())->SaveToBytes();
    if (bytes.isEmpty())
        return false;
    // Each load of the template asks again for the same cache file: one already holding these
    // bytes is left as it is.
    QByteArray held;
    if (ReadFileBytes(fileName, held) && held == bytes)
        return true;
    // A cache made again from the template: no sync, but never cut where a print reads it.
    QString error;
    // The error text is dropped; only success or failure reaches the caller.
    return ReplaceFileWithoutSync(fileName, bytes, error);
}

void TPCostomImage::PickImage()
{
    const QString fileName = MessageSink()->OpenFileName(QString(), QString(),
                                                         QStringLiteral("图像文件(JPEG,BMP)|*.jpg;*.bmp"));
    if (fileName.isEmpty())
        return;
    if (QFile::exists(fileName)) {
        // A failed load is ignored, so the cache below is written from the picture already held.
        try {
            LoadPictureFromFile(fileName);
        } catch (...) {
        }
    }
    if (BoPrintLoadFromFile) {
        // FromFileFlag tells GetPrintItem that the cache file holds a fresh picture to encode.
        FromFileFlag = true;
        try {
            PrepareImageCache();
            SavePictureToFile(PictureFile);
        } catch (...) {
        }
    } else {
        FromFileFlag = false;
    }
}

void TPCostomImage::PrepareImageCache()
{
    // The note lives in the folder: where it is found, the folder is there already.
    const QString note = ImageCacheFolder() + NoteFileName;
    const bool noted = QFile::exists(note);
    if (!noted)
        QDir().mkpath(ImageCacheFolder());
    const QString cacheFile = ImageCacheFileName(ID());
    // The design's FCacheFile and the control's PictureFile name the same file, which the save
    // calls write and GetPrintItem reads.
    ImageDesign()->FCacheFile = cacheFile;
    PictureFile = cacheFile;
    if (!noted) {
        QFile file(note);
        if (file.open(QIODevice::WriteOnly))
            file.write(ToCodePage(QStringLiteral("此目录为程序运行时的图片缓存目录\r\n程序运行时，不可删除文件\r\n")));
    }
}

bool TPCostomImage::TakeUntoldDamage()
{
    const auto *jpeg = dynamic_cast<const JpegImage *>(FGraphic.get());
    // Only a damaged JPEG is reported; a bitmap or an undamaged JPEG returns false.
    if (!jpeg || !jpeg->Damaged())
        return false;
    // Keyed by the bytes: the picture is loaded again after a print that found it empty.
    const QByteArray digest = QCryptographicHash::hash(jpeg->LoadedBytes(), QCryptographicHash::Md5);
    // The same damaged bytes are reported once: a second call with them returns false until
    // different damaged bytes are loaded.
    if (digest == FToldDamage)
        return false;
    FToldDamage = digest;
    return true;
}

void TPCostomImage::RefreshControl()
{
    hide();
    // Hiding and showing again makes the widget redraw with its new stretch setting.
    show();
}

TPImageDesigned *TPCostomImage::ImageDesign()
{
    return static_cast<TPImageDesigned *>(GetDesign()->GetDesignInstance());
}

void TPCostomImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    TXImage::mouseDoubleClickEvent(event);
    PickImage();
}

std::unique_ptr<TQelvBaseDesigned> TPCostomImage::NewDesign()
{
    return std::make_unique<TPImageDesigned>(this);
}

std::unique_ptr<TQelvBasePrint> TPCostomImage::NewPrintData()
{
    return std::make_unique<TPImagePrintData>(this);
}

void TPCostomImage::RegisterPublished()
{
    using C = TPCostomImage;
    RegisterPublishedProperties(&staticMetaObject, {
        NumProperty<C>("TextStyle", [](const C *c) { return c->TextStyle; }, [](C *c, qint64 v) { c->TextStyle = int(v); }),
        IdPublished<C>(),
        PaperIndexPublished<C>(),
    });
}

void TPImageDesigned::GetHelpText(QString &text)
{
    text = QStringLiteral("图片显示控件") + ControlNameTail(FControl);
}

void TPImageDesigned::Report(const QString &message) const
{
    QString caption;
    // GetHelpText is not const, hence the cast; the message is the help caption, a colon and the
    // text.
    const_cast<TPImageDesigned *>(this)->GetHelpText(caption);
    SendImageMessage(caption + QLatin1Char(':') + message);
}

QString TPImageDesigned::GetImageData() const
{
    // With no picture this gives an empty text, and that empty text is what the template then
    // stores.
    return FControl->HasPicture() ? JpegToBase64(FControl->Graphic()) : QString();
}

void TPImageDesigned::SetImageBase64(const QString &text)
{
    try {
        FKeptBase64 = text;
        // Source 0 makes ReloadImage decode this text again.
        FKeptSource = 0;
        // The picture becomes a JPEG of the text; a bitmap picked before is replaced, so the
        // control always shows what its template stores.
        std::unique_ptr<JpegImage> jpeg = NewJpegImage();
        SetBase64ToImg(jpeg.get(), text);
        // An empty decode replaces the picture only when there is none, so unreadable base64 keeps
        // whatever is shown.
        if (!jpeg->IsEmpty() || !FControl->Graphic())
            FControl->SetGraphic(std::move(jpeg));
        // The cache path is prepared on every set, but the file is written only when
        // print-from-file is on.
        FControl->PrepareImageCache();
        if (FControl->BoPrintLoadFromFile)
            FControl->SavePictureToFile(FCacheFile);
    } catch (...) {
    }
}

void TPImageDesigned::LoadImageFile(const QString &fileName)
{
    if (!QFile::exists(fileName))
        return;
    try {
        FControl->LoadPictureFromFile(fileName);
    } catch (...) {
    }
}

void TPImageDesigned::SetPAutoSize(bool value)
{
    FControl->SetStretch(value);
    FControl->RefreshControl();
}

void TPImageDesigned::SetBoPrintLoadFromFile(bool value)
{
    FControl->BoPrintLoadFromFile = value;
    if (!value)
        return;
    try {
        FControl->PrepareImageCache();
        FControl->SavePictureToFile(FCacheFile);
    } catch (...) {
    }
}

void TPImageDesigned::LoadBoundFile(const QString &fileName, const QString &noPicture, const QString &noGraphic)
{
    // Source 1 makes ReloadImage load this file again.
    FKeptSource = 1;
    FKeptFile = fileName;
    FControl->FromFileFlag = true;
    FControl->LoadPictureFromFile(fileName);   // an unreadable file raises to the caller
    if (!FControl->Graphic())
        Report(noPicture + QLatin1Char(' ') + fileName);
    else if (FControl->Graphic()->IsEmpty())
        Report(noGraphic + QLatin1Char(' ') + fileName);
}

void TPImageDesigned::SetBindValue(const QString &path)
{
    FControl->FromFileFlag = false;
    FControl->PictureFile.clear();
    const QString written = ToLocalSeparators(path);
    // A missing file is logged with code 17, but the steps below still run.
    if (!QFile::exists(written))
        WriteAppLog(AppId, 17, CurrentOperatorName, QStringLiteral("图片不存在:") + path);
    // A path longer than three characters after trimming clears the picture first, so a path that
    // loads nothing leaves the control empty; a blank path keeps the picture.
    if (path.trimmed().size() > 3)
        FControl->SetGraphic(nullptr);

    QString loaded;
    // Only .jpg and .bmp paths load a picture.
    if (HasExtension(written, "jpg") || HasExtension(written, "bmp")) {
        if (QFile::exists(written)) {
            LoadBoundFile(written, QStringLiteral("未能生成打印图片--> A1"), QStringLiteral("未能生成打印图片--> A2"));
            loaded = written;
        } else {
            // A leading slash is dropped and the path is tried again under the program folder:
            // "/img/a.jpg" becomes ProgramFolder() + "img/a.jpg".
            const QString relative = written.startsWith(QLatin1Char('/')) ? written.mid(1) : written;
            const QString underProgram = ProgramFolder() + relative;
            if (QFile::exists(underProgram)) {
                LoadBoundFile(underProgram, QStringLiteral("未能生成打印图片--> A3"), QStringLiteral("未能生成打印图片--> A4"));
                loaded = underProgram;
            } else if (FControl->Graphic()) {
                FControl->PictureFile.clear();
                FControl->SetGraphic(nullptr);
                FControl->RefreshControl();
            }
        }
    }
    // FromFileFlag is cleared on entry and set only by LoadBoundFile, so PictureFile names the
    // file that was just loaded.
    if (FControl->FromFileFlag)
        FControl->PictureFile = loaded;
    FBindValue = path;
    // When the loaded picture encodes to fewer than 3072 characters, the file is loaded once more
    // and the reload is reported, and two pauses run instead of one.
    if (!loaded.isEmpty() && GetImageData().size() < 3072) {
        FControl->LoadPictureFromFile(loaded);
        Report(QStringLiteral("重新生成打印图片--> A5 ") + loaded);
        Pause();
    }
    Pause();
}

void TPImageDesigned::ReloadImage()
{
    try {
        // Any FKeptSource other than 0 or 1 reloads nothing, and failures are swallowed.
        if (FKeptSource == 0) {
            std::unique_ptr<JpegImage> jpeg = NewJpegImage();
            SetBase64ToImg(jpeg.get(), FKeptBase64);
            FControl->SetGraphic(std::move(jpeg));
        } else if (FKeptSource == 1) {
            FControl->LoadPictureFromFile(FKeptFile);
        }
    } catch (...) {
    }
}

void TPImageDesigned::RegisterPublished()
{
    using D = TPImageDesigned;
    QList<TPublishedProperty> rows;
    rows << BoundsPublished<D>("Top", TBoundsEdge::Top) << BoundsPublished<D>("Left", TBoundsEdge::Left)
         << BoundsPublished<D>("Height", TBoundsEdge::Height) << BoundsPublished<D>("Width", TBoundsEdge::Width)
         << CharProperty<D>("ImageData", [](const D *d) { return d->GetImageData(); },
                            [](D *d, const QString &v) { d->SetImageBase64(v); })
         << ControlNamePublished<D>() << ControlIdPublished<D>()
         << BoolProperty<D>("PAutoSize", [](const D *d) { return d->GetPAutoSize(); }, [](D *d, bool v) { d->SetPAutoSize(v); })
         << NumProperty<D>("FontExtStyle", [](const D *d) { return d->FFontExtStyle; },
                           [](D *d, qint64 v) { d->SetFontExtStyle(int(v)); })
         << BoolProperty<D>("BoPrintImage", [](const D *d) { return d->Control()->BoPrintImage; },
                            [](D *d, bool v) { d->Control()->BoPrintImage = v; })
         << BoolProperty<D>("BoPrintLoadFromFile", [](const D *d) { return d->Control()->BoPrintLoadFromFile; },
                            [](D *d, bool v) { d->SetBoPrintLoadFromFile(v); });
    RegisterPublishedProperties(&staticMetaObject, rows);
}

PrintItem TPImagePrintData::GetPrintItem(int)
{
    TPImageDesigned *design = FControl->ImageDesign();
    std::unique_ptr<JpegImage> work = NewJpegImage();
    const int bindType = design->GetBindType();
    // A picture with no binding, or a binding of type 0 with a blank source, counts as fresh and
    // is encoded from the work JPEG.
    bool fresh = bindType == -1 || (bindType == 0 && design->GetBindSource().trimmed().isEmpty());
    if (bindType == 2) {
        // Bind type 2 prints the file named by its bound value: a missing file gives a nil item,
        // and an existing one switches the control to print from that file, a change that stays
        // after this call.
        const QString bound = ToLocalSeparators(design->GetBindValue());
        if (!QFile::exists(bound))
            return PrintItem();
        fresh = true;
        FControl->BoPrintLoadFromFile = true;
        FControl->PictureFile = bound;
    }
    // FontExtStyle counts in steps of 900: 2700 gives quarter 3 and 450 gives 0.
    const int quarter = design->GetFontExtStyle() / 900;
    const QString file = FControl->PictureFile;
    QByteArray bytes;
    bool failed = false;
    if (FControl->BoPrintLoadFromFile) {
        // A picked or bound file that exists is encoded from its bytes rather than from the
        // control's graphic.
        if (FControl->FromFileFlag && QFile::exists(file))
            fresh = true;
        try {
            bytes = FileBytesOrThrow(file);
        } catch (const std::exception &error) {
            SendImageMessage(QStringLiteral("生成打印图片产生错误:") + QString::fromStdString(error.what()));
            failed = true;
        }
    }
    // The print text only changes with the picture: decoding and encoding it again for every
    // page is skipped while the source bytes, the picture object and the turn stay the same.
    TPrintSource source{{FControl->BoPrintLoadFromFile, fresh, quarter, qint64(quintptr(FControl->Graphic())),
                         FControl->HasPicture() ? qint64(FControl->Graphic()->Image().cacheKey()) : 0},
                        QFileInfo(file).suffix().toLower(),
                        bytes};
    // Any failure forces a rebuild. The key compares the mode, freshness, turn, picture object,
    // image key, extension and file bytes.
    const bool known = !failed && FSource && *FSource == source;

    if (!known && FControl->BoPrintLoadFromFile && !failed) {
        try {
            // The file's extension, not its bytes, chooses the decoder here; any other extension
            // leaves the work JPEG empty.
            if (HasExtension(file, "bmp")) {
                BitmapImage bitmap;
                if (!bitmap.LoadFromBytes(bytes))
                    throw std::runtime_error("Bitmap image is not valid");
                work = JpegOf(bitmap.Image());
            } else if (HasExtension(file, "jpg") && !work->LoadFromBytes(bytes)) {
                throw std::runtime_error("JPEG image is not valid");
            }
        } catch (const std::exception &error) {
            SendImageMessage(QStringLiteral("生成打印图片产生错误:") + QString::fromStdString(error.what()));
            failed = true;
        }
    } else if (!known && !FControl->BoPrintLoadFromFile && FControl->HasPicture()) {
        // Without print-from-file, the work JPEG copies the graphic's loaded JPEG bytes, or
        // encodes its image when it has none.
        if (const auto *jpeg = dynamic_cast<const JpegImage *>(FControl->Graphic()); jpeg && !jpeg->LoadedBytes().isEmpty())
            work->LoadFromBytes(jpeg->LoadedBytes());
        else
            work = JpegOf(FControl->Graphic()->Image());
    }
    // The control's own picture is checked even in print-from-file mode; the reload may let a
    // later page find one.
    if (!FControl->HasPicture()) {
        design->Report(QStringLiteral("未能生成打印图片--> 3"));
        design->ReloadImage();
        return PrintItem();
    }

    QByteArray data;
    if (known) {
        data = FData;
    } else {
        QString text;
        if (quarter >= 1 && quarter <= 3) {
            // Turned counter-clockwise by that many quarters: 4 - quarter clockwise quarter turns.
            QImage image = fresh ? work->Image() : FControl->Graphic()->Image();
            // FontExtStyle 900 gives quarter 1 and three clockwise turns, which equal one
            // counter-clockwise quarter turn.
            for (int turn = 0; turn < 4 - quarter; ++turn)
                image = TurnBitmapClockwise(image);
            std::unique_ptr<JpegImage> turned = JpegOf(image);
            text = image.isNull() ? QString() : JpegToBase64(turned.get());
        } else {
            // Any other quarter prints unturned, from the work JPEG when fresh and from the
            // graphic's base64 otherwise.
            text = fresh ? JpegToBase64(work.get()) : design->GetImageData();
        }
        // The text goes out as UTF-16, so the length reported below is data.size() / 2 characters.
        data = Utf16BytesOfText(text);
        if (failed)
            FSource.reset();
        else
            FSource = std::move(source);
        FData = failed ? QByteArray() : data;
    }
    design->Report(QStringLiteral("图片数据长度--> %1").arg(data.size() / 2));

    TPrintItemRecipe recipe;
    recipe.Kind = pikJpeg;
    recipe.Rotatable = false;
    recipe.WithHAlign = false;
    recipe.DataSize = 0;   // the data comes whole below, with its size
    PrintItem item = NewControlPrintItem(FControl, design, recipe);
    // Any turn is already in the pixels, so the item itself is left unrotated.
    item.SetRotation(0);
    item.SetStretch(FControl->Stretch());
    // A picture on every page would cost a copy of its whole text per page: while the text and the
    // rest of the header stay the same, the item of the last page is given out again, its bytes shared.
    const auto sameHeader = [&] {
        const char *kept = FItem.Buffer().constData();
        const char *made = item.Buffer().constData();
        const auto same = [&](int from, int to) { return std::memcmp(kept + from, made + from, size_t(to - from)) == 0; };
        // The 4-byte DataSize and TextCount fields are skipped in the compare, because the new
        // header has no data yet while the kept item holds it.
        return same(0, PrintItem::oDataSize) && same(PrintItem::oDataSize + 4, PrintItem::oTextCount)
               && same(PrintItem::oTextCount + 4, PrintItem::HeaderSize);
    };
    // Reuse needs a cache hit, a new item that is only a header, and a kept item of exactly header
    // plus data.
    if (known && item.Buffer().size() == PrintItem::HeaderSize
        && FItem.Buffer().size() == PrintItem::HeaderSize + data.size() && sameHeader())
        return FItem;
    SetPrintItemUtf16(item, data);
    // A failed item is not kept, so it is never given out again.
    FItem = failed ? PrintItem() : item;
    return item;
}
