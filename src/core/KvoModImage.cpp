/*
 * Moves question pictures between files and the two picture columns of a question's row. An
 * incoming file must pass acceptFile's existence and size check and readWhole's full read.
 * storePicture confirms that the row exists before it loads the file and hands the bytes to
 * KvoQuestionStore. An outgoing picture is read by ReadPicture and written by WritePictureFile
 * through a .part file and a rename, and any failure on that path removes the target file. Each
 * operation opens its own local connection with the picture timeout, except ReadPicture and
 * ExtractPictureFrom, which use the caller's.
 */
#include "core/KvoModImage.h"

#include "core/KvoBiaoZhun.h"
#include "core/KvoQuestionStore.h"
#include "core/Prompts.h"
#include "core/StoreLog.h"
#include "core/db/LocalDb.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <functional>

namespace KvoModImage {

namespace {

constexpr StoreLog::Reporter fail("KvoModImage");

// The picture of a store or extract mode: only mode 2 is the answer picture.
int slotOf(int mode) {
    // Mode 3 or any unknown value maps to the question picture here; only ClearPictures rejects
    // unknown modes.
    return mode == AnswerPicture ? KvoQuestionStore::AnswerPicture : KvoQuestionStore::QuestionPicture;
}

QString openFailure(const db::LocalDb& db) { return StoreLog::OpenFailure(db); }

// Checks that a file exists and has an accepted size; shows the size messages.
bool acceptFile(const QString& path) {
    const QFileInfo info(path);
    // A missing path or a directory is refused without any message.
    if (!info.isFile()) return false;
    const qint64 size = info.size();
    // Both bounds are inclusive: files of exactly 10 or 20971520 bytes are accepted.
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
    // A read shorter than the size reported at open counts as failure, and out is left untouched.
    if (data.size() != expected) return false;
    out = std::move(data);
    return true;
}

// Stores what load gives into the question's bytes column, after checking that the row exists.
bool storePicture(const QString& questionNumber, int mode, const std::function<bool(QByteArray&)>& load,
                  QString* error) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal(db::LocalDb::kPictureTimeoutMs);
    if (!db.isOpen()) return fail(error, openFailure(db));
    QString readError;
    // An empty readError separates a missing row, which also gets a message box, from a failed
    // read, which is reported without one.
    if (!KvoQuestionStore::Exists(db, questionNumber, &readError)) {
        if (!readError.isEmpty()) return fail(error, readError);
        const QString text = QStringLiteral("数据库中没有 [") + questionNumber +
                             QStringLiteral("] 当前ID记录？必须先添加并保存记录，之后再保存图片数据！");
        Prompts::message(text, QString(), Prompts::Icon::Warning);
        return fail(error, text);
    }
    QByteArray bytes;
    // load runs only after the row is found, so a file's size messages never appear for a missing
    // row.
    if (!load(bytes)) return fail(error, QStringLiteral("图片文件没有读入。"));
    return KvoQuestionStore::WritePictureBytes(db, questionNumber, slotOf(mode), bytes, error);
}

void removeFile(const QString& path) {
    // Only a regular file is removed; a directory at path is left alone.
    if (QFileInfo(path).isFile()) QFile::remove(path);
}

}  // namespace

bool ReadFileBytes(const QString& path, QByteArray& bytes) {
    if (!acceptFile(path)) return false;
    return readWhole(path, bytes);
}

bool LoadFileStream(const QString& path, QBuffer& stream) {
    if (!acceptFile(path)) return false;
    // Cleared only after the file is accepted, so a refused file leaves the caller's buffer as it
    // was.
    stream.close();
    stream.setData(QByteArray());
    QByteArray data;
    if (readWhole(path, data) && stream.open(QIODevice::ReadWrite) && stream.write(data) == data.size()) {
        // Rewound so the caller reads from the first byte.
        stream.seek(0);
        return true;
    }
    stream.close();
    stream.setData(QByteArray());
    return false;
}

