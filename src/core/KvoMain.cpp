// The shared records of KvoMain and their small rules; the start-up that fills them is in
// KvoMainStartup.cpp.
#include "core/KvoMain.h"

#include "core/KvoQuestionStore.h"
#include "core/Settings.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace KvoMain {

UserRecord CurrentUser;
RemoteUserRecord RemoteUser;
PaperRecord CurrentPaper;
ClassificationList RegionList, StageList, CategoryList, QuestionTypeList, DifficultyList;

// Any k outside 1 to 4, such as 0 or -1, gives DifficultyList.
const ClassificationList& ClassificationListOf(int k) {
    switch (k) {
    case 1: return RegionList;
    case 2: return StageList;
    case 3: return CategoryList;
    case 4: return QuestionTypeList;
    default: return DifficultyList;
    }
}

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

const QString StudyColumns = KvoQuestionStore::StudyColumns();
StudyQueryType StudyQuery;
QString StudyTitle;

// When shuffled, the order is dropped, since the view shuffles the keys it reads itself.
db::Clause StudyQueryType::select() const {
    return KvoQuestionStore::StudySelect(where, shuffled ? QString() : orderBy);
}

// Replaces every entry: resize(0) or resize(-3) leaves count 1, with one empty text in each list
// and a 0 count.
void ClassificationList::resize(int n) {
    count = std::max(1, n);
    编号 = QStringList(count, QString());
    名称 = QStringList(count, QString());
    父关联 = QStringList(count, QString());
    子计数 = QVector<int>(count, 0);
}

QString SuperAdminId() { return Settings::superAdminId(); }
QString AdminId() { return Settings::adminId(); }
// Compared exactly, letter case included, against the settings as read on each call.
bool IsAdministrator(const QString& userId) { return userId == SuperAdminId() || userId == AdminId(); }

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
        // A one-letter scheme is taken as a drive letter: "C:/docs/a.pdf" reads with the scheme C
        // and falls to the local-file branch, while "mailto:x" is refused.
        if (asUrl.scheme().compare(QStringLiteral("file"), Qt::CaseInsensitive) == 0)
            url = asUrl;
        else if (asUrl.scheme().size() > 1)
            return false;
        else
            url = QUrl::fromLocalFile(QFileInfo(t).absoluteFilePath());
        // A file URL or path that does not exist is refused before the opener is asked.
        if (!QFileInfo::exists(url.toLocalFile())) return false;
    }
    // The result is the desktop opener's own answer.
    return QDesktopServices::openUrl(url);
}

}  // namespace KvoMain
