#include "core/KvoModImage.h"

#include "core/KvoBiaoZhun.h"
#include "core/Prompts.h"
#include "core/db/LocalDb.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <functional>

namespace KvoModImage {

namespace {

// The bytes column of a store or extract mode: only mode 2 is the answer picture.
QString bytesColumn(int mode) { return mode == AnswerPicture ? QStringLiteral("位图2") : QStringLiteral("位图"); }

// Checks that a file exists and has an accepted size; shows the size messages.
bool acceptFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return false;
    const qint64 size = info.size();
    if (size > kMaxPictureBytes) {
        Prompts::message(path + QStringLiteral(" 此文件大于20M，已限制使用此文件！"), QStringLiteral("限制使用："),
                         Prompts::Icon::Warning);
        return false;
    }
    if (size < kMinPictureBytes) {
        Prompts::message(path + QStringLiteral(" 此文件太小了，可能无数据，已限制使用此文件！"),
                         QStringLiteral("限制使用："), Prompts::Icon::Warning);
        return false;
    }
    return true;
}

bool readWhole(const QString& path, QByteArray& out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const qint64 expected = f.size();
    QByteArray data = f.readAll();
    if (data.size() != expected) return false;
    out = std::move(data);
    return true;
}

// Stores what load gives into the question's bytes column, after checking that the row exists.
bool storePicture(const QString& questionNumber, int mode, const std::function<bool(QByteArray&)>& load) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal(db::LocalDb::kPictureTimeoutMs);
    if (!db.isOpen()) return false;
    const db::Rows row =
        db.query(QStringLiteral("SELECT 发表号 FROM 总题库 WHERE 发表号 = ? LIMIT 1"), {questionNumber});
    if (!row.ok()) return false;
    if (row.empty()) {
        Prompts::message(QStringLiteral("数据库中没有 [") + questionNumber +
                             QStringLiteral("] 当前ID记录？必须先添加并保存记录，之后再保存图片数据！"),
                         QString(), Prompts::Icon::Warning);
        return false;
    }
    QByteArray bytes;
    if (!load(bytes)) return false;
    const qint64 n = db.exec(QStringLiteral("UPDATE 总题库 SET ") + bytesColumn(mode) +
                                 QStringLiteral(" = ? WHERE 发表号 = ?"),
                             {bytes, questionNumber});
    return n == 1;
}

void removeFile(const QString& path) {
    if (QFileInfo(path).isFile()) QFile::remove(path);
}

}  // namespace

bool ReadFileBytes(const QString& path, QByteArray& bytes) {
    if (!acceptFile(path)) return false;
    return readWhole(path, bytes);
}

bool LoadFileStream(const QString& path, QBuffer& stream) {
    if (!acceptFile(path)) return false;
    stream.close();
    stream.setData(QByteArray());
    QByteArray data;
    if (readWhole(path, data) && stream.open(QIODevice::ReadWrite) && stream.write(data) == data.size()) {
        stream.seek(0);
        return true;
    }
    stream.close();
    stream.setData(QByteArray());
    return false;
}

bool ClearPictures(const QString& questionNumber, int mode) {
    QString set;
    switch (mode) {
    case QuestionPicture: set = QStringLiteral("位图 = NULL"); break;
    case AnswerPicture: set = QStringLiteral("位图2 = NULL"); break;
    case BothPictures: set = QStringLiteral("位图 = NULL, 位图2 = NULL"); break;
    default: return false;
    }
    db::LocalDb db = KvoBiaoZhun::OpenLocal(db::LocalDb::kPictureTimeoutMs);
    if (!db.isOpen()) return false;
    return db.exec(QStringLiteral("UPDATE 总题库 SET ") + set + QStringLiteral(" WHERE 发表号 = ?"), {questionNumber}) ==
           1;
}

bool StorePictureBytes(const QString& questionNumber, const QString& path, int mode) {
    return storePicture(questionNumber, mode, [&path](QByteArray& bytes) { return ReadFileBytes(path, bytes); });
}

bool StorePictureStream(const QString& questionNumber, const QString& path, int mode) {
    return storePicture(questionNumber, mode, [&path](QByteArray& bytes) {
        QBuffer stream;
        if (!LoadFileStream(path, stream)) return false;
        bytes = stream.data();
        return true;
    });
}

bool WritePictureFile(const QByteArray* bytes, const QString& path) {
    if (bytes) {
        // Written to a file beside the target and renamed over it only when complete, so a
        // failed write never leaves part of a picture. A temporary picture needs no flush to disk.
        const QString part = path + QStringLiteral(".part");
        QFile out(part);
        if (out.open(QIODevice::WriteOnly) && out.write(*bytes) == bytes->size()) {
            out.close();
            if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) == 0)
                return true;
        }
        out.close();
        QFile::remove(part);
    }
    removeFile(path);
    return false;
}

bool ExtractPictureFrom(db::Db* db, const QString& questionNumber, const QString& path, int mode) {
    QByteArray bytes;
    bool found = false;
    if (db && db->isOpen()) {
        const db::Rows row = db->query(QStringLiteral("SELECT 发表号, ") + bytesColumn(mode) +
                                           QStringLiteral(" FROM 总题库 WHERE 发表号 = ? LIMIT 1"),
                                       {questionNumber});
        if (row.ok() && row.size() == 1 && !row[0].at(1).isNull()) {
            bytes = row[0].at(1).toBytes();
            found = true;
        }
    }
    return WritePictureFile(found ? &bytes : nullptr, path);
}

bool ExtractPicture(const QString& questionNumber, const QString& path, int mode) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal(db::LocalDb::kPictureTimeoutMs);
    return ExtractPictureFrom(&db, questionNumber, path, mode);
}

}  // namespace KvoModImage
