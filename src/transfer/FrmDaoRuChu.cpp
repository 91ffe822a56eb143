#include "transfer/FrmDaoRuChu.h"

#include "core/Clock.h"
#include "core/KvoGeShi.h"
#include "core/KvoLieBiao5ID.h"
#include "core/KvoMain.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoTextRTF.h"
#include "core/Prompts.h"
#include "core/TextConstants.h"
#include "transfer/KvoDaoRuChu.h"
#include "widgets/LongWork.h"
#include "widgets/RichTextBox.h"
#include "widgets/WindowRegistry.h"
#include "widgets/WindowServices.h"
#include "widgets/WindowNames.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>

namespace {

using KvoMain::CurrentPaper;
using KvoMain::CurrentUser;
using WindowServices::Place;
using WindowServices::TwipsToPixels;

const QString kListTip = QStringLiteral("设置此参数，将应用于所有操作的试题中。");
const QString kAutoTip = QStringLiteral("自动生成，请勿修改");
const QString kStatsTip = QStringLiteral("自动生成，用于统计管理。");

void setOptionColour(QRadioButton* b, const char* colour) {
    b->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
}

// A file in the user's documents folder, which is made when it is missing (a fresh account
// may have none); the home folder when it cannot be made.
QString documentsFile(const QString& name) {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!dir.isEmpty() && QDir().mkpath(dir)) return QDir(dir).filePath(name);
    return QDir(QDir::homePath()).filePath(name);
}

QString decimal(double v) { return QString::number(v, 'g', 15); }

}  // namespace

