#pragma once

// The program's own data provider: installed through the provider install function once the
// main database is open, it runs each dataset's SQL on a query of the main connection. A query
// (rows wanted 1) is answered with its rows (event 1035), a statement (rows wanted 0) runs and
// commits; every request ends with event 1036. Failures go to the error log and leave the
// dataset as it was.
void InstallMainDbProvider();
// Removes every hook (program end, tests); datasets then do nothing through the provider.
void UninstallMainDbProvider();
