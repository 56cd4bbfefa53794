#pragma once
#include <QByteArray>
#include <QImage>

// A picture that loads from file bytes and can give bytes back (the stand-in of TGraphic).
class TGraphic {
public:
    virtual ~TGraphic() = default;
    // False when the bytes are no picture of this class; the graphic then stays as it was.
    virtual bool LoadFromBytes(const QByteArray &bytes) = 0;
    virtual QByteArray SaveToBytes() const = 0;
    // Bytes were taken whose header reads but whose pixels do not decode: the picture would
    // draw and print as nothing. Decodes what waits to be decoded.
    virtual bool Damaged() const { return false; }
    bool IsEmpty() const { return FImage.isNull() && !FDecodePending; }
    const QImage &Image() const
    {
        if (FDecodePending)
            DecodePending();
        return FImage;
    }
    int Width() const { return FDecodePending ? FPendingSize.width() : FImage.width(); }
    int Height() const { return FDecodePending ? FPendingSize.height() : FImage.height(); }

protected:
    // Decodes the kept bytes into FImage and clears FDecodePending; a graphic that keeps no
    // bytes never sets it.
    virtual void DecodePending() const {}
    void SetImage(QImage image)
    {
        FImage = std::move(image);
        FDecodePending = false;
    }

    mutable QImage FImage;
    mutable bool FDecodePending = false;
    QSize FPendingSize;   // the size the kept bytes declare, while they wait to be decoded
};

// A JPEG picture. It keeps the bytes it loaded and writes exactly those back, so a stored picture
// keeps its digest across saves; a picture assigned from an image is encoded at Quality. Loading
// reads only the header: the pixels are decoded when first asked for (a template's photo is not
// needed until the page is drawn or printed). A file whose scan data cannot hold the picture its
// header declares is refused as damaged, before any pixels are decoded.
class JpegImage : public TGraphic {
public:
    bool LoadFromBytes(const QByteArray &bytes) override;
    QByteArray SaveToBytes() const override;
    void Assign(const QImage &image);
    int Quality() const { return FQuality; }
    void SetQuality(int quality) { FQuality = quality; }
    const QByteArray &LoadedBytes() const { return FBytes; }
    bool Damaged() const override { return !FBytes.isEmpty() && Image().isNull(); }

protected:
    void DecodePending() const override;

private:
    QByteArray FBytes;
    int FQuality = 75;
};

// A bitmap picture: loads BMP file bytes, saves BMP file bytes. A file whose pixel data cannot hold
// the picture its header declares (rows missing, or too few runs) is refused as damaged.
class BitmapImage : public TGraphic {
public:
    bool LoadFromBytes(const QByteArray &bytes) override;
    QByteArray SaveToBytes() const override;
    void Assign(const QImage &image) { SetImage(image); }
};

// Decodes a base64 "_" text into memory and, when that gives at least one byte, loads the graphic
// (JPEG or bitmap, by its class) from it. No graphic, no bytes or a failed load leave the graphic
// as it was; nothing is reported.
void Base64ToGraphic(TGraphic *graphic, const QString &text);
