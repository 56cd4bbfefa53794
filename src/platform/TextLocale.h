#pragma once

// Without a configured locale (a service, a container, a `su -` shell) a process gets the C locale,
// and the libraries below Qt then read and write text as 7-bit bytes: the Firebird tools and ODBC
// lose every Chinese character. Where the character locale comes out as C or POSIX (also when the
// locale named is not installed), this takes C.UTF-8 for it, in the process and in the environment
// its child processes inherit; any other locale stays as it is. Called first in main(), before the
// application object and before any thread starts. Returns true when it switched.
bool UseUtf8WhenLocaleIsC();

// With TZ unset the C library looks at /etc/localtime again on every local-time conversion: a file
// status call each, some sixty for every template a user opens. Naming that same file in TZ lets
// it keep what it read; the zone is the same one. A TZ already set, even empty, stays as it is.
// Called first in main(), before any thread starts. Returns true when it set TZ.
bool NameSystemTimeZoneWhenUnset();

// Qt's own dialogs and standard buttons speak the program's language (是/否/确定/取消) whatever the
// system locale: Qt's Chinese translation is loaded from Qt's translations folder and installed on
// the application. Called once the application object exists; false (logged nowhere, the English
// texts stay) when the translation is not installed. A second call changes nothing.
bool InstallQtTranslation();
