/*
 * Checks that the program's style, laid over Fusion, draws group boxes exactly as plain Fusion
 * does without loading an image-format plugin. Each case is rendered into a white image of one
 * fixed size, and plugins are detected by an imageformats path among the process's mapped files.
 * The program's style must draw every case first, because plain Fusion's drawing loads the plugins
 * and the check would then find them.
 */
#include "ProgramStyle.h"

#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QStyleFactory>
#include <gtest/gtest.h>
#include <memory>

namespace {

bool ImagePluginLoaded()
{
    // The maps file lists each file mapped into this process, so a loaded plugin library shows up
    // there; if it cannot be opened, the answer is false.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

struct TBoxCase {
    const char *Title;
    bool Checkable;
    int PointSize;   // 0: the application's font
};

QImage DrawBox(QStyle *style, const TBoxCase &box)
{
    QGroupBox group(QString::fromUtf8(box.Title));
    group.setStyle(style);
    group.setCheckable(box.Checkable);
    if (box.PointSize > 0) {
        QFont font = group.font();
        font.setPointSize(box.PointSize);
        group.setFont(font);
    }
    // A fixed size and a white fill make both styles' images comparable pixel for pixel.
    group.resize(220, 90);
    QImage image(group.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    group.render(&image);
    return image;
}

} // namespace

// The program's group boxes load no image plugin, and look exactly as Fusion draws them: with and
// without a title, checkable, in a larger font.
TEST(ProgramStyle, GroupBoxesLoadNoImagePluginAndLookAsFusionDrawsThem)
{
    ASSERT_FALSE(ImagePluginLoaded()) << "this test needs a process that has read no picture yet";
    const TBoxCase boxes[] = {{"查询项", false, 0}, {"", false, 0}, {"", true, 0}, {"数据源类型", true, 0},
                              {"Query", false, 20}};
    auto ours = std::make_unique<TProgramStyle>(QStyleFactory::create(QStringLiteral("fusion")));
    QList<QImage> drawn;
    for (const TBoxCase &box : boxes)
        drawn << DrawBox(ours.get(), box);
    EXPECT_FALSE(ImagePluginLoaded());

    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
    for (int i = 0; i < int(std::size(boxes)); ++i)
        EXPECT_EQ(drawn[i], DrawBox(fusion.get(), boxes[i])) << "box " << i << " \"" << boxes[i].Title << "\"";
    EXPECT_TRUE(ImagePluginLoaded()) << "Fusion's own drawing loads them: the check above can see them";

    // Over another style the frames are that style's.
    std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("windows")));
    TProgramStyle overWindows(QStyleFactory::create(QStringLiteral("windows")));
    EXPECT_EQ(DrawBox(&overWindows, boxes[0]), DrawBox(windows.get(), boxes[0]));
}
