// The few settings read from the environment. They replace values that would otherwise be
// built into the program (the database key, the administrators' ids and access code); each
// falls back to its documented default. None of them is ever logged or shown.
#pragma once

#include <QString>

namespace Settings {

QString databaseKey();         // ZORVIK_DB_KEY
QString adminAccessCode();     // ZORVIK_ADMIN_CODE
QString superAdminId();        // ZORVIK_SUPER_ADMIN
QString adminId();             // ZORVIK_ADMIN
QString demoServerPassword();  // ZORVIK_PG_PASSWORD: the demo server login's password
QString standalonePassword();  // ZORVIK_STANDALONE_PASSWORD: the stand-alone user's default password
// ZORVIK_PG_IDLE_SECONDS: how long a remote connection given back to the program's pool is kept
// for the next operation before it is closed (default 60; 0 keeps none).
qint64 remoteIdleSeconds();

}  // namespace Settings
