// The database engine looks for ICU by trying some 160 library names, oldest version first, before it
// comes to the one installed. Each name the loader cannot find costs it a map and unmap of its cache
// and a dozen paths in each folder, and every unmap interrupts the threads building the main window:
// about 60 ms of every start. This program answers those names itself when they exist nowhere the
// loader looks (TLoaderSearch), by passing the loader a full path that fails at once; every other name
// goes to the loader unchanged. The programs have no run path of their own, so the loader searches the
// same folders whether the engine or this function is its caller.
#include "LoaderSearch.h"

#include <cstring>
#include <dlfcn.h>
#include <string>

// Under the address sanitizer its own dlopen stands here, and the loader is left to itself.
#if defined(__SANITIZE_ADDRESS__)
#define QELV_OWN_DLOPEN 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QELV_OWN_DLOPEN 0
#endif
#endif
#ifndef QELV_OWN_DLOPEN
#define QELV_OWN_DLOPEN 1
#endif

#if QELV_OWN_DLOPEN
extern "C" void *dlopen(const char *name, int flags)
{
    using TOpen = void *(*)(const char *, int);
    static const TOpen loaderOpen = reinterpret_cast<TOpen>(dlsym(RTLD_NEXT, "dlopen"));
    if (name && std::strncmp(name, "libicu", 6) == 0 && TLoaderSearch::ThisProcess().CannotFind(name))
        return loaderOpen((TLoaderSearch::ThisProcess().FirstFolder() + '/' + name).c_str(), flags);
    return loaderOpen(name, flags);
}
#endif
