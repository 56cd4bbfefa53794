/*
 * Opens a shared library and resolves its functions by name, keeping only the first loader error.
 */
#include "DynamicLibrary.h"

#include <dlfcn.h>

namespace {
QString LoaderError(const char *fallback)
{
    const char *text = dlerror();
    return QString::fromLocal8Bit(text ? text : fallback);
}
} // namespace

TDynamicLibrary::TDynamicLibrary(const char *soname)
{
    FHandle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!FHandle)
        FError = LoaderError(soname);
}

void *TDynamicLibrary::Resolve(const char *name)
{
    if (!FHandle)
        return nullptr;
    // Clears any earlier loader message so a stale one is not reported.
    dlerror();
    void *address = dlsym(FHandle, name);
    if (!address && FError.isEmpty())
        FError = LoaderError(name);
    return address;
}
