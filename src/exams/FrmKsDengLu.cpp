#include "exams/FrmKsDengLu.h"

#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKaoShi.h"
#include "core/Prompts.h"
#include "exams/FrmKsKaoShi.h"
#include "layout/KvoSetWeiZhi.h"
#include "widgets/LongWork.h"
#include "widgets/QuestionSheet.h"
#include "widgets/WindowRegistry.h"
#include "widgets/WindowServices.h"
#include "widgets/WindowNames.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

using KvoSqlKaoShi::CurrentExaminee;

namespace {

using WindowServices::ControlRow;

// The heading, the six steps' captions down the left with their hints at the right (each step's
// input between them, see Rows), and the notes under the sign-in button.
constexpr ControlRow kTitle = {"LabelTop", "远程考试 -- 用户登录系统", nullptr, {2400, 240, 7200, 600}, {21.75, true}};
constexpr ControlRow kLabels[] = {
    {"Label1", "考试类别：", nullptr, {840, 1260, 1920, 420}},
    {"LabelBz1", "1、首先，下拉选择考试类别", nullptr, {7440, 1290, 4320, 360}, {10.5}},
    {"Label2", "考生编号：", nullptr, {840, 1860, 1920, 420}},
    {"LabelBz2", "2、其次，下拉选择考生编号", nullptr, {7440, 1890, 4320, 360}, {10.5}},
    {"Label3", "登录密码：", nullptr, {840, 2460, 1920, 420}},
    {"LabelBz3", "3、请输入监考人员提供的密码", nullptr, {7440, 2490, 4320, 360}, {10.5}},
    {"Label4", "真实姓名：", nullptr, {840, 3540, 1920, 420}},
    {"LabelBz4", "4、仔细核对，如为空必须输入", nullptr, {7440, 3570, 4320, 360}, {10.5}},
    {"Label5", "所在部门：", nullptr, {840, 4140, 1920, 420}},
    {"LabelBz5", "5、辅助标记，如为空必须输入", nullptr, {7440, 4170, 4320, 360}, {10.5}},
    {"Label6", "你的电话：", nullptr, {840, 4740, 1920, 420}},
    {"LabelBz6", "6、以上三项信息不能为空", nullptr, {7440, 4770, 4320, 360}, {10.5}},
    {"Label注意",
     "注意事项：\n考试前必须由监考人员处领取考生编号及密码\n强烈要求你输入并核对身份信息",
     nullptr,
     {840, 6120, 7200, 1080},
     {10.5}},
    {"LabelSRF", "( 进入考试前，请先设定好输入法 )", nullptr, {8040, 6480, 3720, 360}, {10.5}},
};

// The identity is counted in characters, as the server counts it: a character outside the
// basic plane is one character, not two.
QString identityText(const QString& text) { return KvoJiaMiStr::LeftCharacters(text.trimmed(), 20); }
bool shorterThan(const QString& text, int characters) { return KvoJiaMiStr::CharacterCount(text) < characters; }

}  // namespace

bool FrmKsDengLu::IsExamAdministrator() {
    return KvoMain::IsAdministrator(KvoMain::CurrentUser.用户号) && KvoMain::CurrentUser.信誉度 >= 8;
}

FrmKsDengLu::FrmKsDengLu(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    // The category list is read as soon as the window is built, and every step after it goes to
    // the server: the connection opens while the controls are made.
    LongWork::OpenRemoteAhead(KvoBiaoZhun::ChosenServer());
    setObjectName(WindowName::FrmKsDengLu);
    setWindowTitle(QStringLiteral("Zorvik -- 远程考试登录"));
    setFont(QuestionSheet::SongFont(15.75));
    setFixedSize(KvoSetWeiZhi::TwipsToPixels(11910), KvoSetWeiZhi::TwipsToPixels(8520));
    buildControls();
    WindowServices::HourglassGuard hourglass;
    KvoSqlKaoShi::ExamSignedIn = false;
    loadCategories();
}

void FrmKsDengLu::Run(QWidget* parent) {
    bool signedIn = false;
    {
        FrmKsDengLu window(parent);
        signedIn = window.exec() == QDialog::Accepted && KvoSqlKaoShi::ExamSignedIn;
    }
    // The sign-in window is gone before the exam opens.
    if (signedIn) {
        FrmKsKaoShi exam(parent);
        exam.exec();
    }
    // The exam token is of no use once the exam window has closed.
    KvoSqlKaoShi::ExamToken.clear();
}

