#pragma once
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unordered_set>
#include <vector>

// Where the dynamic loader looks for a library asked for by bare file name: its cache file
// (/etc/ld.so.cache) and its search folders (LD_LIBRARY_PATH, then the system's), each with the
// capability subfolders the loader tries in it. CannotFind answers, without asking the loader, for a
// name that is in none of them: the loader would map and unmap its cache and try a dozen paths in every
// folder to come to the same answer.
//
// It only ever says "cannot find" when that is certain. A cache file it cannot read, or of a layout it
// does not know, leaves every name to the loader.
class TLoaderSearch {
public:
    TLoaderSearch(std::string cacheFile, std::vector<std::string> folders);

    // The search of this process: the loader's own folder list and /etc/ld.so.cache.
    static TLoaderSearch &ThisProcess();

    // True only when name holds no '/' and is neither a name in the cache nor a file in any search
    // folder or its capability subfolders. The cache file is read again when it changes.
    bool CannotFind(const char *name);

    // The first search folder, where a name it cannot find is surely missing too ("" when none).
    const std::string &FirstFolder() const { return FFolders.empty() ? FNoFolder : FFolders.front(); }

private:
    bool CacheCurrent();
    bool ReadCache(const struct stat &now);

    std::mutex FLock;
    std::string FCacheFile;
    std::vector<std::string> FFolders;   // each search folder followed by its subfolders that exist
    std::string FNoFolder;
    std::unordered_set<std::string> FCacheNames;
    bool FCacheKnown = false;
    struct stat FCacheStat = {};
};