FrmDaoRuChu::FrmDaoRuChu(QWidget* parent) : QDialog(parent) {
    setObjectName(WindowName::FrmDaoRuChu);
    setWindowTitle(QStringLiteral("《Zorvik》 智能导入或导出试题"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(TwipsToPixels(15270), TwipsToPixels(10470));
    buildControls();
    // The load.
    KvoGeShi::LoadDefaultScores();
    showPaper(QStringLiteral("道"));
    FillTransferDropDowns();
    switchToImport();
    const QStringList byLevel = {QStringLiteral("200题"), QStringLiteral("300题"), QStringLiteral("400题"),
                                 QStringLiteral("500题"), QStringLiteral("600题"), QStringLiteral("700题"),
                                 QStringLiteral("800题"), QStringLiteral("全 部")};
    const int levels[] = {2, 3, 4, 5, 6, 7, 8, 8};
    for (int i = 0; i < byLevel.size(); ++i)
        if (CurrentUser.信誉度 >= levels[i]) m_combo题数->addItem(byLevel[i]);
    m_combo题数->setCurrentIndex(4);
    m_combo比例->setCurrentIndex(4);
}

FrmDaoRuChu::~FrmDaoRuChu() = default;

// The example of the question text format that the program folder ships: a file that exists,
// with one question of every type the import makes.
QString FrmDaoRuChu::DefaultImportFile() { return KvoMain::ProgramFolder + QStringLiteral("TK100A.txt"); }
QString FrmDaoRuChu::DefaultExportFile() { return documentsFile(QStringLiteral("TK100B.rtf")); }

void FrmDaoRuChu::buildControls() {
    const auto button = [this](const QString& name, const QString& caption, const QString& tip, int l, int t, int w,
                               int h) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setToolTip(tip);
        Place(b, l, t, w, h);
        return b;
    };
    const auto label = [this](const QString& name, const QString& caption, const QString& tip, int l, int t, int w,
                              int h) {
        auto* x = new QLabel(caption, this);
        x->setObjectName(name);
        x->setTextFormat(Qt::PlainText);
        x->setToolTip(tip);
        Place(x, l, t, w, h);
        return x;
    };
    const auto box = [this](const QString& name, const QString& tip, int l, int t, int w, int h) {
        auto* b = new QLineEdit(this);
        b->setObjectName(name);
        b->setReadOnly(true);
        b->setToolTip(tip);
        Place(b, l, t, w, h);
        return b;
    };
    const auto check = [this](const QString& name, const QString& caption, int l) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(name);
        Place(c, l, 1200, 1800, 360);
        return c;
    };

    // Top rows: the file and the modes, the paper.
    m_comWenJian = button(QStringLiteral("ComWenJian"), QStringLiteral("设置文件"),
                          QStringLiteral("设置导入或导出试题的对应文件"), 120, 120, 1200, 420);
    connect(m_comWenJian, &QPushButton::clicked, this, &FrmDaoRuChu::chooseFile);
    m_txtWenJian = box(QStringLiteral("TxtWenJian"), QStringLiteral("导入或导出试题的对应文件"), 1380, 120, 6900, 420);
    connect(m_txtWenJian, &QLineEdit::textChanged, this, &FrmDaoRuChu::guardFileName);
    m_optionDaoRu = new QRadioButton(QStringLiteral("从Txt文件导入试题"), this);
    m_optionDaoRu->setObjectName(QStringLiteral("OptionDaoRu"));
    QFont big = font();
    big.setPointSizeF(14.25);
    m_optionDaoChu = new QRadioButton(QStringLiteral("导出试题至格式文件"), this);
    m_optionDaoChu->setObjectName(QStringLiteral("OptionDaoChu"));
    m_optionDaoChu->setFont(big);
    big.setBold(true);
    m_optionDaoRu->setFont(big);
    Place(m_optionDaoRu, 8520, 120, 3300, 420);
    Place(m_optionDaoChu, 11880, 120, 3300, 420);
    auto* modes = new QButtonGroup(this);
    modes->addButton(m_optionDaoRu);
    modes->addButton(m_optionDaoChu);
    m_optionDaoRu->setChecked(true);
    connect(m_optionDaoRu, &QRadioButton::clicked, this, &FrmDaoRuChu::switchToImport);
    connect(m_optionDaoChu, &QRadioButton::clicked, this, &FrmDaoRuChu::switchToExport);

    button(QStringLiteral("ComShiJuan"), QStringLiteral("当前试卷"), QStringLiteral("当前试卷，显示其标题及题数"), 120,
           660, 1200, 420);
    m_txtShiJuan = box(QStringLiteral("TxtShiJuan"), QString(), 1380, 660, 6900, 420);
    m_labShiJuan =
        label(QStringLiteral("LabShiJuan"), QString(), QStringLiteral("试卷内现有的试题数"), 8520, 660, 2400, 420);
    QFont bold15 = font();
    bold15.setPointSizeF(15);
    bold15.setBold(true);
    m_labShiJuan->setFont(bold15);

    // Option row.
    m_checkKongHang = check(QStringLiteral("CheckKongHang"), QString(), 120);
    m_checkBianHao = check(QStringLiteral("CheckBianHao"), QStringLiteral("附带试题编号"), 1980);
    m_checkJieDa = check(QStringLiteral("CheckJieDa"), QStringLiteral("附带解答"), 3840);
    m_checkGeShi = check(QStringLiteral("CheckGeShi"), QString(), 5700);
    QCheckBox* kongGe = check(QStringLiteral("CheckKongGe"), QStringLiteral("删除连续空格"), 7560);
    kongGe->setToolTip(QStringLiteral("导入试题时，必须把连续的空格缩减为一个小空格。"));
    QCheckBox* hanZi = check(QStringLiteral("CheckHanZi"), QStringLiteral("清除汉字空格"), 9420);
    hanZi->setToolTip(QStringLiteral("导入试题时，所有汉字大空格，必须转换为英文小空格。"));
    for (QCheckBox* c : {kongGe, hanZi}) {
        c->setChecked(true);
        c->setEnabled(false);
    }
    m_labelYou1 = label(QStringLiteral("LabelYou1"), QString(), QStringLiteral("提示信息"), 11280, 1200, 3900, 360);
    m_combo题数 = new QComboBox(this);
    m_combo题数->setObjectName(QStringLiteral("Combo题数"));
    m_combo题数->setToolTip(QStringLiteral("导出试题的总数"));
    m_combo题数->addItems({QStringLiteral(" 20题"), QStringLiteral(" 40题"), QStringLiteral(" 60题"),
                           QStringLiteral(" 80题"), QStringLiteral("100题"), QStringLiteral("120题"),
                           QStringLiteral("150题")});
    Place(m_combo题数, 11880, 1200, 1080, 360);
    const QString shareTip = QStringLiteral("单选题在试题总数中的比例");
    m_labelYou2 = label(QStringLiteral("LabelYou2"), QStringLiteral("单选题占"), shareTip, 13020, 1200, 1000, 360);
    m_combo比例 = new QComboBox(this);
    m_combo比例->setObjectName(QStringLiteral("Combo比例"));
    m_combo比例->setToolTip(shareTip);
    m_combo比例->addItems({QStringLiteral("100%"), QStringLiteral(" 90%"), QStringLiteral(" 80%"),
                           QStringLiteral(" 70%"), QStringLiteral(" 60%"), QStringLiteral(" 55%"),
                           QStringLiteral(" 50%"), QStringLiteral(" 45%"), QStringLiteral(" 40%"),
                           QStringLiteral(" 35%"), QStringLiteral(" 30%"), QStringLiteral(" 25%"),
                           QStringLiteral(" 20%"), QStringLiteral(" 15%"), QStringLiteral(" 10%"),
                           QStringLiteral("  5%"), QStringLiteral("  0%")});
    Place(m_combo比例, 14040, 1200, 1140, 360);

    // Classification row: a read-only name box over each drop-down, whose arrow stays reachable.
    const char16_t* captions[] = {u"", u"位置：", u"阶段：", u"类别：", u"性质：", u"难度："};
    for (int k = 1; k <= 5; ++k) {
        const int left = 120 + (k - 1) * 3030;
        label(QStringLiteral("lblLabels(%1)").arg(k), QString::fromUtf16(captions[k]), kListTip, left, 1740, 720, 360);
        m_comboDrop[k] = new QComboBox(this);
        m_comboDrop[k]->setObjectName(QStringLiteral("ComboDrop(%1)").arg(k));
        m_comboDrop[k]->setToolTip(kListTip);
        Place(m_comboDrop[k], left + 720, 1740, 2220, 360);
        m_textDrop[k] = box(QStringLiteral("TextDrop%1").arg(k), QStringLiteral("请点击下拉列表，输入相关数据"),
                            left + 720, 1740, 1920, 360);
        QFont f = m_textDrop[k]->font();
        f.setBold(true);
        m_textDrop[k]->setFont(f);
        m_textDrop[k]->raise();
        m_txtFields[k] = box(QStringLiteral("txtFields(%1)").arg(k), QString(), 0, 0, 10, 10);
        m_txtFields[k]->setEnabled(false);
        m_txtFields[k]->hide();
        connect(m_comboDrop[k], &QComboBox::activated, this,
                [this, k](int index) { SetTransferList(k, m_comboDrop[k]->itemText(index)); });
    }

    // Question area.
    m_rtxtBox[1] = new RichTextBox(this);
    Place(m_rtxtBox[1], 120, 2220, 15030, 2400);
    const char16_t* letters[] = {u"Ａ", u"Ｂ", u"Ｃ", u"Ｄ", u"Ｅ"};
    for (int i = 0; i < 5; ++i) {
        const int top = 4700 + i * 600;
        label(QStringLiteral("Lab%1").arg(QChar(u'A' + i)), QString::fromUtf16(letters[i]), QString(), 120, top, 360,
              540);
        m_rtxtBox[i + 2] = new RichTextBox(this);
        Place(m_rtxtBox[i + 2], 480, top, 14670, 540);
    }
    label(QStringLiteral("LabJieDa"), QStringLiteral("解答"), QString(), 120, 7720, 360, 900);
    m_rtxtBox[7] = new RichTextBox(this);
    Place(m_rtxtBox[7], 480, 7720, 11400, 900);
    m_rtxtBox[8] = new RichTextBox(this);
    m_rtxtBox[8]->hide();
    for (int i = 1; i <= 8; ++i) {
        m_rtxtBox[i]->setObjectName(QStringLiteral("RtxtBox%1").arg(i));
        m_rtxtBox[i]->setLocked(true);
    }
    const QString answerTip = QStringLiteral("正确答案：优先使用大写字母。");
    label(QStringLiteral("LabDaAn"), QStringLiteral("答案"), answerTip, 12000, 7720, 720, 420);
    m_txtDaAn = box(QStringLiteral("txtDaAn"), answerTip, 12720, 7720, 2430, 420);
    m_txtDaAn->setMaxLength(KvoDaoRuChu::MaxAnswerLength);
    m_textNeiRong = box(QStringLiteral("TextNeiRong"), QString(), 0, 0, 10, 10);
    m_textNeiRong->setMaxLength(KvoDaoRuChu::MaxDigestLength);
    m_textNeiRong->setEnabled(false);
    m_textNeiRong->hide();

    // Field boxes: two rows of label and box.
    const struct {
        const char* box;
        const char* label;
        const char16_t* caption;
        const char16_t* column;
        int maxLength;
    } fields[] = {
        {"txtUser", "LabUser", u"用 户 号", u"用户号", 0},
        {"txtFaBiaoID", "LabFaBiaoID", u"发表号", u"发表号", 0},
        {"txtBiaoQing", "LabBiaoQing", u"表情", u"表情号", 0},
        {"txtXinYu", "LabXinYu", u"信誉", u"信誉度", 0},
        {"txtFaBiaoRi", "LabFaBiaoRi", u"发表日", u"发表日期", 0},
        {"txtXiuGaiRi", "LabXiuGaiRi", u"修改日", u"修改日期", 0},
        {"txtMiaoShu", "LabMiaoShu", u"答题秒数", u"答题秒数", 3},
        {"txtShunXu", "LabShuXu", u"顺序", u"排序", 10},
        {"txtDeFenShu", "LabDeFenShu", u"得分数", u"得分数", 0},
        {"txtXuNiJin", "LabXuNiJin", u"虚拟金", u"虚拟金", 0},
        {"txtXiuGaiShu", "LabXiuGaiShu", u"修改数:", u"修改数", 0},
        {"txtDaTiShu", "LabDaTiShu", u"答题数:", u"答题数", 0},
        {"txtDaDuiShu", "LabDaDuiShu", u"答对数:", u"答对数", 0},
        {"txtShangChuShu", "LabShangChuShu", u"上传数", u"上传数", 0},
        {"txtXiaZaiShu", "LabXiaZaiShu", u"下载数", u"下载数", 0},
    };
    int left = 120;
    for (int i = 0; i < int(std::size(fields)); ++i) {
        const auto& f = fields[i];
        const QString column = QString::fromUtf16(f.column);
        const bool autoMade = i < 8;
        const QString boxTip = autoMade              ? kAutoTip
                               : column == u"得分数" ? QStringLiteral("该题的考试得分数")
                                                     : kStatsTip;
        const QString labelTip =
            QLatin1String(f.label) == QLatin1String("LabShuXu") ? QStringLiteral("自动以10为间隔顺序号") : kStatsTip;
        // The first row sized for what each box holds (an id, a date ...), the second evenly.
        static const int firstRow[8] = {1080, 2580, 540, 480, 1260, 1260, 540, 720};
        const int width = i < 8 ? firstRow[i] : 1200;
        if (i == 0 || i == 8) left = 120;
        const int top = i < 8 ? 8760 : 9240;
        label(QLatin1String(f.label), QString::fromUtf16(f.caption), labelTip, left, top, 780, 360);
        QLineEdit* b = box(QLatin1String(f.box), boxTip, left + 780, top, width, 360);
        left += 780 + width + 60;
        b->setEnabled(false);
        if (f.maxLength > 0) b->setMaxLength(f.maxLength);
        m_field.insert(column, b);
    }

    // Bottom row.
    QPushButton* help = button(QStringLiteral("dcBut帮助"), QStringLiteral("帮助文档"), QStringLiteral("打开帮助文档"),
                               120, 9840, 2000, 480);
    connect(help, &QPushButton::clicked, this, &FrmDaoRuChu::ShowTransferHelp);
    m_butRun = button(QStringLiteral("dcBut执行"), QString(), QStringLiteral("命 令 按 钮"), 12600, 9840, 2550, 480);
    connect(m_butRun, &QPushButton::clicked, this, &FrmDaoRuChu::RunTransfer);
}

