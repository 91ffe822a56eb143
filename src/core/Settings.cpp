#include "core/Settings.h"

#include <QtGlobal>

namespace Settings {

namespace {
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

}  // namespace Settings
