#include "core/KvoMain.h"

#include "core/Settings.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace KvoMain {

UserRecord CurrentUser;
RemoteUserRecord RemoteUser;
PaperRecord CurrentPaper;
ClassificationList RegionList, StageList, CategoryList, QuestionTypeList, DifficultyList;

QString ProgramFolder;
QString QuestionPictureFolder;
QString ExamPictureFolder;
QString TempPictureFile1;
QString TempPictureFile2;
QString DatabaseFile;
QString DatabasePassword;
QString HelpFile;

QString EditQuestionId;
QString EditPaperId;
QString OpenMode;

float ProgramVersion = 1.00f;

void ClassificationList::resize(int n) {
    count = std::max(1, n);
    编号 = QStringList(count, QString());
    名称 = QStringList(count, QString());
    父关联 = QStringList(count, QString());
    子计数 = QVector<int>(count, 0);
}

QString SuperAdminId() { return Settings::superAdminId(); }
QString AdminId() { return Settings::adminId(); }

void SetProgramFolder(const QString& folder) {
    QString f = QDir::fromNativeSeparators(folder.trimmed());
    if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
    ProgramFolder = f;
    QuestionPictureFolder = ProgramFolder + QStringLiteral("TkPicS/");
    ExamPictureFolder = ProgramFolder + QStringLiteral("KsPicS/");
    TempPictureFile1 = QuestionPictureFolder + QStringLiteral("MyTempTu01");
    TempPictureFile2 = QuestionPictureFolder + QStringLiteral("MyTempTu02");
    DatabaseFile = ProgramFolder + QStringLiteral("PvnRiRe100.mdb");
    DatabasePassword = Settings::databaseKey();
    HelpFile = ProgramFolder + QStringLiteral("PVN帮助.RTF");
}

void ResetCurrentUser() {
    CurrentUser = UserRecord();
    CurrentUser.用户号 = StandaloneUserId;
    CurrentUser.密码 = Settings::standalonePassword();
}

void ResetCurrentPaper() { CurrentPaper = PaperRecord(); }

bool OpenDocument(const QString& target) {
    const QString t = target.trimmed();
    if (t.isEmpty()) return false;
    QUrl url;
    if (t.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
        t.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
        url = QUrl(t, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty()) return false;
    } else {
        // Anything else must be an existing local file; other schemes are never handed on.
        const QUrl asUrl(t);
        if (asUrl.scheme().compare(QStringLiteral("file"), Qt::CaseInsensitive) == 0)
            url = asUrl;
        else if (asUrl.scheme().size() > 1)
            return false;
        else
            url = QUrl::fromLocalFile(QFileInfo(t).absoluteFilePath());
        if (!QFileInfo::exists(url.toLocalFile())) return false;
    }
    return QDesktopServices::openUrl(url);
}

}  // namespace KvoMain