void FrmDaoRuChu::switchToImport() {
    m_optionDaoRu->setChecked(true);
    setOptionColour(m_optionDaoRu, "#C00000");
    setOptionColour(m_optionDaoChu, "#8080FF");
    m_checkKongHang->setChecked(true);
    m_checkKongHang->setText(QStringLiteral("内容前加空行"));
    m_checkKongHang->setToolTip(QStringLiteral("试卷内容较少时，为了美观，建议在前面增加一空行。"));
    m_checkBianHao->setChecked(false);
    m_checkBianHao->setToolTip(QStringLiteral("原Txt编号可能与软件编号冲突，建议忽略原编号。"));
    m_checkJieDa->setChecked(true);
    m_checkJieDa->setToolTip(QStringLiteral("导入试卷过程中，建议也导入解答信息。"));
    m_checkGeShi->setChecked(false);
    m_checkGeShi->setText(QStringLiteral("优先2*2格式"));
    m_checkGeShi->setToolTip(QStringLiteral("对于四个选项的短选择题，可优先采用2*2排列格式。"));
    m_labelYou1->setText(QStringLiteral("可向当前试卷中智能追加新试题。"));
    for (QWidget* w :
         {static_cast<QWidget*>(m_combo题数), static_cast<QWidget*>(m_labelYou2), static_cast<QWidget*>(m_combo比例)})
        w->hide();
    m_txtWenJian->setText(QStringLiteral(" ") + DefaultImportFile());
    m_rtxtBox[1]->setText(QStringLiteral("《Zorvik》软件可管理判断题、单选题、多选题、填空题等各类专业试题。") +
                          TextConstants::LineBreak +
                          QStringLiteral(" 虽可人工逐条录入试题，更推荐采用从Txt格式文件中智能导入专业试题。") +
                          TextConstants::LineBreak +
                          QStringLiteral(" 录入试题后，可进行单机学习、模拟测试；可智能导出、打印纸质试卷。") +
                          TextConstants::LineBreak + QStringLiteral(" 智能导入试题的过程，如下所示："));
    m_rtxtBox[2]->setText(QStringLiteral(" 试题必须归属于试卷，先在[编辑试卷]页中，创建一套专业试卷。"));
    m_rtxtBox[3]->setText(QStringLiteral(" 设置此试卷的专业及类别等参数，并将此试卷设置为当前试卷。"));
    m_rtxtBox[4]->setText(QStringLiteral(" 打开Txt格式文件，按软件要求的格式，逐条输入专业试题集。"));
    m_rtxtBox[5]->setText(QStringLiteral(" 在本页面中，设置Txt导入源文件；设置本页顶部的相关参数。"));
    m_rtxtBox[6]->setText(QStringLiteral(" 点击右下角命令按钮，智能导入试题，追加、保存到数据库中。"));
    m_rtxtBox[7]->setText(QStringLiteral(" 完成后，应返回[编辑试题]页面，仔细检查、修改每道试题。"));
    m_txtDaAn->clear();
    m_butRun->setText(QStringLiteral("执行 -- 智能导入"));
    ResetTransferFields();
}

