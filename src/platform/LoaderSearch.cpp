#include "LoaderSearch.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

namespace {

// Subfolders older loaders try inside a search folder, nested up to three deep ("tls/x86_64/x86_64").
const char *const LegacyCapabilities[] = {"tls", "x86_64", "haswell", "xeon_phi", "avx512_1"};

bool IsFolder(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void AddLegacySubfolders(const std::string &folder, int depth, std::vector<std::string> &out)
{
    if (depth == 3)
        return;
    for (const char *capability : LegacyCapabilities) {
        const std::string sub = folder + '/' + capability;
        if (IsFolder(sub)) {
            out.push_back(sub);
            AddLegacySubfolders(sub, depth + 1, out);
        }
    }
}

// The folder followed by every capability subfolder of it that exists.
void AddFolder(const std::string &folder, std::vector<std::string> &out)
{
    out.push_back(folder);
    if (DIR *hwcaps = opendir((folder + "/glibc-hwcaps").c_str())) {
        while (const dirent *entry = readdir(hwcaps))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                out.push_back(folder + "/glibc-hwcaps/" + entry->d_name);
        closedir(hwcaps);
    }
    AddLegacySubfolders(folder, 0, out);
}

// The loader's search folders for this program, in its order (LD_LIBRARY_PATH as it was at start,
// the program's own run paths, the system folders), as it reports them for the main program.
std::vector<std::string> LoaderFolders()
{
    std::vector<std::string> folders;
    void *self = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
    if (!self)
        return folders;
    Dl_serinfo size;
    if (dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
        std::vector<std::uint64_t> storage((size.dls_size + 7) / 8);
        auto *info = reinterpret_cast<Dl_serinfo *>(storage.data());
        *info = size;
        if (dlinfo(self, RTLD_DI_SERINFO, info) == 0)
            for (unsigned i = 0; i < info->dls_cnt; ++i)
                folders.emplace_back(info->dls_serpath[i].dls_name);
    }
    dlclose(self);
    return folders;
}

// The layout glibc writes since 2.32 (and by default since then): a header, fixed-size entries, then
// the strings, with every offset counted from the start of the file.
constexpr char CacheMagic[] = "glibc-ld.so.cache1.1";
constexpr size_t CacheHeaderSize = 48;   // magic, version, count, string size, flags, extension offset
constexpr size_t CacheEntrySize = 24;    // flags, name offset, path offset, os version, capabilities

std::uint32_t ReadU32(const char *p)
{
    std::uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

} // namespace

TLoaderSearch::TLoaderSearch(std::string cacheFile, std::vector<std::string> folders)
    : FCacheFile(std::move(cacheFile))
{
    for (const std::string &folder : folders)
        if (!folder.empty())
            AddFolder(folder, FFolders);
}

TLoaderSearch &TLoaderSearch::ThisProcess()
{
    static TLoaderSearch search("/etc/ld.so.cache", LoaderFolders());
    return search;
}

bool TLoaderSearch::ReadCache(const struct stat &now)
{
    FCacheNames.clear();
    FCacheKnown = false;
    const int fd = open(FCacheFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string bytes(static_cast<size_t>(now.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    close(fd);
    if (done != bytes.size() || bytes.size() < CacheHeaderSize ||
        bytes.compare(0, sizeof CacheMagic - 1, CacheMagic) != 0)
        return false;
    const std::uint32_t count = ReadU32(bytes.data() + 20);
    if (count > (bytes.size() - CacheHeaderSize) / CacheEntrySize)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t key = ReadU32(bytes.data() + CacheHeaderSize + i * CacheEntrySize + 4);
        if (key >= bytes.size())
            return false;
        const size_t end = bytes.find('\0', key);
        if (end == std::string::npos)
            return false;
        FCacheNames.emplace(bytes, key, end - key);
    }
    FCacheKnown = true;
    return true;
}

bool TLoaderSearch::CacheCurrent()
{
    struct stat now;
    if (stat(FCacheFile.c_str(), &now) != 0) {
        FCacheNames.clear();
        FCacheKnown = false;
        FCacheStat = {};
        return false;
    }
    const bool same = now.st_ino == FCacheStat.st_ino && now.st_dev == FCacheStat.st_dev &&
                      now.st_size == FCacheStat.st_size && now.st_mtim.tv_sec == FCacheStat.st_mtim.tv_sec &&
                      now.st_mtim.tv_nsec == FCacheStat.st_mtim.tv_nsec;
    if (!same) {
        FCacheStat = now;
        ReadCache(now);
    }
    return FCacheKnown;
}

bool TLoaderSearch::CannotFind(const char *name)
{
    if (!name || !*name || std::strchr(name, '/'))
        return false;
    std::lock_guard<std::mutex> guard(FLock);
    if (FFolders.empty() || !CacheCurrent() || FCacheNames.count(name))
        return false;
    // Only a plain "no such file" everywhere is certain; a folder it may not read is the loader's to try.
    for (const std::string &folder : FFolders)
        if (access((folder + '/' + name).c_str(), F_OK) == 0 || (errno != ENOENT && errno != ENOTDIR))
            return false;
    return true;
}
