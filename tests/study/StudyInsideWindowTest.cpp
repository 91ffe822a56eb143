// Every control the study view shows lies inside its window, at each of the seven levels and
// for each layout family, before and after the answer (the animation, the solution frame).
#include "StudyFixture.h"

namespace {

class StudyInsideWindowTest : public StudyFixture {
protected:
    // The named controls shown that reach outside the window's inner area.
    QStringList outside() {
        QStringList out;
        const QRect inner = m_view->rect();
        for (QWidget* w : m_view->findChildren<QWidget*>()) {
            const QString name = w->objectName();
            if (name.isEmpty() || name.startsWith(QStringLiteral("qt_")) || !w->isVisibleTo(m_view.get())) continue;
            const QRect r(w->mapTo(m_view.get(), QPoint(0, 0)), w->size());
            // A line parked left of the window is put away, not cut off.
            if (r.right() < 0) continue;
            if (!inner.contains(r))
                out << QStringLiteral("%1 (%2,%3 %4x%5)")
                           .arg(name)
                           .arg(r.x())
                           .arg(r.y())
                           .arg(r.width())
                           .arg(r.height());
        }
        return out;
    }
};

TEST_F(StudyInsideWindowTest, EveryShownControlLiesInsideTheWindowAtEveryLevel) {
    const struct {
        const char* family;
        int type;
    } families[] = {{"stacked", 2},       {"stacked, several", 8},      {"grid", 3},
                    {"grid, several", 9}, {"picture, five", 4},         {"picture, five, several", 10},
                    {"picture, four", 5}, {"picture, four, study", 13}, {"text", 14},
                    {"knowledge", 0}};
    for (const auto level : KvoSetWeiZhi::AllLayoutLevels) {
        for (const auto& f : families) {
            SCOPED_TRACE(
                QStringLiteral("level %1, %2").arg(int(level)).arg(QString::fromLatin1(f.family)).toStdString());
            m_db.exec(QStringLiteral("DELETE FROM 总题库"));
            StudyQuestion q;
            q.发表号 = QStringLiteral("Q1");
            q.性质 = f.type;
            q.答案 = f.type == 14 ? "答案" : f.type == 0 ? "E" : "A";
            q.解答 = QStringLiteral("解答的文字");
            q.图片 = "jpg";
            q.位图 = picture(Qt::blue, "JPG", QSize(320, 240));
            q.图片2 = "jpg";
            q.位图2 = picture(Qt::green, "JPG", QSize(320, 240));
            add(q);
            setLevel(level);
            open();
            EXPECT_EQ(outside().join(QStringLiteral("; ")).toStdString(), std::string()) << "before the answer";
            if (f.type >= 8 && f.type <= 13) {
                // Several choices ticked: the answer frame with its submit button shows.
                click(letter(u'A'));
                EXPECT_EQ(outside().join(QStringLiteral("; ")).toStdString(), std::string()) << "one choice ticked";
            }
            m_view->SubmitStudyAnswer();
            ASSERT_TRUE(m_view->Answered());
            EXPECT_EQ(outside().join(QStringLiteral("; ")).toStdString(), std::string()) << "after the answer";
            m_view.reset();
        }
    }
}

}  // namespace