void FrmDaoRuChu::switchToExport() {
    m_optionDaoChu->setChecked(true);
    setOptionColour(m_optionDaoChu, "#C00000");
    setOptionColour(m_optionDaoRu, "#8080FF");
    m_checkKongHang->setChecked(true);
    m_checkKongHang->setText(QStringLiteral("随机导出试题"));
    m_checkKongHang->setToolTip(QStringLiteral("建议优先采用随机出题模式。"));
    m_checkBianHao->setChecked(true);
    m_checkBianHao->setToolTip(QStringLiteral("选择是否输出试题编号。"));
    m_checkJieDa->setChecked(true);
    m_checkJieDa->setToolTip(QStringLiteral("选择是否输出解答信息。"));
    m_checkGeShi->setChecked(true);
    m_checkGeShi->setText(QStringLiteral("输出答案项"));
    m_checkGeShi->setToolTip(QStringLiteral("选择是否输出正确答案。"));
    m_labelYou1->setText(QStringLiteral("导出"));
    for (QWidget* w :
         {static_cast<QWidget*>(m_combo题数), static_cast<QWidget*>(m_labelYou2), static_cast<QWidget*>(m_combo比例)})
        w->show();
    m_txtWenJian->setText(QStringLiteral(" ") + DefaultExportFile());
    m_rtxtBox[1]->setText(TextConstants::LineBreak +
                          QStringLiteral("《Zorvik》软件可管理判断题、单选题、多选题、填空题等各类专业试题。") +
                          TextConstants::LineBreak +
                          QStringLiteral(" 可智能导出 .rtf 与 .txt 两种格式的文件，方便编辑、打印输出。"));
    m_rtxtBox[2]->setText(QString());
    m_rtxtBox[3]->setText(QString());
    m_rtxtBox[4]->setText(QStringLiteral(" 导出Txt格式文件时，将忽略颜色、字体、上标等格式信息。"));
    m_rtxtBox[5]->setText(QStringLiteral(" 导出Rtf格式文件时，将最大程度保存试题的原始格式。"));
    m_rtxtBox[6]->setText(QStringLiteral(" 如不勾选[随机导出试题]，将按顺序导出指定的试题数。"));
    m_rtxtBox[7]->setText(QStringLiteral(" 导出试题后，应用时应注意版权问题！"));
    m_txtDaAn->clear();
    m_butRun->setText(QStringLiteral("执行 -- 智能导出"));
    ResetTransferFields();
}

