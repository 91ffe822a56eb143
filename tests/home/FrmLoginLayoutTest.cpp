// The home window as it looks when it opens: places, captions, tooltips, fonts and colours,
// the competition seconds, and the doors whose window is not there yet.
#include "HomeFixture.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

namespace {

// A design place in the units noted below, converted by px before it is compared with a widget's
// geometry.
struct Place {
    const char* name;
    int left, top, width, height;
};

// The places the window's design gives (twips).
const Place kPlaces[] = {
    {"dcBut编辑试卷", 120, 7680, 1590, 630},   {"dcBut导入试题", 1800, 7680, 1590, 630},
    {"dcBut录入试题", 3480, 7680, 1590, 630},  {"dcBut顺序学习", 5160, 7680, 1590, 630},
    {"dcBut难点学习", 6840, 7680, 1590, 630},  {"dcBut随机学习", 8520, 7680, 1590, 630},
    {"dcBut模拟测试", 10200, 7680, 1590, 630}, {"dcBut设置", 120, 6960, 1590, 540},
    {"dcBut帮助", 10200, 6960, 1590, 540},     {"dcButYaSuo", 10200, 6240, 1590, 540},
    {"dcBut在线考试", 10200, 5520, 1590, 540}, {"dcBut上传试题", 10200, 4800, 1590, 540},
    {"dcBut下载试题", 10200, 4080, 1590, 540}, {"dcBut注册", 10200, 3360, 1590, 540},
    {"dcBut服务器", 10200, 2640, 1590, 540},   {"dcBut联机服务", 10200, 720, 1590, 420},
    {"ListTop", 60, 2160, 11775, 6180},        {"Shape1", 1920, 6960, 7215, 540},
};

// The look a button must have: caption, tooltip, point size, boldness and button text colour.
struct Look {
    const char* name;
    const char* caption;
    const char* tip;
    double points;
    bool bold;
    QColor color;
};

// From kLooks: dark red for the study row, maroon for the local tool buttons and dark blue for the
// network buttons.
const QColor kDarkRed(0xC0, 0, 0), kDarkBlue(0, 0, 0xC0), kMaroon(0x80, 0, 0);

const Look kLooks[] = {
    {"dcBut编辑试卷", "编辑试卷", "多谢您支持，新建、修改试卷与大家分享", 15, true, kDarkRed},
    {"dcBut导入试题", "导入导出", "智能导入或导出试题", 15, true, kDarkRed},
    {"dcBut录入试题", "编辑试题", "多谢您支持，录入、修改试题与大家分享", 15, true, kDarkRed},
    {"dcBut顺序学习", "顺序学习", "根据系统设置，顺序地出题进行学习", 15, true, kDarkRed},
    {"dcBut难点学习", "难点学习", "根据回答情况，按答错的次数（难度）排序", 15, true, kDarkRed},
    {"dcBut随机学习", "随机学习", "根据系统设置，电脑随机地出题", 15, true, kDarkRed},
    {"dcBut模拟测试", "模拟测试", "在本机上，进行自我模拟测试。", 15, true, kDarkRed},
    {"dcBut设置", "设置参数", "设置本机用户的基本参数", 14.25, false, kMaroon},
    {"dcBut帮助", "帮助文档", "F1按键 -- 帮助文档", 14.25, false, kMaroon},
    {"dcButYaSuo", "优化数据", "优化数据库，缩减文件大小。", 14.25, false, kMaroon},
    {"dcBut在线考试", "在线考试", "连接网络上的服务器，进行在线考试。", 12, false, kDarkBlue},
    {"dcBut上传试题", "上传试卷", "连接网络上的服务器，上传相关试卷。", 12, false, kDarkBlue},
    {"dcBut下载试题", "下载试卷", "连接网络上的服务器，下载相关试卷。", 12, false, kDarkBlue},
    {"dcBut注册", "远程登录", "连接到互联网数据库，进行用户远程管理。", 12, false, kDarkBlue},
    {"dcBut服务器", "指定服务器", "指定专用服务器的网络地址。", 12, false, kDarkBlue},
    {"dcBut联机服务", "访问 官网", "访问【Zorvik】官方网站，了解、下载相关信息。", 12, false, kDarkBlue},
};

}  // namespace

