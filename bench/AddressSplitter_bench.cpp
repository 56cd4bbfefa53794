// Times the address splitter on a pasted block of about 100 characters (target under 2 ms) and
// ParseAddressText with its county query on a copy of the built main database (target under 20 ms).
#include "AddressSplitter.h"
#include "AddressVocabulary.h"
#include "AppFolder.h"
#include "FireBirdDb.h"
#include "MainAddress.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString Block = QStringLiteral(
    "张三，13812345678，0571-88886666，浙江省杭州市余杭区良渚镇良渚路18号良渚文化村玉鸟流苏三幢二单元，"
    "311113，杭州某某科技有限公司，请工作日送达，谢谢，电话联系前请先发短信，周末不在家");

// Runs work the given number of times and returns the median in milliseconds by sorting the times
// and taking the middle one. With 50 runs that is index 25, the upper of the two middle values.
// runs must be positive.
template <class F>
double MedianMs(int runs, F work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless a platform is already named, so the benchmark runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FillRegionTable();
    FillSurnameTable();

    QString name, address;
    const double splitMs = MedianMs(50, [&] {
        const QStringList pieces = SplitAddressPieces(Block);
        name = FindRecipientName(pieces);
        address = FindAddressText(pieces, name);
        FindCompany(pieces);
        JoinPhones(pieces);
        FindCity(pieces);
        FindTown(Block);
        FindProvince(Block);
    });
    // The splitter's time counts only if it found the recipient's name and an address beginning
    // with its province, city, district and town.
    bool ok = name == QStringLiteral("张三") && address.startsWith(QStringLiteral("浙江省杭州市余杭区良渚镇"));

    QTemporaryDir home;
    SetProgramFolderForTest(home.path());
    QDir().mkpath(home.filePath("db"));
    // The built database lies in the shipped folder beside this program's folder. If copying it
    // into the temporary program folder fails, no parse is timed, parseMs stays -1 and the run
    // fails.
    const QString built = QCoreApplication::applicationDirPath() + "/../shipped/db/QELV_DATA3.FDB";
    double parseMs = -1;
    if (QFile::copy(built, home.filePath("db/QELV_DATA3.FDB"))) {
        OpenMainDatabase("db\\QELV_DATA3.FDB");
        parseMs = MedianMs(20, [] { ParseAddressText(Block, QString()); });
        CloseMainDatabase();
        ShutdownFirebird();
    } else {
        ok = false;
    }
    std::printf("splitter %.3f ms (target < 2), ParseAddressText %.3f ms (target < 20), results %s\n", splitMs, parseMs,
                ok ? "as expected" : "WRONG");
    return ok ? 0 : 1;
}