void FrmDaoRuChu::ResetTransferFields() {
    const QString codes[] = {
        {}, CurrentPaper.位置, CurrentPaper.阶段, CurrentPaper.类别, CurrentPaper.性质, CurrentPaper.难度};
    for (int k = 1; k <= 5; ++k) m_txtFields[k]->setText(codes[k]);
    ShowTransferListNames();
    m_textNeiRong->clear();
    m_field[QStringLiteral("用户号")]->setText(CurrentUser.用户号);
    m_field[QStringLiteral("发表号")]->clear();
    const QString today = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    const std::pair<const char16_t*, QString> defaults[] = {
        {u"表情号", QStringLiteral("102")},
        {u"信誉度", QStringLiteral("1")},
        {u"发表日期", today},
        {u"修改日期", today},
        {u"答题秒数", QStringLiteral("60")},
        {u"排序", QStringLiteral("10")},
        {u"得分数", QStringLiteral("1")},
        {u"虚拟金", QStringLiteral("0")},
        {u"修改数", QStringLiteral("0")},
        {u"答题数", QStringLiteral("0")},
        {u"答对数", QStringLiteral("0")},
        {u"上传数", QStringLiteral("0")},
        {u"下载数", QStringLiteral("0")},
    };
    for (const auto& [column, value] : defaults) m_field[QString::fromUtf16(column)]->setText(value);
}

