/*
 * Each setting reads its environment variable and falls back to a built-in default when the
 * variable is unset or empty.
 */
#include "core/Settings.h"

#include <QtGlobal>

namespace Settings {

namespace {
// An empty variable counts as unset, so no setting can be made empty through the environment.
QString fromEnv(const char* name, const char* def) {
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? QString::fromUtf8(def) : v;
}
}  // namespace

QString databaseKey() { return fromEnv("ZORVIK_DB_KEY", "Rqb481Tmz_Kex"); }
QString adminAccessCode() { return fromEnv("ZORVIK_ADMIN_CODE", "Zorvik2026"); }
QString superAdminId() { return fromEnv("ZORVIK_SUPER_ADMIN", "zvadmin"); }
QString adminId() { return fromEnv("ZORVIK_ADMIN", "zvguan"); }
QString demoServerPassword() { return fromEnv("ZORVIK_PG_PASSWORD", "Pvn3873_Demo"); }
QString standalonePassword() { return fromEnv("ZORVIK_STANDALONE_PASSWORD", "590847"); }
// A value that is not a whole number, or is negative, falls back to 60. For example, "abc" or "-5"
// gives 60, while "0" gives 0.
qint64 remoteIdleSeconds() {
    bool ok = false;
    const qint64 v = fromEnv("ZORVIK_PG_IDLE_SECONDS", "60").toLongLong(&ok);
    return ok && v >= 0 ? v : 60;
}

}  // namespace Settings