class FrmLoginLayout : public HomeFixture {};

TEST_F(FrmLoginLayout, ControlsSitAtTheirDocumentedPlacesInAFixedWindow) {
    FrmLogin& w = home();
    // The window is a fixed 794 by 564 pixels, with equal minimum and maximum sizes and no
    // minimise or maximise buttons.
    EXPECT_EQ(w.size(), QSize(794, 564));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    for (const Place& p : kPlaces) {
        QWidget* c = control(QString::fromUtf8(p.name));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->geometry(), QRect(px(p.left), px(p.top), px(p.width), px(p.height))) << p.name;
    }
    // The study-size options: two rows of four.
    const int tops[] = {4800, 4800, 5380, 4800, 4800, 5380, 5380, 5380};
    // Each option and its label share the top from tops, so indices 2, 5, 6 and 7 form the lower
    // row.
    for (int i = 0; i < FrmLogin::OptionCount; ++i) {
        EXPECT_EQ(control(QStringLiteral("OptionXS(%1)").arg(i))->y(), px(tops[i])) << i;
        EXPECT_EQ(control(QStringLiteral("LabelXS(%1)").arg(i))->y(), px(tops[i])) << i;
    }
    EXPECT_EQ(control(QStringLiteral("Lab标题"))->width(), px(11415));
}

TEST_F(FrmLoginLayout, ButtonsCarryTheirCaptionsTooltipsFontsAndColours) {
    // All windows are faked so every door is enabled. An unregistered door would be disabled and
    // show WindowRegistry::NotAvailableTip instead of its own tooltip.
    fakeAllWindows();
    for (const Look& l : kLooks) {
        auto* b = control<QPushButton>(QString::fromUtf8(l.name));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromUtf8(l.caption)) << l.name;
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(l.tip)) << l.name;
        EXPECT_TRUE(b->isEnabled()) << l.name;
        EXPECT_EQ(b->font().family(), QStringLiteral("宋体")) << l.name;
        EXPECT_DOUBLE_EQ(b->font().pointSizeF(), l.points) << l.name;
        EXPECT_EQ(b->font().bold(), l.bold) << l.name;
        EXPECT_EQ(b->palette().color(QPalette::ButtonText), l.color) << l.name;
        EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor) << l.name;
    }
}

TEST_F(FrmLoginLayout, LoadShowsTitleVersionUserAndLocalState) {
    const QString display = KvoBanBen::VersionRecord.软件显示;
    // A non-empty display string is required first; otherwise the title and LabTop01 checks could
    // pass on an empty value. The title is a fixed prefix with ideographic spaces (U+3000)
    // followed by that string.
    ASSERT_FALSE(display.isEmpty());
    EXPECT_EQ(home().windowTitle(), QStringLiteral(" Zorvik\u3000----\u3000") + display);
    EXPECT_EQ(text(QStringLiteral("LabTop01")), display);
    EXPECT_EQ(text(QStringLiteral("Lab版本")), QStringLiteral("1.00"));
    // Standalone state on opening: the standalone user at level 1 and the local network mark in
    // maroon. The list and the busy indicator are hidden, and there is no remote login.
    EXPECT_EQ(text(QStringLiteral("LabUser")), QStringLiteral("单机用户"));
    EXPECT_EQ(text(QStringLiteral("LabXYD")), QStringLiteral("1"));
    EXPECT_EQ(text(QStringLiteral("LabNet")), QStringLiteral("( 本地 )"));
    EXPECT_EQ(control(QStringLiteral("LabNet"))->palette().color(QPalette::WindowText), kMaroon);
    EXPECT_FALSE(control(QStringLiteral("ListTop"))->isVisible());
    EXPECT_FALSE(control(QStringLiteral("LabelJiaZai"))->isVisible());
    EXPECT_FALSE(control(QStringLiteral("AniGIF3"))->isVisible());
    EXPECT_FALSE(KvoSqlKu::RemoteLoggedIn);
    auto* motto = control<QLabel>(QStringLiteral("LabGeYan"));
    EXPECT_EQ(motto->palette().color(QPalette::WindowText), QColor(0xC0, 0, 0xC0));
    EXPECT_DOUBLE_EQ(motto->font().pointSizeF(), 18);
    EXPECT_EQ(motto->toolTip(), QStringLiteral("治 学 格 言"));
}