void FrmDaoRuChu::FillTransferDropDowns() {
    for (int k = 1; k <= 5; ++k) {
        m_comboDrop[k]->clear();
        if (k == 1) m_comboDrop[k]->addItem(QString());
        const KvoMain::ClassificationList& list = KvoMain::ClassificationListOf(k);
        for (int i = 0; i < list.count; ++i) m_comboDrop[k]->addItem(list.名称.value(i));
        m_comboDrop[k]->setCurrentIndex(-1);
    }
}

void FrmDaoRuChu::ShowTransferListNames() {
    for (int k = 1; k <= 5; ++k) {
        const KvoMain::ClassificationList& list = KvoMain::ClassificationListOf(k);
        const int i = KvoLieBiao5ID::IndexOfListCode(list, m_txtFields[k]->text());
        m_textDrop[k]->setText(i >= 0 ? list.名称.value(i) : QString());
    }
}

void FrmDaoRuChu::SetTransferList(int k, const QString& name) {
    const KvoMain::ClassificationList& list = KvoMain::ClassificationListOf(k);
    m_textDrop[k]->setText(name);
    const int i = KvoLieBiao5ID::IndexOfListName(list, name);
    m_txtFields[k]->setText(i >= 0 ? list.编号.value(i) : QString());
}

void FrmDaoRuChu::chooseFile() {
    // One dialog for both modes: it starts in the documents folder, where the user's own files
    // are, then where the last choice was made.
    if (m_dialogPath.isEmpty()) m_dialogPath = QFileInfo(DefaultExportFile()).absolutePath();
    QString name;
    if (m_optionDaoRu->isChecked()) {
        name =
            KvoJiaMiStr::TrimSpaces(Prompts::openFile(QStringLiteral("加载文件 --- 提取文本文件的内容"), m_dialogPath,
                                                      QStringLiteral("所有（*.txt）文本文件 (*.txt)")));
    } else {
        name =
            KvoJiaMiStr::TrimSpaces(Prompts::saveFile(QStringLiteral("存储文件 --- 保存为Rtf或Txt文件"), m_dialogPath,
                                                      QStringLiteral("所有（.rtf及.txt）文本文件 (*.rtf *.txt)")));
    }
    if (!name.isEmpty()) m_dialogPath = name;
    const QString ext = KvoTextRTF::GetFileExtension(name);
    if (m_optionDaoRu->isChecked()) {
        if (ext == QStringLiteral("TXT")) m_txtWenJian->setText(name);
        return;
    }
    if (ext == QStringLiteral("RTF") || ext == QStringLiteral("TXT")) m_txtWenJian->setText(name);
}

