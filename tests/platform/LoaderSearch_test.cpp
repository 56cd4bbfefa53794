#include "LoaderSearch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using TOpen = void *(*)(const char *, int);

// The C library's own dlopen, whatever this program puts in front of it.
TOpen LoaderOpen()
{
    return reinterpret_cast<TOpen>(dlsym(RTLD_NEXT, "dlopen"));
}

// The names the engine's ICU search goes through, and some that every machine has.
std::vector<std::string> ProbeNames()
{
    std::vector<std::string> names = {"libz.so.1", "libc.so.6", "libm.so.6", "libfbclient.so.2", "libicuuc.so",
                                      "libicui18n.so", "libqelv-not-installed.so.7"};
    for (const char *stem : {"libicuuc.so.", "libicui18n.so."})
        for (int major = 3; major <= 80; ++major) {
            names.push_back(stem + std::to_string(major));
            for (int minor = 0; minor <= 19; minor += 19)
                names.push_back(stem + std::to_string(major) + '_' + std::to_string(minor));
            names.push_back(stem + std::to_string(major) + '2');
        }
    return names;
}

void Append32(std::string &bytes, std::uint32_t value)
{
    bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
}

// A loader cache in the layout glibc writes, naming the given libraries.
std::string CacheBytes(const std::vector<std::string> &names)
{
    std::string strings;
    std::vector<std::uint32_t> keys;
    const std::uint32_t stringsStart = 48 + 24 * static_cast<std::uint32_t>(names.size());
    for (const std::string &name : names) {
        keys.push_back(stringsStart + static_cast<std::uint32_t>(strings.size()));
        strings += name + '\0';
    }
    std::string bytes = "glibc-ld.so.cache1.1";
    Append32(bytes, static_cast<std::uint32_t>(names.size()));
    Append32(bytes, static_cast<std::uint32_t>(strings.size()));
    bytes.append(20, '\0');   // flags, padding, extension offset, unused
    for (std::uint32_t key : keys) {
        Append32(bytes, 0x0303);
        Append32(bytes, key);
        Append32(bytes, key);   // the path: the name serves, nobody opens it
        bytes.append(12, '\0');
    }
    return bytes + strings;
}

void WriteFile(const QString &path, const std::string &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

} // namespace

// Against the loader itself, on this machine: every name it would open is left to it, and a name said
// missing is one it cannot open. The ICU search's old versions are answered without it.
TEST(LoaderSearch, AgreesWithTheLoader)
{
    TLoaderSearch &search = TLoaderSearch::ThisProcess();
    ASSERT_FALSE(search.FirstFolder().empty());
    int answered = 0;
    for (const std::string &name : ProbeNames()) {
        SCOPED_TRACE(name);
        const bool cannot = search.CannotFind(name.c_str());
        void *handle = LoaderOpen()(name.c_str(), RTLD_LAZY);
        if (cannot) {
            EXPECT_EQ(handle, nullptr) << "said missing, but the loader opens it";
        }
        if (handle)
            dlclose(handle);
        answered += cannot;
    }
    for (const char *name : {"libz.so.1", "libc.so.6", "libfbclient.so.2"})
        EXPECT_FALSE(search.CannotFind(name)) << name;
    for (const char *name : {"libicuuc.so.3_19", "libicui18n.so.4_0", "libqelv-not-installed.so.7"})
        EXPECT_TRUE(search.CannotFind(name)) << name;
    EXPECT_GT(answered, 200);
}

