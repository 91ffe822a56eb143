-- The local database (SQLCipher). Dates are ISO texts, yes/no columns 0/1.
-- User ids and exam categories compare without regard to letter case.

CREATE TABLE 总题库 (
  用户号 VARCHAR(8) COLLATE NOCASE,
  表情号 SMALLINT,
  信誉度 TINYINT,
  发表日期 DATE,
  修改日期 DATE,
  位置 TEXT,
  阶段 TEXT,
  类别 TEXT,
  性质 TEXT,
  难度 TEXT,
  排序 INTEGER,
  发表号 VARCHAR(20) NOT NULL UNIQUE,
  试卷号 VARCHAR(20),
  近关联 TEXT,
  问题 TEXT,
  问TXT VARCHAR(255),
  图片 TEXT,
  位图 BLOB,
  选A TEXT,
  选B TEXT,
  选C TEXT,
  选D TEXT,
  选E TEXT,
  答案 VARCHAR(20),
  图片2 TEXT,
  位图2 BLOB,
  解答 TEXT,
  答题秒数 TINYINT,
  修改数 SMALLINT,
  答题数 SMALLINT,
  答对数 SMALLINT,
  得分数 DOUBLE,
  上传数 SMALLINT,
  下载数 SMALLINT,
  评价数 SMALLINT,
  评价分 SMALLINT,
  报错人 TEXT,
  报错信息 TEXT,
  审核员 TEXT,
  审核日期 DATE,
  评金员 TEXT,
  虚拟金 SMALLINT,
  随机数 REAL
);
CREATE INDEX 总题库_试卷号 ON 总题库 (试卷号, 排序, 发表号);
CREATE INDEX 总题库_排序 ON 总题库 (排序, 发表号);
CREATE INDEX 总题库_随机数 ON 总题库 (随机数);
CREATE INDEX 总题库_用户号 ON 总题库 (用户号);
-- The counts of a paper and of a range read these narrow indexes instead of the long texts
-- of the questions: the recount of papers by kind, the home window's question and picture
-- counts, and the range filters on the codes.
CREATE INDEX 总题库_计数 ON 总题库 (试卷号, 性质, 信誉度, 图片, 图片2, 发表号);
CREATE INDEX 总题库_范围 ON 总题库 (位置, 阶段, 类别, 性质, 图片, 图片2, 发表号);
-- The questions with a picture, a few in a large bank: their count (KvoLocal::PictureCondition)
-- reads this small index for the whole bank, a paper or a range.
CREATE INDEX 总题库_图片 ON 总题库 (试卷号, 位置, 阶段, 类别, 图片, 图片2) WHERE 图片 > ' ' OR 图片2 > ' ';
-- The mock draw's kind index of the bank (抽题表 and the triggers that keep it) is made after
-- this script by KvoQuestionStore::AddKindIndex, which also gives it to a file made before it.

CREATE TABLE 试卷库 (
  排序 INTEGER,
  编号 VARCHAR(20) NOT NULL UNIQUE,
  名称 VARCHAR(50),
  用户号 VARCHAR(8) COLLATE NOCASE,
  父关联 VARCHAR(20),
  位置 VARCHAR(20),
  阶段 VARCHAR(4),
  类别 VARCHAR(8),
  性质 VARCHAR(2),
  难度 VARCHAR(1),
  备注 VARCHAR(2000),
  位关联 VARCHAR(20),
  总题数 INTEGER,
  知识题数 INTEGER,
  判断题数 INTEGER,
  单选题数 INTEGER,
  多选题数 INTEGER,
  填空题数 INTEGER,
  解答题数 INTEGER,
  未审题数 INTEGER,
  图片题数 INTEGER,
  修改否 BOOLEAN,
  信誉度 TINYINT,
  虚拟金 TINYINT,
  上传数 INTEGER,
  下载数 INTEGER,
  新建日期 DATE,
  修改日期 DATE,
  审核员 VARCHAR(8) COLLATE NOCASE,
  审核日期 DATE,
  总分钟数 INTEGER,
  总得分数 DOUBLE
);
CREATE INDEX 试卷库_排序 ON 试卷库 (排序, 编号);
CREATE INDEX 试卷库_用户号 ON 试卷库 (用户号);

CREATE TABLE 考题库 (
  主键 INTEGER PRIMARY KEY AUTOINCREMENT,
  考类 TEXT COLLATE NOCASE,
  考试人 TEXT COLLATE NOCASE,
  顺序号 INTEGER,
  发表号 VARCHAR(20),
  性质 TEXT,
  正确答案 VARCHAR(20),
  考试回答 TEXT,
  考试得分 REAL,
  考试时间 DATETIME,
  标记人 TEXT,
  附加 TEXT,
  答题秒数 TINYINT,
  得分数 REAL
);
CREATE INDEX 考题库_考试人 ON 考题库 (考试人, 考类);
CREATE INDEX 考题库_发表号 ON 考题库 (发表号);