void FrmDaoRuChu::guardFileName() {
    if (m_guarding) return;
    const QString ext = KvoTextRTF::GetFileExtension(m_txtWenJian->text());
    m_guarding = true;
    if (m_optionDaoRu->isChecked()) {
        if (ext != QStringLiteral("TXT")) m_txtWenJian->setText(DefaultImportFile());
    } else if (ext != QStringLiteral("RTF") && ext != QStringLiteral("TXT")) {
        m_txtWenJian->setText(DefaultExportFile());
    }
    m_guarding = false;
}

void FrmDaoRuChu::ShowTransferHelp() { WindowRegistry::Open(WindowName::FrmHelp, this); }

void FrmDaoRuChu::showPaper(const QString& countSuffix) {
    m_txtShiJuan->setText(CurrentPaper.名称);
    m_txtShiJuan->setToolTip(CurrentPaper.编号);
    m_labShiJuan->setText(QString::number(CurrentPaper.总题数) + countSuffix);
}

void FrmDaoRuChu::showQuestion(const QuestionRecord& q) {
    m_rtxtBox[1]->setTextRTF(q.问题);
    for (int i = 0; i < 5; ++i) m_rtxtBox[i + 2]->setTextRTF(q.choice(i));
    m_rtxtBox[7]->setTextRTF(q.解答);
    m_txtDaAn->setText(q.答案);
    m_textNeiRong->setText(q.问TXT);
    const QString codes[] = {{}, q.位置, q.阶段, q.类别, q.性质, q.难度};
    for (int k = 1; k <= 5; ++k) m_txtFields[k]->setText(codes[k]);
    ShowTransferListNames();
    const std::pair<const char16_t*, QString> values[] = {
        {u"用户号", q.用户号},
        {u"发表号", q.发表号},
        {u"表情号", QString::number(q.表情号)},
        {u"信誉度", QString::number(q.信誉度)},
        {u"答题秒数", QString::number(q.答题秒数)},
        {u"排序", QString::number(q.排序)},
        {u"得分数", decimal(q.得分数)},
        {u"虚拟金", QString::number(q.虚拟金)},
        {u"修改数", QString::number(q.修改数)},
        {u"答题数", QString::number(q.答题数)},
        {u"答对数", QString::number(q.答对数)},
        {u"上传数", QString::number(q.上传数)},
        {u"下载数", QString::number(q.下载数)},
    };
    for (const auto& [column, value] : values) m_field[QString::fromUtf16(column)]->setText(value);
    if (q.发表日期.isValid())
        m_field[QStringLiteral("发表日期")]->setText(q.发表日期.toString(QStringLiteral("yyyy-MM-dd")));
    if (q.修改日期.isValid())
        m_field[QStringLiteral("修改日期")]->setText(q.修改日期.toString(QStringLiteral("yyyy-MM-dd")));
}

