#pragma once
#include <QString>

// A shared library opened with dlopen when one of its functions is first needed, so that a start that
// never prints raw data or touches a workbook does not load it and the libraries it pulls in. Once
// opened it stays for the life of the process.
class TDynamicLibrary {
public:
    explicit TDynamicLibrary(const char *soname);
    TDynamicLibrary(const TDynamicLibrary &) = delete;
    TDynamicLibrary &operator=(const TDynamicLibrary &) = delete;

    // True when the library and every function asked of it were found; otherwise Error holds the
    // first failure in the dynamic loader's words.
    bool Loaded() const { return FError.isEmpty(); }
    const QString &Error() const { return FError; }

    // nullptr (and Error set) when the library or the name is missing.
    void *Resolve(const char *name);
    template <typename TFunction> void Resolve(TFunction &slot, const char *name)
    {
        slot = reinterpret_cast<TFunction>(Resolve(name));
    }

private:
    void *FHandle = nullptr;
    QString FError;
};

// A table of typed function pointers, one per name of LIST (a macro calling its argument on each
// function name), and Accessor(), which opens the library and fills the table on its first call from
// any thread.
#define QELV_LIBRARY_SLOT(name) decltype(&::name) name = nullptr;
#define QELV_LIBRARY_RESOLVE(name) Resolve(name, #name);
#define QELV_DYNAMIC_LIBRARY(Accessor, soname, LIST)                                                           \
    struct T##Accessor##Library : TDynamicLibrary {                                                            \
        LIST(QELV_LIBRARY_SLOT)                                                                                \
        T##Accessor##Library() : TDynamicLibrary(soname) { LIST(QELV_LIBRARY_RESOLVE) }                        \
    };                                                                                                         \
    const T##Accessor##Library &Accessor()                                                                     \
    {                                                                                                          \
        static const T##Accessor##Library library;                                                             \
        return library;                                                                                        \
    }