// The rows that name the window's members and slots.
struct FrmKsDengLu::Rows {
    template <class Control>
    struct Input {
        Control* FrmKsDengLu::*member;
        ControlRow entry;
    };
    using Button = WindowServices::ButtonRow<FrmKsDengLu>;

    // The steps' inputs in the middle column: the two lists, then the boxes; each box starts
    // disabled (the steps before it open it).
    static constexpr Input<QComboBox> kLists[] = {
        {&FrmKsDengLu::m_category, {"Combo考类", nullptr, nullptr, {2760, 1200, 4560, 480}}},
        {&FrmKsDengLu::m_examinee, {"Combo考试人", nullptr, nullptr, {2760, 1800, 4560, 480}}},
    };
    static constexpr Input<QLineEdit> kBoxes[] = {
        {&FrmKsDengLu::m_password, {"Text密码", nullptr, nullptr, {2760, 2400, 4560, 480}}},
        {&FrmKsDengLu::m_name, {"Text姓名", nullptr, "在此输入你的姓名", {2760, 3480, 4560, 480}}},
        {&FrmKsDengLu::m_department, {"Text部门", nullptr, "在此输入你所在的部门", {2760, 4080, 4560, 480}}},
        {&FrmKsDengLu::m_telephone, {"Text电话", nullptr, "在此输入你的电话", {2760, 4680, 4560, 480}}},
    };
    // The extraction under the password, and the sign-in under the identity.
    static constexpr Button kSteps[] = {
        {&FrmKsDengLu::m_extract,
         {"Command提取", "提取用户信息", nullptr, {2760, 2940, 4560, 480}},
         &FrmKsDengLu::ExtractIdentity},
        {&FrmKsDengLu::m_signIn,
         {"Command登录", "顺序输入并核对信息后    进入远程考试界面", nullptr, {840, 5400, 10200, 600}},
         &FrmKsDengLu::SignIn},
    };
    // The administrators' doors (the query opens nothing), then help and exit, along the bottom edge.
    static constexpr Button kBottom[] = {
        {&FrmKsDengLu::m_sqlDoor,
         {"dcBut管理", "远程管理", nullptr, {240, 7560, 1800, 540}},
         &FrmKsDengLu::openSqlTool},
        {&FrmKsDengLu::m_categoryDoor,
         {"dcBut考类", "类别设置", nullptr, {2160, 7560, 1800, 540}},
         &FrmKsDengLu::openCategories},
        {&FrmKsDengLu::m_examineeDoor,
         {"dcBut考生", "考生设置", nullptr, {4080, 7560, 1800, 540}},
         &FrmKsDengLu::openExaminees},
        {&FrmKsDengLu::m_queryDoor, {"dcBu查询", "查 询", nullptr, {6000, 7560, 1800, 540}}, nullptr},
        {nullptr, {"dcBut帮助", "帮 助", "欢迎来此了解相关帮助", {7920, 7560, 1800, 540}}, &FrmKsDengLu::openHelp},
        {nullptr, {"dcBut退出", "退 出", "退出 远程考试。", {9840, 7560, 1800, 540}}, &FrmKsDengLu::reject},
    };
    // The administrators' doors and the window each opens (none: the query); the categories'
    // door is the top administrator's alone.
    struct Door {
        QPushButton* FrmKsDengLu::*button;
        const QString* window;
        bool topOnly;
    };
    static constexpr Door kDoors[] = {
        {&FrmKsDengLu::m_sqlDoor, &WindowName::FrmKvoSQL, false},
        {&FrmKsDengLu::m_categoryDoor, &WindowName::FrmKsLeibie, true},
        {&FrmKsDengLu::m_examineeDoor, &WindowName::FrmKsKaoSheng, false},
        {&FrmKsDengLu::m_queryDoor, nullptr, false},
    };
};

