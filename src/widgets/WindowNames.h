// The names the windows are registered and opened by (WindowRegistry), one constant each, so
// that a door names its window in one spelling the compiler checks.
#pragma once

#include <QString>

namespace WindowName {

// Each constant is an inline variable, so every file that includes this header shares one QString
// per name, and each string is spelled exactly as its constant.
inline const QString FrmCnnLocal = QStringLiteral("FrmCnnLocal");
inline const QString FrmDaoRuChu = QStringLiteral("FrmDaoRuChu");
// The registry keys a QHash by string value, so a literal of the same spelling, as the tests pass
// to Unregister, reaches the same entry as the constant.
inline const QString FrmFar = QStringLiteral("FrmFar");
inline const QString FrmGeShi = QStringLiteral("FrmGeShi");
inline const QString FrmHelp = QStringLiteral("FrmHelp");
inline const QString FrmKaoShi = QStringLiteral("FrmKaoShi");
inline const QString FrmKsDengLu = QStringLiteral("FrmKsDengLu");
inline const QString FrmKsKaoSheng = QStringLiteral("FrmKsKaoSheng");
inline const QString FrmKsKaoShi = QStringLiteral("FrmKsKaoShi");
inline const QString FrmKsLeibie = QStringLiteral("FrmKsLeibie");
inline const QString FrmKuanPing = QStringLiteral("FrmKuanPing");
inline const QString FrmKvoSQL = QStringLiteral("FrmKvoSQL");
inline const QString FrmLogin = QStringLiteral("FrmLogin");
inline const QString FrmSetKS = QStringLiteral("FrmSetKS");
inline const QString FrmShiJuanEdit = QStringLiteral("FrmShiJuanEdit");
inline const QString FrmShiJuanUp = QStringLiteral("FrmShiJuanUp");
inline const QString FrmSuoJian = QStringLiteral("FrmSuoJian");
inline const QString FrmTianJia = QStringLiteral("FrmTianJia");
inline const QString FrmXiaZaiSJ = QStringLiteral("FrmXiaZaiSJ");
inline const QString FrmYcUser1 = QStringLiteral("FrmYcUser1");
inline const QString FrmYcUserMM = QStringLiteral("FrmYcUserMM");
inline const QString FrmYcZhuCe = QStringLiteral("FrmYcZhuCe");

}  // namespace WindowName