// What the cache and the folders hold, and what a damaged or unknown cache does: it answers nothing.
TEST(LoaderSearch, CacheAndFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cache = dir.filePath("ld.so.cache");
    const QString first = dir.filePath("lib"), second = dir.filePath("usr/lib");
    WriteFile(cache, CacheBytes({"libincache.so.1", "libicuuc.so.72"}));
    WriteFile(first + "/libondisk.so.2", "");
    WriteFile(first + "/glibc-hwcaps/x86-64-v2/libhw.so.3", "");
    WriteFile(second + "/tls/x86_64/liblegacy.so.4", "");
    TLoaderSearch search(cache.toStdString(), {first.toStdString(), second.toStdString()});
    EXPECT_EQ(search.FirstFolder(), first.toStdString());

    static const struct {
        const char *Name;
        bool Cannot;
    } cases[] = {
        {"libincache.so.1", false}, {"libicuuc.so.72", false}, {"libondisk.so.2", false}, {"libhw.so.3", false},
        {"liblegacy.so.4", false},  {"libnowhere.so.5", true}, {"libincache.so", true},   {"sub/libnowhere.so.5", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(search.CannotFind(c.Name), c.Cannot) << c.Name;
    EXPECT_FALSE(search.CannotFind(nullptr));

    // A cache rewritten while the program runs is read again.
    WriteFile(cache, CacheBytes({"libincache.so.1", "libnowhere.so.5"}));
    EXPECT_FALSE(search.CannotFind("libnowhere.so.5"));
    EXPECT_TRUE(search.CannotFind("libicuuc.so.72"));

    std::string good = CacheBytes({"libincache.so.1"});
    std::string wrongMagic = good, tooMany = good, keyPastEnd = good, noEnd = good;
    wrongMagic[19] = '2';   // version 1.2
    const std::uint32_t many = 1000, past = 1u << 20;
    std::memcpy(tooMany.data() + 20, &many, 4);
    std::memcpy(keyPastEnd.data() + 48 + 4, &past, 4);
    noEnd.pop_back();
    static const struct {
        std::string Bytes;
        const char *Pins;
    } damaged[] = {
        {wrongMagic, "a layout it does not know"},
        {tooMany, "more entries than the file holds"},
        {keyPastEnd, "a name beyond the end"},
        {noEnd, "a name that never ends"},
        {good.substr(0, 40), "a cut header"},
        {"", "an empty file"},
    };
    for (const auto &d : damaged) {
        SCOPED_TRACE(d.Pins);
        WriteFile(cache, d.Bytes);
        EXPECT_FALSE(search.CannotFind("libnowhere.so.5"));
    }
    QFile::remove(cache);
    EXPECT_FALSE(search.CannotFind("libnowhere.so.5")) << "no cache file";
    TLoaderSearch noFolders(cache.toStdString(), {});
    WriteFile(cache, good);
    EXPECT_FALSE(noFolders.CannotFind("libnowhere.so.5")) << "no search folders";
}

// The program's own dlopen is the one the libraries find first; it fails an ICU name that exists
// nowhere with the loader's message for the first folder, and opens the rest as the loader does.
TEST(LoaderSearch, ProgramAnswersTheEngineFirst)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's own dlopen stands in front in this build";
#endif
    const auto first = reinterpret_cast<TOpen>(dlsym(RTLD_DEFAULT, "dlopen"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first, LoaderOpen()) << "the program's dlopen is not in front of the loader's";

    dlerror();
    EXPECT_EQ(first("libicuuc.so.3_19", RTLD_LAZY), nullptr);
    const char *error = dlerror();
    ASSERT_NE(error, nullptr);
    // Word for word what the loader says for the full path in the first folder, in whatever language.
    const std::string answered = error;
    const std::string fullPath = TLoaderSearch::ThisProcess().FirstFolder() + "/libicuuc.so.3_19";
    EXPECT_EQ(LoaderOpen()(fullPath.c_str(), RTLD_LAZY), nullptr);
    const char *loaderError = dlerror();
    ASSERT_NE(loaderError, nullptr);
    EXPECT_EQ(answered, std::string(loaderError));
    EXPECT_NE(answered.find(fullPath), std::string::npos) << answered;

    std::vector<std::string> present = {"libz.so.1"};
    if (DIR *folder = opendir(TLoaderSearch::ThisProcess().FirstFolder().c_str())) {
        while (const dirent *entry = readdir(folder))
            if (std::strncmp(entry->d_name, "libicuuc.so.", 12) == 0)
                present.emplace_back(entry->d_name);
        closedir(folder);
    }
    for (const std::string &name : present) {
        void *handle = first(name.c_str(), RTLD_LAZY);
        EXPECT_NE(handle, nullptr) << name << ": " << dlerror();
        if (handle)
            dlclose(handle);
    }
}