void FrmKsDengLu::buildControls() {
    QLabel* title = WindowServices::AddControl<QLabel>(this, kTitle);
    title->setAlignment(Qt::AlignCenter);
    for (const ControlRow& row : kLabels) WindowServices::AddControl<QLabel>(this, row);
    for (const auto& row : Rows::kLists) this->*row.member = WindowServices::AddControl<QComboBox>(this, row.entry);
    for (const auto& row : Rows::kBoxes) {
        QLineEdit* box = WindowServices::AddControl<QLineEdit>(this, row.entry);
        box->setEnabled(false);
        this->*row.member = box;
    }
    WindowServices::AddButtons(this, this, Rows::kSteps);
    WindowServices::AddButtons(this, this, Rows::kBottom);

    // The steps are taken in the order the window shows them.
    QWidget* const order[] = {m_category, m_examinee,   m_password,  m_extract,
                              m_name,     m_department, m_telephone, m_signIn};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    m_examinee->setEnabled(false);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(20);
    m_extract->setEnabled(false);
    connect(m_category, qOverload<int>(&QComboBox::activated), this, &FrmKsDengLu::CategoryChosen);
    connect(m_examinee, qOverload<int>(&QComboBox::activated), this, &FrmKsDengLu::ExamineeChosen);

    // The doors are there for exam administrators only, each open while its window exists; the
    // categories' for the top administrator alone.
    const bool admin = IsExamAdministrator();
    const bool top9 = KvoMain::CurrentUser.用户号 == KvoMain::SuperAdminId();
    for (const Rows::Door& d : Rows::kDoors) {
        QPushButton* button = this->*d.button;
        button->setVisible(admin);
        const bool there = !d.window || WindowRegistry::IsAvailable(*d.window);
        button->setEnabled(admin && (top9 || !d.topOnly) && there);
        if (!there) button->setToolTip(WindowRegistry::NotAvailableTip);
    }
}

void FrmKsDengLu::openSqlTool() {
    adminDoor(WindowName::FrmKvoSQL,
              KvoMain::CurrentUser.用户号 == KvoMain::SuperAdminId() && KvoMain::CurrentUser.信誉度 >= 8,
              QStringLiteral("你权力不足！"));
}

void FrmKsDengLu::openCategories() {
    adminDoor(WindowName::FrmKsLeibie, IsExamAdministrator(), QStringLiteral("你权力不足！无法操作此栏目。"));
}

void FrmKsDengLu::openExaminees() {
    adminDoor(WindowName::FrmKsKaoSheng, IsExamAdministrator(), QStringLiteral("你权力不足！无法操作此栏目。"));
}

void FrmKsDengLu::openHelp() { WindowRegistry::Open(WindowName::FrmHelp, this); }

void FrmKsDengLu::adminDoor(const QString& window, bool allowed, const QString& refusal) {
    if (!allowed) {
        Prompts::message(refusal);
        return;
    }
    // The sign-in stays beneath the window it opened; its lists are read only when it opens.
    WindowRegistry::Open(window, this);
}

void FrmKsDengLu::loadCategories() {
    QStringList categories;
    const bool ok = KvoSqlKaoShi::ListExamCategories(categories);
    m_category->clear();
    m_category->addItems(categories);
    m_category->setCurrentIndex(-1);
    if (ok && categories.size() == 1) {
        m_category->setCurrentIndex(0);
        CategoryChosen();
    }
}

void FrmKsDengLu::resetAfterExaminee() {
    m_password->clear();
    for (QLineEdit* box : {m_name, m_department, m_telephone}) {
        box->clear();
        box->setEnabled(false);
    }
    m_signIn->setEnabled(false);
}

void FrmKsDengLu::CategoryChosen() {
    WindowServices::HourglassGuard hourglass;
    QStringList ids;
    const bool ok = KvoSqlKaoShi::ListExaminees(m_category->currentText(), ids);
    m_examinee->clear();
    m_examinee->addItems(ids);
    m_examinee->setCurrentIndex(-1);
    m_examinee->setEnabled(ok);
    m_password->setEnabled(false);
    m_extract->setEnabled(false);
    resetAfterExaminee();
    if (ok) m_examinee->setFocus();
}

void FrmKsDengLu::ExamineeChosen() {
    if (m_examinee->currentText().isEmpty() || m_category->currentText().isEmpty()) {
        Prompts::message(QStringLiteral("考生或考类为空，请重来！"));
        return;
    }
    // The list came from the server; the password decides the rest there.
    KvoSqlKaoShi::ResetExaminee();
    CurrentExaminee.考试人 = m_examinee->currentText();
    KvoSqlKaoShi::CurrentExamCategory.考类 = m_category->currentText();
    m_extract->setEnabled(true);
    m_password->setEnabled(true);
    resetAfterExaminee();
    m_password->setFocus();
}

void FrmKsDengLu::refusal(int code, int wait, const QString& wrongPassword) {
    using namespace KvoSqlKaoShi;
    switch (code) {
    case kSignInFailed: break;  // the reason has been shown
    case kSignInLocked: Prompts::message(QStringLiteral("密码错误次数太多，请 %1 秒后再试！").arg(wait)); break;
    case kSignInExpired: Prompts::message(QStringLiteral("此考试类别或考生已过有效期，不能登录！")); break;
    case kSignInIdentityIncomplete:
        Prompts::message(QStringLiteral("[姓名]、[部门]、[电话]不完整，请重新输入！"));
        break;
    case kSignInBusy:
        // Failed checks of this examinee were recorded meanwhile: the server says how long to wait.
        Prompts::message(QStringLiteral("此考生在别处的登录尝试失败过多，请 %1 秒后再试！").arg(std::max(wait, 1)));
        break;
    case kSignInTicketRefused: Prompts::message(QStringLiteral("登录未能完成，请重新登录！")); break;
    default: Prompts::message(wrongPassword); break;
    }
}

