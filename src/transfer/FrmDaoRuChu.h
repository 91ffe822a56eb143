// The import and export window: brings questions into the current paper from a question text
// file (import mode) or writes the current paper's questions to a TXT or RTF file (export
// mode). The runs themselves are KvoDaoRuChu's (their long parts through the window's door); the window gathers their options, shows the
// last question a run handled and keeps the paper's name and count in view.
#pragma once

#include "core/QuestionRecord.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class RichTextBox;

class FrmDaoRuChu final : public QDialog {
    Q_OBJECT

public:
    // Reads CurrentPaper, CurrentUser and the five lists; opens in import mode.
    explicit FrmDaoRuChu(QWidget* parent = nullptr);
    ~FrmDaoRuChu() override;

    // The default files of the two modes: the program folder's example of the question text
    // format (import), a file in the user's documents folder (export).
    static QString DefaultImportFile();
    static QString DefaultExportFile();

    // The click of dcBut执行.
    void RunTransfer();

private:
    struct Rows;  // the window's tables of controls
    void buildControls();
    void switchToImport();
    void switchToExport();
    void ResetTransferFields();
    void FillTransferDropDowns();
    void ShowTransferListNames();
    void SetTransferList(int k, const QString& name);
    void chooseFile();
    void guardFileName();
    void ShowTransferHelp();
    // A question in the question boxes and field boxes.
    void showQuestion(const QuestionRecord& q);
    void showPaper();

    QPushButton* m_comWenJian = nullptr;
    QLineEdit* m_txtWenJian = nullptr;
    QRadioButton* m_optionDaoRu = nullptr;
    QRadioButton* m_optionDaoChu = nullptr;
    QLineEdit* m_txtShiJuan = nullptr;
    QLabel* m_labShiJuan = nullptr;
    QCheckBox* m_checkKongHang = nullptr;
    QCheckBox* m_checkBianHao = nullptr;
    QCheckBox* m_checkJieDa = nullptr;
    QCheckBox* m_checkGeShi = nullptr;
    QCheckBox* m_checkKongGe = nullptr;  // always ticked, disabled: what the import always does
    QCheckBox* m_checkHanZi = nullptr;
    QLabel* m_labelYou1 = nullptr;
    QLabel* m_labelYou2 = nullptr;
    QComboBox* m_combo题数 = nullptr;
    QComboBox* m_combo比例 = nullptr;
    QComboBox* m_comboDrop[6] = {};
    QLineEdit* m_textDrop[6] = {};
    QLineEdit* m_txtFields[6] = {};
    RichTextBox* m_rtxtBox[9] = {};
    QLineEdit* m_txtDaAn = nullptr;
    QLineEdit* m_textNeiRong = nullptr;
    QPushButton* m_butRun = nullptr;
    // The field boxes by column name (用户号, 发表号, 表情号 ...).
    QHash<QString, QLineEdit*> m_field;
    bool m_guarding = false;
    QString m_dialogPath;  // where the file dialog starts
};