CREATE TABLE 用户表 (
  用户号 VARCHAR(8) COLLATE NOCASE NOT NULL UNIQUE,
  密码 VARCHAR(50),
  信誉度 TINYINT,
  位关联 VARCHAR(20),
  位置 VARCHAR(20),
  阶段 VARCHAR(4),
  类别 VARCHAR(8),
  性质 TEXT,
  难度 TEXT,
  排序 INTEGER,
  考题数 INTEGER,
  考试分钟 INTEGER,
  已用分钟 INTEGER,
  背景色 TINYINT,
  试卷号 VARCHAR(20),
  总题号 TEXT,
  考题号 TEXT,
  判断题数 INTEGER,
  单选题数 INTEGER,
  多选题数 INTEGER,
  填空题数 INTEGER,
  解答题数 INTEGER,
  判断得分 REAL,
  单选得分 REAL,
  多选得分 REAL,
  填空得分 REAL,
  解答得分 REAL,
  得分来源 TINYINT,
  得分选项 REAL,
  知识选项 REAL,
  附加选项 REAL
);
CREATE INDEX 用户表_试卷号 ON 用户表 (试卷号);

CREATE TABLE 列位置 (
  排序 INTEGER, 编号 TEXT NOT NULL UNIQUE, 名称 TEXT, 英文名 TEXT, 用户号 TEXT COLLATE NOCASE, 父关联 TEXT,
  父计数 INTEGER, 平计数 INTEGER, 子计数 INTEGER, 释义 TEXT, 用否 BOOLEAN
);
CREATE INDEX 列位置_排序 ON 列位置 (排序);
CREATE TABLE 列阶段 (
  排序 INTEGER, 编号 TEXT NOT NULL UNIQUE, 名称 TEXT, 英文名 TEXT, 用户号 TEXT COLLATE NOCASE, 父关联 TEXT,
  父计数 INTEGER, 平计数 INTEGER, 子计数 INTEGER, 释义 TEXT, 用否 BOOLEAN
);
CREATE INDEX 列阶段_排序 ON 列阶段 (排序);
CREATE TABLE 列类别 (
  排序 INTEGER, 编号 TEXT NOT NULL UNIQUE, 名称 TEXT, 英文名 TEXT, 用户号 TEXT COLLATE NOCASE, 父关联 TEXT,
  父计数 INTEGER, 平计数 INTEGER, 子计数 INTEGER, 释义 TEXT, 用否 BOOLEAN
);
CREATE INDEX 列类别_排序 ON 列类别 (排序);
CREATE TABLE 列性质 (
  排序 INTEGER, 编号 TEXT NOT NULL UNIQUE, 名称 TEXT, 英文名 TEXT, 用户号 TEXT COLLATE NOCASE, 父关联 TEXT,
  父计数 INTEGER, 平计数 INTEGER, 子计数 INTEGER, 释义 TEXT, 用否 BOOLEAN, 得分 REAL
);
CREATE INDEX 列性质_排序 ON 列性质 (排序);
CREATE TABLE 列难度 (
  排序 INTEGER, 编号 TEXT NOT NULL UNIQUE, 名称 TEXT, 英文名 TEXT, 用户号 TEXT COLLATE NOCASE, 父关联 TEXT,
  父计数 INTEGER, 平计数 INTEGER, 子计数 INTEGER, 释义 TEXT, 用否 BOOLEAN
);
CREATE INDEX 列难度_排序 ON 列难度 (排序);

CREATE TABLE 格言表 (
  编号 SMALLINT NOT NULL UNIQUE,
  格言 TEXT,
  备注 TEXT
);

CREATE TABLE 版本表 (
  软件ID TEXT NOT NULL UNIQUE,
  软件名称 TEXT,
  软件显示 TEXT,
  英文名称 TEXT,
  英文显示 TEXT,
  版权人 TEXT,
  下载次数 INTEGER,
  新版号 REAL,
  新版日期 DATE,
  新版说明 TEXT,
  原版号 REAL,
  原版日期 DATE,
  原版说明 TEXT,
  SQL数据库 TEXT,
  Sql串地址 TEXT,
  链接域名 TEXT,
  链接页面 TEXT,
  升级地址 TEXT,
  备注 TEXT,
  格式串 TEXT
);

-- Device tokens the servers handed this program after a right password (see KvoDeviceTokens):
-- one per server and key, enciphered as the connection texts of 版本表 are.
CREATE TABLE 设备令牌表 (
  服务器 TEXT NOT NULL,
  键 TEXT NOT NULL,
  令牌 TEXT NOT NULL,
  UNIQUE (服务器, 键)
);

CREATE TABLE 导出库 (
  用户号 VARCHAR(8) COLLATE NOCASE,
  位置 TEXT,
  阶段 TEXT,
  类别 TEXT,
  性质 TEXT,
  难度 TEXT,
  试卷号 VARCHAR(20),
  排序 INTEGER,
  发表号 VARCHAR(20),
  得分数 DOUBLE,
  虚拟金 SMALLINT,
  随机数 REAL
);