void FrmKsDengLu::ExtractIdentity() {
    m_password->setText(KvoJiaMiStr::SanitizeIdentifier(m_password->text()));
    KvoSqlKaoShi::SignInAnswer a;
    {
        WindowServices::HourglassGuard hourglass;
        a = KvoSqlKaoShi::CheckExamIdentity(m_category->currentText(), m_examinee->currentText(), m_password->text());
    }
    if (a.code != KvoSqlKaoShi::kSignInDone) {
        refusal(a.code, a.wait, QStringLiteral("密码输入错误，请重新输入！"));
        return;
    }
    CurrentExaminee.姓名 = a.姓名;
    CurrentExaminee.部门 = a.部门;
    CurrentExaminee.电话 = a.电话;
    CurrentExaminee.考毕否 = a.考毕否;
    CurrentExaminee.登录次数 = a.登录次数;
    m_name->setText(a.姓名);
    m_department->setText(a.部门);
    m_telephone->setText(a.电话);
    const bool nameOpen = shorterThan(a.姓名, 2);
    const bool departmentOpen = shorterThan(a.部门, 2);
    const bool telephoneOpen = shorterThan(a.电话, 6);
    m_name->setEnabled(nameOpen);
    m_department->setEnabled(departmentOpen);
    m_telephone->setEnabled(telephoneOpen);
    if (nameOpen)
        m_name->setFocus();
    else if (departmentOpen)
        m_department->setFocus();
    else if (telephoneOpen)
        m_telephone->setFocus();
    m_extract->setEnabled(false);
    m_signIn->setEnabled(true);
    if (a.考毕否) {
        m_signIn->setText(QStringLiteral("已完成了远程考试 --- 查看考试成绩"));
        m_signIn->setToolTip(QStringLiteral("成绩查询"));
    } else if (a.登录次数 > 0) {
        m_signIn->setText(QStringLiteral("上次考试因故中断，继续完成远程考试"));
        m_signIn->setToolTip(QStringLiteral("继续考试"));
    } else {
        m_signIn->setText(QStringLiteral("输入并仔细核对信息后   开始远程考试"));
        m_signIn->setToolTip(QStringLiteral("首次考试"));
    }
}

void FrmKsDengLu::SignIn() {
    for (QLineEdit* box : {m_name, m_department, m_telephone})
        if (box->isEnabled()) box->setText(identityText(box->text()));
    // The server checks in this order and answers the first that fails: the password, the
    // identity, the category's row, the validity.
    KvoSqlKaoShi::SignInAnswer a;
    {
        WindowServices::HourglassGuard hourglass;
        a = KvoSqlKaoShi::SignInExaminee(m_category->currentText(), m_examinee->currentText(), m_password->text(),
                                         m_name->text(), m_department->text(), m_telephone->text());
    }
    if (a.code == KvoSqlKaoShi::kSignInIdentityIncomplete) {
        if (shorterThan(m_name->text(), 2)) {
            Prompts::message(QStringLiteral("[姓名]输入错误！要求输入2-20位真实姓名。"));
            return;
        }
        if (shorterThan(m_department->text(), 2)) {
            Prompts::message(QStringLiteral("[部门]输入错误！要求输入2-20位部门简称。"));
            return;
        }
        if (shorterThan(m_telephone->text(), 6)) {
            Prompts::message(QStringLiteral("你的[电话号码]不能短于6位，请重新输入！"));
            return;
        }
    }
    if (a.code == KvoSqlKaoShi::kSignInNoCategory) {
        Prompts::message(QStringLiteral("远程数据库中，无对应记录！出错了"));
        return;
    }
    if (a.code != KvoSqlKaoShi::kSignInDone) {
        refusal(a.code, a.wait, QStringLiteral("[密码]输入错误，请重新输入！"));
        return;
    }
    if (KvoSqlKaoShi::CurrentExamCategory.考类.isEmpty()) {
        Prompts::message(QStringLiteral("远程数据库中，无对应记录！出错了"));
        return;
    }
    KvoSqlKaoShi::ExamSignedIn = true;
    accept();
}
