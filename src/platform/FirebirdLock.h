#pragma once
#include <QString>

// Embedded Firebird keeps its lock files in one folder for the whole machine, made by whoever opened a
// database first and closed to everybody else. Unless FIREBIRD_LOCK already names a folder, this points
// it at a folder of the current user's own (made with rights for that user only), so every process of
// ours and every tool it starts (isql-fb in the tests) share it. Called before the first database open;
// calling it again changes nothing. Returns the folder in use (empty when it could not be made: the
// engine's default then stays).
QString UsePerUserFirebirdLockFolder();
