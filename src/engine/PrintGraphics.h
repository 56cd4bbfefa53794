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
    bool IsEmpty() const { return FImage.isNull(); }
    const QImage &Image() const { return FImage; }
    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }

protected:
    QImage FImage;
};

// A JPEG picture. It keeps the bytes it loaded and writes exactly those back, so a stored picture
// keeps its digest across saves; a picture assigned from an image is encoded at Quality.
class JpegImage : public TGraphic {
public:
    bool LoadFromBytes(const QByteArray &bytes) override;
    QByteArray SaveToBytes() const override;
    void Assign(const QImage &image);
    int Quality() const { return FQuality; }
    void SetQuality(int quality) { FQuality = quality; }
    const QByteArray &LoadedBytes() const { return FBytes; }

private:
    QByteArray FBytes;
    int FQuality = 75;
};

// A bitmap picture: loads BMP file bytes, saves BMP file bytes.
class BitmapImage : public TGraphic {
public:
    bool LoadFromBytes(const QByteArray &bytes) override;
    QByteArray SaveToBytes() const override;
    void Assign(const QImage &image) { FImage = image; }
};

// Decodes a base64 "_" text into memory and, when that gives at least one byte, loads the graphic
// (JPEG or bitmap, by its class) from it. No graphic, no bytes or a failed load leave the graphic
// as it was; nothing is reported.
void Base64ToGraphic(TGraphic *graphic, const QString &text);