TEST_F(FrmLoginLayout, CompetitionSecondsFollowTheChosenItem) {
    auto* combo = control<QComboBox>(QStringLiteral("ComboJingSai"));
    ASSERT_NE(combo, nullptr);
    // Index i maps to expected[i]. The default item, index 2, gives 60 seconds, matching the
    // reading taken before any change.
    ASSERT_EQ(combo->count(), 8);
    EXPECT_EQ(combo->currentText(), QStringLiteral(" 60 秒"));
    EXPECT_EQ(KvoSetWeiZhi::CompetitionSeconds(), 60);
    const int expected[] = {90, 75, 60, 45, 30, 20, 15, 10};
    for (int i = 7; i >= 0; --i) {
        combo->setCurrentIndex(i);
        EXPECT_EQ(KvoSetWeiZhi::CompetitionSeconds(), expected[i]) << combo->currentText().toStdString();
    }
}

TEST_F(FrmLoginLayout, DoorsWithoutTheirWindowAreDisabledUntilItIsRegistered) {
    // No window registered: every door says so; the web button needs none.
    const char* doors[] = {"dcBut编辑试卷", "dcBut导入试题", "dcBut录入试题", "dcBut顺序学习", "dcBut难点学习",
                           "dcBut随机学习", "dcBut模拟测试", "dcBut设置",     "dcBut帮助",     "dcButYaSuo",
                           "dcBut在线考试", "dcBut上传试题", "dcBut下载试题", "dcBut注册",     "dcBut服务器"};
    for (const char* name : doors) {
        QWidget* b = control(QString::fromUtf8(name));
        EXPECT_TRUE(b->isVisible()) << name;
        EXPECT_FALSE(b->isEnabled()) << name;
        EXPECT_EQ(b->toolTip(), WindowRegistry::NotAvailableTip) << name;
    }
    EXPECT_TRUE(control(QStringLiteral("dcBut联机服务"))->isEnabled());

    // A click on a disabled door opens nothing.
    click(QStringLiteral("dcBut设置"));
    EXPECT_TRUE(m_opened.isEmpty());

    // Registered later: the next activation opens the door.
    fakeWindow(QStringLiteral("FrmSetKS"));
    activate();
    EXPECT_TRUE(control(QStringLiteral("dcBut设置"))->isEnabled());
    EXPECT_EQ(control(QStringLiteral("dcBut设置"))->toolTip(), QStringLiteral("设置本机用户的基本参数"));
    EXPECT_FALSE(control(QStringLiteral("dcBut编辑试卷"))->isEnabled());
}

TEST_F(FrmLoginLayout, NetworkButtonsFollowTheOnlineStateAtEachActivation) {
    // The network buttons take the online state only when the window is activated. Changing
    // m_online has no effect until activate(), and the local doors stay enabled either way.
    fakeAllWindows();
    const char* network[] = {"dcBut联机服务", "dcBut服务器",   "dcBut注册",
                             "dcBut下载试题", "dcBut上传试题", "dcBut在线考试"};
    for (const char* name : network) EXPECT_TRUE(control(QString::fromUtf8(name))->isEnabled()) << name;
    m_online = false;
    activate();
    for (const char* name : network) EXPECT_FALSE(control(QString::fromUtf8(name))->isEnabled()) << name;
    EXPECT_TRUE(control(QStringLiteral("dcBut设置"))->isEnabled());
    m_online = true;
    activate();
    for (const char* name : network) EXPECT_TRUE(control(QString::fromUtf8(name))->isEnabled()) << name;
}