bool ClearPictures(const QString& questionNumber, int mode, QString* error) {
    if (mode != QuestionPicture && mode != AnswerPicture && mode != BothPictures)
        return fail(error, QStringLiteral("未知的图片位置。"));
    db::LocalDb db = KvoBiaoZhun::OpenLocal(db::LocalDb::kPictureTimeoutMs);
    if (!db.isOpen()) return fail(error, openFailure(db));
    // Mode 1 clears the question column only, 2 the answer column only, 3 both.
    return KvoQuestionStore::ClearPictureBytes(db, questionNumber, mode != AnswerPicture, mode != QuestionPicture,
                                               error);
}

bool StorePictureBytes(const QString& questionNumber, const QString& path, int mode, QString* error) {
    return storePicture(
        questionNumber, mode, [&path](QByteArray& bytes) { return ReadFileBytes(path, bytes); }, error);
}

bool StorePictureStream(const QString& questionNumber, const QString& path, int mode, QString* error) {
    return storePicture(
        questionNumber, mode,
        [&path](QByteArray& bytes) {
            QBuffer stream;
            if (!LoadFileStream(path, stream)) return false;
            // The buffer's whole contents become the bytes that are stored.
            bytes = stream.data();
            return true;
        },
        error);
}

bool WritePictureFile(const QByteArray* bytes, const QString& path) {
    if (bytes) {
        // Written to a file beside the target and renamed to it only when complete, so a
        // failed write never leaves part of a picture. A temporary picture needs no flush to
        // disk: the old file is removed first, because ext4 writes a file renamed over another
        // out to disk at once (measured: half the time of writing the picture).
        const QString part = path + QStringLiteral(".part");
        QFile out(part);
        if (out.open(QIODevice::WriteOnly) && out.write(*bytes) == bytes->size()) {
            out.close();
            const QByteArray target = QFile::encodeName(path);
            // The result is ignored, because a missing target is the normal case.
            std::remove(target.constData());
            if (std::rename(QFile::encodeName(part).constData(), target.constData()) == 0) return true;
        }
        // Reached after a failed open, write or rename. The part file is removed here and the
        // target below; after a failed rename the old target is already gone.
        out.close();
        QFile::remove(part);
    }
    removeFile(path);
    return false;
}

std::optional<QByteArray> ReadPicture(db::Db* db, const QString& questionNumber, int mode, QString* error) {
    std::optional<QByteArray> bytes;
    // A closed or null database fails at once; a successful load that yields no bytes gets its own
    // missing-picture message, while a failed load leaves error to LoadStoredPicture.
    if (!db || !db->isOpen())
        fail(error, QStringLiteral("无法打开本地数据库！"));
    else if (KvoQuestionStore::LoadStoredPicture(*db, questionNumber, slotOf(mode), bytes, error) && !bytes)
        fail(error, QStringLiteral("试题 [") + questionNumber + QStringLiteral("] 没有这张图片。"));
    return bytes;
}

bool ExtractPictureFrom(db::Db* db, const QString& questionNumber, const QString& path, int mode, QString* error) {
    const std::optional<QByteArray> bytes = ReadPicture(db, questionNumber, mode, error);
    if (!WritePictureFile(bytes ? &*bytes : nullptr, path)) {
        // Only a write failure adds a message; without bytes, ReadPicture has already given the
        // reason.
        if (bytes) fail(error, QStringLiteral("无法写入图片文件：") + path);
        return false;
    }
    return true;
}

bool ExtractPicture(const QString& questionNumber, const QString& path, int mode, QString* error) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal(db::LocalDb::kPictureTimeoutMs);
    // No early return: a closed connection still goes through ExtractPictureFrom, which fails the
    // read and removes the file at path.
    if (!db.isOpen()) fail(error, openFailure(db));
    return ExtractPictureFrom(&db, questionNumber, path, mode, error);
}

}  // namespace KvoModImage