KvoDaoRuChu::BusyPointer FrmDaoRuChu::busyPointer() {
    return [this](bool on) {
        if (on)
            m_hourglass = std::make_unique<WindowServices::HourglassGuard>();
        else
            m_hourglass.reset();
    };
}

void FrmDaoRuChu::RunTransfer() {
    const QString path = KvoJiaMiStr::TrimSpaces(m_txtWenJian->text());
    if (m_optionDaoChu->isChecked()) {
        if (!KvoDaoRuChu::ReloadCurrentPaper()) return;
        showPaper(QStringLiteral(" 道"));
        KvoDaoRuChu::ExportOptions o;
        o.random = m_checkKongHang->isChecked();
        o.numbered = m_checkBianHao->isChecked();
        o.withExplanations = m_checkJieDa->isChecked();
        o.withAnswers = m_checkGeShi->isChecked();
        o.countText = m_combo题数->currentText();
        o.shareText = m_combo比例->currentText();
        KvoDaoRuChu::ExportedQuestion last;
        int exported = 0;
        // The reading, the layout and the file run on a worker while the window paints and shows
        // how many questions are done; the run's own pointer shows the hourglass, never over its
        // messages.
        const auto onWorker = [this](const QString& doing, const std::function<void(JobProgress&)>& work) {
            LongWork::OnWorker(this, {QStringLiteral("导出试题"), doing, false, false}, work);
        };
        KvoDaoRuChu::ExportPaperQuestions(CurrentUser.试卷号, path, o, &last, &exported, busyPointer(), onWorker);
        if (exported > 0) {
            showQuestion(last.question);
            // The field boxes as the row holds them: a column without a value shows its default.
            for (auto it = last.fields.cbegin(); it != last.fields.cend(); ++it)
                if (QLineEdit* box = m_field.value(it.key())) box->setText(it.value());
        }
        return;
    }
    KvoDaoRuChu::ImportOptions o;
    o.blankLineFirst = m_checkKongHang->isChecked();
    o.keepNumbers = m_checkBianHao->isChecked();
    o.withExplanations = m_checkJieDa->isChecked();
    o.prefer2x2 = m_checkGeShi->isChecked();
    o.位置 = m_txtFields[1]->text();
    o.阶段 = m_txtFields[2]->text();
    o.类别 = m_txtFields[3]->text();
    o.难度 = m_txtFields[5]->text();
    // The count label follows each saved question, so the final message stands over the new count.
    const auto saved = [this](int total) { m_labShiJuan->setText(QString::number(total) + QStringLiteral("道")); };
    // The file is read and its questions saved on a worker while the window paints and shows
    // how far the run is; the run's own pointer stands for the hourglass.
    const auto door = [this](const QString& doing, const std::function<void(JobProgress&)>& work) {
        LongWork::OnWorker(this, {QStringLiteral("智能导入试题"), doing, false, false}, work);
    };
    const KvoDaoRuChu::ImportResult r = KvoDaoRuChu::RunImport(path, o, busyPointer(), saved, door);
    if (!CurrentPaper.编号.isEmpty()) showPaper(r.saved > 0 ? QStringLiteral("道") : QStringLiteral(" 道"));
    if (r.ran) showQuestion(r.last);
}
