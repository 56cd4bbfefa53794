// Base64 of 8 MiB: the streams and the "_" text forms each encode and decode within 0.5 s.
#include "Base64.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>

namespace {
int failures = 0;

// Prints one line per measure and counts a failure when it took over 500 ms or its result was
// wrong. main returns 1 if any measure failed.
void Report(const char *what, qint64 ms, bool correct)
{
    const bool fast = ms <= 500;
    std::printf("%-40s %6lld ms  %s%s\n", what, static_cast<long long>(ms), fast ? "ok" : "TOO SLOW",
                correct ? "" : "  WRONG RESULT");
    if (!fast || !correct)
        ++failures;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int size = 8 * 1024 * 1024;
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed, so every run encodes the same 8 MiB.
    QRandomGenerator random(42);
    for (char &b : bytes)
        b = char(random.bounded(256));

    QElapsedTimer timer;
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    QBuffer encoded;
    encoded.open(QIODevice::ReadWrite);
    timer.start();
    Base64EncodeStream(input, encoded);
    // Any CR LF line breaks are removed before the output is compared with Qt's own Base64 of the
    // same bytes.
    Report("Base64EncodeStream 8 MiB", timer.elapsed(), QByteArray(encoded.data()).replace("\r\n", "") == bytes.toBase64());

    // Encoding left the buffer's position at its end. Seeking back to the start lets the decoder
    // read all of it.
    encoded.seek(0);
    QBuffer decoded;
    decoded.open(QIODevice::ReadWrite);
    timer.start();
    Base64DecodeStream(encoded, decoded);
    Report("Base64DecodeStream 8 MiB", timer.elapsed(), decoded.data() == bytes);

    // A template text of 8,388,608 characters, Chinese and ASCII mixed.
    QString text;
    text.reserve(size);
    const QString pattern = QStringLiteral("收件人张三，地址：北京市/海淀区 Road 12; ");
    while (text.size() < size)
        text += pattern;
    text.truncate(size);
    timer.start();
    const QString ex = EncodeStringEx(text);
    // This result is only checked for containing no '/'; the round trip below checks the content.
    Report("EncodeStringEx 8,388,608 characters", timer.elapsed(), !ex.contains('/'));
    timer.start();
    const QString back = DecodeStringEx(ex);
    Report("DecodeStringEx 8,388,608 characters", timer.elapsed(), back == text);
    return failures == 0 ? 0 : 1;
}
